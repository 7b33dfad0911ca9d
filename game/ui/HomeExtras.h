#pragma once
// Small pieces of the home screen: the switches of the information tab (sound, colour assist)
// and a button that opens a page (the information menu).
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Orbel::UI {
class Button;
class Image;
class Text;
}  // namespace Orbel::UI
class UIPage;

// An on/off switch of the Help tab for one setting kept in the preference store: a click flips
// the setting, and the label, the knob's side and the track's colour show its state.
class SettingToggle : public Orbel::Component {
public:
    Orbel::UI::Button* button = nullptr;
    Orbel::UI::Text* label = nullptr;
    Orbel::UI::Image* knob = nullptr;
    Orbel::UI::Image* track = nullptr;
    std::string onText = "On";
    std::string offText = "Off";

    virtual bool IsOn() const = 0;
    virtual void SetIsOn(bool on) = 0;
    void Toggle();
    void Refresh();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    Orbel::Subscription _click;
};

// The sound switch: the mixer follows at once.
class SoundToggle : public SettingToggle {
public:
    SoundToggle() {
        onText = "Sound: on";
        offText = "Sound: off";
    }
    bool IsOn() const override;
    void SetIsOn(bool on) override;
};

// The colour assist's switch: every card colour's shape shows (or goes) at once, on the board
// and in the interface.
class ColourAssistToggle : public SettingToggle {
public:
    ColourAssistToggle() {
        onText = "Colour shapes: on";
        offText = "Colour shapes: off";
    }
    bool IsOn() const override;
    void SetIsOn(bool on) override;
};

// Shows `page` when its button is clicked.
class OpenPageButton : public Orbel::Component {
public:
    UIPage* page = nullptr;
    void Awake() override;
    void OnDestroy() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    Orbel::Subscription _click;
};

