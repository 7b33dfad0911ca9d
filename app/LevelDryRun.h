#pragma once
// The dry run of a level: the level is started as the play button starts it and left alone,
// without a tap, over its spawn time (the pause before the cards fall, then the board settling).
// Whatever an objective counts in that time (a key that touches a lock while the board spawns
// opens it) was done before the player's first move: a level whose objective is met, or partly
// met, that way gives the player less to do than it says. The validator, the autoplayer's report
// and the generator all run it; it needs no command line, only the assets folder in use.
#include <memory>
#include <string>
#include <vector>

#include "foundation/CardTypes.h"

class LevelData;

// The player's words for the cards an objective counts: "locks", "blue cards", "simple boxes".
std::string DescribeCards(CardData data);

struct DryRunObjective {
    int index = 0;       // in the level's objectives
    CardData cardData;
    int target = 0;
    int done = 0;        // counted before the first move
    bool Met() const { return done >= target; }
    // Its field in the level file: "objectives[1]".
    std::string Field() const { return "objectives[" + std::to_string(index) + "]"; }
    // "2 of its 2 locks are opened before the first move (…)" and the like.
    std::string Describe() const;
};

struct DryRunResult {
    bool played = false;  // false when the game could not be built or the level not started
    std::string error;
    double seconds = 0;   // game seconds watched after the play button
    bool won = false;     // every objective met with no tap at all
    int objectiveSlots = -1;  // the in-game panel's objective slots; -1 when it has no panel
    std::vector<DryRunObjective> counted;  // the objectives with anything counted, in order
};

class LevelDryRun {
public:
    // Whether anything on the level's board can count for an objective before a tap: only a
    // lock absorbs what touches it (a key) on its own; every other card waits for a match or a
    // blast. `environmentLocksAndKeys` adds the cards its environment brings.
    static bool CanCountBeforeFirstMove(const LevelData& level, bool environmentLocks = false,
                                        bool environmentKeys = false);
    // The in-game panel's objective slots, read from a game built once; -1 when none can be built.
    static int ObjectiveSlots();

    // Seconds the board is watched after the cards fall.
    static constexpr double SETTLE_SECONDS = 3.0;

    // Plays `level` on its own, in a throwaway data folder, and reports what its objectives
    // counted before the first tap. The level is played from its own seed, so the answer is the
    // same on every run.
    static DryRunResult Run(const std::shared_ptr<LevelData>& level);
};
