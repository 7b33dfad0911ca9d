/*
 * Turns pointer events and interactability into clicks and a visible state. The pointer handlers
 * set or clear the pressed flag, state() combines it with the button's own switch and the canvas
 * groups above, and ApplyLook turns the result into a tint or sprite, again on every LateUpdate. A
 * click raises the button's own event and then one shared by the scene.
 */
#include "engine/ui/Button.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

namespace Orbel::UI {

namespace {
// The clicks of one scene's buttons.
struct ButtonClicks : SceneSystem {
    explicit ButtonClicks(Scene&) {}
    Event<Button*> any;
};
}  // namespace

// The first call creates the scene's event holder, so listeners can subscribe before any button
// has been clicked.
Event<Button*>& Button::AnyClicked(Scene& scene) {
    return scene.GetOrAddSystem<ButtonClicks>().any;
}

void Button::Awake() {
    ApplyLook(true);
}

void Button::SetInteractable(bool v) {
    _interactable = v;
    // Dropping the press keeps the button from coming back in its pressed look when it is enabled
    // again.
    if (!v) _pressed = false;
}

bool Button::IsInteractable() const {
    if (!_interactable) return false;
    // The groups above change far less often than the look is applied (every frame): they are
    // combined again only when a group has changed or the button has other parents.
    bool same = _groupsSeen && CanvasGroup::InteractableChangeCount() == _seenGroupChanges;
    size_t depth = 0;
    for (const Transform* t = transform(); t; t = t->parent(), ++depth)
        if (same && (depth >= _seenChain.size() || _seenChain[depth] != t)) same = false;
    // The length check catches a chain that got shorter: with button, panel, canvas stored and the
    // panel since detached, both remaining entries match but the depth is 2 instead of 3. The
    // stored pointers are only compared, never followed.
    if (!same || depth != _seenChain.size()) {
        _seenChain.clear();
        for (const Transform* t = transform(); t; t = t->parent()) _seenChain.push_back(t);
        _groupsInteractable = CanvasGroup::Combine(gameObject()).interactable;
        _seenGroupChanges = CanvasGroup::InteractableChangeCount();
        _groupsSeen = true;
    }
    return _groupsInteractable;
}

void Button::SetTargetGraphic(Graphic* g) {
    _target = g;
}

Graphic* Button::targetGraphic() const {
    if (Graphic* g = _target.Get()) return g;
    // Reuses the graphic found earlier on the same object; the component lookup runs again only
    // while this yields null.
    if (Graphic* g = _ownGraphic.Get()) return g;
    Graphic* g = gameObject() ? gameObject()->GetComponent<Graphic>() : nullptr;
    _ownGraphic = g;
    return g;
}

ButtonState Button::state() const {
    // Tested first, so a button disabled by a group while held down shows as disabled, not
    // pressed.
    if (!IsInteractable()) return ButtonState::Disabled;
    return _pressed ? ButtonState::Pressed : ButtonState::Normal;
}

void Button::Click() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Raise();
    AnyClicked(scene()).Raise(this);
}

void Button::OnPointerDown(const PointerData&) {
    if (IsInteractable()) _pressed = true;
    ApplyLook(false);
}

void Button::OnPointerUp(const PointerData&) {
    _pressed = false;
    ApplyLook(false);
}

void Button::OnPointerClick(const PointerData&) {
    Click();
}

void Button::OnDisable() {
    _pressed = false;
    ApplyLook(true);
}

void Button::LateUpdate() {
    ApplyLook(false);
}

void Button::ApplyLook(bool instant) {
    Graphic* g = targetGraphic();
    if (!g) return;
    ButtonState s = state();
    Color want = normalColor;
    if (s == ButtonState::Pressed) want = pressedColor;
    if (s == ButtonState::Disabled) want = disabledColor;
    if (transition != ButtonTransition::ColorTint) want = Color::White();

    float dt = Time::deltaTime();
    // The share of the remaining gap closed by this call. With fadeDuration 0.1 and a 0.02 second
    // frame it is 0.2, so a channel going from 1 to 0.5 reaches 0.9, then 0.82. The first look
    // ever applied jumps straight to its colour.
    float t = (instant || fadeDuration <= 0 || !_lookApplied) ? 1.0f : std::min(1.0f, dt / fadeDuration);
    _tint = {_tint.r + (want.r - _tint.r) * t, _tint.g + (want.g - _tint.g) * t,
             _tint.b + (want.b - _tint.b) * t, _tint.a + (want.a - _tint.a) * t};
    g->SetStateTint(_tint);

    // Acting only on a change of state leaves alone a sprite that game code sets while the state
    // stays the same.
    if (transition == ButtonTransition::SpriteSwap && s != _lastState) {
        if (auto* image = dynamic_cast<Image*>(g)) {
            // The normal sprite is whatever the image shows outside the pressed and disabled
            // looks (game code may change it, a selected cell for one).
            if (_lastState == ButtonState::Normal) {
                _normalSprite = image->sprite();
                _haveNormalSprite = true;
            }
            const std::string& swap = s == ButtonState::Pressed ? pressedSprite : disabledSprite;
            if (s == ButtonState::Normal) {
                if (_haveNormalSprite) image->SetSprite(_normalSprite);
            } else if (!swap.empty()) {
                image->SetSprite(swap);
            } else if (_haveNormalSprite) {
                // Without a sprite for the new state the normal one returns; otherwise going from
                // pressed to disabled would leave the pressed sprite showing.
                image->SetSprite(_normalSprite);
            }
        }
    }
    _lastState = s;
    _lookApplied = true;
}

}  // namespace Orbel::UI
