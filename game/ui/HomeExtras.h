#pragma once
// Small pieces of the home screen: the sound switch of the information tab and a button that
// opens a page (the information menu).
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

// The sound on/off switch: flips the game's sound setting (kept in the preference store, the
// mixer follows at once) and shows its state.
class SoundToggle : public Orbel::Component {
public:

    Orbel::UI::Button* button = nullptr;
    Orbel::UI::Text* label = nullptr;
    Orbel::UI::Image* knob = nullptr;
    Orbel::UI::Image* track = nullptr;
    std::string onText = "Sound: on";
    std::string offText = "Sound: off";

    bool IsOn() const;
    void Toggle();
    void Refresh();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    Orbel::Subscription _click;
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

