#pragma once
// Reads the game's level files from assets/:
//   levels/catalogue.json              {"levels": ["L1", "L2", ...]}, in play order, and the
//                                      difficulty bands of its stretches: "bands": [{"levels":
//                                      [1, 8], "randomWinBand": [0.5, 0.9], "greedyWinMin": 0.9}]
//   levels/<name>.json                 one level asset; its name is the file's base name
//   levels/spawns/<name>.json          a spawn entry shared by several levels
//   levels/objectives/<name>.json      an objective shared by several levels
// An entry of a level's "cardSpawnDatas" or "objectives" is an inline object or the name of a
// shared file; one loader hands out one object per name, so a shared entry listed by several
// levels is the same object in all of them.
//
// Every field is checked, with the ranges of engine/core/Ranges.h. The first problem found fails the load with one message naming the
// file and the field ("…/levels/L3.json: cardSpawnDatas[1].cardData.value: unknown colour
// 'Bleu'"); nothing is half-loaded.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "levels/CardSettings.h"
#include "levels/LevelData.h"
#include "levels/LevelDataContainer.h"
#include "levels/LevelDataRandomizer.h"

class LevelAssetLoader {
public:
    static constexpr const char* CATALOGUE_ASSET = "levels/catalogue";
    static constexpr const char* LEVELS_FOLDER = "levels";
    static constexpr const char* SPAWNS_FOLDER = "levels/spawns";
    static constexpr const char* OBJECTIVES_FOLDER = "levels/objectives";

    // The bundled catalogue and every level it names.
    std::shared_ptr<LevelDataContainer> LoadCatalogue(std::string& error);
    // A catalogue from its JSON; `source` names where it came from in messages.
    std::shared_ptr<LevelDataContainer> ParseCatalogue(const nlohmann::json& json, const std::string& source,
                                                       std::string& error);

    // The level names a catalogue lists, checked (plain, each once) without loading them.
    static bool ReadCatalogueNames(const nlohmann::json& json, const std::string& source,
                                   std::vector<std::string>& names, std::string& error);

    // The catalogue's difficulty bands (none when it has no "bands"), each checked on its own
    // (1-based levels, low ≤ high) and no level in two of them. Whether they cover every level
    // is the validator's to say: a catalogue cut down for a test keeps the bands it had.
    static bool ReadCatalogueBands(const nlohmann::json& json, const std::string& source,
                                   std::vector<DifficultyBand>& bands, std::string& error);

    // The level asset `name`, loaded once per loader.
    std::shared_ptr<LevelData> LoadLevel(const std::string& name, std::string& error);
    // A level from its JSON, registered under `name` so that a catalogue parsed afterwards by
    // this loader finds it (levels written inline in a scenario).
    std::shared_ptr<LevelData> ParseLevel(const std::string& name, const nlohmann::json& json,
                                          const std::string& source, std::string& error);

    // A level file anywhere on disk (a draft not in the catalogue yet), named by its file's
    // base name; the shared spawn entries and objectives it names come from the assets folder.
    std::shared_ptr<LevelData> LoadLevelFile(const std::string& path, std::string& error);
    // The catalogue a tool plays: the bundled one, or one of the single level file `levelFile`.
    static std::shared_ptr<LevelDataContainer> LoadCatalogueOrLevelFile(const std::string& levelFile,
                                                                        std::string& error);

    std::shared_ptr<CardSpawnData> LoadCardSpawnData(const std::string& name, std::string& error);
    std::shared_ptr<Objective> LoadObjective(const std::string& name, std::string& error);

    // Plain data assets loaded by asset name ("CardSettings", "levels/flow").
    static std::unique_ptr<CardSettings> LoadCardSettings(const std::string& assetName, std::string& error);
    static std::unique_ptr<CardSettings> ParseCardSettings(const nlohmann::json& json,
                                                           const std::string& source, std::string& error);
    // As above for settings found at field path `path` of `source` ("cardSettings").
    static std::unique_ptr<CardSettings> ParseCardSettings(const nlohmann::json& json,
                                                           const std::string& source,
                                                           const std::string& path, std::string& error);
    static std::shared_ptr<LevelDataRandomizer> ParseRandomizer(const nlohmann::json& json,
                                                                const std::string& source,
                                                                std::string& error);
    std::shared_ptr<ProceduralLevelFlow> LoadProceduralLevelFlow(const std::string& assetName,
                                                                 std::string& error);

    // Loads the bundled catalogue, or logs the one error and gives none.
    static std::shared_ptr<LevelDataContainer> LoadCatalogueOrLog();

private:
    std::map<std::string, std::shared_ptr<LevelData>> _levels;
    std::map<std::string, std::shared_ptr<CardSpawnData>> _spawns;
    std::map<std::string, std::shared_ptr<Objective>> _objectives;
};
