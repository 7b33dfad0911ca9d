// The generator's measure of how unlike two levels are, and the changes of make-up it draws:
// each keeps a level playable.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "app/LevelVariety.h"
#include "engine/core/Random.h"

using nlohmann::json;

namespace {

// The cap is written only when it is above zero, so an entry made with the defaults has no
// maxSpawnCount field at all. Entry("Lock", "Special", 20, 3) gives a spawnChance of 20 and a
// maxSpawnCount of 3.
json Entry(const char* type, const char* value, int chance = 100, int cap = 0) {
    json e = {{"cardData", {{"type", type}, {"value", value}}}, {"spawnChance", chance}};
    if (cap > 0) e["maxSpawnCount"] = cap;
    return e;
}
json Goal(const char* type, const char* value, int target) {
    return {{"cardData", {{"type", type}, {"value", value}}}, {"targetAmount", target}};
}

// Built anew on each call, so a test can change one copy and still compare it with an untouched
// one. The base already meets the lock rule checked below: 3 locks asked for, 3 locks and 6 keys
// to spawn.
json LockLevel() {
    return {{"seed", 5},
            {"cardSpawnDatas",
             {Entry("Default", "Blue"), Entry("Default", "Yellow"), Entry("Default", "Pink"), Entry("Default", "Green"),
              Entry("Lock", "Special", 20, 3), Entry("Key", "Special", 40, 6)}},
            {"objectives", {Goal("Lock", "Special", 3), Goal("Default", "None", 100)}},
            {"boardCardCount", 150},
            {"maxMoveCount", 30},
            {"levelEnvironmentTemplate", "Board"}};
}

TEST(LevelVariety, TheDistanceCountsWhatAPlayerNotices) {
    const json base = LockLevel();
    const LevelTraits a = LevelTraits::Of(base);
    EXPECT_DOUBLE_EQ(LevelDistance(a, a), 0.0);

    // Equal bounds pin an exact distance; a wider pair accepts any distance between them.
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        double atLeast, atMost;
    };
    const Case cases[] = {
        {"a new seed and moves only", [](json& l) { l["seed"] = 99, l["maxMoveCount"] = 31; }, 0.0, 0.0},
        {"another board", [](json& l) { l["levelEnvironmentTemplate"] = "Corner"; }, 1.0, 1.0},
        {"mirrored", [](json& l) { l["mirror"] = true; }, 0.5, 0.5},
        {"a colour more",
         [](json& l) { l["cardSpawnDatas"].push_back(Entry("Default", "Cyan")); }, 0.2, 0.2},
        {"boxes brought in",
         [](json& l) {
             // The boxes come with both a spawn entry and an objective, and the cap of 12 covers
             // the 8 asked for.
             l["cardSpawnDatas"].push_back(Entry("SimpleBox", "None", 40, 12));
             l["objectives"].push_back(Goal("SimpleBox", "None", 8));
         },
         1.0, 2.0},
        {"one colour to clear instead of any cards",
         [](json& l) { l["objectives"][1] = Goal("Default", "Blue", 30); }, 1.0, 1.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own copy of the base, so changes never add up from one case to
        // the next.
        json changed = base;
        c.change(changed);
        const double d = LevelDistance(a, LevelTraits::Of(changed));
        // The tiny margin keeps floating-point rounding from failing a case whose two bounds are
        // equal, such as 0.2.
        EXPECT_GE(d, c.atLeast - 1e-9);
        EXPECT_LE(d, c.atMost + 1e-9);
        EXPECT_DOUBLE_EQ(d, LevelDistance(LevelTraits::Of(changed), a)) << "the same either way";
    }
}

TEST(LevelVariety, EveryChangeKeepsTheLevelPlayable) {
    const std::vector<std::string> environments = {"Board", "Corner", "Narrows", "Pillars"};
    int changed = 0;
    for (int seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        // Seeded from the loop counter, so the seed shown by a failure is enough to draw the same
        // change again.
        Orbel::Random rng(seed);
        json level = LockLevel();
        VaryLevel(level, rng, environments);
        // The comparison adds 1 for a level whose distance from a fresh base is above zero, and 0
        // otherwise.
        changed += LevelDistance(LevelTraits::Of(LockLevel()), LevelTraits::Of(level)) > 0;
        const json& objectives = level.at("objectives");
        ASSERT_FALSE(objectives.empty());
        ASSERT_LE(objectives.size(), 3u);
        for (const json& o : objectives) {
            const std::string type = o["cardData"]["type"];
            ASSERT_GE(o["targetAmount"].get<int>(), 1);
            // What an objective counts can spawn, in the amount it asks for.
            int supply = 0, keys = 0;
            // A Default objective passes without a search; any other type needs a spawn entry of
            // the same type.
            bool kind = type == "Default";
            for (const json& e : level.at("cardSpawnDatas")) {
                kind = kind || e["cardData"]["type"] == type;
                // An entry without a cap adds 0, so a lock or box objective passes only when
                // capped entries cover its target.
                if (e["cardData"]["type"] == type) supply += e.value("maxSpawnCount", 0);
                if (e["cardData"]["type"] == "Key") keys += e.value("maxSpawnCount", 0);
            }
            ASSERT_TRUE(kind) << "an objective for " << type << " on a level that never spawns one: " << level.dump();
            if (type == "Lock") {
                ASSERT_GT(keys, 0) << level.dump();
                // The scarcer of locks and keys sets the limit: with 3 locks and 6 keys the target
                // may be 3 at most.
                ASSERT_LE(o["targetAmount"].get<int>(), std::min(supply, keys)) << level.dump();
            }
            if (type == "SimpleBox" || type == "HardBox") {
                ASSERT_LE(o["targetAmount"].get<int>(), supply) << level.dump();
            }
        }
    }
    // Some draws may leave the distance at zero, but more than 200 of the 300 must not.
    EXPECT_GT(changed, 200) << "most draws change the make-up";
}

}  // namespace
