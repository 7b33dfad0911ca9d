#pragma once
// The interface camera: an orthographic camera that shows interface world space (screen
// pixels on the plane z = 0, where every interface element keeps its transform) 1:1 on the
// screen. It follows the screen's size on every frame. With the board camera it carries points
// between the world and the interface: the floating match count over a card, coins flying
// from the board to the counter.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Orbel {

class Camera;

namespace UI {
class RectTransform;
}

class InterfaceCamera : public Component {
public:
    // How far in front of the camera the interface plane lies (the depth its screen points
    // report).
    float planeDistance = 100;

    // Puts the camera on this object where it shows the interface 1:1 (also done every frame).
    void Sync();
    // Syncs once so the first frame already shows the interface 1:1.
    void Awake() override;
    void LateUpdate() override { Sync(); }
    unsigned FrameCallbacks() const override { return LateFrame; }

    // The point of `parent`'s own space (origin at its pivot, canvas units) over the world
    // point seen by `worldCamera`; false when the point is behind the camera.
    // A null camera or parent also gives false.
    static bool WorldToInterfacePoint(const Camera* worldCamera, Vector3 world,
                                      const UI::RectTransform* parent, Vector2& local);
    // Places `element` so that its pivot sits over the world point (its anchored position is
    // set); false, and nothing moves, when the point is behind the camera.
    static bool PlaceOverWorldPoint(UI::RectTransform* element, const Camera* worldCamera, Vector3 world);
    // The world point, at `depth` in front of `worldCamera`, under an interface element's pivot
    // (through the interface camera `interfaceCamera` when given, else straight from the screen);
    // the origin without an element or world camera.
    static Vector3 InterfaceToWorldPoint(const UI::RectTransform* element, const Camera* interfaceCamera,
                                         const Camera* worldCamera, float depth);
};

}  // namespace Orbel
