// `--level` and `--level-file` through the real binary: a level is named by its number from 1
// or by its name in every command, opened at once whatever the progress, and a level file
// outside the catalogue is played and balanced like a catalogue level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/ShellRun.h"

namespace fs = std::filesystem;
using nlohmann::json;
using shell_run::Result;
using shell_run::Shell;

namespace {

class LevelChoice : public ::testing::Test {
public:
    void SetUp() override {
        root = fs::temp_directory_path() / ("huddle-level-choice-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data");
        // A draft: level 5 under another name, with fewer moves, kept outside the assets.
        json draft = json::parse(shell_run::Read(fs::path(HUDDLE_SOURCE_ASSETS_DIR) / "levels" / "Level05.json"));
        draft["maxMoveCount"] = 7;
        std::ofstream(root / "Draft.json") << draft.dump(2);
    }
    void TearDown() override { fs::remove_all(root); }
    std::string Huddle(const std::string& data = "data") const {
        return std::string(HUDDLE_BINARY) + " --data-dir " + (root / data).string() + " ";
    }
    fs::path root;
};

json AutoplayJson(const std::string& command) {
    Result r = Shell(command + " --runs 1 --jobs 0 --json 2>/dev/null");
    EXPECT_EQ(r.code, 0) << command << "\n" << r.output;
    json j = json::parse(r.output, nullptr, false);
    return j.is_discarded() ? json::object() : j;
}

TEST_F(LevelChoice, AutoplayAndGenerateTakeANumberFromOneOrAName) {
    struct Case {
        const char* level;
        const char* name;
    };
    for (Case c : {Case{"21", "Level21"}, Case{"Level21", "Level21"}, Case{"1", "Level01"}, Case{"0", "Level01"}}) {
        SCOPED_TRACE(c.level);
        json j = AutoplayJson(Huddle() + "autoplay --level " + c.level);
        EXPECT_EQ(j.value("levels", json::array()).at(0).value("name", ""), c.name);
    }
    for (const char* bad : {"999", "Level99"}) {
        Result r = Shell(Huddle() + "autoplay --level " + bad + " --runs 1 --jobs 0");
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_NE(r.output.find("--level: there is no level '" + std::string(bad) + "': the catalogue holds levels 1 to"),
                  std::string::npos)
            << r.output;
    }
    // The generator's base level by number: level 1's band is used and named.
    Result g = Shell(Huddle() + "generate --level 1 --count 1 --candidates 1 --runs 2 --jobs 0 --out " +
                     (root / "made").string());
    EXPECT_NE(g.output.find("band of Level01 (levels 1-"), std::string::npos) << g.output;
}

TEST_F(LevelChoice, PlayOpensALockedLevelAtOnceAndSaysSo) {
    Result r = Shell(Huddle() + "-v play --headless --frames 60 --level Level40");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Level 40 (Level40) was locked in this progress; it is unlocked and opened at once."),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Loading level Level40"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Loading level Level01"), std::string::npos) << r.output;
}

TEST_F(LevelChoice, ALevelFileOutsideTheCatalogueIsPlayedAndBalanced) {
    const std::string file = (root / "Draft.json").string();
    json j = AutoplayJson(Huddle() + "autoplay --level-file " + file);
    ASSERT_EQ(j.value("levels", json::array()).size(), 1u) << j.dump();
    EXPECT_EQ(j["levels"][0]["name"], "Draft");
    EXPECT_EQ(j["levels"][0]["before_first_move"], json::array());

    Result play = Shell(Huddle() + "-v play --headless --frames 60 --level-file " + file);
    EXPECT_EQ(play.code, 0) << play.output;
    EXPECT_NE(play.output.find("Loading level Draft"), std::string::npos) << play.output;

    // A broken draft is one error naming the file and the field.
    std::ofstream(root / "Broken.json") << R"({"cardSpawnDatas": ["Blue"], "objectives": ["AnyCards100"], "maxMoveCount": "many"})";
    Result broken = Shell(Huddle() + "play --headless --frames 10 --level-file " + (root / "Broken.json").string());
    EXPECT_EQ(broken.code, 2) << broken.output;
    EXPECT_NE(broken.output.find("Broken.json: maxMoveCount"), std::string::npos) << broken.output;
}

}  // namespace
