#pragma once
// Frames the board camera for what the interface leaves free. The interface lays itself out
// inside the screen's safe area (UI::Screen), so the camera is first framed for the safe area:
// a notch or a home bar then moves the board with the interface. Where the play field (the
// floor and the walls' inner edges) would still run under the in-game panel at the top or the
// buttons at the bottom (a screen wider than the one the board was framed for leaves the
// interface taller beside it), the framing shrinks until the field fits between them. Follows the screen, the
// insets and the level's environment on every frame; the same inputs give the same framing, so a still board
// stays still.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class ObjectivesUI;
namespace Orbel {
class Camera;
class GameObject;
class Transform;
}  // namespace Orbel

class BoardFraming : public Orbel::Component {
public:
    // Authored: the in-game panel (measured where it rests once it has slid in), whose home
    // and replay buttons sit along the bottom.
    ObjectivesUI* panel = nullptr;
    // Room kept between the walls and the interface, as a share of the screen's height.
    float margin = 0;

    // The board camera's framing, now.
    void Sync();
    void LateUpdate() override { Sync(); }
    unsigned FrameCallbacks() const override { return LateFrame; }

    // The screen rectangle (pixels, bottom-left origin) around the play field of the level's
    // environment as `camera` shows it: its floor, up to the height of the walls' tops (so the
    // walls' inner edges too); false when no environment with a floor is built.
    bool FieldOnScreen(const Orbel::Camera& camera, Orbel::Vector2& lo, Orbel::Vector2& hi);

private:
    Orbel::WeakRef<Orbel::GameObject> _environment;  // the one measured
    Orbel::Transform* _floor = nullptr;              // its floor, while it lives
    float _wallTop = 0;
};
