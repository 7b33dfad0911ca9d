#pragma once
// What makes one level unlike another, and how the generator changes a level's make-up.
//
// A level's traits are what a player notices: the board it is played on (environment, mirrored
// or not), its colours, its mechanics (boxes, locks and keys, bombs), the kinds of objectives
// it asks for, the size of its board, a pause before the cards fall, and how much it asks in
// all. The distance between two levels adds up how much of each differs (0 for the same
// make-up, about 1 for a level on another board or with another mechanic), so that the
// generator can ask every new level to stand apart from the catalogue.
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace Orbel {
class Random;
}

struct LevelTraits {
    std::string environment;
    bool mirror = false;
    bool pause = false;
    std::set<std::string> colours;
    std::set<std::string> mechanics;       // SimpleBox, HardBox, Lock, Key, Bomb
    std::set<std::string> objectiveKinds;  // "Default", "Default Blue", "SimpleBox", "Lock", ...
    int boardCardCount = 150;
    int targetTotal = 0;

    // The traits of a level's JSON with its shared entries written out.
    static LevelTraits Of(const nlohmann::json& level);
};

double LevelDistance(const LevelTraits& a, const LevelTraits& b);

// Changes the make-up of a candidate (its JSON with shared entries written out): now and then
// another environment from `environments`, mirroring turned, a mechanic brought in or taken
// out with its objective, an objective kind swapped (any cards for one colour, or back), a
// pause before the cards fall. Every change keeps the level playable: at least one objective,
// at most `maxObjectives`, and no objective asking for more locks or boxes than can spawn.
void VaryLevel(nlohmann::json& level, Orbel::Random& rng, const std::vector<std::string>& environments,
               int maxObjectives = 3);
