#pragma once
// The single owner of the level being played: loads levels (the play, restart and continue
// presses all end here, through the game state machine), announces each load through OnLoadLevelData, and
// records progress when a level is won; a lost level can go on from here too, for coins. Progress lives in
// the preference store: each level's unlock flag and stars, the index of the last loaded level and the global
// level counter.
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Singleton.h"
#include "levels/GameState.h"
#include "levels/LevelData.h"
#include "levels/LevelDataContainer.h"
#include "session/GameSession.h"

class LevelManager : public Orbel::SingletonComponent<LevelManager> {
public:
    static constexpr const char* TypeName = "LevelManager";
    // How many of the first levels UnlockTutorialLevels opens.
    static constexpr int TUTORIAL_LEVEL_COUNT = 10;

    LevelManager() = default;
    explicit LevelManager(std::shared_ptr<LevelDataContainer> levels) : uniqueLevels(std::move(levels)) {}

    // A level to try out from the scene; nothing plays it by itself.
    std::shared_ptr<LevelData> debugLevel;
    // The catalogue, in play order. Set before the manager is created: creation unlocks its
    // first level.
    std::shared_ptr<LevelDataContainer> uniqueLevels;

    // Raised after the level's run-time state was rebuilt.
    static inline SessionEvent<LevelData*> OnLoadLevelData;
    // A lost level goes on: the moves given and the coins paid, raised just before play resumes.
    static inline SessionEvent<int, int> KeptPlaying;

    // What keeping a lost level going costs and gives.
    int keepPlayingPrice = 20;
    int keepPlayingMoves = 5;

    // The level loaded last; none before the first load.
    static LevelData* CurrentLevelData() { return GameSession::Current().currentLevelData.get(); }
    static void SetCurrentLevelData(LevelData* levelData);
    static int GlobalLevelIndex();
    static void SetGlobalLevelIndex(int value);
    // The catalogue index of the level loaded last, -1 when it was not in the catalogue.
    static int LastLoadedLevelIndex();
    // The unlocked catalogue position nearest `index` (clamped into the catalogue first; the
    // earlier one at equal distance); 0 when none is unlocked.
    static int NearestUnlockedIndex(const LevelDataContainer& catalogue, int index);
    static void SetLastLoadedLevelIndex(int value);

    void LoadLevel(LevelData* levelData);
    bool TryLoadingLevel(const LevelDataContainer* container, int index);
    int GetIndex(const LevelData* levelData) const;
    // The stars of every catalogue level added up: the player's score.
    int GetPlayerStarAmount() const;
    void UnlockTutorialLevels();

    // The steps of the presses, taken by the game state machine (GameManager) in its order.
    void OnClickedPlayButton(LevelData* levelData);
    void RestartGameButtonOnClicked();
    void EndGameRestartButtonClicked();
    void EndGameContinueButtonClicked();
    // From the lose page back into the same level, its board as it was, with
    // `keepPlayingMoves` more moves for `keepPlayingPrice` coins. Refused (one warning, nothing
    // spent) outside the lose page or when the wallet is short; false then.
    bool KeepPlayingButtonClicked();
    // Whether the wallet pays for that now.
    bool CanAffordKeepPlaying() const;
    // Keeps the win of `levelData` (the current level): the stars it earned by the moves left
    // (the best of all its wins is kept), the next level unlocked, the counter advanced. Once
    // per load: the level controller calls it the moment the win is decided, and the game state
    // machine again before it announces EndWin (for a win announced without being decided).
    void RecordWin(LevelData* levelData);

    void Awake() override;
    void Start() override;
    // What a start does to the catalogue and the level behind the home screen: the first level
    // opened, the last played one (or the next after a win) loaded. A game used again for a new
    // run with an emptied preference store starts from here as a new game would.
    void StartAgain();
    void OnDestroy() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    void OpenFirstLevel();
    bool _registered = false;
    bool _winRecorded = false;  // the current load's win is kept
};
