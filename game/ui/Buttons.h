#pragma once
// The end-screen and in-game buttons. Each does nothing itself: a click raises its static
// Clicked event, which the game state machine and the level manager hear.
//
// The events are inline statics so that the lower layers (levels) can listen to them
// without linking the interface.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

class ButtonWithCallback : public Orbel::Component {
public:
    // Called on every click of the button on this object.
    virtual void OnButtonClick() = 0;
};

class EndGameContinueButton : public ButtonWithCallback {
public:
    static inline Orbel::Event<> Clicked;
    void OnButtonClick() override { Clicked.Raise(); }
};

class EndGameRestartButton : public ButtonWithCallback {
public:
    static inline Orbel::Event<> Clicked;
    void OnButtonClick() override { Clicked.Raise(); }
};

class GoHomeButton : public ButtonWithCallback {
public:
    static inline Orbel::Event<> Clicked;
    void OnButtonClick() override { Clicked.Raise(); }
};

class InGameRestartButton : public ButtonWithCallback {
public:
    static inline Orbel::Event<> Clicked;
    void OnButtonClick() override { Clicked.Raise(); }
};
