#include "ui/InterfaceComponents.h"

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/Buttons.h"
#include "ui/HomeExtras.h"
#include "ui/LeaderboardPopup.h"
#include "ui/LevelNumberUI.h"
#include "ui/ObjectivesUI.h"
#include "ui/UIEndWinController.h"
#include "ui/UIManager.h"
#include "ui/UIPage.h"

using namespace Orbel;
using namespace Orbel::UI;

namespace {

template <typename T>
void Register(const std::string& type, std::function<void(T&, FieldReader&)> read = {}) {
    PageLoader::RegisterComponent(type, [read](GameObject& go, FieldReader& f) -> Component* {
        T* c = go.AddComponent<T>();
        if (read) read(*c, f);
        bool enabled = true;
        if (f.Read("enabled", enabled)) c->SetEnabled(enabled);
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

// A button that needs the interface button on its own object.
template <typename T>
void RegisterButton(const std::string& type) {
    PageLoader::RegisterComponent(type, [type](GameObject& go, FieldReader& f) -> Component* {
        if (!go.GetComponent<Orbel::UI::Button>())
            f.Error("type", "a " + type + " needs a Button listed before it on the same object");
        return go.AddComponent<T>();
    });
}

// "Blue, Default" style card identities: {"type": "Default", "value": "Blue"}.
void ReadSprites(CardDataToObjectiveSprite& map, FieldReader& f) {
    if (!f.Has("sprites")) return;
    const nlohmann::json& list = f.fields()["sprites"];
    f.MarkRead("sprites");
    if (!list.is_array()) {
        f.Error("sprites", "expected an array of {\"type\": kind, \"value\": colour, \"sprite\": name}");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& e = list[i];
        const std::string where = "sprites[" + std::to_string(i) + "]";
        if (!e.is_object() || !e.contains("sprite") || !e["sprite"].is_string()) {
            f.Error(where, "expected {\"type\": kind, \"value\": colour, \"sprite\": name}");
            continue;
        }
        CardData key;
        if (e.contains("type")) {
            if (!e["type"].is_string() || !TryParseCardType(e["type"].get<std::string>(), key.type)) {
                f.Error(where + ".type", "expected a card kind name, like \"Default\" or \"Bomb\"");
                continue;
            }
        }
        if (e.contains("value")) {
            if (!e["value"].is_string() || !TryParseCardValue(e["value"].get<std::string>(), key.value)) {
                f.Error(where + ".value", "expected a card colour name, like \"Blue\" or \"None\"");
                continue;
            }
        }
        map.Add(key, e["sprite"].get<std::string>());
    }
}

}  // namespace

void RegisterInterfaceComponents() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // The home screen's own pieces (its level list, tabs, leaderboard and information pages).
    RegisterHomeComponents();

    Register<UIManager>("UIManager",
                        [](UIManager& m, FieldReader& f) { f.Read("showFirstPageWithoutTransition", m.showFirstPageWithoutTransition); });
    Register<UIGameStatePage>("UIGameStatePage", [](UIGameStatePage& p, FieldReader& f) {
        ReadPage(p, f);
        // None is no page's state: the page would never initialise.
        int state = -1;
        if (f.ReadChoice("gameState", {"Home", "InGame", "EndWin", "EndLose"}, state))
            p.SetGameState(static_cast<GameState>(state + 1));
        else if (!f.Has("gameState"))
            f.Error("gameState", "expected the page's game state: \"Home\", \"InGame\", \"EndWin\" or \"EndLose\"");
    });
    Register<UIPageFade>("UIPageFade", [](UIPageFade& p, FieldReader& f) { ReadPage(p, f); });
    Register<UIPageSlide>("UIPageSlide", [](UIPageSlide& p, FieldReader& f) {
        ReadPage(p, f);
        Direction d = p.SlideDirection();
        if (f.ReadEnum("slideDirection", {"Right", "Down", "Left", "Up"}, d)) p.SetSlideDirection(d);
    });
    Register<UIPagePopup>("UIPagePopup", [](UIPagePopup& p, FieldReader& f) {
        ReadPage(p, f);
        UIPagePopup* self = &p;
        f.Reference("popup", [self](GameObject* go) { self->popup = go->transform(); });
        f.ReferenceComponent("closeButton", p.closeButton);
    });

    RegisterButton<EndGameContinueButton>("EndGameContinueButton");
    RegisterButton<EndGameContinueOrHomeButton>("EndGameContinueOrHomeButton");
    RegisterButton<EndGameRestartButton>("EndGameRestartButton");
    RegisterButton<GoHomeButton>("GoHomeButton");
    RegisterButton<InGameRestartButton>("InGameRestartButton");
    Register<ButtonWithText>("ButtonWithText", [](ButtonWithText& b, FieldReader& f) {
        bool v = true;
        if (f.Read("interactable", v)) b.SetInteractable(v);
        f.ReadEnum("transition", {"none", "colorTint", "spriteSwap"}, b.transition);
        ButtonWithText* self = &b;
        f.Reference("targetGraphic", [self](GameObject* g) {
            if (auto* graphic = g->GetComponent<Graphic>()) self->SetTargetGraphic(graphic);
        });
        f.Read("normalColor", b.normalColor);
        f.Read("pressedColor", b.pressedColor);
        f.Read("disabledColor", b.disabledColor);
        f.Read("fadeDuration", b.fadeDuration);
    });
    Register<InGameButtonsGate>("InGameButtonsGate",
                                [](InGameButtonsGate& g, FieldReader& f) { f.ReferenceComponents("buttons", g.buttons); });

    Register<ObjectiveUI>("ObjectiveUI", [](ObjectiveUI& o, FieldReader& f) {
        f.ReferenceComponent("image", o.image);
        f.ReferenceComponent("amountText", o.amountText);
        f.ReferenceComponent("checkmark", o.checkmark);
    });
    Register<ObjectivesUI>("ObjectivesUI", [](ObjectivesUI& o, FieldReader& f) {
        f.Read("initialPosition", o.initialPosition);
        f.Read("middlePosition", o.middlePosition);
        f.Read("finalPosition", o.finalPosition);
        f.Read("initialToMiddleDuration", o.initialToMiddleDuration);
        f.Read("middleToFinalDuration", o.middleToFinalDuration);
        f.ReferenceComponent("background", o.background);
        f.ReferenceComponent("objBackground", o.objBackground);
        f.ReferenceComponent("homeButton", o.homeButton);
        f.ReferenceComponent("replayButton", o.replayButton);
        f.ReferenceComponent("moveCountText", o.moveCountText);
        f.ReferenceComponents("objectiveUIs", o.objectiveUIs);
        ReadSprites(o.cardDataToObjectiveSprite, f);
    });
    Register<UIMovesLeftWarning>("UIMovesLeftWarning", [](UIMovesLeftWarning& w, FieldReader& f) {
        f.Read("triggerMoveCount", w.triggerMoveCount);
        f.Read("middlePosition", w.middlePosition);
        f.Read("initialToMiddleDuration", w.initialToMiddleDuration);
        f.Read("middleToFinalDuration", w.middleToFinalDuration);
        f.ReferenceComponent("text", w.text);
    });

    Register<LevelNumberUI>("LevelNumberUI", [](LevelNumberUI& l, FieldReader& f) { f.Read("prefix", l.prefix); });
    Register<ProgressionUI>("ProgressionUI",
                            [](ProgressionUI& p, FieldReader& f) { f.ReferenceComponent("arrowParent", p.arrowParent); });
    Register<ProgressionUIElement>("ProgressionUIElement", [](ProgressionUIElement& e, FieldReader& f) {
        f.Read("selectedScale", e.selectedScale);
        f.Read("scaleDuration", e.scaleDuration);
        f.ReferenceComponent("text", e.text);
    });
    Register<Orbel::Scripts::UI::DebugLevelName>("DebugLevelName");

    Register<UIStar>("UIStar", [](UIStar& s, FieldReader& f) {
        f.Read("apparitionTime", s.apparitionTime);
        f.ReferenceComponent("onImage", s.onImage);
        f.ReferenceComponent("offImage", s.offImage);
        f.Read("optionalSliderPosition", s.optionalSliderPosition);
    });
    Register<UIEndWinController>("UIEndWinController", [](UIEndWinController& w, FieldReader& f) {
        f.ReferenceComponents("starControllers", w.starControllers);
        f.ReferenceComponent("winText", w.winText);
        f.ReferenceComponent("remainingMovesText", w.remainingMovesText);
        UIEndWinController* self = &w;
        f.Reference("leaderboardParent", [self](GameObject* go) { self->leaderboardParent = go->transform(); });
        w.leaderBoardData = std::make_shared<LeaderboardData>();
    });
}
