// `huddle generate` through the real binary: levels made to a band of the random player's wins
// are accepted by the validator, land in the band again when other seeds play them, and the
// same seed makes the same files whatever the number of workers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/ShellRun.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using shell_run::Read;
using shell_run::Result;
using shell_run::Shell;

TEST(Generate, LevelsInTheBandAreValidAndStayThereWithOtherSeeds) {
    const fs::path root = fs::temp_directory_path() / ("huddle-generate-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string huddle = HUDDLE_BINARY;
    // A small band on an early level, six seeds a player.
    const std::string generate = huddle + " generate --like Level01 --random-wins 30-90 --count 2 --runs 6 --seed 5";
    Result made = Shell(generate + " --jobs 3 --out " + (root / "a").string());
    ASSERT_EQ(made.code, 0) << made.output;
    Result again = Shell(generate + " --jobs 0 --out " + (root / "b").string());
    ASSERT_EQ(again.code, 0) << again.output;

    // The assets with the generated levels added at the end of the catalogue.
    const fs::path assets = root / "assets";
    fs::copy(HUDDLE_SOURCE_ASSETS_DIR, assets, fs::copy_options::recursive);
    json catalogue = json::parse(Read(assets / "levels" / "catalogue.json"));
    const int first = static_cast<int>(catalogue.at("levels").size());
    int count = 0;
    for (const auto& entry : fs::directory_iterator(root / "a")) {
        const std::string file = entry.path().filename().string();
        if (file.size() < 11 || file.substr(file.size() - 11) != ".rates.json") continue;
        const std::string name = file.substr(0, file.size() - 11);
        SCOPED_TRACE(name);
        // The same seed made the same files with and without workers.
        EXPECT_EQ(Read(root / "a" / (name + ".json")), Read(root / "b" / (name + ".json")));
        EXPECT_EQ(Read(root / "a" / file), Read(root / "b" / file));
        const json rates = json::parse(Read(entry.path()));
        EXPECT_GE(rates.at("greedy").at("win_rate").get<double>(), 0.9);
        const double random = rates.at("random").at("win_rate").get<double>();
        EXPECT_GE(random, 0.3);
        EXPECT_LE(random, 0.9);
        fs::copy_file(root / "a" / (name + ".json"), assets / "levels" / (name + ".json"));
        catalogue["levels"].push_back(name);
        ++count;
    }
    ASSERT_EQ(count, 2) << made.output;
    catalogue["bands"].push_back({{"levels", {first + 1, first + count}}, {"randomWinBand", {0.3, 0.9}}, {"greedyWinMin", 0.9}});
    std::ofstream(assets / "levels" / "catalogue.json") << catalogue.dump(2);
    Result valid = Shell(huddle + " validate --assets " + assets.string());
    EXPECT_EQ(valid.code, 0) << valid.output;

    // Twelve other seeds each. Six seeds measure a share only to about one in five either way,
    // so the band is checked with that much room; the greedy player still wins nine in ten.
    for (int level = first; level < first + count; ++level) {
        for (const char* policy : {"greedy", "random"}) {
            Result r = Shell(huddle + " --assets " + assets.string() + " autoplay --level " + std::to_string(level + 1) +
                             " --runs 12 --seed 101 --jobs 3 --json --policy " + policy + " 2>/dev/null");
            ASSERT_EQ(r.code, 0) << r.output;
            const double rate = json::parse(r.output).at("levels").at(0).at("win_rate").get<double>();
            SCOPED_TRACE(std::string(policy) + " on level " + std::to_string(level) + ": " + std::to_string(rate));
            if (std::string(policy) == "greedy") {
                EXPECT_GE(rate, 0.9 - 0.2);
            } else {
                EXPECT_GE(rate, 0.3 - 0.2);
                EXPECT_LE(rate, 0.9 + 0.2);
            }
        }
    }
    fs::remove_all(root);
}

TEST(Generate, ACandidateWhoseBoardOpensItsLocksBeforeTheFirstMoveIsDropped) {
    const fs::path root = fs::temp_directory_path() / ("huddle-generate-free-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path assets = root / "assets";
    fs::copy(HUDDLE_SOURCE_ASSETS_DIR, assets, fs::copy_options::recursive);
    // Level08 on a crowded board of locks and keys: some touch as soon as the cards land.
    json level = json::parse(Read(assets / "levels" / "Level08.json"));
    for (json& e : level["cardSpawnDatas"])
        if (e.is_object()) e["spawnChance"] = 400, e["maxSpawnCount"] = 30;
    level["objectives"] = {{{"cardData", {{"type", "Lock"}, {"value", "Special"}}}, {"targetAmount", 20}}};
    std::ofstream(assets / "levels" / "Level08.json") << level.dump(2);
    Result r = Shell(std::string(HUDDLE_BINARY) + " --assets " + assets.string() +
                     " generate --like Level08 --random-wins 0-100 --count 1 --candidates 2 --runs 2 --jobs 0 --out " +
                     (root / "out").string() + " 2>&1");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("locks it asks for are opened before the first move"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("candidate 2: objectives[0]:"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(root / "out" / "Level08_s1_1.json"));
    fs::remove_all(root);
}

TEST(Generate, ACandidateTooLikeTheCatalogueIsDropped) {
    const fs::path root = fs::temp_directory_path() / ("huddle-generate-near-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // Only the numbers changed: every candidate stays within reach of its base.
    Result r = Shell(std::string(HUDDLE_BINARY) +
                     " generate --like Level36 --random-wins 0-100 --numbers-only --min-distance 1 --count 1 "
                     "--candidates 3 --runs 2 --jobs 0 --out " +
                     (root / "out").string() + " 2>&1");
    EXPECT_EQ(r.code, 1) << r.output;
    for (const char* line : {"candidate 1: ", "candidate 2: ", "candidate 3: "}) {
        const size_t at = r.output.find(line);
        ASSERT_NE(at, std::string::npos) << r.output;
        EXPECT_NE(r.output.substr(at, r.output.find('\n', at) - at).find(", below 1.00; dropped"), std::string::npos)
            << r.output;
    }
    fs::remove_all(root);
}

// For a slot, the whole curve is played again with the new level in its place: what lies
// outside its band with it and without it is said, and a level that breaks the curve where the
// catalogue without it holds (here: its stretch easier for the random player than the one
// before) is dropped. Four levels in two stretches, four seeds a player; the other levels get
// one move (no player wins) or plenty (both always do), so their rates stand whatever the draws.
TEST(Generate, ASlotsLevelIsKeptOnlyWhereTheWholeCurveHoldsWithIt) {
    const fs::path root = fs::temp_directory_path() / ("huddle-generate-curve-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path assets = root / "assets";
    fs::copy(HUDDLE_SOURCE_ASSETS_DIR, assets, fs::copy_options::recursive);
    const json base = json::parse(Read(assets / "levels" / "Level03.json"));
    auto catalogue = [&](std::vector<int> moves, const json& bands) {
        json c = json::parse(Read(assets / "levels" / "catalogue.json"));
        c["levels"] = json::array();
        for (size_t i = 0; i < moves.size(); ++i) {
            const std::string name = "Curve" + std::to_string(i + 1);
            json level = base;
            level["maxMoveCount"] = moves[i];
            std::ofstream(assets / "levels" / (name + ".json")) << level.dump(2);
            c["levels"].push_back(name);
        }
        c["bands"] = bands;
        std::ofstream(assets / "levels" / "catalogue.json") << c.dump(2);
    };
    auto band = [](int first, int last, double low, double high, double greedy) {
        return json{{"levels", {first, last}}, {"randomWinBand", {low, high}}, {"greedyWinMin", greedy}};
    };
    auto generate = [&](const std::string& out) {
        return Shell(std::string(HUDDLE_BINARY) + " --assets " + assets.string() +
                     " generate --like Curve3 --slot 3 --runs 4 --count 1 --candidates 1 --jobs 2 --out " +
                     (root / out).string() + " 2>&1");
    };

    // Level 4, with one move, is below the greedy floor with the new level and without it: said,
    // and the level kept.
    catalogue({150, 150, 150, 1}, json::array({band(1, 2, 0.3, 1, 0.9), band(3, 4, 0, 1, 0.9)}));
    Result kept = generate("kept");
    ASSERT_EQ(kept.code, 0) << kept.output;
    EXPECT_NE(kept.output.find("the curve with it in slot 3 (4 levels, seeds 1-4): 1 outside, 0 of them not without it"),
              std::string::npos)
        << kept.output;
    EXPECT_NE(kept.output.find("level 4 (Curve4): greedy 0%, below its band's 90% (so without it too)"),
              std::string::npos)
        << kept.output;
    const json rates = json::parse(Read(root / "kept" / "Curve3_s1_1.rates.json"));
    const json& curve = rates.at("curve");
    EXPECT_EQ(curve.at("slot"), 3);
    ASSERT_EQ(curve.at("levels").size(), 4u);
    EXPECT_EQ(curve.at("levels")[2].at("name"), "Curve3_s1_1") << "played in its place";
    EXPECT_EQ(curve.at("levels")[2].at("random"), rates.at("random").at("win_rate"));
    EXPECT_EQ(curve.at("levels")[1].at("random"), 1.0);

    // Nothing is won on the first stretch, nor on the second without the new level: with it,
    // the second stretch is easier than the first.
    catalogue({1, 1, 1, 1}, json::array({band(1, 2, 0, 1, 0), band(3, 4, 0.5, 1, 0.9)}));
    Result dropped = generate("dropped");
    EXPECT_EQ(dropped.code, 1) << dropped.output;
    EXPECT_NE(dropped.output.find("levels 3-4: random "), std::string::npos) << dropped.output;
    EXPECT_NE(dropped.output.find("easier than the stretch before (0%)\n"), std::string::npos) << dropped.output;
    EXPECT_NE(dropped.output.find("candidate 1: the curve holds less well with it; dropped"), std::string::npos)
        << dropped.output;
    EXPECT_FALSE(fs::exists(root / "dropped" / "Curve3_s1_1.json"));
    fs::remove_all(root);
}

}  // namespace
