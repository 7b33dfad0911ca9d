#pragma once
// Measures one play of a level (its duration and the moves left) for the level-finished
// report. Every level load, first play or restart, starts the measurement again.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Event.h"
#include "engine/core/Singleton.h"

class LevelData;

// One play's statistics.
struct GameData {
    int LevelDurationSeconds = 0;
    int MovesLeft = 0;

    // ("MovesLeft", n), then ("LevelDurationSeconds", s) only for plays of 300 s or less.
    std::vector<std::pair<std::string, int>> GetDataKeyValues() const;
};

// Time since it was made, on the game's UTC clock.
class GameTimer {
public:
    GameTimer() : gameStartDateTime(Orbel::Application::UtcNow()) {}

    Orbel::Application::Clock::duration MeasureTimeSpan() const {
        return Orbel::Application::UtcNow() - gameStartDateTime;
    }

    const Orbel::Application::Clock::time_point gameStartDateTime;
};

class GameDataListener : public Orbel::SingletonComponent<GameDataListener> {
public:
    static constexpr const char* TypeName = "GameDataListener";
    // Plays longer than this report their moves alone.
    static constexpr int MAX_REPORTED_DURATION_SECONDS = 300;

    void ResetData();
    void OnLoadLevelData(LevelData* levelData);
    // Takes the duration so far (whole seconds) and the current level's moves left.
    GameData GetGameData();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    std::unique_ptr<GameTimer> _gameTimer = std::make_unique<GameTimer>();
    GameData _gameData;
    bool _registered = false;
    Orbel::Subscriptions _subscriptions;  // filled in OnEnable, cleared in OnDisable
};
