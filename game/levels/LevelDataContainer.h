#pragma once
// The catalogue: every level of the game in play order. A level's index here is its identity
// for progress, analytics and display.
#include <memory>
#include <vector>

#include "levels/LevelData.h"

class LevelDataContainer {
public:
    LevelDataContainer() = default;
    explicit LevelDataContainer(std::vector<std::shared_ptr<LevelData>> levels_)
        : levels(std::move(levels_)) {}

    int Count() const { return static_cast<int>(levels.size()); }
    const std::vector<std::shared_ptr<LevelData>>& LevelDatas() const { return levels; }

    // The level at index, or none outside [0, Count).
    LevelData* GetLevelData(int index) const;
    // Index of the first occurrence, -1 when absent.
    int GetIndex(const LevelData* levelData) const;
    int GetLastIndex() const { return Count() - 1; }
    // The highest index whose stored unlock flag is 1; -1 when none is.
    int GetLastUnlockedIndex() const;

    // A catalogue of the same levels, each a copy of its definition (LevelData::CopyDefinition):
    // a game playing the copy shares no level state with one playing this catalogue.
    std::shared_ptr<LevelDataContainer> CopyDefinitions() const;

protected:
    friend class LevelAssetLoader;
    std::vector<std::shared_ptr<LevelData>> levels;
};
