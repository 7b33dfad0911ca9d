#include "levels/GameManager.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/tween/TweenManager.h"
#include "crossings/Buttons.h"
#include "crossings/HomeLevelSelector.h"
#include "crossings/LevelAnnouncements.h"

void GameManager::Awake() {
    SingletonComponent<GameManager>::Awake();
    _registered = IsRegisteredInstance();
    if (!_registered) return;
    Orbel::Application::SetTargetFrameRate(TARGET_FRAME_RATE);
    scene().GetOrAddSystem<Orbel::TweenManager>().SetCapacity(TWEEN_CAPACITY, SEQUENCE_CAPACITY);
}

void GameManager::OnEnable() {
    if (!_registered) return;
    _subscriptions += HomeLevelSelector::ClickedPlayButton.Subscribe(
        [this](LevelData* level) { OnClickedPlayButton(level); });
    _subscriptions += EndGameContinueButton::Clicked.Subscribe([this] { ClickedEndGameContinueButton(); });
    _subscriptions += EndGameRestartButton::Clicked.Subscribe([this] { ClickedEndGameRestartButton(); });
    _subscriptions += GoHomeButton::Clicked.Subscribe([this] { ClickedGoHomeButton(); });
    _subscriptions += LevelControllerAnnouncements::LevelClearEnd.Subscribe([this] { OnLevelClearEnd(); });
    _subscriptions += LevelControllerAnnouncements::LevelFail.Subscribe([this] { OnLevelFailed(); });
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

void GameManager::OnClickedPlayButton(LevelData* /*levelData*/) {
    SetGameState(GameState::InGame);
}
void GameManager::ClickedEndGameRestartButton() {
    SetGameState(GameState::InGame);
}
void GameManager::ClickedEndGameContinueButton() {
    SetGameState(GameState::InGame);
}
void GameManager::ClickedGoHomeButton() {
    SetGameState(GameState::Home);
}
void GameManager::OnLevelClearEnd() {
    SetGameState(GameState::EndWin);
}
void GameManager::OnLevelFailed() {
    SetGameState(GameState::EndLose);
}
