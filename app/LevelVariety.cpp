/*
 * Turns a level's JSON into a set of comparable traits, measures how far apart two such sets are,
 * and changes a level's JSON in place by random draws. The measuring and the changing meet only in
 * the JSON: nothing is kept between calls, so traits taken before a change have to be taken again
 * after it. The changes run in a fixed order, and the capping of objectives comes last because the
 * earlier steps can alter both what spawns and what is asked. Inserting or moving a draw shifts
 * the random numbers every later step receives.
 */
#include "app/LevelVariety.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"

using nlohmann::json;

namespace {

// The empty object is static because a reference is returned: an entry without card data still
// gives callers something that outlives the call, and both readers below then yield an empty
// string.
const json& DataOf(const json& entry) {
    static const json none = json::object();
    return entry.is_object() && entry.contains("cardData") ? entry.at("cardData") : none;
}
std::string TypeOf(const json& entry) { return DataOf(entry).value("type", ""); }
std::string ValueOf(const json& entry) { return DataOf(entry).value("value", ""); }

// One minus the shared part of the union: 0 for equal sets, 1 for sets with nothing in common.
// {Blue, Red} against {Red, Green} shares 1 of 3, giving about 0.67. Two empty sets are answered
// first, since they would divide zero by zero.
double Jaccard(const std::set<std::string>& a, const std::set<std::string>& b) {
    if (a.empty() && b.empty()) return 0;
    size_t both = 0;
    for (const std::string& x : a) both += b.count(x);
    const size_t either = a.size() + b.size() - both;
    return 1.0 - static_cast<double>(both) / static_cast<double>(either);
}

// The gap as a part of the larger value, so 150 against 120 gives 30 / 150 = 0.2. Two zeros count
// as equal.
double RelativeGap(double a, double b) {
    const double most = std::max(std::fabs(a), std::fabs(b));
    return most > 0 ? std::fabs(a - b) / most : 0;
}

bool Chance(Orbel::Random& rng, int percent) { return rng.Next(0, 100) < percent; }

json Card(const char* type, const char* value) { return {{"type", type}, {"value", value}}; }

// A mechanic as the catalogue's levels bring it: its spawn entries and the objective it adds.
struct Mechanic {
    const char* name;
    std::vector<json> spawns;
    json objective;  // null: it adds none
};

// Each target stays below the spawn limit beside it (8 of 12, 4 of 8, 2 of 3), so a mechanic just
// added can meet its own objective. The names must equal the card types, because they are compared
// with them directly.
std::vector<Mechanic> Mechanics() {
    return {
        {"SimpleBox",
         {{{"cardData", Card("SimpleBox", "None")}, {"spawnChance", 40}, {"maxSpawnCount", 12}}},
         {{"cardData", Card("SimpleBox", "None")}, {"targetAmount", 8}}},
        {"HardBox",
         {{{"cardData", Card("HardBox", "None")}, {"spawnChance", 30}, {"maxSpawnCount", 8}}},
         {{"cardData", Card("HardBox", "None")}, {"targetAmount", 4}}},
        // Few keys at a time, so that they seldom touch a lock while the board spawns.
        {"Lock",
         {{{"cardData", Card("Lock", "Special")}, {"spawnChance", 20}, {"maxSpawnCount", 3}},
          {{"cardData", Card("Key", "Special")}, {"spawnChance", 20}, {"maxSpawnCount", 8}}},
         {{"cardData", Card("Lock", "Special")}, {"targetAmount", 2}}},
        {"Bomb", {{{"cardData", Card("Bomb", "Special")}, {"spawnChance", 12}, {"maxSpawnCount", 2}}}, nullptr},
    };
}

bool HasMechanic(const json& level, const std::string& name) {
    for (const json& e : level.at("cardSpawnDatas"))
        if (TypeOf(e) == name) return true;
    return false;
}

void RemoveMechanic(json& level, const std::string& name) {
    // Keys leave together with the locks, from the spawns and the objectives alike.
    auto belongs = [&](const json& e) { return TypeOf(e) == name || (name == "Lock" && TypeOf(e) == "Key"); };
    json kept = json::array();
    for (const json& e : level.at("cardSpawnDatas"))
        if (!belongs(e)) kept.push_back(e);
    level["cardSpawnDatas"] = kept;
    json objectives = json::array();
    for (const json& o : level.at("objectives"))
        if (!belongs(o)) objectives.push_back(o);
    // A level must keep an objective: when the last one went with its mechanic, 100 cards of any
    // colour take its place.
    if (objectives.empty()) objectives.push_back({{"cardData", Card("Default", "None")}, {"targetAmount", 100}});
    level["objectives"] = objectives;
}

std::vector<std::string> Colours(const json& level) {
    std::vector<std::string> colours;
    for (const json& e : level.at("cardSpawnDatas"))
        if (TypeOf(e) == "Default") colours.push_back(ValueOf(e));
    return colours;
}

}  // namespace

LevelTraits LevelTraits::Of(const json& level) {
    LevelTraits t;
    if (level.contains("levelEnvironmentTemplate") && level.at("levelEnvironmentTemplate").is_string())
        t.environment = level.at("levelEnvironmentTemplate").get<std::string>();
    t.mirror = level.value("mirror", false);
    t.pause = level.value("delayBeforeInitialSpawn", 0.0) > 0;
    t.boardCardCount = level.value("boardCardCount", 150);
    for (const json& e : level.value("cardSpawnDatas", json::array())) {
        // An entry that cannot spawn adds no colour or mechanic; one without a chance counts as
        // 100.
        if (e.value("spawnChance", 100) <= 0) continue;
        const std::string type = TypeOf(e);
        if (type == "Default")
            t.colours.insert(ValueOf(e));
        else if (!type.empty())
            t.mechanics.insert(type);
    }
    for (const json& o : level.value("objectives", json::array())) {
        const std::string type = TypeOf(o), value = ValueOf(o);
        // Only a coloured Default keeps its value, so "any card" and "Blue cards" are different
        // kinds while other types go by type alone.
        t.objectiveKinds.insert(type == "Default" && value != "None" ? type + " " + value : type);
        t.targetTotal += o.value("targetAmount", 0);
    }
    return t;
}

// The weights decide what counts as different. Bringing SimpleBox into a level that had no
// mechanic and only a Default objective adds 1.5 for the mechanic and 1.5 * 0.5 = 0.75 for the
// objective kinds, before any gap in the targets.
double LevelDistance(const LevelTraits& a, const LevelTraits& b) {
    double d = 0;
    d += a.environment != b.environment ? 1.0 : 0.0;
    d += a.mirror != b.mirror ? 0.5 : 0.0;
    d += a.pause != b.pause ? 0.5 : 0.0;
    d += Jaccard(a.colours, b.colours);
    d += 1.5 * Jaccard(a.mechanics, b.mechanics);
    d += 1.5 * Jaccard(a.objectiveKinds, b.objectiveKinds);
    d += RelativeGap(a.boardCardCount, b.boardCardCount);
    d += 0.5 * RelativeGap(a.targetTotal, b.targetTotal);
    return d;
}

void VaryLevel(json& level, Orbel::Random& rng, const std::vector<std::string>& environments, int maxObjectives) {
    // Another board.
    if (!environments.empty() && Chance(rng, 50)) {
        // Read as JSON first, because asking for a string throws when the field holds another
        // type; such a field counts as no environment.
        const std::string current = level.value("levelEnvironmentTemplate", json("")).is_string()
                                        ? level.value("levelEnvironmentTemplate", std::string())
                                        : std::string();
        // The current environment is left out, so a draw made here does change the board.
        std::vector<std::string> others;
        for (const std::string& e : environments)
            if (e != current) others.push_back(e);
        if (!others.empty()) level["levelEnvironmentTemplate"] = others[static_cast<size_t>(rng.Next(0, static_cast<int>(others.size())))];
    }
    if (Chance(rng, 30)) level["mirror"] = !level.value("mirror", false);
    if (Chance(rng, 25)) {
        if (level.value("delayBeforeInitialSpawn", 0.0) > 0)
            level.erase("delayBeforeInitialSpawn");
        else
            level["delayBeforeInitialSpawn"] = 1.5;
    }

    // A mechanic in or out.
    if (Chance(rng, 55)) {
        std::vector<Mechanic> all = Mechanics();
        std::vector<const Mechanic*> missing, present;
        // These pointers point into the local list, which therefore has to stay alive and
        // unchanged until the step ends.
        for (const Mechanic& m : all) (HasMechanic(level, m.name) ? present : missing).push_back(&m);
        // With nothing missing it removes, with nothing present it adds, and only in between does
        // it draw, adding 65 times in 100.
        const bool add = !missing.empty() && (present.empty() || Chance(rng, 65));
        if (add) {
            const Mechanic& m = *missing[static_cast<size_t>(rng.Next(0, static_cast<int>(missing.size())))];
            for (const json& s : m.spawns) level["cardSpawnDatas"].push_back(s);
            // With the objectives already full, the mechanic still spawns but is not asked for.
            if (!m.objective.is_null() && static_cast<int>(level.at("objectives").size()) < maxObjectives)
                level["objectives"].push_back(m.objective);
        } else if (!present.empty()) {
            RemoveMechanic(level, present[static_cast<size_t>(rng.Next(0, static_cast<int>(present.size())))]->name);
        }
    }

    // An objective kind swapped: any cards for one colour, or one colour for any cards.
    if (Chance(rng, 35)) {
        const std::vector<std::string> colours = Colours(level);
        for (json& o : level["objectives"]) {
            if (TypeOf(o) != "Default" || colours.empty()) continue;
            const int target = o.value("targetAmount", 0);
            // One colour's part of the cards, raised by 1.3. With four colours it is 0.325, so 120
            // of any card becomes 39 of one colour, and 39 of one colour becomes 120 of any. The
            // floors of 10 and 30 keep small targets from shrinking to almost nothing.
            const double share = 1.3 / static_cast<double>(colours.size());
            if (ValueOf(o) == "None") {
                const std::string colour = colours[static_cast<size_t>(rng.Next(0, static_cast<int>(colours.size())))];
                o = {{"cardData", Card("Default", colour.c_str())},
                     {"targetAmount", std::max(10, static_cast<int>(std::lround(target * share)))}};
            } else {
                o = {{"cardData", Card("Default", "None")},
                     {"targetAmount", std::max(30, static_cast<int>(std::lround(target / share)))}};
            }
            // Only the first Default objective is swapped.
            break;
        }
    }
    // Objectives asking for more than can spawn are held to what can.
    for (json& o : level["objectives"]) {
        const std::string type = TypeOf(o);
        if (type != "Lock" && type != "SimpleBox" && type != "HardBox") continue;
        int supply = 0;
        bool capped = true;
        for (const json& e : level.at("cardSpawnDatas")) {
            if (TypeOf(e) != type) continue;
            const int cap = e.value("maxSpawnCount", 0);
            // A limit that is missing or zero means the spawn count is unknown, so the target is
            // left alone.
            if (cap <= 0) capped = false;
            supply += cap;
        }
        // Zero means either no entry at all or only entries without a limit; the HasMechanic test
        // below adds spawns in the first case only.
        if (supply == 0) {
            // Its cards came with the old board: bring the mechanic itself.
            for (const Mechanic& m : Mechanics())
                if (type == m.name && !HasMechanic(level, m.name))
                    for (const json& sp : m.spawns) level["cardSpawnDatas"].push_back(sp);
            continue;
        }
        if (type == "Lock") {
            int keys = 0;
            for (const json& e : level.at("cardSpawnDatas"))
                if (TypeOf(e) == "Key") keys += e.value("maxSpawnCount", 0);
            // Fewer keys than locks lower the supply: 3 locks with 2 keys count as 2, and a target
            // of 5 becomes 2. A key sum of zero sets no bound.
            if (keys > 0) supply = std::min(supply, keys);
        }
        if (capped && supply > 0) o["targetAmount"] = std::min(o.value("targetAmount", 1), supply);
    }
}
