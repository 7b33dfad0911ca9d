#pragma once
// The weighted choice of a level's random cards. It walks the level's own list of spawn
// entries (not a copy), skipping the capped ones, with exactly one integer draw per choice.
#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "levels/CardSpawnData.h"

using CardSpawnDataList = std::vector<std::shared_ptr<CardSpawnData>>;

class SpawnChanceData {
public:
    // Keeps the list and resets every entry's spawn count.
    explicit SpawnChanceData(const CardSpawnDataList& cardSpawnDatas);

    // Picks an entry by weight among those under their cap and counts it. Fails (one error
    // line, empty card data) when no entry is eligible or all eligible weights are 0.
    bool GetRandomCardData(Orbel::Random& random, CardData& cardData);

private:
    const CardSpawnDataList& _cardSpawnDatas;
    CardValueToSpawnChance defaultSpawnChance;
    std::vector<CardSpawnData*> _eligible;  // reused between calls so a choice allocates nothing
};
