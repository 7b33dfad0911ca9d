#pragma once
// Crossing points: the end-screen and in-game buttons' click events.
//
// The buttons are drawn and pressed by the interface (game/ui), but the ones who must hear a
// click sit lower: the game state machine and the level manager (game/levels). So the button
// classes are declared here, in the crossings library that sits just above the engine and
// that every game module links, and each keeps its static `Clicked` event under its own name
// (`InGameRestartButton::Clicked`). A click does nothing itself: it raises the event.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "session/GameSession.h"

// A component that the interface button on the same object calls on every click. (The button
// is taken at creation; without one nothing ever calls it.)
class ButtonWithCallback : public Orbel::Component {
public:
    // Called on every click of the button on this object.
    virtual void OnButtonClick() = 0;

    Orbel::UI::Button* button() const { return _button; }

    void Awake() override {
        _button = gameObject()->GetComponent<Orbel::UI::Button>();
        if (_button) _click = _button->onClick.Subscribe([this] { OnButtonClick(); });
    }
    bool WantsFrameCallbacks() const override { return false; }

protected:
    Orbel::UI::Button* _button = nullptr;

private:
    Orbel::Subscription _click;
};

// "Keep playing" on the lose screen: a few more moves on the same board, for coins.
class KeepPlayingButton : public ButtonWithCallback {
public:
    static inline SessionEvent<> Clicked;
    void OnButtonClick() override { Clicked.Raise(); }
};

// "Continue" on the win screen: on to the next level.
class EndGameContinueButton : public ButtonWithCallback {
public:
    static inline SessionEvent<> Clicked;
    void OnButtonClick() override { Clicked.Raise(); }
};

// "Restart" on the win or loss screen: the same level again.
class EndGameRestartButton : public ButtonWithCallback {
public:
    static inline SessionEvent<> Clicked;
    void OnButtonClick() override { Clicked.Raise(); }
};

// Back to the home screen.
class GoHomeButton : public ButtonWithCallback {
public:
    static inline SessionEvent<> Clicked;
    void OnButtonClick() override { Clicked.Raise(); }
};

// "Restart" during play.
class InGameRestartButton : public ButtonWithCallback {
public:
    static inline SessionEvent<> Clicked;
    void OnButtonClick() override { Clicked.Raise(); }
};
