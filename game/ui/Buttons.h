#pragma once
// The interface's buttons.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "levels/GameManager.h"
#include "session/GameSession.h"

namespace Orbel::UI {
class Text;
}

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

// The end pages' and the in-game buttons. Each click raises the button's Clicked event in its
// own scene's game; the event belongs to the game state machine, which hears it and decides
// what follows (GameManager), so `EndGameContinueButton::Clicked` and
// `GameManager::EndGameContinueClicked` are one event.

// "Keep playing" on the lose screen: a few more moves on the same board, for coins.
class KeepPlayingButton : public ButtonWithCallback {
public:
    static inline const SessionEvent<>& Clicked = GameManager::KeepPlayingClicked;
    void OnButtonClick() override { Clicked.In(scene()).Raise(); }
};

// "Continue" on the win screen: on to the next level.
class EndGameContinueButton : public ButtonWithCallback {
public:
    static inline const SessionEvent<>& Clicked = GameManager::EndGameContinueClicked;
    void OnButtonClick() override { Clicked.In(scene()).Raise(); }
};

// "Restart" on the win or loss screen: the same level again.
class EndGameRestartButton : public ButtonWithCallback {
public:
    static inline const SessionEvent<>& Clicked = GameManager::EndGameRestartClicked;
    void OnButtonClick() override { Clicked.In(scene()).Raise(); }
};

// Back to the home screen.
class GoHomeButton : public ButtonWithCallback {
public:
    static inline const SessionEvent<>& Clicked = GameManager::GoHomeClicked;
    void OnButtonClick() override { Clicked.In(scene()).Raise(); }
};

// "Restart" during play.
class InGameRestartButton : public ButtonWithCallback {
public:
    static inline const SessionEvent<>& Clicked = GameManager::InGameRestartClicked;
    void OnButtonClick() override { Clicked.In(scene()).Raise(); }
};

// A button that knows its label (the label on its own object, else the first on an active
// descendant).
class ButtonWithText : public Orbel::UI::Button {
public:
    Orbel::UI::Text* Text() const { return _text; }
    void SetTextLabel(Orbel::UI::Text* text) { _text = text; }
    void SetText(const std::string& s);

    void Awake() override;

private:
    Orbel::UI::Text* _text = nullptr;
};

// The in-game restart and home buttons stop taking presses from the moment a level is won
// (the win clear starts) or its last move is spent, until the next level load: a restart or a
// trip home then can no longer race the end page that is on its way.
class InGameButtonsGate : public Orbel::Component {
public:
    std::vector<Orbel::UI::Button*> buttons;

    bool IsOpen() const { return _open; }

    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    void SetOpen(bool open);
    bool _open = true;
    Orbel::Subscriptions _subscriptions;
};

// The win page's continue button: on to the next level, or, after the catalogue's last level
// (where there is no next level to play), home instead of back onto the board already won. Its
// label says which, each time the win page comes up.
class EndGameContinueOrHomeButton : public EndGameContinueButton {
public:
    static bool HasNextLevel();
    void OnButtonClick() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Orbel::Subscriptions _subscriptions;
};
