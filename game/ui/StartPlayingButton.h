/*
 * Turns a press of the Button on the same object into a static event, so listeners need no
 * reference to this instance.
 */
#pragma once
// A button that only announces that it was pressed.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "session/GameSession.h"

namespace Orbel::UI {

class StartPlayingButton : public Component {
public:
    static inline SessionEvent<> OnClicked;

    void Awake() override {
        _button = GetComponent<Button>();
        // The handle stays in _click so that OnDestroy can end the subscription; an object without
        // a Button raises nothing by itself.
        if (_button) _click = _button->onClick.Subscribe([] { OnClick(); });
    }
    void OnDestroy() override { _click.Reset(); }
    static void OnClick() { OnClicked.Raise(); }
    bool WantsFrameCallbacks() const override { return false; }

private:
    Button* _button = nullptr;
    Subscription _click;
};

}  // namespace Orbel::UI
