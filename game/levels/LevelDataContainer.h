#pragma once
// The catalogue: every level of the game in play order. A level's index here is its identity
// for progress, analytics and display.
#include <memory>
#include <string>
#include <vector>

#include "levels/LevelData.h"

// How hard a stretch of the catalogue is meant to be, as the autoplayer measures it: the share
// of wins the random player (taps any group that matches) should land in, and the least share
// the greedy player (taps the largest group) must reach. Levels are 1-based here, as the
// catalogue's readers count them.
struct DifficultyBand {
    int first = 1, last = 1;
    double randomLow = 0, randomHigh = 1;
    double greedyMin = 0.9;

    bool Holds(int levelNumber) const { return levelNumber >= first && levelNumber <= last; }
};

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

    // A catalogue of the same levels and bands, each level a copy of its definition
    // (LevelData::CopyDefinition): a game playing the copy shares no level state with one playing
    // this catalogue.
    std::shared_ptr<LevelDataContainer> CopyDefinitions() const;

    // The level a designer names on a command line: its number counted from 1, as the
    // autoplayer's report counts them (0 still reads as the first level), or its name. -1 with
    // `error` saying what there is when no level answers.
    int FindLevel(const std::string& text, std::string& error) const;

    // The catalogue's difficulty bands, in file order; empty when it sets none.
    const std::vector<DifficultyBand>& Bands() const { return bands; }
    void SetBands(std::vector<DifficultyBand> value) { bands = std::move(value); }
    // The band of the level at `index` (0-based); none when no band holds it.
    const DifficultyBand* BandOf(int index) const;

protected:
    friend class LevelAssetLoader;
    std::vector<std::shared_ptr<LevelData>> levels;
    std::vector<DifficultyBand> bands;
};
