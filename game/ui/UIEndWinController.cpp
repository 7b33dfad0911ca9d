/*
 * Runs the win page in two steps, each driven by its own event. The end of the level clear writes
 * the level number and the moves left; entering the EndWin state plays the stars and brings up the
 * shared leaderboard popup inside this page. The star count is worked out from the level's
 * remaining moves at that second step. Subscriptions last while the component is enabled, and the
 * star sequence is killed at the latest on destruction.
 */
#include "ui/UIEndWinController.h"

#include "engine/core/GameObject.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/Text.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "levels/LevelStars.h"
#include "play/LevelController.h"
#include "ui/InterfaceComponents.h"
#include "ui/LeaderboardPopup.h"

using namespace Orbel;

// ---------------------------------------------------------------- win page

int UIEndWinController::CalculateStarAmount(int remainingMoveCount) {
    return LevelStars::ForMovesLeft(remainingMoveCount);
}

void UIEndWinController::OnEnable() {
    _subscriptions += LevelController::LevelClearEnd.Subscribe([this] { OnLevelClearEnd(); });
    _subscriptions +=
        GameManager::GameStateChanged.Subscribe([this](GameState s) { GameManagerOnGameStateChanged(s); });
}

void UIEndWinController::OnDisable() { _subscriptions.Clear(); }

void UIEndWinController::OnDestroy() {
    // The sequence drives this page's stars, so it must not outlive the page.
    if (_starSequence) _starSequence.Kill();
}

void UIEndWinController::OnLevelClearEnd() {
    LevelData* level = LevelManager::CurrentLevelData();
    LevelManager* manager = LevelManager::Instance();
    if (!level) return;
    // Players count levels from 1.
    const int index = manager ? manager->GetIndex(level) : -1;
    if (winText) winText->SetText("Level " + std::to_string(index + 1) + " cleared!");
    if (remainingMovesText)
        remainingMovesText->SetText("Moves left: " + std::to_string(std::max(0, level->RemainingMoveCount())));
}

void UIEndWinController::GameManagerOnGameStateChanged(GameState gameState) {
    if (gameState != GameState::EndWin) return;
    LevelData* level = LevelManager::CurrentLevelData();
    // With no current level the rating is that for 0 moves left.
    const int starAmount = CalculateStarAmount(level ? level->RemainingMoveCount() : 0);

    // All stars go dark first, so a page shown again does not start with the last result lit.
    for (UIStar* star : starControllers)
        if (star) star->SetOnImage(false);
    // An earlier run still playing would animate the same stars alongside the new one.
    if (_starSequence) _starSequence.Kill();
    Sequence s = Tween::Sequence();
    s.AppendInterval(0.4f);
    for (size_t i = 0; i < starControllers.size(); ++i)
        if (starControllers[i]) s.Append(starControllers[i]->ShowAnimated(static_cast<int>(i) < starAmount));
    _starSequence = s;

    if (leaderBoardData) leaderBoardData->rankCounterAnimationDuration = 1;
    if (LeaderboardPopup* board = LeaderboardPopup::Instance()) {
        // Data, star total, parent and kind are all set before ShowWithProgress, so the popup
        // starts with this page's values.
        if (leaderBoardData) board->data = leaderBoardData;
        LevelManager* manager = LevelManager::Instance();
        board->SetPlayerStars(manager ? manager->GetPlayerStarAmount() : 0);
        board->SetParent(leaderboardParent);
        board->SetPopupKind(LeaderboardPopupKind::Small);
        board->ShowWithProgress();
    }
}

void RegisterEndWinReaders() {
    using namespace Orbel::UI;
    ComponentReaders::Register<UIEndWinController>("UIEndWinController", [](UIEndWinController& w, FieldReader& f) {
        f.ReferenceComponents("starControllers", w.starControllers);
        f.ReferenceComponent("winText", w.winText);
        f.ReferenceComponent("remainingMovesText", w.remainingMovesText);
        UIEndWinController* self = &w;
        // The reader hands over a GameObject while the field holds its transform, so a callback
        // does the conversion.
        f.Reference("leaderboardParent", [self](Orbel::GameObject* go) { self->leaderboardParent = go->transform(); });
        // Each controller read gets its own data object, which is later handed to the popup.
        w.leaderBoardData = std::make_shared<LeaderboardData>();
    });
}
