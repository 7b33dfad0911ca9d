#pragma once
// One card kind a level may spawn at random, with its weight and an optional cap. Entries are
// shared between levels; the spawn count is run-time state, reset whenever a level that lists
// the entry is loaded.
#include <map>
#include <string>

#include "foundation/CardTypes.h"

class CardSpawnData {
public:
    CardSpawnData() = default;
    CardSpawnData(CardData cardData, int spawnChance, int maxSpawnCount, std::string name = {})
        : _name(std::move(name)),
          cardData(cardData),
          spawnChance(spawnChance),
          maxSpawnCount(maxSpawnCount) {}

    CardData GetCardData() const { return cardData; }
    int SpawnChance() const { return spawnChance; }
    // 0: no cap.
    int MaxSpawnCount() const { return maxSpawnCount; }
    int CurrentSpawnCount() const { return _currentSpawnCount; }

    void Restart() { _currentSpawnCount = 0; }
    void IncrementSpawnCount() { ++_currentSpawnCount; }

    // The shared asset's name; empty for an entry written inline in a level.
    const std::string& name() const { return _name; }

private:
    std::string _name;
    CardData cardData;
    int spawnChance = 100;
    int maxSpawnCount = 0;
    int _currentSpawnCount = 0;
};

// Weight tables by kind and by colour that level files may carry; no rule of play reads them.
using CardTypeToSpawnChance = std::map<CardType, int>;
using CardValueToSpawnChance = std::map<CardValue, int>;
