// Difficulty with its error bars: the intervals and tests the report and `autoplay --compare`
// read a level's rates with, the page's bands and verdicts, and the comparison of two variants
// through the real binary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/AutoplayHtml.h"
#include "app/PlayerFunnel.h"
#include "app/ShellRun.h"
#include "app/WinRates.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Bounds match within 0.002 because the table is rounded to three places. For 0 of 20 the upper
// bound is z²/(n+z²) = 3.8416/23.8416 = 0.161.
TEST(WinRates, TheWilsonIntervalAndTheTestsOfADifference) {
    struct Case {
        int wins, runs;
        double low, high;
    };
    // Worked by hand from the Wilson score formula at z = 1.96.
    for (Case c : {Case{0, 20, 0.0, 0.161}, Case{10, 20, 0.299, 0.701}, Case{20, 20, 0.839, 1.0},
                   Case{18, 20, 0.699, 0.972}, Case{1, 4, 0.046, 0.699}}) {
        SCOPED_TRACE(std::to_string(c.wins) + "/" + std::to_string(c.runs));
        const WinInterval w = WilsonInterval(c.wins, c.runs);
        EXPECT_NEAR(w.low, c.low, 0.002);
        EXPECT_NEAR(w.high, c.high, 0.002);
    }
    // With no runs the formula would divide by zero; nothing is known then, so the interval has to
    // reach up to 1.
    EXPECT_DOUBLE_EQ(WilsonInterval(0, 0).high, 1.0);
    // McNemar's exact test: six seeds that only one variant won, all for the same one.
    EXPECT_NEAR(PairedDifferenceP(6, 0), 2.0 / 64, 1e-9);
    // The test is two-sided, so swapping the variants changes nothing: 2/2^6 = 0.03125 either way.
    EXPECT_NEAR(PairedDifferenceP(0, 6), 2.0 / 64, 1e-9);
    // At 5 against 5 each tail holds 638/1024, and doubling it gives 1.25, so the result must be
    // capped at 1.
    EXPECT_DOUBLE_EQ(PairedDifferenceP(5, 5), 1.0);
    EXPECT_DOUBLE_EQ(PairedDifferenceP(0, 0), 1.0);
    EXPECT_GT(PairedDifferenceP(3, 1), 0.05);
    // These samples are not paired by seed, so each side passes its own total. A gap of 15 points
    // on twenty runs a side must still count as chance.
    EXPECT_DOUBLE_EQ(ShareDifferenceP(10, 20, 10, 20), 1.0);
    EXPECT_LT(ShareDifferenceP(18, 20, 2, 20), 0.001);
    EXPECT_GT(ShareDifferenceP(12, 20, 9, 20), 0.05);
}

AutoplayLevelReport Report(int level, const char* name, int wins, int runs) {
    AutoplayLevelReport r;
    r.level = level;
    r.name = name;
    r.wins = wins;
    r.runs = runs;
    // Without the cast 6/20 would divide as integers and give 0.
    r.winRate = runs > 0 ? static_cast<double>(wins) / runs : 0;
    return r;
}

TEST(WinRates, ThePageDrawsEachBandAndSaysWhereALevelNeedsMoreSeeds) {
    // Three levels in a band of 25-65% for the random player: one whose interval lies across
    // the low edge, one wholly below it, one inside (twenty seeds are too few for that).
    std::vector<AutoplayLevelReport> greedy = {Report(0, "Edge", 20, 20), Report(1, "Below", 20, 20),
                                               Report(2, "Inside", 20, 20)};
    // At z = 1.96, 6 of 20 gives 15–52%, across the 25% edge; 0 of 20 gives 0–16%; 45 of 100 gives
    // 36–55%. At twenty runs, 9 wins would give 26–66% and cross the upper edge.
    std::vector<AutoplayLevelReport> random = {Report(0, "Edge", 6, 20), Report(1, "Below", 0, 20),
                                               Report(2, "Inside", 45, 100)};
    AutoplayPageExtras extras;
    // The band counts levels from 1 and the reports from 0, so "Edge", level 0, has to fall under
    // the band that starts at 1.
    extras.bands = {{1, 3, 0.25, 0.65, 0.9}};
    extras.previous["random"]["Inside"] = {19, 20};
    extras.previousFile = "old.json";
    AutoplayOptions options;
    options.runs = 20;
    const std::string page = AutoplayHtml(greedy, random, options, extras);
    EXPECT_NE(page.find("band of level 1: random 25%-65%"), std::string::npos);
    EXPECT_NE(page.find("30% <small>(6/20) 15–52%</small>"), std::string::npos) << "the rate with its interval";
    // Cuts out one table row, so a verdict on another level cannot satisfy a check. An unknown
    // name gives an empty string, on which the checks for absent text would pass; the later check
    // for "harder" proves that the "Inside" row was found.
    auto row = [&](const std::string& name) {
        const size_t at = page.find("<td>" + name + "</td>");
        return at == std::string::npos ? std::string() : page.substr(at, page.find("</tr>", at) - at);
    };
    EXPECT_NE(row("Edge").find("run more seeds"), std::string::npos) << row("Edge");
    EXPECT_NE(row("Below").find("outside the band (random)"), std::string::npos) << row("Below");
    EXPECT_EQ(row("Inside").find("run more seeds"), std::string::npos) << row("Inside");
    EXPECT_EQ(row("Inside").find("outside"), std::string::npos) << row("Inside");
    // Since the previous report: 95% → 45% for the random player is beyond chance.
    EXPECT_NE(row("Inside").find("95% → 45% <b>harder</b>"), std::string::npos) << row("Inside");
    EXPECT_NE(row("Edge").find("<small>new</small>"), std::string::npos) << row("Edge");
}

TEST(WinRates, TwoVariantsOfALevelAreComparedOnTheSameSeeds) {
    const fs::path root = fs::temp_directory_path() / ("huddle-compare-" + std::to_string(::getpid()));
    // A run that stopped at a failed ASSERT leaves its folder behind, and process ids are reused.
    fs::remove_all(root);
    fs::create_directories(root);
    json level = json::parse(shell_run::Read(fs::path(HUDDLE_SOURCE_ASSETS_DIR) / "levels" / "Level21.json"));
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // binary reads it.
    std::ofstream(root / "Roomy.json") << level.dump(2);
    std::ofstream(root / "Twin.json") << level.dump(2);
    // Changed only after Roomy and Twin are written, so the move limit is the one difference
    // between the variants.
    level["maxMoveCount"] = 12;
    std::ofstream(root / "Tight.json") << level.dump(2);
    const std::string huddle = std::string(HUDDLE_BINARY) + " --data-dir " + (root / "data").string() +
                               " autoplay --runs 12 --jobs 3 --json --compare ";

    // The output is parsed as JSON, so stderr is kept out of it. The exit code is asserted first
    // because parsing other text would throw.
    shell_run::Result differ = shell_run::Shell(huddle + (root / "Roomy.json").string() + " " +
                                                (root / "Tight.json").string() + " 2>/dev/null");
    ASSERT_EQ(differ.code, 0) << differ.output;
    json d = json::parse(differ.output);
    EXPECT_EQ(d["a"], "Roomy");
    EXPECT_TRUE(d["greedy"]["differ"].get<bool>()) << d.dump();
    EXPECT_EQ(d["greedy"]["only_b"], 0) << "fewer moves never wins a seed more moves lost";

    shell_run::Result same = shell_run::Shell(huddle + (root / "Roomy.json").string() + " " +
                                              (root / "Twin.json").string() + " 2>/dev/null");
    ASSERT_EQ(same.code, 0) << same.output;
    json s = json::parse(same.output);
    // Equal wins need every draw to come from the seed, whatever order the three jobs finish in.
    for (const char* policy : {"greedy", "random"}) {
        EXPECT_FALSE(s[policy]["differ"].get<bool>()) << s.dump();
        EXPECT_EQ(s[policy]["a_wins"], s[policy]["b_wins"]) << "the same level on the same seeds";
    }
    fs::remove_all(root);
}

TEST(PlayerFunnel, ThePopulationStopsWhereLevelsAreHardAndRealPlayersAreCountedFromTheirFiles) {
    // Level 3 nobody wins: no one starts level 4. Level 2 only the skilled win.
    const Funnel simulated = SimulatedFunnel({1.0, 0.5, 0.0, 1.0}, {1.0, 0.0, 0.0, 1.0});
    ASSERT_EQ(simulated.reach.size(), 4u);
    EXPECT_DOUBLE_EQ(simulated.reach[0], 1.0);
    EXPECT_DOUBLE_EQ(simulated.reach[1], 1.0) << "everybody wins level 1";
    // The share that passes level 2 depends on the mix of skill in the simulated population, so it
    // is only bounded, not pinned.
    EXPECT_GT(simulated.reach[2], 0.2);
    EXPECT_LT(simulated.reach[2], 0.8);
    EXPECT_DOUBLE_EQ(simulated.reach[3], 0.0);
    // Easier levels keep more players.
    EXPECT_GT(SimulatedFunnel({1, 0.9}, {0.6, 0.5}).reach[1], SimulatedFunnel({1, 0.9}, {0.2, 0.1}).reach[1]);

    const fs::path root = fs::temp_directory_path() / ("huddle-funnel-" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::ofstream(root / "a.jsonl") << R"({"report":"LevelStarted","levelKey":"0_Level01"})" << "\n"
                                    << R"({"report":"LevelFinished","levelKey":"0_Level01","completed":true})" << "\n"
                                    << R"({"report":"LevelStarted","levelKey":"2_Level03"})" << "\n";
    std::ofstream(root / "b.jsonl") << R"({"report":"LevelStarted","levelKey":"0_Level01"})" << "\n";
    // One good line does not save the file: the broken second line makes the whole read fail, and
    // the error counts lines from 1.
    std::ofstream(root / "bad.jsonl") << R"({"report":"LevelStarted","levelKey":"0_Level01"})" << "\n{oops\n";
    Funnel players;
    std::string error;
    ASSERT_TRUE(ReadPlayersFunnel({(root / "a.jsonl").string(), (root / "b.jsonl").string()}, 4, players, error)) << error;
    EXPECT_EQ(players.players, 2);
    // Of two players both started level 1. Only a.jsonl goes further, to key 2, the third level;
    // it counts at level 2 as well, though it has no start there. That gives 2/2, 1/2, 1/2 and
    // 0/2.
    EXPECT_EQ(players.reach, (std::vector<double>{1.0, 0.5, 0.5, 0.0}));
    EXPECT_FALSE(ReadPlayersFunnel({(root / "bad.jsonl").string()}, 4, players, error));
    EXPECT_NE(error.find("bad.jsonl: line 2: not a JSON object"), std::string::npos) << error;

    AutoplayPageExtras extras;
    extras.playersReach = {1.0, 0.5};
    extras.players = 2;
    const std::string page = AutoplayHtml({Report(0, "One", 20, 20), Report(1, "Two", 10, 20)},
                                          {Report(0, "One", 10, 20), Report(1, "Two", 2, 20)}, AutoplayOptions{}, extras);
    EXPECT_NE(page.find("Where players would stop"), std::string::npos);
    EXPECT_NE(page.find("the share of 2 real players"), std::string::npos);
    fs::remove_all(root);
}

}  // namespace
