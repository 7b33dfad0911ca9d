#pragma once
// The interface's buttons. The classes whose clicks lower layers must hear
// (EndGameContinueButton, EndGameRestartButton, GoHomeButton, InGameRestartButton) are declared
// in the crossings library, with their static Clicked events; include this header from the
// interface, crossings/Buttons.h from below it.
#include <vector>

#include "crossings/Buttons.h"
#include "engine/ui/Button.h"

namespace Orbel::UI {
class Text;
}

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
