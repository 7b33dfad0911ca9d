/*
 * Fills the lose page from the current level's objectives and the keep-playing terms of the level
 * manager. Entering the EndLose state triggers Refresh, and so does a wallet change while that
 * state lasts. Refresh sums the objectives through Progress, turns the sums into words through
 * HintFor, then sets the slots and the offer. It keeps no results between calls, so it can run
 * again at any moment.
 */
#include "ui/UIEndLoseController.h"

#include <algorithm>
#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/Text.h"
#include "levels/CoinWallet.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "levels/Objective.h"
#include "levels/ObjectivesController.h"
#include "ui/InterfaceComponents.h"
#include "ui/ObjectivesUI.h"

using namespace Orbel;

// Integer products stand in for fractions: the tests are three quarters and one third of the
// target. With target 40, left 10 gives 30 cleared and 120 >= 120, "So close!"; left 12 gives 28,
// where 112 misses 120 but 84 >= 40, "Good going"; left 30 gives 10, and 30 < 40 falls to the last
// line. Five or fewer left counts as close whatever the target.
std::string UIEndLoseController::HintFor(int left, int target) {
    const int cleared = std::max(0, target - left);
    const std::string rest = left == 1 ? "Only 1 left to clear" : fmt::format("Only {0} left to clear", left);
    if (left <= 5 || cleared * 4 >= target * 3) return "So close! " + rest + ".";
    if (cleared * 3 >= target) return fmt::format("Good going: {0} left. Bigger groups of a goal colour clear more.", left);
    return fmt::format("{0} left to clear. Tap the biggest groups of the goal colours first.", left);
}

void UIEndLoseController::Progress(const ObjectivesController& objectives, int& left, int& target) {
    left = target = 0;
    for (const auto& objective : objectives._objectives) {
        if (!objective) continue;
        target += std::max(0, objective->targetAmount);
        // Clamping each objective before summing keeps a surplus on one from hiding what another
        // lacks: targets 10 and 20 with -3 and 8 remaining give left 8 of 30. The upper bound is
        // floored at 0 because std::clamp needs it no lower than the lower bound.
        left += std::clamp(objective->Remaining(), 0, std::max(0, objective->targetAmount));
    }
}

void UIEndLoseController::OnEnable() {
    _subscriptions += GameManager::GameStateChanged.Subscribe([this](GameState s) {
        if (s == GameState::EndLose) Refresh();
    });
    // Coins can change while the page is up, and the offer's button has to follow.
    _subscriptions += CoinWallet::Changed.Subscribe([this](int) {
        if (GameManager::CurrentState() == GameState::EndLose) Refresh();
    });
}

void UIEndLoseController::OnDisable() {
    _subscriptions.Clear();
}

void UIEndLoseController::Refresh() {
    LevelData* level = LevelManager::CurrentLevelData();
    ObjectivesController* objectives = level ? level->ObjectivesController() : nullptr;
    if (objectives) {
        int left = 0, target = 0;
        Progress(*objectives, left, target);
        if (hintText) hintText->SetText(HintFor(left, target));
        // The slots as the in-game panel shows them: same pictures, tints and marks.
        const auto* hud = scene().FindObjectOfType<ObjectivesUI>();
        // Slots pair with objectives by index. Spare slots and null entries are hidden; objectives
        // beyond the last slot get no picture but still count in the hint.
        const auto& list = objectives->_objectives;
        for (size_t i = 0; i < objectiveUIs.size(); ++i) {
            ObjectiveUI* slot = objectiveUIs[i];
            if (!slot) continue;
            const bool shown = i < list.size() && list[i];
            slot->gameObject()->SetActive(shown);
            if (!shown) continue;
            std::string sprite;
            if (hud) hud->cardDataToObjectiveSprite.TryGetValue(list[i]->cardData, sprite);
            // The name is still empty when no in-game panel was found, hence the default picture.
            slot->Initialize(*list[i], sprite.empty() ? "card_default" : sprite, list[i]->Remaining());
        }
    }
    LevelManager* manager = LevelManager::Instance();
    const int price = manager ? manager->keepPlayingPrice : 0;
    // Without a manager the offer is disabled and shows price 0.
    const bool affordable = manager && manager->CanAffordKeepPlaying();
    if (keepPlayingButton) {
        keepPlayingButton->SetInteractable(affordable);
        // Short of coins: the offer stays in view with its price, greyed.
        if (auto* group = keepPlayingButton->gameObject()->GetComponent<UI::CanvasGroup>())
            group->SetAlpha(affordable ? 1.0f : 0.5f);
    }
    if (keepPlayingLabel)
        keepPlayingLabel->SetText(fmt::format("Keep playing: +{0} moves", manager ? manager->keepPlayingMoves : 0));
    if (priceText) priceText->SetText(std::to_string(price));
}

void RegisterEndLoseReaders() {
    using namespace Orbel::UI;
    ComponentReaders::Register<UIEndLoseController>("UIEndLoseController", [](UIEndLoseController& c, FieldReader& f) {
        f.ReferenceComponent("hintText", c.hintText);
        f.ReferenceComponents("objectiveUIs", c.objectiveUIs);
        f.ReferenceComponent("keepPlayingButton", c.keepPlayingButton);
        f.ReferenceComponent("keepPlayingLabel", c.keepPlayingLabel);
        f.ReferenceComponent("priceText", c.priceText);
    });
}
