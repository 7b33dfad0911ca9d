/*
 * Turns JSON assets into checked level objects: spawn entries, objectives, levels, the catalogue
 * with its difficulty bands, card settings and the procedural flow. The parsers raise the first
 * problem through Fail, and a Catch in the surrounding method turns it into error text and an
 * empty result. The catalogue loads its levels by name, and a level loads the spawn entries and
 * objectives it names, through three maps that hand out an already parsed object again. Results
 * are assigned last, so a failed parse hands back nothing half-built.
 */
#include "levels/LevelAssetLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <initializer_list>
#include <limits>
#include <set>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

using nlohmann::json;

namespace {

using Orbel::Json::Fail;
using Orbel::Json::Object;
using Orbel::Json::Quote;
using Orbel::Json::Value;
namespace Ranges = Orbel::Ranges;

// A name field: a plain name, so that nothing read can reach outside the assets folder.
std::string PlainName(const Value& v, const char* what) {
    // The type is tested before Name() so that the message can say which kind of name was expected
    // here.
    if (!v.IsString()) v.Fail(std::string("must be ") + what + ", not " + Quote(v.Raw()));
    return v.Name();
}

// A kind or colour: one member name, or a list of names combined.
template <typename E>
E ParseFlags(const Value& v, const char* what) {
    // Looks one name up in EnumMembers<E>, with an exact, case-sensitive match. Fail does not come
    // back, which is why the lambda needs no return after the loop.
    auto one = [&](const Value& item) {
        if (!item.IsString()) item.Fail(std::string("must be a ") + what + " name, not " + Quote(item.Raw()));
        const std::string& name = item.Raw().get_ref<const std::string&>();
        for (const auto& [value, memberName] : EnumMembers<E>::values)
            if (memberName == name) return value;
        item.Fail(std::string("unknown ") + what + " '" + Orbel::Json::SafeText(name, 60) + "'");
    };
    if (v.IsString()) return one(v);
    // An empty list is refused, since it would combine to 0, a value with no kind or colour in it.
    // The list may hold as many names as E has declared members, and each is OR-ed into the
    // result.
    if (v.IsArray() && !v.Raw().empty()) {
        E result = static_cast<E>(0);
        for (const Value& item : v.List(EnumMembers<E>::values.size())) result = result | one(item);
        return result;
    }
    v.Fail(std::string("must be a ") + what + " name or a non-empty list of names, not " + Quote(v.Raw()));
}

// Both fields are required. The file's order is type then value, but the CardData constructor
// takes the colour first.
CardData ParseCardData(const Value& v) {
    Object f = v.AsObject();
    f.AllowOnly({"type", "value"});
    CardType type = ParseFlags<CardType>(f.Require("type"), "card kind");
    CardValue value = ParseFlags<CardValue>(f.Require("value"), "colour");
    return CardData(value, type);
}

std::shared_ptr<CardSpawnData> ParseSpawnEntry(const Value& v, const std::string& name) {
    Object f = v.AsObject();
    f.AllowOnly({"cardData", "spawnChance", "maxSpawnCount"});
    CardData data = ParseCardData(f.Require("cardData"));
    // A missing spawnChance counts as 100 and a missing maxSpawnCount as 0. A chance of 0 is
    // accepted too, so an entry can be listed with no weight.
    int chance = f.Int("spawnChance", 100, 0, Ranges::MaxSpawnChance);
    int cap = f.Int("maxSpawnCount", 0, 0, Ranges::MaxSpawnCount);
    return std::make_shared<CardSpawnData>(data, chance, cap, name);
}

std::shared_ptr<Objective> ParseObjective(const Value& v, const std::string& name) {
    Object f = v.AsObject();
    f.AllowOnly({"cardData", "targetAmount"});
    CardData data = ParseCardData(f.Require("cardData"));
    // The target has no default, unlike the numbers of a spawn entry: an objective that leaves it
    // out is refused, while an explicit 0 passes.
    int target = f.Require("targetAmount").Int(0, Ranges::MaxTargetAmount);
    return std::make_shared<Objective>(data, target, name);
}

// Loads a JSON asset, failing with the store's own reason (missing file, malformed JSON).
std::shared_ptr<const nlohmann::json> LoadAsset(const std::string& assetName) {
    std::string reason;
    auto j = Orbel::Resources::TryLoadShared(assetName, reason);
    // The reason goes out with no file or field attached, because it is the store's own complete
    // text. Callers must run inside a Catch.
    if (!j) Fail(reason, "", "");
    return j;
}

// Joins without checking anything, so a name that comes from data must have passed the plain-name
// test before it gets here.
std::string AssetName(const char* folder, const std::string& name) {
    return std::string(folder) + "/" + name;
}

}  // namespace

// ------------------------------------------------------------------ shared entries

std::shared_ptr<CardSpawnData> LevelAssetLoader::LoadCardSpawnData(const std::string& name,
                                                                   std::string& error) {
    // A name parsed before gives the same object, not a copy, so the levels that list it share its
    // run-time spawn count. `error` is left untouched on this path.
    if (auto it = _spawns.find(name); it != _spawns.end()) return it->second;
    std::shared_ptr<CardSpawnData> entry;
    Orbel::Json::Catch(error, [&] {
        if (!Orbel::Resources::IsPlainName(name))
            Fail("'" + Orbel::Json::SafeText(name, 60) + "' is not a plain spawn entry name", "", "");
        std::string asset = AssetName(SPAWNS_FOLDER, name);
        auto j = LoadAsset(asset);
        entry = ParseSpawnEntry(Value(*j, Orbel::Resources::PathOf(asset)), name);
        // Stored only once parsing has succeeded. After a failure the map has no entry for the
        // name, and the next request reads the asset again.
        _spawns[name] = entry;
    });
    return entry;
}

std::shared_ptr<Objective> LevelAssetLoader::LoadObjective(const std::string& name, std::string& error) {
    // Works as LoadCardSpawnData does, with its own map and folder: levels naming the same
    // objective hold the same object, and a failure is not remembered.
    if (auto it = _objectives.find(name); it != _objectives.end()) return it->second;
    std::shared_ptr<Objective> objective;
    Orbel::Json::Catch(error, [&] {
        if (!Orbel::Resources::IsPlainName(name))
            Fail("'" + Orbel::Json::SafeText(name, 60) + "' is not a plain objective name", "", "");
        std::string asset = AssetName(OBJECTIVES_FOLDER, name);
        auto j = LoadAsset(asset);
        objective = ParseObjective(Value(*j, Orbel::Resources::PathOf(asset)), name);
        _objectives[name] = objective;
    });
    return objective;
}

// ------------------------------------------------------------------ levels

std::shared_ptr<LevelData> LevelAssetLoader::ParseLevel(const std::string& name, const nlohmann::json& j,
                                                        const std::string& source, std::string& error) {
    std::shared_ptr<LevelData> level;
    // `level` is set by the last statement of this block. Whichever check fails first, the caller
    // gets a null pointer, and _levels keeps whatever it held under this name.
    Orbel::Json::Catch(error, [&] {
        // LoadLevel has tested the name already, but LoadLevelFile passes a file's stem straight
        // on, so the test is needed here as well.
        if (!Orbel::Resources::IsPlainName(name))
            Fail(source, "",
                 "'" + Orbel::Json::SafeText(name, 60) +
                     "' is not a plain level name (letters, digits, '_' and '-' only)");
        Object f(j, source);
        f.AllowOnly({"seed", "cardSpawnDatas", "objectives", "boardCardCount", "mirror",
                     "delayBeforeInitialSpawn", "levelEnvironmentTemplate", "maxMoveCount"});

        auto made = std::make_shared<LevelData>(name);
        // The whole 32-bit range is allowed, negative seeds included.
        made->seed = f.Int("seed", 0, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());

        if (auto list = f.Get("cardSpawnDatas")) {
            for (const Value& item : list->List(Ranges::MaxSpawnEntries)) {
                std::shared_ptr<CardSpawnData> entry;
                // A string refers to a shared entry in the spawns folder, anything else is parsed
                // as an entry written in place.
                if (item.IsString()) {
                    std::string entryName = PlainName(item, "a spawn entry name or object");
                    std::string reason;
                    entry = LoadCardSpawnData(entryName, reason);
                    // The inner reason is collected apart and then wrapped, so the message tells
                    // both where in this level the name stands and why the entry behind it failed.
                    // One unusable entry fails the whole level.
                    if (!entry) item.Fail("spawn entry '" + entryName + "' cannot be used: " + reason);
                } else {
                    // An inline entry is not put into _spawns: it belongs to this level alone, and
                    // its spawn count is not shared through the map.
                    entry = ParseSpawnEntry(item, "");
                }
                made->cardSpawnDatas.push_back(std::move(entry));
            }
        }

        if (auto list = f.Get("objectives")) {
            for (const Value& item : list->List(Ranges::MaxObjectives)) {
                std::shared_ptr<Objective> objective;
                // Same split as for spawn entries: a name goes through LoadObjective and its map,
                // an object is parsed for this level only and carries an empty name.
                if (item.IsString()) {
                    std::string objectiveName = PlainName(item, "an objective name or object");
                    std::string reason;
                    objective = LoadObjective(objectiveName, reason);
                    if (!objective) item.Fail("objective '" + objectiveName + "' cannot be used: " + reason);
                } else {
                    objective = ParseObjective(item, "");
                }
                made->objectives.push_back(std::move(objective));
            }
        }

        // A missing count means 150 cards, and 0 is allowed. The move limit below is stricter: 50
        // when missing and at least 1 when given.
        made->boardCardCount = f.Int("boardCardCount", 150, 0, Ranges::MaxBoardCardCount);
        made->mirror = f.Bool("mirror", false);
        made->delayBeforeInitialSpawn = f.Float("delayBeforeInitialSpawn", 0, Ranges::Duration);
        // A missing field and an explicit null mean the same: the template keeps the value
        // LevelData was made with. Only the name is checked here, not whether such an environment
        // exists.
        if (auto env = f.Get("levelEnvironmentTemplate"); env && !env->IsNull())
            made->levelEnvironmentTemplate = PlainName(*env, "an environment name or null");
        made->maxMoveCount = f.Int("maxMoveCount", 50, 1, Ranges::MaxMoveCount);

        // Replaces a level already held under this name. Callers that hold the former object keep
        // it through their shared pointer, while later LoadLevel calls get the new one.
        _levels[name] = made;
        level = std::move(made);
    });
    return level;
}

std::shared_ptr<LevelData> LevelAssetLoader::LoadLevel(const std::string& name, std::string& error) {
    // Asking twice for a level gives the same object, so a change made to it at run time is seen
    // by everyone who loaded it by this name.
    if (auto it = _levels.find(name); it != _levels.end()) return it->second;
    if (!Orbel::Resources::IsPlainName(name)) {
        error = "'" + Orbel::Json::SafeText(name, 60) + "' is not a plain level name (letters, digits, '_' and '-' only)";
        return nullptr;
    }
    std::string asset = AssetName(LEVELS_FOLDER, name);
    std::string reason;
    // Reads the store directly rather than through LoadAsset, whose Fail needs a Catch around it,
    // and there is none at this point. ParseLevel brings its own.
    auto j = Orbel::Resources::TryLoadShared(asset, reason);
    if (!j) {
        error = reason;
        return nullptr;
    }
    return ParseLevel(name, *j, Orbel::Resources::PathOf(asset), error);
}

std::shared_ptr<LevelData> LevelAssetLoader::LoadLevelFile(const std::string& path, std::string& error) {
    std::optional<nlohmann::json> j = Orbel::Json::ParseFile(path, error);
    if (!j) return nullptr;
    // The level is named after the file: "tmp/Level_7.json" gives "Level_7". A stem must itself be
    // a plain name, so "Level.7.json", with stem "Level.7", is refused by ParseLevel. The map is
    // not consulted first, so the file is read on each call.
    std::string name = std::filesystem::path(path).stem().string();
    return ParseLevel(name, *j, path, error);
}

std::shared_ptr<LevelDataContainer> LevelAssetLoader::LoadCatalogueOrLevelFile(const std::string& levelFile,
                                                                               std::string& error) {
    // The loader ends with this call, but the container and its levels live on through shared
    // pointers.
    LevelAssetLoader loader;
    if (levelFile.empty()) return loader.LoadCatalogue(error);
    std::shared_ptr<LevelData> level = loader.LoadLevelFile(levelFile, error);
    if (!level) return nullptr;
    // A single file gives a container of one level at index 0, with no difficulty bands read.
    return std::make_shared<LevelDataContainer>(std::vector<std::shared_ptr<LevelData>>{std::move(level)});
}

// ------------------------------------------------------------------ catalogue

bool LevelAssetLoader::ReadCatalogueNames(const nlohmann::json& j, const std::string& source,
                                          std::vector<std::string>& names, std::string& error) {
    // Names are gathered apart and moved out only on success, so a failure leaves the caller's
    // `names` as it was.
    std::vector<std::string> read;
    bool ok = Orbel::Json::Catch(error, [&] {
        Object f(j, source);
        // "bands" is allowed though not read here, because both catalogue readers look at the same
        // object and each must accept the other's field.
        f.AllowOnly({"levels", "bands"});
        Value list = f.Require("levels");
        if (!list.IsArray() || list.Raw().empty())
            list.Fail("must be a non-empty list of level names, not " + Quote(list.Raw()));
        std::set<std::string> seen;
        for (const Value& item : list.List(Ranges::MaxCatalogueLevels)) {
            std::string name = PlainName(item, "a level name");
            // A level's index is its identity for progress, so it may appear only once.
            if (!seen.insert(name).second) item.Fail("level '" + name + "' is listed twice");
            read.push_back(std::move(name));
        }
    });
    if (ok) names = std::move(read);
    return ok;
}

bool LevelAssetLoader::ReadCatalogueBands(const nlohmann::json& j, const std::string& source,
                                          std::vector<DifficultyBand>& bands, std::string& error) {
    std::vector<DifficultyBand> read;
    bool ok = Orbel::Json::Catch(error, [&] {
        Object f(j, source);
        auto list = f.Get("bands");
        // Bands are optional. Leaving the block this way is no failure: the method still gives
        // true, and `bands` becomes empty.
        if (!list) return;
        for (const Value& item : list->List(Ranges::MaxCatalogueLevels)) {
            Object b = item.AsObject();
            b.AllowOnly({"levels", "randomWinBand", "greedyWinMin"});
            DifficultyBand band;
            Value levels = b.Require("levels");
            std::vector<Value> span = levels.List(2);
            // List(2) sets the upper limit, and this test also turns away a list with one number
            // or none.
            if (span.size() != 2) levels.Fail("must be [first, last], 1-based level numbers");
            // The ends are bounded by MaxCatalogueLevels, not by how many levels this catalogue
            // lists. Both are inclusive, so [4, 4] is a band of one level.
            band.first = span[0].Int(1, Ranges::MaxCatalogueLevels);
            band.last = span[1].Int(1, Ranges::MaxCatalogueLevels);
            if (band.last < band.first) span[1].Fail("must not be below the first level " + std::to_string(band.first));
            Value random = b.Require("randomWinBand");
            std::vector<Value> share = random.List(2);
            if (share.size() != 2) random.Fail("must be [low, high], shares of wins from 0 to 1");
            band.randomLow = share[0].Number(Ranges::Fraction);
            band.randomHigh = share[1].Number(Ranges::Fraction);
            // Equal ends are accepted, which makes the band a single share of wins.
            if (band.randomHigh < band.randomLow) share[1].Fail("must not be below the low end");
            band.greedyMin = b.Require("greedyWinMin").Number(Ranges::Fraction);
            // Two inclusive ranges overlap when each starts no later than the other ends. With 1-5
            // already read, 5-10 is refused, as 5 <= 5 and 1 <= 10, and the message names level
            // max(5, 1) = 5. A band 6-10 passes, as 6 <= 5 is false. Bands may come in any order
            // and may leave gaps.
            for (const DifficultyBand& other : read)
                if (band.first <= other.last && other.first <= band.last)
                    levels.Fail("levels " + std::to_string(std::max(band.first, other.first)) +
                                " and on are already in the band of levels " + std::to_string(other.first) +
                                "-" + std::to_string(other.last));
            read.push_back(band);
        }
    });
    if (ok) bands = std::move(read);
    return ok;
}

std::shared_ptr<LevelDataContainer> LevelAssetLoader::ParseCatalogue(const nlohmann::json& j,
                                                                     const std::string& source,
                                                                     std::string& error) {
    std::vector<std::string> names;
    // Names and bands are both checked before any level is loaded, so a mistake in the catalogue
    // itself is reported ahead of one in a level.
    if (!ReadCatalogueNames(j, source, names, error)) return nullptr;
    std::vector<DifficultyBand> bands;
    if (!ReadCatalogueBands(j, source, bands, error)) return nullptr;
    auto container = std::make_shared<LevelDataContainer>();
    container->bands = std::move(bands);
    for (size_t i = 0; i < names.size(); ++i) {
        std::string reason;
        auto level = LoadLevel(names[i], reason);
        if (!level) {
            // Adds the place in the catalogue to the level's own reason. The first level that
            // cannot be loaded fails the whole catalogue, so the indices of the others never shift
            // to fill a hole.
            error = reason + " (listed in " + source + " at " + Orbel::Json::IndexPath("levels", i) + ")";
            return nullptr;
        }
        container->levels.push_back(std::move(level));
    }
    return container;
}

std::shared_ptr<LevelDataContainer> LevelAssetLoader::LoadCatalogue(std::string& error) {
    std::string reason;
    auto j = Orbel::Resources::TryLoadShared(CATALOGUE_ASSET, reason);
    if (!j) {
        error = reason;
        return nullptr;
    }
    return ParseCatalogue(*j, Orbel::Resources::PathOf(CATALOGUE_ASSET), error);
}

std::shared_ptr<LevelDataContainer> LevelAssetLoader::LoadCatalogueOrLog() {
    LevelAssetLoader loader;
    std::string error;
    auto catalogue = loader.LoadCatalogue(error);
    // The error text ends in the log and is not passed on; a caller learns of the failure only by
    // the null pointer.
    if (!catalogue) Orbel::Log::Error("Cannot load the level catalogue: {0}", error);
    return catalogue;
}

// ------------------------------------------------------------------ other level assets

std::unique_ptr<CardSettings> LevelAssetLoader::ParseCardSettings(const nlohmann::json& j,
                                                                  const std::string& source,
                                                                  std::string& error) {
    // An empty path means the settings object is the root of its document.
    return ParseCardSettings(j, source, "", error);
}

std::unique_ptr<CardSettings> LevelAssetLoader::ParseCardSettings(const nlohmann::json& j,
                                                                  const std::string& source,
                                                                  const std::string& path,
                                                                  std::string& error) {
    std::unique_ptr<CardSettings> settings;
    Orbel::Json::Catch(error, [&] {
        // `path` is where the object sits inside a larger document, so that messages name the
        // field's full place.
        Object f(j, source, path);
        f.AllowOnly({"spawnXMin", "spawnXMax", "spawnYMin", "spawnYMax"});
        auto made = std::make_unique<CardSettings>();
        // All four bounds are required. They are written straight into the private fields, which
        // CardSettings opens to this class as a friend.
        made->spawnXMin = f.Require("spawnXMin").Float(Ranges::Position);
        made->spawnXMax = f.Require("spawnXMax").Float(Ranges::Position);
        made->spawnYMin = f.Require("spawnYMin").Float(Ranges::Position);
        made->spawnYMax = f.Require("spawnYMax").Float(Ranges::Position);
        // Checked once both ends are known, and reported on the upper one. Equal bounds pass: 2
        // and 2 give an area of no width, while 2 and 1.9 fail.
        if (made->spawnXMin > made->spawnXMax)
            Fail(source, f.FieldOf("spawnXMax"), "must not be below spawnXMin");
        if (made->spawnYMin > made->spawnYMax)
            Fail(source, f.FieldOf("spawnYMax"), "must not be below spawnYMin");
        settings = std::move(made);
    });
    return settings;
}

std::unique_ptr<CardSettings> LevelAssetLoader::LoadCardSettings(const std::string& assetName,
                                                                 std::string& error) {
    std::string reason;
    auto j = Orbel::Resources::TryLoadShared(assetName, reason);
    if (!j) {
        error = reason;
        return nullptr;
    }
    // Card settings are not kept in a map: each call parses anew and gives the caller an object of
    // its own.
    return ParseCardSettings(*j, Orbel::Resources::PathOf(assetName), error);
}

namespace {
// Has no Catch of its own, so that it can serve both a separate document and the "randomizer"
// field of a flow; the caller's Catch takes its failures.
std::shared_ptr<LevelDataRandomizer> ReadRandomizer(const Value& v) {
    Object f = v.AsObject();
    f.AllowOnly({"minDrawPileSize", "maxDrawPileSize", "possibleDrawAmounts", "minDrawAmount",
                 "maxDrawAmount", "correctDrawChance", "randomCardValueInclusionChance",
                 "drawPileInclusionChance"});
    auto r = std::make_shared<LevelDataRandomizer>();
    r->minDrawPileSize = f.Int("minDrawPileSize", 0, 0, Ranges::MaxDrawPile);
    r->maxDrawPileSize = f.Int("maxDrawPileSize", 0, 0, Ranges::MaxDrawPile);
    if (auto list = f.Get("possibleDrawAmounts"))
        for (const Value& n : list->List(Ranges::MaxSpawnEntries))
            r->possibleDrawAmounts.push_back(n.Int(0, Ranges::MaxDrawPile));
    r->minDrawAmount = f.Int("minDrawAmount", 0, 0, Ranges::MaxDrawPile);
    r->maxDrawAmount = f.Int("maxDrawAmount", 0, 0, Ranges::MaxDrawPile);
    r->correctDrawChance = f.Float("correctDrawChance", 0, Ranges::Fraction);
    r->randomCardValueInclusionChance = f.Number("randomCardValueInclusionChance", 0.6, Ranges::Fraction);
    r->drawPileInclusionChance = f.Number("drawPileInclusionChance", 1.0, Ranges::Fraction);
    // Compared after the defaults are in, so a lone minimum is refused: minDrawPileSize 5 without
    // a maximum is tested as 5 > 0. The same holds for the draw amounts below.
    if (r->minDrawPileSize > r->maxDrawPileSize)
        Fail(f.File(), f.FieldOf("maxDrawPileSize"), "must not be below minDrawPileSize");
    if (r->minDrawAmount > r->maxDrawAmount)
        Fail(f.File(), f.FieldOf("maxDrawAmount"), "must not be below minDrawAmount");
    return r;
}
}  // namespace

std::shared_ptr<LevelDataRandomizer> LevelAssetLoader::ParseRandomizer(const nlohmann::json& j,
                                                                       const std::string& source,
                                                                       std::string& error) {
    std::shared_ptr<LevelDataRandomizer> randomizer;
    Orbel::Json::Catch(error, [&] { randomizer = ReadRandomizer(Value(j, source)); });
    return randomizer;
}

std::shared_ptr<ProceduralLevelFlow> LevelAssetLoader::LoadProceduralLevelFlow(const std::string& assetName,
                                                                               std::string& error) {
    std::shared_ptr<ProceduralLevelFlow> flow;
    Orbel::Json::Catch(error, [&] {
        auto j = LoadAsset(assetName);
        std::string source = Orbel::Resources::PathOf(assetName);
        Object f(*j, source);
        f.AllowOnly({"randomizer", "levelData", "levelBoardTemplates"});
        auto made = std::make_shared<ProceduralLevelFlow>();
        // Missing and null alike leave the flow's randomizer as it was made.
        if (auto r = f.Get("randomizer"); r && !r->IsNull()) made->randomizer = ReadRandomizer(*r);
        if (auto list = f.Get("levelData")) {
            for (const Value& item : list->List(Ranges::MaxCatalogueLevels)) {
                std::string name = PlainName(item, "a level name");
                std::string reason;
                // Goes through the same map as the catalogue, so a level that this loader has
                // already parsed is reused here.
                auto level = LoadLevel(name, reason);
                // The text already holds the reason, the file and the place, so Fail gets no file
                // or field to add. One bad level fails the whole flow.
                if (!level) Fail(reason + " (listed in " + source + " at " + item.Path() + ")", "", "");
                made->levelData.push_back(std::move(level));
            }
        }
        // Templates stay names: nothing is loaded for them here, so a name without an environment
        // behind it is not noticed at this point.
        if (auto list = f.Get("levelBoardTemplates"))
            for (const Value& item : list->List(Ranges::MaxCatalogueLevels))
                made->levelBoardTemplates.push_back(PlainName(item, "an environment name"));
        flow = std::move(made);
    });
    return flow;
}
