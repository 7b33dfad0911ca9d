#pragma once
// A level: its authored values (board size, spawn entries, objectives, moves, environment,
// seed) and the run-time state of its current play. Initialize rebuilds all run-time state
// from the authored values, so every load and restart of a level plays the same draws.
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Random.h"
#include "levels/LevelDataBase.h"
#include "levels/ObjectivesController.h"
#include "levels/SpawnChanceData.h"
#include "session/GameSession.h"

class CardMatchData;
class LevelAssetLoader;

class LevelData : public LevelDataBase, public std::enable_shared_from_this<LevelData> {
public:
    // Raised with the new remaining move count whenever it is set.
    static inline SessionEvent<int> MoveCountUpdated;

    explicit LevelData(std::string name = {}) : LevelDataBase(std::move(name)) {}
    ~LevelData() override;
    LevelData(const LevelData&) = delete;
    LevelData& operator=(const LevelData&) = delete;

    // New seeded generator, spawn counts reset, objectives reset, full move count.
    void Initialize();

    // A level of its own with this one's definition (name, seed, spawns, objectives, board,
    // moves) and none of its play: playing the copy leaves this level as it is, so that games
    // side by side each play their own.
    virtual std::shared_ptr<LevelData> CopyDefinition() const;

    // A weighted random card from the level's spawn entries, drawn from the level's generator.
    bool GetRandomCardData(CardData& cardData);
    // The card data of an explosive the game makes itself (value Special). Any kind outside
    // the three explosives is refused.
    static bool GetCardData(CardType cardType, CardData& cardData);

    // Takes effect at the next Initialize.
    void SetSeed(int value) { seed = value; }

    void UpdateObjectives(const CardMatchData& cardMatchData);
    bool CheckWinCondition() const;

    bool HasMovesLeft() const { return _remainingMoveCount > 0; }
    // Stored as given (no clamping), then announced.
    void SetMoveCount(int moveCount);
    void DecrementMoveCount() { SetMoveCount(_remainingMoveCount - 1); }

    int BoardCardCount() const { return boardCardCount; }
    float DelayBeforeInitialSpawn() const { return delayBeforeInitialSpawn; }
    bool Mirror() const { return mirror; }
    int MaxMoveCount() const { return maxMoveCount; }
    int Seed() const { return seed; }
    int RemainingMoveCount() const { return _remainingMoveCount; }

    // The environment built around the board, by name; empty for none.
    const std::string& LevelEnvironmentTemplate() const { return levelEnvironmentTemplate; }
    void SetLevelEnvironmentTemplate(std::string name) { levelEnvironmentTemplate = std::move(name); }

    // The level's generator; none before the first Initialize.
    Orbel::Random* Random() const { return _random.get(); }
    void SetRandom(std::unique_ptr<Orbel::Random> random) { _random = std::move(random); }

    // None before the first Initialize.
    ::ObjectivesController* ObjectivesController() const { return _objectivesController.get(); }

    const CardSpawnDataList& CardSpawnDatas() const { return cardSpawnDatas; }
    const ObjectiveList& Objectives() const { return objectives; }

protected:
    friend class LevelAssetLoader;
    // The definition's fields (with spawn entries and objectives of the copy's own) into `copy`.
    void CopyDefinitionTo(LevelData& copy) const;

    int seed = 0;
    CardSpawnDataList cardSpawnDatas;
    ObjectiveList objectives;
    int boardCardCount = 150;

public:
    // When true, the environment is mirrored across the board.
    bool mirror = false;
    float delayBeforeInitialSpawn = 0;
    std::string levelEnvironmentTemplate;
    int maxMoveCount = 50;

private:
    int _remainingMoveCount = 0;
    std::unique_ptr<SpawnChanceData> _spawnChanceData;
    std::unique_ptr<::ObjectivesController> _objectivesController;
    std::unique_ptr<Orbel::Random> _random;
};

// A level laid out on a grid of cells.
class LevelDataGrid : public LevelData {
public:
    explicit LevelDataGrid(std::string name = {}) : LevelData(std::move(name)) {}
    std::shared_ptr<LevelData> CopyDefinition() const override;

    int Width() const { return width; }
    int Height() const { return height; }

protected:
    friend class LevelAssetLoader;
    int width = 5;
    int height = 5;
};
