#include "levels/LevelDataContainer.h"

LevelData* LevelDataContainer::GetLevelData(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return levels[static_cast<size_t>(index)].get();
}

int LevelDataContainer::GetIndex(const LevelData* levelData) const {
    if (!levelData) return -1;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].get() == levelData) return static_cast<int>(i);
    return -1;
}

int LevelDataContainer::GetLastUnlockedIndex() const {
    for (int i = GetLastIndex(); i >= 0; --i)
        if (levels[static_cast<size_t>(i)] && levels[static_cast<size_t>(i)]->Unlocked()) return i;
    return -1;
}

const DifficultyBand* LevelDataContainer::BandOf(int index) const {
    for (const DifficultyBand& band : bands)
        if (band.Holds(index + 1)) return &band;
    return nullptr;
}
