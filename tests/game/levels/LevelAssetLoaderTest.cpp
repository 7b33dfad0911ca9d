/*
 * Writes a small JSON catalogue into a temporary assets folder and checks what LevelAssetLoader
 * makes of it: field values, defaults, shared entries and error texts. LoaderTest points the
 * application's assets path at that folder, so names such as levels/A resolve to the test's own
 * files, and puts the old path back afterwards. A test that needs a broken or extra file writes it
 * with Write and then loads. The last test stays outside the fixture and loads the catalogue found
 * under the normal assets path.
 */
#include <gtest/gtest.h>

#include "LevelsTestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "levels/LevelAssetLoader.h"

using namespace levels_test;

namespace {
// A throwaway assets folder holding one small catalogue.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The assets path is shared by the whole process, so it is saved before being replaced.
        // Without the restore in TearDown, BundledLevels would look in a deleted folder.
        previousAssets = Orbel::Application::AssetsPath();
        assets = MakeTempFolder("assets");
        Orbel::Application::SetAssetsPath(assets);
        WriteGoodFiles();
    }
    // A small catalogue: two levels sharing a spawn entry and an objective.
    void WriteGoodFiles() {
        std::error_code ec;
        // Wipes the folder so that no file from an earlier case survives. The error_code overload
        // reports a failure through ec and does not throw a filesystem_error.
        std::filesystem::remove_all(assets, ec);
        Write("levels/spawns/Blues",
              R"({"cardData": {"type": "Default", "value": "Blue"}, "spawnChance": 200})");
        Write("levels/objectives/AnyTen",
              R"({"cardData": {"type": "Default", "value": "None"}, "targetAmount": 10})");
        // Level A sets its fields explicitly and mixes the two ways of listing an entry: a string
        // names a shared file, an object is read inline. The $schema key is accepted, although
        // other unknown fields are refused.
        Write("levels/A", R"({"$schema": "../schema/level.schema.json", "seed": -4, "boardCardCount": 30,
            "mirror": true, "delayBeforeInitialSpawn": 0.5, "levelEnvironmentTemplate": "Garden",
            "maxMoveCount": 12,
            "cardSpawnDatas": ["Blues", {"cardData": {"type": "Key", "value": ["Red", "Special"]},
                                         "spawnChance": 5, "maxSpawnCount": 2}],
            "objectives": ["AnyTen", {"cardData": {"type": "Lock", "value": "None"}, "targetAmount": 1}]})");
        // Level B leaves out most fields to test the defaults. Its null environment must read as
        // an empty string.
        Write("levels/B", R"({"cardSpawnDatas": ["Blues"], "objectives": ["AnyTen"],
                              "levelEnvironmentTemplate": null})");
        // The order here fixes the indexes: A is 0 and B is 1.
        Write("levels/catalogue", R"({"levels": ["A", "B"]})");
    }
    void TearDown() override {
        Orbel::Application::SetAssetsPath(previousAssets);
        std::error_code ec;
        std::filesystem::remove_all(assets, ec);
    }
    // The name has no extension and is relative to the assets folder, the same form the loader
    // takes.
    void Write(const std::string& name, const std::string& text) {
        WriteFile(assets + "/" + name + ".json", text);
    }

    std::string previousAssets;
    std::string assets;
};
}  // namespace

TEST_F(LoaderTest, ReadsEveryFieldAndSharesNamedEntries) {
    LevelAssetLoader loader;
    std::string error;
    auto catalogue = loader.LoadCatalogue(error);
    // Stops the test here on failure, since the lines below dereference the catalogue. The
    // loader's message is printed with it.
    ASSERT_TRUE(catalogue) << error;
    ASSERT_EQ(catalogue->Count(), 2);
    LevelData* a = catalogue->GetLevelData(0);
    LevelData* b = catalogue->GetLevelData(1);
    EXPECT_EQ(a->name(), "A");
    EXPECT_EQ(a->Seed(), -4);
    EXPECT_EQ(a->BoardCardCount(), 30);
    EXPECT_TRUE(a->Mirror());
    EXPECT_FLOAT_EQ(a->DelayBeforeInitialSpawn(), 0.5f);
    EXPECT_EQ(a->LevelEnvironmentTemplate(), "Garden");
    EXPECT_EQ(a->MaxMoveCount(), 12);
    ASSERT_EQ(a->CardSpawnDatas().size(), 2u);
    EXPECT_EQ(a->CardSpawnDatas()[0]->SpawnChance(), 200);
    // The Blues file has no maxSpawnCount, so this 0 is the default.
    EXPECT_EQ(a->CardSpawnDatas()[0]->MaxSpawnCount(), 0);
    // A list in the JSON becomes a combination of flags: ["Red", "Special"] is read as Red |
    // Special.
    EXPECT_EQ(a->CardSpawnDatas()[1]->GetCardData(),
              CardData(CardValue::Red | CardValue::Special, CardType::Key));
    EXPECT_EQ(a->CardSpawnDatas()[1]->MaxSpawnCount(), 2);
    ASSERT_EQ(a->Objectives().size(), 2u);
    EXPECT_EQ(a->Objectives()[1]->targetAmount, 1);

    // Defaults for what a file leaves out.
    EXPECT_EQ(b->Seed(), 0);
    EXPECT_EQ(b->BoardCardCount(), 150);
    EXPECT_FALSE(b->Mirror());
    EXPECT_EQ(b->LevelEnvironmentTemplate(), "");
    EXPECT_EQ(b->MaxMoveCount(), 50);

    // One object per shared name, whichever level lists it.
    EXPECT_EQ(a->CardSpawnDatas()[0], b->CardSpawnDatas()[0]);
    EXPECT_EQ(a->Objectives()[0], b->Objectives()[0]);
    // A shared entry takes its name from its file, not from a field inside it.
    EXPECT_EQ(a->CardSpawnDatas()[0]->name(), "Blues");
}

TEST_F(LoaderTest, BadFilesGiveOneErrorNamingFileAndField) {
    struct Case {
        const char* what;
        const char* file;  // written over the good one
        const char* text;
        std::vector<std::string> expected;  // parts of the message
    };
    // These paths are worked out after SetUp has switched the assets path, so they match the
    // temporary files named in the messages.
    const std::string a = Orbel::Resources::PathOf("levels/A");
    const std::string blues = Orbel::Resources::PathOf("levels/spawns/Blues");
    const std::string catalogue = Orbel::Resources::PathOf("levels/catalogue");
    // The expected parts cover the file, the path to the field and the reason. List positions
    // count from 0, so objectives[0].cardData.type[1] is the Joker in the first objective. A
    // missing level must name both its own file and the catalogue entry that asked for it. The
    // weight 2000000000 still fits a 32-bit int, so it has to be refused by the range check and
    // not by overflow.
    const Case cases[] = {
        {"unknown colour",
         "levels/A",
         R"({"cardSpawnDatas": [{"cardData": {"type": "Default", "value": "Bleu"}}]})",
         {a, "cardSpawnDatas[0].cardData.value", "unknown colour 'Bleu'"}},
        {"unknown kind in a list",
         "levels/A",
         R"({"objectives": [{"cardData": {"type": ["Default", "Joker"], "value": "Red"}, "targetAmount": 2}]})",
         {a, "objectives[0].cardData.type[1]", "unknown card kind 'Joker'"}},
        {"missing target",
         "levels/A",
         R"({"objectives": [{"cardData": {"type": "Default", "value": "Red"}}]})",
         {a, "objectives[0]", "missing field 'targetAmount'"}},
        {"negative weight",
         "levels/spawns/Blues",
         R"({"cardData": {"type": "Default", "value": "Blue"},
            "spawnChance": -1})",
         {blues, "spawnChance", "whole number", "listed"}},
        {"fraction", "levels/A", R"({"maxMoveCount": 12.5})", {a, "maxMoveCount", "whole number"}},
        {"no moves", "levels/A", R"({"maxMoveCount": 0})", {a, "maxMoveCount"}},
        {"wrong type", "levels/A", R"({"mirror": "yes"})", {a, "mirror", "true or false"}},
        {"path as environment",
         "levels/A",
         R"({"levelEnvironmentTemplate": "../../etc/passwd"})",
         {a, "levelEnvironmentTemplate", "not a plain name"}},
        {"path as shared entry",
         "levels/A",
         R"({"cardSpawnDatas": ["../Blues"]})",
         {a, "cardSpawnDatas[0]", "not a plain name"}},
        {"missing shared entry",
         "levels/A",
         R"({"objectives": ["Nowhere"]})",
         {a, "objectives[0]", "'Nowhere'", "file not found"}},
        {"typo in a field", "levels/A", R"({"maxMoveCont": 3})", {a, "maxMoveCont", "unknown field"}},
        {"malformed JSON", "levels/A", R"({"seed": 1,)", {a, "malformed JSON"}},
        {"not an object", "levels/A", R"([1, 2])", {a, "must be an object"}},
        {"catalogue names a missing level",
         "levels/catalogue",
         R"({"levels": ["A", "C"]})",
         {Orbel::Resources::PathOf("levels/C"), "file not found", catalogue, "levels[1]"}},
        {"level listed twice",
         "levels/catalogue",
         R"({"levels": ["A", "B", "A"]})",
         {catalogue, "levels[2]", "listed twice"}},
        {"empty catalogue", "levels/catalogue", R"({"levels": []})", {catalogue, "levels", "non-empty"}},
        {"weights beyond their range",
         "levels/A",
         R"({"cardSpawnDatas": [
            {"cardData": {"type": "Default", "value": "Blue"}, "spawnChance": 2000000000}]})",
         {a, "cardSpawnDatas[0].spawnChance", "must be a whole number from 0 to 1000000"}},
        {"unknown catalogue field", "levels/catalogue", R"({"levels": ["A"], "extra": 1})",
         {catalogue, "extra", "unknown field"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the good files first, so that the one written next is the only bad file in the
        // case.
        WriteGoodFiles();
        Write(c.file, c.text);
        // A loader remembers levels it has already parsed, as InlineLevelsAreFoundByTheCatalogue
        // shows, so each case gets a new one.
        LevelAssetLoader loader;
        std::string error;
        EXPECT_FALSE(loader.LoadCatalogue(error));
        // The parts are searched for one by one, so the wording between them may change without
        // breaking the test.
        for (const std::string& part : c.expected) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
}

TEST_F(LoaderTest, BrokenCatalogueIsReportedOnceAndNothingIsLoaded) {
    // Only B is broken. A is still valid, yet the whole catalogue must be refused.
    Write("levels/B", R"({"boardCardCount": -3})");
    Orbel::LogCapture log;
    EXPECT_FALSE(LevelAssetLoader::LoadCatalogueOrLog());
    // Lines is not filtered by level, so this also rules out extra warnings or notes beside the
    // one error.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, Orbel::LogLevel::Error);
    EXPECT_NE(log.Lines()[0].text.find("boardCardCount"), std::string::npos);
}

TEST_F(LoaderTest, InlineLevelsAreFoundByTheCatalogue) {
    LevelAssetLoader loader;
    std::string error;
    // Parsing registers the level in this loader under the name A. The trailing underscore is
    // there because inline is a keyword.
    auto inline_ =
        loader.ParseLevel("A", nlohmann::json::parse(R"({"maxMoveCount": 3})"), "scenario.json", error);
    ASSERT_TRUE(inline_) << error;
    // It has to be the same loader: A resolves to the level parsed above even though levels/A also
    // exists on disk, while B comes from its file.
    auto catalogue =
        loader.ParseCatalogue(nlohmann::json::parse(R"({"levels": ["A", "B"]})"), "scenario.json", error);
    ASSERT_TRUE(catalogue) << error;
    // Compares addresses, so a second level with equal contents would not pass.
    EXPECT_EQ(catalogue->GetLevelData(0), inline_.get());
    EXPECT_EQ(catalogue->GetLevelData(1)->name(), "B");
}

TEST_F(LoaderTest, OtherLevelAssets) {
    Write("CardSettings", R"({"spawnXMin": -3, "spawnXMax": 3, "spawnYMin": 1, "spawnYMax": 9.5})");
    // levelData names are resolved to loaded levels, while levelBoardTemplates stay plain strings.
    Write("levels/flow", R"({"randomizer": {"minDrawPileSize": 2, "maxDrawPileSize": 4,
        "possibleDrawAmounts": [1, 2], "randomCardValueInclusionChance": 0.25},
        "levelData": ["B"], "levelBoardTemplates": ["Garden"]})");
    std::string error;
    auto settings = LevelAssetLoader::LoadCardSettings("CardSettings", error);
    ASSERT_TRUE(settings) << error;
    EXPECT_FLOAT_EQ(settings->SpawnXMin(), -3);
    EXPECT_FLOAT_EQ(settings->SpawnYMax(), 9.5f);

    LevelAssetLoader loader;
    auto flow = loader.LoadProceduralLevelFlow("levels/flow", error);
    ASSERT_TRUE(flow) << error;
    ASSERT_TRUE(flow->randomizer);
    EXPECT_EQ(flow->randomizer->possibleDrawAmounts, (std::vector<int>{1, 2}));
    EXPECT_DOUBLE_EQ(flow->randomizer->randomCardValueInclusionChance, 0.25);
    // Left out of the file above, so this is the default.
    EXPECT_DOUBLE_EQ(flow->randomizer->drawPileInclusionChance, 1.0);
    ASSERT_EQ(flow->levelData.size(), 1u);
    EXPECT_EQ(flow->levelData[0]->name(), "B");
    EXPECT_EQ(flow->levelBoardTemplates, (std::vector<std::string>{"Garden"}));

    // A chance above 1 must be refused. The loader is the one that has just read this file
    // successfully, so it has to read it again and not return the earlier result.
    Write("levels/flow", R"({"randomizer": {"drawPileInclusionChance": 1.5}})");
    EXPECT_FALSE(loader.LoadProceduralLevelFlow("levels/flow", error));
    EXPECT_NE(error.find("randomizer.drawPileInclusionChance"), std::string::npos) << error;
    // The minimum 3 lies above the maximum -3. The error is expected to name the maximum field.
    Write("CardSettings", R"({"spawnXMin": 3, "spawnXMax": -3, "spawnYMin": 1, "spawnYMax": 2})");
    EXPECT_FALSE(LevelAssetLoader::LoadCardSettings("CardSettings", error));
    EXPECT_NE(error.find("spawnXMax"), std::string::npos) << error;
}

// A plain TEST without the fixture, so it reads the real assets and fails if the process has no
// valid assets path. The count is a lower bound, which lets levels be added without touching the
// test.
TEST(BundledLevels, CatalogueLoads) {
    std::string error;
    LevelAssetLoader loader;
    auto catalogue = loader.LoadCatalogue(error);
    ASSERT_TRUE(catalogue) << error;
    EXPECT_GE(catalogue->Count(), 3);
}
