#pragma once
// The owner of the game's flow: which level is played and in which state the game is. It hears
// the player's presses (the level list's play button, the end pages' and the in-game buttons)
// and the level's outcome (the level controller's win and loss), and turns each into its steps
// by direct calls, in the order they must happen: a level is loaded before play starts, a win
// is kept before the win is announced. Then GameStateChanged tells the rest (pages, win screen,
// labels, analytics, effects, sounds), whose listeners only show what happened, so none relies
// on the order it subscribed in.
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

    // Raised once the new state is stored and whatever it keeps is kept.
    static inline SessionEvent<GameState> GameStateChanged;

    // What the state machine hears; each is raised by its owner under that owner's name as well
    // (HomeLevelSelector::ClickedPlayButton, EndGameContinueButton::Clicked ...,
    // LevelController::LevelFail, LevelController::LevelClearEnd), which is the same event.
    static inline SessionEvent<LevelData*> ClickedPlayButton;
    static inline SessionEvent<> EndGameContinueClicked;
    static inline SessionEvent<> EndGameRestartClicked;
    static inline SessionEvent<> GoHomeClicked;
    static inline SessionEvent<> InGameRestartClicked;
    static inline SessionEvent<> KeepPlayingClicked;
    // The moves ran out without meeting the objectives (raised after the last match settles).
    static inline SessionEvent<> LevelFail;
    // The win clear has ended: the level is won.
    static inline SessionEvent<> LevelClearEnd;

    // The current scene's state.
    static GameState CurrentState() { return GameSession::Current().gameState; }

    GameState InitialGameState() const { return _initialGameState; }
    void SetInitialGameState(GameState state) { _initialGameState = state; }

    // Stores the new state, then announces it. Asking for the current state only warns.
    void SetGameState(GameState gameState);

    // Transitions, one per trigger, each in its written order.
    // The chosen level is loaded, then play starts.
    void OnClickedPlayButton(LevelData* levelData);
    // The same level is loaded again, then play starts.
    void ClickedEndGameRestartButton();
    // The next level is loaded, then play starts.
    void ClickedEndGameContinueButton();
    void ClickedGoHomeButton();
    // The level is loaded again; play goes on.
    void ClickedInGameRestartButton();
    // A lost level goes on, when the wallet pays for it.
    void ClickedKeepPlayingButton();
    // The win is kept (stars, the next level, the counter, the coins: one write), then EndWin.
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
