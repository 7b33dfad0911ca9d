/*
 * Runs the on/off switches and page-opening buttons. SettingToggle holds the click handling and
 * drawing, while its subclasses only say where the setting is read and written. A click writes the
 * opposite value and then redraws from IsOn, so the switch shows what the setting reports, not
 * what was asked for.
 */
#include "ui/HomeExtras.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"
#include "foundation/ColourAssist.h"
#include "presentation/GameSounds.h"
#include "ui/InterfaceComponents.h"
#include "ui/UIPage.h"

using namespace Orbel;
using namespace Orbel::UI;

void SettingToggle::Awake() {
    if (button) _click = button->onClick.Subscribe([this] { Toggle(); });
}

void SettingToggle::OnEnable() {
    // The setting can change elsewhere while the toggle is disabled, so it is drawn afresh each
    // time it is enabled.
    Refresh();
}

void SettingToggle::OnDestroy() {
    _click.Reset();
}

void SettingToggle::Toggle() {
    SetIsOn(!IsOn());
    Refresh();
}

void SettingToggle::Refresh() {
    const bool on = IsOn();
    if (label) label->SetText(on ? onText : offText);
    if (knob) {
        if (auto* r = knob->gameObject()->GetComponent<RectTransform>()) {
            Vector2 p = r->anchoredPosition();
            // Only the sign changes, so the authored distance from the anchor is kept: a knob at x
            // = -18 goes to 18 when on and back to -18 when off. A knob authored at 0 would not
            // move.
            p.x = (on ? 1.0f : -1.0f) * std::abs(p.x);
            r->SetAnchoredPosition(p);
        }
    }
    if (track) {
        // A palette without the named colour leaves the track's colour alone.
        if (auto c = Theme::PaletteColor(on ? "success" : "locked")) track->SetColor(*c);
    }
}

bool SoundToggle::IsOn() const {
    return SoundSettings::IsOn();
}

void SoundToggle::SetIsOn(bool on) {
    SoundSettings::SetIsOn(on);
}

bool ColourAssistToggle::IsOn() const {
    return ColourAssist::IsOn();
}

void ColourAssistToggle::SetIsOn(bool on) {
    ColourAssist::SetIsOn(on);
}

void OpenPageButton::Awake() {
    if (auto* b = GetComponent<Button>())
        _click = b->onClick.Subscribe([this] {
            // The page is looked at on the click, not in Awake, so it may be assigned after the
            // subscription is made.
            if (page) page->Show(false);
        });
}

void OpenPageButton::OnDestroy() {
    _click.Reset();
}

void RegisterHomeExtrasReaders() {
    // These fields are described once for the base; both toggles registered below name
    // SettingToggle as their base to share them.
    ComponentReaders::Fields<SettingToggle>([](SettingToggle& s, FieldReader& f) {
        f.ReferenceComponent("button", s.button);
        f.ReferenceComponent("label", s.label);
        f.ReferenceComponent("knob", s.knob);
        f.ReferenceComponent("track", s.track);
        f.Read("onText", s.onText);
        f.Read("offText", s.offText);
    });
    ComponentReaders::Register<SoundToggle, SettingToggle>("SoundToggle");
    ComponentReaders::Register<ColourAssistToggle, SettingToggle>("ColourAssistToggle");
    ComponentReaders::RegisterOnButton<OpenPageButton>(
        "OpenPageButton", [](OpenPageButton& b, FieldReader& f) { f.ReferenceComponent("page", b.page); });
}
