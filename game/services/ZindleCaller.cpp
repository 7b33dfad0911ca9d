#include "services/ZindleCaller.h"

#include <fmt/format.h>

#include "levels/GameDataListener.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"

std::string ZindleCaller::LevelEventKey(const LevelData* levelData) {
    // No level gives an empty key; a level without a manager still gets one, with index -1.
    if (!levelData) return {};
    LevelManager* manager = LevelManager::Instance();
    int index = manager ? manager->GetIndex(levelData) : -1;
    return fmt::format("{0}_{1}", index, levelData->name());
}

void ZindleCaller::Awake() {
    if (!_kit) _kit = std::make_shared<FileAnalyticsKit>();
}

void ZindleCaller::OnEnable() {
    _subscriptions +=
        LevelManager::OnLoadLevelData.Subscribe([this](LevelData* level) { OnLoadLevelData(level); });
    _subscriptions +=
        GameManager::GameStateChanged.Subscribe([this](GameState state) { GameStateChanged(state); });
    _subscriptions += LevelManager::KeptPlaying.Subscribe([this](int moves, int coins) { KeptPlaying(moves, coins); });
}

void ZindleCaller::KeptPlaying(int moves, int coins) {
    LevelData* level = LevelManager::CurrentLevelData();
    if (!level || !_kit) return;
    _kit->KeptPlaying(LevelEventKey(level), {{"Moves", moves}, {"Coins", coins}});
}

void ZindleCaller::OnDisable() {
    // The subscribed lambdas hold this, so they must not outlive the enabled period.
    _subscriptions.Clear();
}

void ZindleCaller::OnLoadLevelData(LevelData* levelData) {
    // Every load is a play to come; it starts when the level is in play (a load behind the home
    // page is followed by the play button's own load).
    if (levelData) _startPending = true;
}

void ZindleCaller::LateUpdate() {
    // One press may load and enter play in either order: the play is reported once, at the end
    // of its frame, with the level it plays. Keeping a lost level going loads nothing: the same
    // play goes on.
    if (!_startPending || GameManager::CurrentState() != GameState::InGame) return;
    _startPending = false;
    LevelData* level = LevelManager::CurrentLevelData();
    if (level && _kit) _kit->LevelStarted(LevelEventKey(level));
}

void ZindleCaller::GameStateChanged(GameState state) {
    LevelData* level = LevelManager::CurrentLevelData();
    // States other than a win or a loss pass without a report.
    if (!level || !_kit || (state != GameState::EndWin && state != GameState::EndLose)) return;
    bool completed = state == GameState::EndWin;
    std::string key = LevelEventKey(level);

    GameData data;
    AnalyticsProperties properties;
    if (GameDataListener* listener = GameDataListener::Instance()) {
        data = listener->GetGameData();
        properties = data.GetDataKeyValues();
    } else {
        // Without the statistics listener there is no duration to report, only the moves.
        data.MovesLeft = level->RemainingMoveCount();
        properties.emplace_back("MovesLeft", data.MovesLeft);
    }
    // The score is the moves left, for a loss as well as a win: 4 moves are reported as 4.0.
    _kit->LevelFinished(completed, static_cast<float>(data.MovesLeft), key, properties);
}
