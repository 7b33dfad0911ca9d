/*
 * Times a play of a level: a level load announced by LevelManager replaces the timer and clears
 * the statistics, and GetGameData later fills them from the timer and the current level.
 * GetDataKeyValues turns the result into named pairs.
 */
#include "levels/GameDataListener.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "levels/LevelManager.h"

std::vector<std::pair<std::string, int>> GameData::GetDataKeyValues() const {
    std::vector<std::pair<std::string, int>> pairs;
    pairs.emplace_back("MovesLeft", MovesLeft);
    // The limit is inclusive: 300 adds the pair, 301 leaves MovesLeft alone.
    if (LevelDurationSeconds <= GameDataListener::MAX_REPORTED_DURATION_SECONDS)
        pairs.emplace_back("LevelDurationSeconds", LevelDurationSeconds);
    return pairs;
}

void GameDataListener::Awake() {
    SingletonComponent<GameDataListener>::Awake();
    _registered = IsRegisteredInstance();
}

void GameDataListener::OnEnable() {
    // Relies on Awake having set the flag; an unregistered instance stays unsubscribed.
    if (!_registered) return;
    _subscriptions +=
        LevelManager::OnLoadLevelData.Subscribe([this](LevelData* level) { OnLoadLevelData(level); });
}

void GameDataListener::OnDisable() {
    _subscriptions.Clear();
}

void GameDataListener::ResetData() {
    // The timer's start time is const, so restarting means making a new one.
    _gameTimer = std::make_unique<GameTimer>();
    _gameData = GameData();
}

void GameDataListener::OnLoadLevelData(LevelData* /*levelData*/) {
    ResetData();
}

GameData GameDataListener::GetGameData() {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(_gameTimer->MeasureTimeSpan()).count();
    // A wall clock set back during play would give a negative duration; report none instead.
    if (seconds < 0) seconds = 0;
    // Capped before the cast, as a larger count would not fit in an int.
    _gameData.LevelDurationSeconds = static_cast<int>(std::min<long long>(seconds, INT32_MAX));
    LevelData* level = LevelManager::CurrentLevelData();
    _gameData.MovesLeft = level ? level->RemainingMoveCount() : 0;
    return _gameData;
}
