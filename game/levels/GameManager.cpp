#include "levels/GameManager.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenManager.h"
#include "crossings/Buttons.h"
#include "crossings/HomeLevelSelector.h"
#include "crossings/LevelAnnouncements.h"

Orbel::Event<GameState> GameManager::GameStateChanged;

void GameManager::Awake() {
    SingletonComponent<GameManager>::Awake();
    _registered = IsRegisteredInstance();
    if (!_registered) return;
    Orbel::Application::SetTargetFrameRate(TARGET_FRAME_RATE);
    scene().GetOrAddSystem<Orbel::TweenManager>().SetCapacity(TWEEN_CAPACITY, SEQUENCE_CAPACITY);
}

void GameManager::OnEnable() {
    if (!_registered) return;
    HomeLevelSelector::ClickedPlayButton.Subscribe(this,
                                                   [this](LevelData* level) { OnClickedPlayButton(level); });
    EndGameContinueButton::Clicked.Subscribe(this, [this] { ClickedEndGameContinueButton(); });
    EndGameRestartButton::Clicked.Subscribe(this, [this] { ClickedEndGameRestartButton(); });
    GoHomeButton::Clicked.Subscribe(this, [this] { ClickedGoHomeButton(); });
    LevelControllerAnnouncements::LevelClearEnd.Subscribe(this, [this] { OnLevelClearEnd(); });
    LevelControllerAnnouncements::LevelFail.Subscribe(this, [this] { OnLevelFailed(); });
}

void GameManager::OnDisable() {
    HomeLevelSelector::ClickedPlayButton.UnsubscribeAll(this);
    EndGameContinueButton::Clicked.UnsubscribeAll(this);
    EndGameRestartButton::Clicked.UnsubscribeAll(this);
    GoHomeButton::Clicked.UnsubscribeAll(this);
    LevelControllerAnnouncements::LevelClearEnd.UnsubscribeAll(this);
    LevelControllerAnnouncements::LevelFail.UnsubscribeAll(this);
}

void GameManager::Start() {
    if (_registered) SetGameState(_initialGameState);
}

void GameManager::OnDestroy() {
    // The state belongs to the live state machine: a new scene starts again from None.
    if (_registered) _currentState = GameState::None;
}

void GameManager::SetGameState(GameState gameState) {
    if (gameState == _currentState) {
        Orbel::Log::Warning("Cannot set GameState to '{0}', it is already the current state.", gameState);
        return;
    }
    _currentState = gameState;
    GameStateChanged.Raise(gameState);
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
