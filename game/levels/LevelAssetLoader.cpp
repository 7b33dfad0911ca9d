#include "levels/LevelAssetLoader.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

using nlohmann::json;

namespace {

// A load problem on its way up to the entry point that reports it.
struct LoadFailure {
    std::string message;
};

[[noreturn]] void Fail(const std::string& source, const std::string& field, const std::string& what) {
    throw LoadFailure{source + ": " + (field.empty() ? std::string() : field + ": ") + what};
}

std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}
std::string Index(const std::string& path, size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

std::string Quoted(const json& j) {
    std::string text = j.dump();
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

// Reads the fields of one JSON object, naming the file and the field in every failure.
class Fields {
public:
    Fields(const json& j, std::string source, std::string path)
        : _j(j), _source(std::move(source)), _path(path) {
        if (!_j.is_object()) Fail(_source, _path, std::string("must be an object, not ") + _j.type_name());
    }

    // Any key outside `known` is a typo waiting to be missed, so it fails the load.
    void AllowOnly(std::initializer_list<const char*> known) const {
        for (auto& [key, value] : _j.items()) {
            if (key == "$schema") continue;
            bool ok = false;
            for (const char* k : known) ok = ok || key == k;
            if (!ok) Fail(_source, Join(_path, key), "unknown field");
        }
    }

    const json* Get(const char* key) const {
        auto it = _j.find(key);
        return it == _j.end() ? nullptr : &*it;
    }
    const json& Require(const char* key) const {
        const json* v = Get(key);
        if (!v) Fail(_source, _path, std::string("missing field '") + key + "'");
        return *v;
    }

    int Int(const char* key, int fallback, int64_t min,
            int64_t max = std::numeric_limits<int32_t>::max()) const {
        const json* v = Get(key);
        if (!v) return fallback;
        bool whole = v->is_number_integer();
        int64_t n = 0;
        if (whole) {
            if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
                whole = false;
            else
                n = v->get<int64_t>();
        }
        if (!whole || n < min || n > max)
            Fail(_source, Field(key),
                 "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                     ", not " + Quoted(*v));
        return static_cast<int>(n);
    }

    double Number(const char* key, double fallback, double min, double max) const {
        const json* v = Get(key);
        if (!v) return fallback;
        if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < min ||
            v->get<double>() > max)
            Fail(_source, Field(key),
                 "must be a number from " + fmt::format("{}", min) + " to " + fmt::format("{}", max) +
                     ", not " + Quoted(*v));
        return v->get<double>();
    }

    bool Bool(const char* key, bool fallback) const {
        const json* v = Get(key);
        if (!v) return fallback;
        if (!v->is_boolean()) Fail(_source, Field(key), "must be true or false, not " + Quoted(*v));
        return v->get<bool>();
    }

    std::string Field(const char* key) const { return Join(_path, key); }
    const std::string& Source() const { return _source; }

private:
    const json& _j;
    std::string _source;
    std::string _path;
};

std::string PlainName(const json& v, const std::string& source, const std::string& field, const char* what) {
    if (!v.is_string()) Fail(source, field, std::string("must be ") + what + ", not " + Quoted(v));
    std::string name = v.get<std::string>();
    if (!Orbel::Resources::IsPlainName(name))
        Fail(source, field, "'" + name + "' is not a plain name (letters, digits, '_' and '-' only)");
    return name;
}

// A kind or colour: one member name, or a list of names combined.
template <typename E>
E ParseFlags(const json& v, const std::string& source, const std::string& field, const char* what) {
    auto one = [&](const json& item, const std::string& itemField) {
        if (!item.is_string())
            Fail(source, itemField, std::string("must be a ") + what + " name, not " + Quoted(item));
        const std::string name = item.get<std::string>();
        for (const auto& [value, memberName] : EnumMembers<E>::values)
            if (memberName == name) return value;
        Fail(source, itemField, std::string("unknown ") + what + " '" + name + "'");
    };
    if (v.is_string()) return one(v, field);
    if (v.is_array() && !v.empty()) {
        E result = static_cast<E>(0);
        for (size_t i = 0; i < v.size(); ++i) result = result | one(v[i], Index(field, i));
        return result;
    }
    Fail(source, field,
         std::string("must be a ") + what + " name or a non-empty list of names, not " + Quoted(v));
}

CardData ParseCardData(const json& v, const std::string& source, const std::string& field) {
    Fields f(v, source, field);
    f.AllowOnly({"type", "value"});
    CardType type = ParseFlags<CardType>(f.Require("type"), source, f.Field("type"), "card kind");
    CardValue value = ParseFlags<CardValue>(f.Require("value"), source, f.Field("value"), "colour");
    return CardData(value, type);
}

std::shared_ptr<CardSpawnData> ParseSpawnEntry(const json& v, const std::string& source,
                                               const std::string& path, const std::string& name) {
    Fields f(v, source, path);
    f.AllowOnly({"cardData", "spawnChance", "maxSpawnCount"});
    CardData data = ParseCardData(f.Require("cardData"), source, f.Field("cardData"));
    int chance = f.Int("spawnChance", 100, 0);
    int cap = f.Int("maxSpawnCount", 0, 0);
    return std::make_shared<CardSpawnData>(data, chance, cap, name);
}

std::shared_ptr<Objective> ParseObjective(const json& v, const std::string& source, const std::string& path,
                                          const std::string& name) {
    Fields f(v, source, path);
    f.AllowOnly({"cardData", "targetAmount"});
    CardData data = ParseCardData(f.Require("cardData"), source, f.Field("cardData"));
    f.Require("targetAmount");
    int target = f.Int("targetAmount", 0, 0);
    return std::make_shared<Objective>(data, target, name);
}

// Loads a JSON asset, failing with the store's own reason (missing file, malformed JSON).
json LoadAsset(const std::string& assetName) {
    std::string reason;
    auto j = Orbel::Resources::TryLoad(assetName, reason);
    if (!j) throw LoadFailure{reason};
    return std::move(*j);
}

std::string AssetName(const char* folder, const std::string& name) {
    return std::string(folder) + "/" + name;
}

}  // namespace

// ------------------------------------------------------------------ shared entries

std::shared_ptr<CardSpawnData> LevelAssetLoader::LoadCardSpawnData(const std::string& name,
                                                                   std::string& error) {
    if (auto it = _spawns.find(name); it != _spawns.end()) return it->second;
    try {
        if (!Orbel::Resources::IsPlainName(name))
            throw LoadFailure{"'" + name + "' is not a plain spawn entry name"};
        std::string asset = AssetName(SPAWNS_FOLDER, name);
        auto entry = ParseSpawnEntry(LoadAsset(asset), Orbel::Resources::PathOf(asset), "", name);
        _spawns[name] = entry;
        return entry;
    } catch (const LoadFailure& failure) {
        error = failure.message;
        return nullptr;
    }
}

std::shared_ptr<Objective> LevelAssetLoader::LoadObjective(const std::string& name, std::string& error) {
    if (auto it = _objectives.find(name); it != _objectives.end()) return it->second;
    try {
        if (!Orbel::Resources::IsPlainName(name))
            throw LoadFailure{"'" + name + "' is not a plain objective name"};
        std::string asset = AssetName(OBJECTIVES_FOLDER, name);
        auto objective = ParseObjective(LoadAsset(asset), Orbel::Resources::PathOf(asset), "", name);
        _objectives[name] = objective;
        return objective;
    } catch (const LoadFailure& failure) {
        error = failure.message;
        return nullptr;
    }
}

// ------------------------------------------------------------------ levels

std::shared_ptr<LevelData> LevelAssetLoader::ParseLevel(const std::string& name, const json& j,
                                                        const std::string& source, std::string& error) {
    try {
        if (!Orbel::Resources::IsPlainName(name))
            Fail(source, "", "'" + name + "' is not a plain level name (letters, digits, '_' and '-' only)");
        Fields f(j, source, "");
        f.AllowOnly({"seed", "cardSpawnDatas", "objectives", "boardCardCount", "mirror",
                     "delayBeforeInitialSpawn", "levelEnvironmentTemplate", "maxMoveCount"});

        auto level = std::make_shared<LevelData>(name);
        level->seed = f.Int("seed", 0, std::numeric_limits<int32_t>::min());

        if (const json* list = f.Get("cardSpawnDatas")) {
            if (!list->is_array()) Fail(source, "cardSpawnDatas", "must be a list, not " + Quoted(*list));
            int64_t totalChance = 0;
            for (size_t i = 0; i < list->size(); ++i) {
                const json& item = (*list)[i];
                std::string field = Index("cardSpawnDatas", i);
                std::shared_ptr<CardSpawnData> entry;
                if (item.is_string()) {
                    std::string entryName = PlainName(item, source, field, "a spawn entry name or object");
                    std::string reason;
                    entry = LoadCardSpawnData(entryName, reason);
                    if (!entry)
                        Fail(source, field, "spawn entry '" + entryName + "' cannot be used: " + reason);
                } else {
                    entry = ParseSpawnEntry(item, source, field, "");
                }
                totalChance += entry->SpawnChance();
                level->cardSpawnDatas.push_back(std::move(entry));
            }
            if (totalChance > std::numeric_limits<int32_t>::max())
                Fail(source, "cardSpawnDatas", "the spawn chances add up to more than 2147483647");
        }

        if (const json* list = f.Get("objectives")) {
            if (!list->is_array()) Fail(source, "objectives", "must be a list, not " + Quoted(*list));
            for (size_t i = 0; i < list->size(); ++i) {
                const json& item = (*list)[i];
                std::string field = Index("objectives", i);
                std::shared_ptr<Objective> objective;
                if (item.is_string()) {
                    std::string objectiveName = PlainName(item, source, field, "an objective name or object");
                    std::string reason;
                    objective = LoadObjective(objectiveName, reason);
                    if (!objective)
                        Fail(source, field, "objective '" + objectiveName + "' cannot be used: " + reason);
                } else {
                    objective = ParseObjective(item, source, field, "");
                }
                level->objectives.push_back(std::move(objective));
            }
        }

        level->boardCardCount = f.Int("boardCardCount", 150, 0);
        level->mirror = f.Bool("mirror", false);
        level->delayBeforeInitialSpawn =
            static_cast<float>(f.Number("delayBeforeInitialSpawn", 0, 0, std::numeric_limits<float>::max()));
        if (const json* env = f.Get("levelEnvironmentTemplate"); env && !env->is_null())
            level->levelEnvironmentTemplate =
                PlainName(*env, source, "levelEnvironmentTemplate", "an environment name or null");
        level->maxMoveCount = f.Int("maxMoveCount", 50, 1);

        _levels[name] = level;
        return level;
    } catch (const LoadFailure& failure) {
        error = failure.message;
        return nullptr;
    }
}

std::shared_ptr<LevelData> LevelAssetLoader::LoadLevel(const std::string& name, std::string& error) {
    if (auto it = _levels.find(name); it != _levels.end()) return it->second;
    if (!Orbel::Resources::IsPlainName(name)) {
        error = "'" + name + "' is not a plain level name (letters, digits, '_' and '-' only)";
        return nullptr;
    }
    std::string asset = AssetName(LEVELS_FOLDER, name);
    std::string reason;
    auto j = Orbel::Resources::TryLoad(asset, reason);
    if (!j) {
        error = reason;
        return nullptr;
    }
    return ParseLevel(name, *j, Orbel::Resources::PathOf(asset), error);
}

// ------------------------------------------------------------------ catalogue

std::shared_ptr<LevelDataContainer> LevelAssetLoader::ParseCatalogue(const json& j, const std::string& source,
                                                                     std::string& error) {
    try {
        Fields f(j, source, "");
        f.AllowOnly({"levels"});
        const json& list = f.Require("levels");
        if (!list.is_array() || list.empty())
            Fail(source, "levels", "must be a non-empty list of level names, not " + Quoted(list));
        auto container = std::make_shared<LevelDataContainer>();
        std::set<std::string> seen;
        for (size_t i = 0; i < list.size(); ++i) {
            std::string field = Index("levels", i);
            std::string name = PlainName(list[i], source, field, "a level name");
            // A level's index is its identity for progress, so it may appear only once.
            if (!seen.insert(name).second) Fail(source, field, "level '" + name + "' is listed twice");
            std::string reason;
            auto level = LoadLevel(name, reason);
            if (!level) throw LoadFailure{reason + " (listed in " + source + " at " + field + ")"};
            container->levels.push_back(std::move(level));
        }
        return container;
    } catch (const LoadFailure& failure) {
        error = failure.message;
        return nullptr;
    }
}

std::shared_ptr<LevelDataContainer> LevelAssetLoader::LoadCatalogue(std::string& error) {
    std::string reason;
    auto j = Orbel::Resources::TryLoad(CATALOGUE_ASSET, reason);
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
    if (!catalogue) Orbel::Log::Error("Cannot load the level catalogue: {0}", error);
    return catalogue;
}

// ------------------------------------------------------------------ other level assets

std::unique_ptr<CardSettings> LevelAssetLoader::ParseCardSettings(const json& j, const std::string& source,
                                                                  std::string& error) {
    try {
        Fields f(j, source, "");
        f.AllowOnly({"spawnXMin", "spawnXMax", "spawnYMin", "spawnYMax"});
        constexpr double big = 1e6;
        auto settings = std::make_unique<CardSettings>();
        for (const char* key : {"spawnXMin", "spawnXMax", "spawnYMin", "spawnYMax"}) f.Require(key);
        settings->spawnXMin = static_cast<float>(f.Number("spawnXMin", 0, -big, big));
        settings->spawnXMax = static_cast<float>(f.Number("spawnXMax", 0, -big, big));
        settings->spawnYMin = static_cast<float>(f.Number("spawnYMin", 0, -big, big));
        settings->spawnYMax = static_cast<float>(f.Number("spawnYMax", 0, -big, big));
        if (settings->spawnXMin > settings->spawnXMax)
            Fail(source, "spawnXMax", "must not be below spawnXMin");
        if (settings->spawnYMin > settings->spawnYMax)
            Fail(source, "spawnYMax", "must not be below spawnYMin");
        return settings;
    } catch (const LoadFailure& failure) {
        error = failure.message;
        return nullptr;
    }
}

std::unique_ptr<CardSettings> LevelAssetLoader::LoadCardSettings(const std::string& assetName,
                                                                 std::string& error) {
    std::string reason;
    auto j = Orbel::Resources::TryLoad(assetName, reason);
    if (!j) {
        error = reason;
        return nullptr;
    }
    return ParseCardSettings(*j, Orbel::Resources::PathOf(assetName), error);
}

namespace {
std::shared_ptr<LevelDataRandomizer> ReadRandomizer(const json& j, const std::string& source,
                                                    const std::string& path) {
    Fields f(j, source, path);
    f.AllowOnly({"minDrawPileSize", "maxDrawPileSize", "possibleDrawAmounts", "minDrawAmount",
                 "maxDrawAmount", "correctDrawChance", "randomCardValueInclusionChance",
                 "drawPileInclusionChance"});
    auto r = std::make_shared<LevelDataRandomizer>();
    r->minDrawPileSize = f.Int("minDrawPileSize", 0, 0);
    r->maxDrawPileSize = f.Int("maxDrawPileSize", 0, 0);
    if (const json* list = f.Get("possibleDrawAmounts")) {
        if (!list->is_array())
            Fail(source, f.Field("possibleDrawAmounts"),
                 "must be a list of whole numbers, not " + Quoted(*list));
        for (size_t i = 0; i < list->size(); ++i) {
            const json& n = (*list)[i];
            if (!n.is_number_integer() || n.get<int64_t>() < 0 || n.get<int64_t>() > INT32_MAX)
                Fail(source, Index(f.Field("possibleDrawAmounts"), i),
                     "must be a whole number from 0 to 2147483647, not " + Quoted(n));
            r->possibleDrawAmounts.push_back(n.get<int>());
        }
    }
    r->minDrawAmount = f.Int("minDrawAmount", 0, 0);
    r->maxDrawAmount = f.Int("maxDrawAmount", 0, 0);
    r->correctDrawChance = static_cast<float>(f.Number("correctDrawChance", 0, 0, 1));
    r->randomCardValueInclusionChance = f.Number("randomCardValueInclusionChance", 0.6, 0, 1);
    r->drawPileInclusionChance = f.Number("drawPileInclusionChance", 1.0, 0, 1);
    if (r->minDrawPileSize > r->maxDrawPileSize)
        Fail(source, f.Field("maxDrawPileSize"), "must not be below minDrawPileSize");
    if (r->minDrawAmount > r->maxDrawAmount)
        Fail(source, f.Field("maxDrawAmount"), "must not be below minDrawAmount");
    return r;
}
}  // namespace

std::shared_ptr<LevelDataRandomizer> LevelAssetLoader::ParseRandomizer(const json& j,
                                                                       const std::string& source,
                                                                       std::string& error) {
    try {
        return ReadRandomizer(j, source, "");
    } catch (const LoadFailure& failure) {
        error = failure.message;
        return nullptr;
    }
}

std::shared_ptr<ProceduralLevelFlow> LevelAssetLoader::LoadProceduralLevelFlow(const std::string& assetName,
                                                                               std::string& error) {
    try {
        json j = LoadAsset(assetName);
        std::string source = Orbel::Resources::PathOf(assetName);
        Fields f(j, source, "");
        f.AllowOnly({"randomizer", "levelData", "levelBoardTemplates"});
        auto flow = std::make_shared<ProceduralLevelFlow>();
        if (const json* r = f.Get("randomizer"); r && !r->is_null()) {
            flow->randomizer = ReadRandomizer(*r, source, "randomizer");
        }
        if (const json* list = f.Get("levelData")) {
            if (!list->is_array())
                Fail(source, "levelData", "must be a list of level names, not " + Quoted(*list));
            for (size_t i = 0; i < list->size(); ++i) {
                std::string field = Index("levelData", i);
                std::string name = PlainName((*list)[i], source, field, "a level name");
                std::string reason;
                auto level = LoadLevel(name, reason);
                if (!level) throw LoadFailure{reason + " (listed in " + source + " at " + field + ")"};
                flow->levelData.push_back(std::move(level));
            }
        }
        if (const json* list = f.Get("levelBoardTemplates")) {
            if (!list->is_array())
                Fail(source, "levelBoardTemplates",
                     "must be a list of environment names, not " + Quoted(*list));
            for (size_t i = 0; i < list->size(); ++i)
                flow->levelBoardTemplates.push_back(
                    PlainName((*list)[i], source, Index("levelBoardTemplates", i), "an environment name"));
        }
        return flow;
    } catch (const LoadFailure& failure) {
        error = failure.message;
        return nullptr;
    }
}
