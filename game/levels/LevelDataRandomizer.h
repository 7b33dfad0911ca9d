#pragma once
// Settings and draws for making levels at random: colour sets and ranges. The authored
// catalogue is what the game plays; these assets are for levels made beyond it.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "foundation/CardTypes.h"

class LevelData;

class LevelDataRandomizer {
public:
    int minDrawPileSize = 0;
    int maxDrawPileSize = 0;
    std::vector<int> possibleDrawAmounts;
    int minDrawAmount = 0;
    int maxDrawAmount = 0;
    float correctDrawChance = 0;
    double randomCardValueInclusionChance = 0.6;
    double drawPileInclusionChance = 1.0;

    // Reserved for the draw pile of generated levels; they change nothing yet.
    void SetRandomDrawAmount(LevelData& levelData, int seed);
    void AddSmallBoard(LevelData& levelData);

    // The integer sum of every CardValue member, None, Special and All included.
    static CardValue GenerateAllCardValues();
    // Walks the colours in ascending (unsigned) order, None skipped: a member inside
    // boardPossibleValues is taken without a draw; any other costs one real draw and is taken
    // when inclusionChance is greater than the draw.
    static CardValue GeneratePossibleValues(Orbel::Random& random, CardValue boardPossibleValues,
                                            double inclusionChance);
    // Every member after None costs one draw (ten draws).
    static CardValue GeneratePossibleValues(Orbel::Random& random, double inclusionChance);
    // minimum + (maximum - minimum) x one real draw in [0, 1).
    static double GetRandomRange(Orbel::Random& random, double minimum, double maximum);
};

// A randomizer, level assets and board environments for levels beyond the catalogue.
class ProceduralLevelFlow {
public:
    std::shared_ptr<LevelDataRandomizer> randomizer;
    std::vector<std::shared_ptr<LevelData>> levelData;
    // Environment names.
    std::vector<std::string> levelBoardTemplates;
};
