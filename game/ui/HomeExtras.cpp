#include "ui/HomeExtras.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"
#include "presentation/GameSounds.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"
#include "ui/LeaderboardPageManager.h"
#include "ui/StartPlayingButton.h"
#include "ui/TutorialUI.h"
#include "ui/UIEndWinController.h"
#include "ui/UIHomeScreenManager.h"
#include "ui/UIMultiPageInformationMenu.h"
#include "ui/UIPage.h"
#include "ui/UIPageSelectionController.h"
#include "ui/UIPageSelector.h"
#include "ui/UIStarsView.h"

using namespace Orbel;
using namespace Orbel::UI;

bool SoundToggle::IsOn() const {
    return SoundSettings::IsOn();
}

void SoundToggle::Awake() {
    if (button) _click = button->onClick.Subscribe([this] { Toggle(); });
}

void SoundToggle::OnEnable() {
    Refresh();
}

void SoundToggle::OnDestroy() {
    _click.Reset();
}

void SoundToggle::Toggle() {
    SoundSettings::SetIsOn(!IsOn());
    Refresh();
}

void SoundToggle::Refresh() {
    const bool on = IsOn();
    if (label) label->SetText(on ? onText : offText);
    if (knob) {
        if (auto* r = knob->gameObject()->GetComponent<RectTransform>()) {
            Vector2 p = r->anchoredPosition();
            p.x = (on ? 1.0f : -1.0f) * std::abs(p.x);
            r->SetAnchoredPosition(p);
        }
    }
    if (track) {
        if (auto c = Theme::PaletteColor(on ? "success" : "locked")) track->SetColor(*c);
    }
}

void OpenPageButton::Awake() {
    if (auto* b = GetComponent<Button>()) _click = b->onClick.Subscribe([this] {
        if (page) page->Show(false);
    });
}

void OpenPageButton::OnDestroy() {
    _click.Reset();
}

namespace {

template <typename T>
void Register(const std::string& type, std::function<void(T&, FieldReader&)> read = {}) {
    PageLoader::RegisterComponent(type, [read](GameObject& go, FieldReader& f) -> Component* {
        T* c = go.AddComponent<T>();
        if (read) read(*c, f);
        return c;
    });
}

void ReadPage(UIPage& p, FieldReader& f) {
    float t = p.TransitionTime();
    if (f.Read("transitionTime", t)) p.SetTransitionTime(t);
    f.Read("delayBeforeShowing", p.delayBeforeShowing);
    f.Read("interactable", p.interactable);
    f.Read("clickableAfter", p.clickableAfter);
}

void ReadTutorial(TutorialUI& t, FieldReader& f) {
    ReadPage(t, f);
    f.Read("levelIndex", t.levelIndex);
    f.Read("levelName", t.levelName);
    f.Read("showDelay", t.showDelay);
    f.Read("introDuration", t.introDuration);
}

void NeedsButton(GameObject& go, FieldReader& f, const std::string& type) {
    if (!go.GetComponent<Button>()) f.Error("type", "a " + type + " needs a Button listed before it on the same object");
}

}  // namespace

void RegisterHomeComponents() {
    static bool registered = false;
    if (registered) return;
    registered = true;

    Register<HomeLevelSelector>("HomeLevelSelector", [](HomeLevelSelector& s, FieldReader& f) {
        f.Read("cellSize", s.cellSize);
        f.ReferenceComponent("scroller", s.scroller);
        f.ReferenceComponent("playButton", s.playButton);
        std::string cell;
        if (f.Read("cellTemplate", cell)) s.homeCellViewTemplate = PageLoader::MakeTemplate(cell);
        else f.Error("cellTemplate", "expected the page document of a level cell, like \"home/cell\"");
    });
    Register<HomeCellView>("HomeCellView", [](HomeCellView& v, FieldReader& f) {
        f.ReferenceComponent("selectButton", v.selectButton);
        f.ReferenceComponent("selfImage", v.selfImage);
        f.Read("selectedSprite", v.selectedSprite);
        f.Read("unselectedSprite", v.unselectedSprite);
        f.Read("selectedColor", v.selectedColor);
        f.Read("unselectedColor", v.unselectedColor);
        f.Read("lockedColor", v.lockedColor);
        f.ReferenceComponent("selectedImage", v.selectedImage);
        f.ReferenceComponent("lockImage", v.lockImage);
        f.ReferenceComponent("levelNumberText", v.levelNumberText);
        f.ReferenceComponent("starsView", v.starsView);
    });
    Register<UIStarsView>("UIStarsView",
                          [](UIStarsView& s, FieldReader& f) { f.ReferenceComponents("starControllers", s.starControllers); });
    Register<Scripts::UI::UIHomeScreenManager>("UIHomeScreenManager", [](Scripts::UI::UIHomeScreenManager& m, FieldReader& f) {
        f.ReferenceComponent("defaultPage", m.defaultPage);
    });
    Register<UIPageSelector>("UIPageSelector", [](UIPageSelector& s, FieldReader& f) {
        f.ReferenceComponent("correspondingPage", s.correspondingPage);
        f.ReferenceComponent("text", s.text);
        f.ReferenceComponent("iconParent", s.iconParent);
        f.ReferenceComponent("background", s.background);
        f.Read("selectedSize", s.selectedSize);
        f.Read("animationDuration", s.animationDuration);
        f.Read("iconParentSelectedPos", s.iconParentSelectedPos);
        f.Read("iconParentSelectedScale", s.iconParentSelectedScale);
    });
    Register<UIPageSelectionController>("UIPageSelectionController");
    PageLoader::RegisterComponent("StartPlayingButton", [](GameObject& go, FieldReader& f) -> Component* {
        NeedsButton(go, f, "StartPlayingButton");
        return go.AddComponent<StartPlayingButton>();
    });
    Register<TutorialUI>("TutorialUI", ReadTutorial);
    Register<TapToBlastTutorialUI>("TapToBlastTutorialUI", [](TapToBlastTutorialUI& t, FieldReader& f) { ReadTutorial(t, f); });
    Register<UIMultiPageInformationMenu>("UIMultiPageInformationMenu",
                                         [](UIMultiPageInformationMenu& m, FieldReader& f) { ReadPage(m, f); });
    Register<UIMultiPageInformationMenuPage>("UIMultiPageInformationMenuPage",
                                             [](UIMultiPageInformationMenuPage& p, FieldReader& f) {
                                                 ReadPage(p, f);
                                                 f.ReferenceComponent("button", p.button);
                                             });
    Register<LeaderboardPageManager>("LeaderboardPageManager", [](LeaderboardPageManager& m, FieldReader& f) {
        f.ReferenceComponent("page", m.page);
        f.ReferenceComponent("onboardingPopup", m.onboardingPopup);
        LeaderboardPageManager* self = &m;
        f.Reference("leaderboardTransformParent",
                    [self](GameObject* go) { self->leaderboardTransformParent = go->transform(); });
        f.Reference("leaderboardButtonNotificationBubble",
                    [self](GameObject* go) { self->leaderboardButtonNotificationBubble = go; });
    });
    Register<SoundToggle>("SoundToggle", [](SoundToggle& s, FieldReader& f) {
        f.ReferenceComponent("button", s.button);
        f.ReferenceComponent("label", s.label);
        f.ReferenceComponent("knob", s.knob);
        f.ReferenceComponent("track", s.track);
        f.Read("onText", s.onText);
        f.Read("offText", s.offText);
    });
    PageLoader::RegisterComponent("OpenPageButton", [](GameObject& go, FieldReader& f) -> Component* {
        NeedsButton(go, f, "OpenPageButton");
        auto* b = go.AddComponent<OpenPageButton>();
        f.ReferenceComponent("page", b->page);
        return b;
    });
}
