#include "levels/SpawnChanceData.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/Log.h"

SpawnChanceData::SpawnChanceData(const CardSpawnDataList& cardSpawnDatas) : _cardSpawnDatas(cardSpawnDatas) {
    for (const auto& entry : _cardSpawnDatas)
        if (entry) entry->Restart();
}

bool SpawnChanceData::GetRandomCardData(Orbel::Random& random, CardData& cardData) {
    // Caps are tested against the counts before this choice.
    _eligible.clear();
    int64_t sum = 0;
    for (const auto& entry : _cardSpawnDatas) {
        if (!entry) continue;
        if (entry->MaxSpawnCount() == 0 || entry->CurrentSpawnCount() < entry->MaxSpawnCount()) {
            _eligible.push_back(entry.get());
            sum += entry->SpawnChance();
        }
    }

    // One draw per choice, also when nothing can be chosen, so the level's sequence of draws
    // does not depend on whether a choice succeeds.
    // (Level files keep the total within an int; a larger one is cut rather than overflow.)
    int32_t bound = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
    int32_t r = 0;
    if (bound > 0)
        r = random.Next(0, bound);
    else
        random.NextUInt();
    for (CardSpawnData* entry : _eligible) {
        if (r < entry->SpawnChance()) {
            entry->IncrementSpawnCount();
            cardData = entry->GetCardData();
            _eligible.clear();
            return true;
        }
        r -= entry->SpawnChance();
    }
    _eligible.clear();
    Orbel::Log::Error("Couldn't get a random card data.");
    cardData = CardData();
    return false;
}
