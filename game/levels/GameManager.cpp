#include "levels/GameManager.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/tween/TweenManager.h"
#include "levels/LevelManager.h"

void GameManager::Awake() {
    SingletonComponent<GameManager>::Awake();
    _registered = IsRegisteredInstance();
    if (!_registered) return;
    Orbel::Application::SetTargetFrameRate(TARGET_FRAME_RATE);
    scene().GetOrAddSystem<Orbel::TweenManager>().SetCapacity(TWEEN_CAPACITY, SEQUENCE_CAPACITY);
}

void GameManager::OnEnable() {
    if (!_registered) return;
    Orbel::Scene& own = scene();
    _subscriptions +=
        ClickedPlayButton.In(own).Subscribe([this](LevelData* level) { OnClickedPlayButton(level); });
    _subscriptions += EndGameContinueClicked.In(own).Subscribe([this] { ClickedEndGameContinueButton(); });
    _subscriptions += EndGameRestartClicked.In(own).Subscribe([this] { ClickedEndGameRestartButton(); });
    _subscriptions += GoHomeClicked.In(own).Subscribe([this] { ClickedGoHomeButton(); });
    _subscriptions += InGameRestartClicked.In(own).Subscribe([this] { ClickedInGameRestartButton(); });
    _subscriptions += KeepPlayingClicked.In(own).Subscribe([this] { ClickedKeepPlayingButton(); });
    _subscriptions += LevelClearEnd.In(own).Subscribe([this] { OnLevelClearEnd(); });
    _subscriptions += LevelFail.In(own).Subscribe([this] { OnLevelFailed(); });
}

void GameManager::OnDisable() {
    _subscriptions.Clear();
}

void GameManager::Start() {
    if (_registered) SetGameState(_initialGameState);
}

void GameManager::OnDestroy() {
    // The state belongs to the live state machine: a new scene starts again from None.
    if (_registered) GameSession::Of(scene()).gameState = GameState::None;
}

void GameManager::SetGameState(GameState gameState) {
    GameState& current = GameSession::Of(scene()).gameState;
    if (gameState == current) {
        Orbel::Log::Warning("Cannot set GameState to '{0}', it is already the current state.", gameState);
        return;
    }
    current = gameState;
    // Whatever the new state writes is written in one go: a process stopped at any moment
    // keeps all or none.
    Orbel::Prefs::Batch batch;
    GameStateChanged.In(scene()).Raise(gameState);
}

void GameManager::OnClickedPlayButton(LevelData* levelData) {
    if (LevelManager* levels = LevelManager::InstanceIn(scene())) levels->OnClickedPlayButton(levelData);
    SetGameState(GameState::InGame);
}
void GameManager::ClickedEndGameRestartButton() {
    if (LevelManager* levels = LevelManager::InstanceIn(scene())) levels->EndGameRestartButtonClicked();
    SetGameState(GameState::InGame);
}
void GameManager::ClickedEndGameContinueButton() {
    if (LevelManager* levels = LevelManager::InstanceIn(scene())) levels->EndGameContinueButtonClicked();
    SetGameState(GameState::InGame);
}
void GameManager::ClickedGoHomeButton() {
    SetGameState(GameState::Home);
}
void GameManager::ClickedInGameRestartButton() {
    if (LevelManager* levels = LevelManager::InstanceIn(scene())) levels->RestartGameButtonOnClicked();
}
void GameManager::ClickedKeepPlayingButton() {
    if (LevelManager* levels = LevelManager::InstanceIn(scene())) levels->KeepPlayingButtonClicked();
}
void GameManager::OnLevelClearEnd() {
    // The level controller kept the win when it was decided; a win announced without that
    // (nothing in play does so) is kept here, with what EndWin's listeners write, in one write.
    Orbel::Prefs::Batch batch;
    if (LevelManager* levels = LevelManager::InstanceIn(scene())) levels->RecordWin(levels->CurrentLevelData());
    SetGameState(GameState::EndWin);
}
void GameManager::OnLevelFailed() {
    SetGameState(GameState::EndLose);
}
