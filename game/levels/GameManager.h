#pragma once
// The single owner of the game's top-level state. Button presses and level outcomes become
// state changes, announced through GameStateChanged (pages, win screen, progress saving,
// analytics, effects and the level list all follow it).
#include "engine/core/Event.h"
#include "engine/core/Singleton.h"
#include "levels/GameState.h"
#include "session/GameSession.h"

class LevelData;

class GameManager : public Orbel::SingletonComponent<GameManager> {
public:
    static constexpr const char* TypeName = "GameManager";

    // Frame rate and tween limits the whole game runs with.
    static constexpr int TARGET_FRAME_RATE = 60;
    static constexpr int TWEEN_CAPACITY = 1024;
    static constexpr int SEQUENCE_CAPACITY = 256;

    static inline SessionEvent<GameState> GameStateChanged;

    // The current scene's state.
    static GameState CurrentState() { return GameSession::Current().gameState; }

    GameState InitialGameState() const { return _initialGameState; }
    void SetInitialGameState(GameState state) { _initialGameState = state; }

    // Stores the new state, then announces it. Asking for the current state only warns.
    void SetGameState(GameState gameState);

    // Transitions, one per trigger.
    void OnClickedPlayButton(LevelData* levelData);
    void ClickedEndGameRestartButton();
    void ClickedEndGameContinueButton();
    void ClickedGoHomeButton();
    void OnLevelClearEnd();
    void OnLevelFailed();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    GameState _initialGameState = GameState::Home;
    bool _registered = false;
    Orbel::Subscriptions _subscriptions;  // filled in OnEnable, cleared in OnDisable
};
