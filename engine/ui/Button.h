#pragma once
// A button: a click on release inside it, after a press that did not drag away. Its looks
// for the normal, pressed and disabled states are colour tints of its target graphic or sprite
// swaps. It is interactable when its own flag is set and every canvas group above it is
// interactable; a button that is not interactable still catches the press (nothing behind it
// sees it) but never clicks.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/ui/EventSystem.h"

namespace Orbel::UI {

class Graphic;
class Image;

enum class ButtonTransition { None, ColorTint, SpriteSwap };

enum class ButtonState { Normal, Pressed, Disabled };

class Button : public Component, public IPointerClickHandler {
public:
    // Raised on every click, in subscription order.
    Event<> onClick;
    // Raised for every click of every button of `scene` (for traces), with the button.
    static Event<Button*>& AnyClicked(Scene& scene);

    // Its own flag, apart from the groups above it.
    bool interactable() const { return _interactable; }
    void SetInteractable(bool v);
    // Own flag and every canvas group above it.
    bool IsInteractable() const;

    // How its looks change between states.
    ButtonTransition transition = ButtonTransition::ColorTint;
    // Graphic whose looks change (the Image on the same object when none is set).
    Graphic* targetGraphic() const;
    // Held weakly: a destroyed graphic falls back to the Image on the same object.
    void SetTargetGraphic(Graphic* g);

    // Colour tints, multiplied into the target's colour.
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float fadeDuration = 0.1f;  // seconds a tint takes to change
    // Sprite swaps (the target must be an Image; "" keeps the normal sprite).
    std::string pressedSprite;
    std::string disabledSprite;

    // The state its looks show now.
    ButtonState state() const;
    // Held down by a pointer that has not dragged away.
    bool isPressed() const { return _pressed; }

    // Clicks it as a finger would (a scripted press and release).
    // Does nothing unless it is interactable.
    void Click();

    // Called by the EventSystem; a game does not call these itself.
    void OnPointerDown(const PointerData&) override;
    void OnPointerUp(const PointerData&) override;
    void OnPointerClick(const PointerData&) override;

    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;
    unsigned FrameCallbacks() const override { return LateFrame; }

private:
    void ApplyLook(bool instant);

    bool _interactable = true;
    bool _pressed = false;
    WeakRef<Graphic> _target;
    mutable WeakRef<Graphic> _ownGraphic;  // the object's graphic, found once (the look asks every frame)
    std::string _normalSprite;
    bool _haveNormalSprite = false;
    Color _tint = Color::White();
    ButtonState _lastState = ButtonState::Normal;
    bool _lookApplied = false;
    // What the canvas groups above said, for which chain of parents, and when it was asked.
    mutable bool _groupsSeen = false;
    mutable bool _groupsInteractable = true;
    mutable uint64_t _seenGroupChanges = 0;
    mutable std::vector<const Transform*> _seenChain;
};

}  // namespace Orbel::UI
