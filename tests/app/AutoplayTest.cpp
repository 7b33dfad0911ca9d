// The autoplayer on the bundled levels and on small levels written here: runs end in a win or a
// loss through the real tap path, moves add up, a seed gives the same run every time, and a
// board with nothing to tap is reported as stuck rather than looping.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <set>

#include "app/Autoplay.h"
#include "engine/core/Application.h"
#include "engine/core/Prefs.h"
#include "levels/LevelAssetLoader.h"

using namespace Orbel;

namespace {

// A data folder of the test's own, so runs never touch the player's progress.
class AutoplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "huddle-autoplay-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
        _folder = buffer.data();
        Application::SetDataPath(_folder);
        Prefs::Open(_folder);
        Prefs::SetSyncWrites(false);
        std::string error;
        catalogue = LevelAssetLoader().LoadCatalogue(error);
        ASSERT_TRUE(catalogue) << error;
    }
    void TearDown() override {
        Prefs::SetSyncWrites(true);
        std::error_code ec;
        std::filesystem::remove_all(_folder, ec);
    }

    // A catalogue of one level written inline.
    static std::shared_ptr<LevelDataContainer> OneLevel(const nlohmann::json& level) {
        LevelAssetLoader loader;
        std::string error;
        auto parsed = loader.ParseLevel("Inline", level, "test level", error);
        EXPECT_TRUE(parsed) << error;
        if (!parsed) return nullptr;
        return std::make_shared<LevelDataContainer>(std::vector<std::shared_ptr<LevelData>>{parsed});
    }

    std::shared_ptr<LevelDataContainer> catalogue;

private:
    std::string _folder;
};

TEST(AutoplayStars, FollowTheWinScreen) {
    const std::pair<int, int> cases[] = {{-2, 1}, {0, 1}, {1, 2}, {2, 2}, {3, 3}, {7, 3}, {30, 3}};
    for (auto [moves, stars] : cases) EXPECT_EQ(Autoplayer::StarsForMovesLeft(moves), stars) << moves;
}

// Every bundled level, a few seeds each: the run ends in a win or a loss, every move was spent
// by an accepted tap, and the first five levels are won by the greedy player most of the time.
TEST_F(AutoplayTest, GreedyPlaysEveryBundledLevelToTheEnd) {
    const int seeds = 3;
    std::vector<AutoplayJob> jobs;
    for (int level = 0; level < catalogue->Count(); ++level)
        for (int s = 0; s < seeds; ++s) jobs.push_back({level, static_cast<uint32_t>(100 + s)});
    AutoplayOptions options;
    options.jobs = std::clamp(AutoplayCoreCount(), 1, 4);  // worker processes: the same runs, sooner
    const std::vector<AutoplayRun> runs = Autoplayer::PlayJobs(jobs, options, catalogue);
    ASSERT_EQ(runs.size(), jobs.size());
    std::vector<int> wins(static_cast<size_t>(catalogue->Count()), 0);
    for (const AutoplayRun& run : runs) {
        const int maxMoves = catalogue->GetLevelData(run.level)->MaxMoveCount();
        SCOPED_TRACE("level " + std::to_string(run.level) + ", seed " + std::to_string(run.seed));
        ASSERT_TRUE(run.outcome == AutoplayOutcome::Won || run.outcome == AutoplayOutcome::Lost)
            << ToString(run.outcome) << " " << run.error;
        EXPECT_EQ(run.acceptedTaps + run.movesLeft, maxMoves);
        EXPECT_GE(run.taps, run.acceptedTaps);
        EXPECT_GT(run.gameSeconds, 0);
        if (run.outcome == AutoplayOutcome::Won) {
            ++wins[static_cast<size_t>(run.level)];
            EXPECT_GE(run.movesLeft, 0);
            EXPECT_EQ(run.stars, Autoplayer::StarsForMovesLeft(run.movesLeft));
        } else {
            EXPECT_EQ(run.movesLeft, 0);
            EXPECT_EQ(run.stars, 0);
        }
    }
    for (int level = 0; level < 5; ++level)
        EXPECT_GT(wins[static_cast<size_t>(level)], seeds / 2) << "level " << level;
}

TEST_F(AutoplayTest, ASeedGivesTheSameRunEveryTimeAndSeedsVaryThePlay) {
    auto play = [&](uint32_t seed, AutoplayPolicy policy) {
        AutoplayRunOptions options;
        options.seed = seed;
        options.policy = policy;
        return Autoplayer::PlayOnce(0, options, catalogue);
    };
    for (AutoplayPolicy policy : {AutoplayPolicy::Greedy, AutoplayPolicy::Random}) {
        AutoplayRun first = play(7, policy);
        play(8, policy);  // a run in between leaves nothing behind
        AutoplayRun again = play(7, policy);
        EXPECT_EQ(first.outcome, again.outcome) << ToString(policy);
        EXPECT_EQ(first.movesLeft, again.movesLeft) << ToString(policy);
        EXPECT_EQ(first.taps, again.taps) << ToString(policy);
        EXPECT_DOUBLE_EQ(first.gameSeconds, again.gameSeconds) << ToString(policy);
    }
    std::set<std::pair<int, double>> distinct;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        AutoplayRun run = play(seed, AutoplayPolicy::Greedy);
        distinct.insert({run.taps, run.gameSeconds});
    }
    EXPECT_GT(distinct.size(), 1u) << "the seed does not change the play";
}

TEST_F(AutoplayTest, ABoardWithNothingToMatchIsStuckNotEndless) {
    // Two cards can never make a group of three.
    auto level = OneLevel(
        {{"seed", 3},
         {"cardSpawnDatas", {"Blue"}},
         {"objectives", {{{"cardData", {{"type", "Default"}, {"value", "Blue"}}}, {"targetAmount", 5}}}},
         {"boardCardCount", 2},
         {"maxMoveCount", 5},
         {"levelEnvironmentTemplate", "Board"}});
    ASSERT_TRUE(level);
    AutoplayRunOptions options;
    options.stuckSeconds = 2;
    AutoplayRun run = Autoplayer::PlayOnce(0, options, level);
    EXPECT_EQ(run.outcome, AutoplayOutcome::Stuck);
    EXPECT_EQ(run.acceptedTaps, 0);
    EXPECT_EQ(run.movesLeft, 5);
    EXPECT_LT(run.gameSeconds, 10);
}

TEST_F(AutoplayTest, ALevelOutsideTheCatalogueFailsWithAReason) {
    AutoplayRun run = Autoplayer::PlayOnce(catalogue->Count(), {}, catalogue);
    EXPECT_EQ(run.outcome, AutoplayOutcome::Failed);
    EXPECT_NE(run.error.find("no level"), std::string::npos) << run.error;
}

TEST_F(AutoplayTest, ReportCountsRunsAndPrintsTheAgreedFields) {
    AutoplayOptions options;
    options.levels = {0};
    options.runs = 2;
    options.seed = 5;
    std::vector<AutoplayLevelReport> reports = Autoplayer::PlayLevels(options, catalogue);
    ASSERT_EQ(reports.size(), 1u);
    const AutoplayLevelReport& r = reports[0];
    EXPECT_EQ(r.runs, 2);
    int starred = 0, spread = 0;
    for (auto& [s, n] : r.stars) starred += n;
    for (auto& [m, n] : r.movesLeft) spread += n;
    EXPECT_EQ(starred, r.wins);
    EXPECT_EQ(spread, r.wins);
    EXPECT_DOUBLE_EQ(r.winRate, r.wins / 2.0);
    EXPECT_GT(r.wallSeconds, 0);

    nlohmann::json j = Autoplayer::ReportJson(reports, AutoplayPolicy::Greedy);
    ASSERT_EQ(j["levels"].size(), 1u);
    for (const char* key : {"level", "runs", "wins", "win_rate", "moves_left_mean", "stars",
                            "game_seconds_mean", "wall_seconds"})
        EXPECT_TRUE(j["levels"][0].contains(key)) << key;
    EXPECT_GT(j["sim_speed"].get<double>(), 0);
}

}  // namespace
