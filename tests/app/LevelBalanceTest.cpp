// The catalogue's balance, held to the difficulty bands its catalogue.json sets, on a few seeds:
// every level is won by the greedy player, and the random player's share of wins stays inside
// each stretch's band and falls from the first stretch to the last. The designer's full check is
// `huddle autoplay --all --runs 20 --html report.html`; this is its quick guard.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/Autoplay.h"
#include "engine/core/Application.h"
#include "engine/core/Prefs.h"
#include "levels/LevelAssetLoader.h"

using namespace Orbel;

namespace {

constexpr int GREEDY_SEEDS = 3, RANDOM_SEEDS = 4;

TEST(LevelBalance, EveryLevelIsWonByTheGreedyPlayerAndTheRandomPlayerFollowsTheCurve) {
    std::string pattern = (std::filesystem::temp_directory_path() / "huddle-balance-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
    const std::string folder = buffer.data();
    Application::SetDataPath(folder);
    Prefs::Open(folder);
    std::string error;
    auto catalogue = LevelAssetLoader().LoadCatalogue(error);
    ASSERT_TRUE(catalogue) << error;
    const std::vector<DifficultyBand>& bands = catalogue->Bands();
    ASSERT_FALSE(bands.empty()) << "the catalogue sets no difficulty bands";
    for (const DifficultyBand& band : bands) ASSERT_LE(band.last, catalogue->Count()) << "a band past the last level";
    for (int level = 0; level < catalogue->Count(); ++level)
        ASSERT_NE(catalogue->BandOf(level), nullptr) << "level " << level + 1 << " is in no band";

    std::vector<AutoplayJob> jobs;
    for (int level = 0; level < catalogue->Count(); ++level) {
        for (int s = 1; s <= GREEDY_SEEDS; ++s)
            jobs.push_back({level, static_cast<uint32_t>(s), AutoplayPolicy::Greedy});
        for (int s = 1; s <= RANDOM_SEEDS; ++s)
            jobs.push_back({level, static_cast<uint32_t>(s), AutoplayPolicy::Random});
    }
    AutoplayOptions options;
    options.jobs = std::clamp(AutoplayCoreCount(), 1, 4);
    std::vector<AutoplayRun> runs = Autoplayer::PlayJobs(jobs, options, catalogue);

    std::vector<int> greedyWins(catalogue->Count(), 0), randomWins(catalogue->Count(), 0);
    for (const AutoplayRun& run : runs) {
        ASSERT_NE(run.outcome, AutoplayOutcome::Failed)
            << "level " << run.level + 1 << ", seed " << run.seed << ": " << run.error;
        if (run.outcome != AutoplayOutcome::Won) continue;
        (run.policy == AutoplayPolicy::Greedy ? greedyWins : randomWins)[static_cast<size_t>(run.level)]++;
    }
    // Each band's greedy share over the catalogue, and no level lost more than once in its few seeds.
    int greedyTotal = 0;
    double greedyExpected = 0;
    for (int level = 0; level < catalogue->Count(); ++level) {
        greedyTotal += greedyWins[static_cast<size_t>(level)];
        greedyExpected += catalogue->BandOf(level)->greedyMin * GREEDY_SEEDS;
        EXPECT_GE(greedyWins[static_cast<size_t>(level)], GREEDY_SEEDS - 1)
            << "level " << level + 1 << " (" << catalogue->GetLevelData(level)->name()
            << ") lost by the greedy player";
    }
    EXPECT_GE(greedyTotal, greedyExpected);

    std::vector<double> shares;
    for (const DifficultyBand& band : bands) {
        int wins = 0, played = 0;
        for (int n = band.first; n <= band.last; ++n) {
            wins += randomWins[static_cast<size_t>(n - 1)];
            played += RANDOM_SEEDS;
        }
        // Each level on its own: within a run of its band either side.
        for (int n = band.first; n <= band.last; ++n) {
            const int w = randomWins[static_cast<size_t>(n - 1)];
            EXPECT_GE(w, static_cast<int>(std::floor(band.randomLow * RANDOM_SEEDS)) - 1) << "level " << n;
            EXPECT_LE(w, static_cast<int>(std::ceil(band.randomHigh * RANDOM_SEEDS)) + 1) << "level " << n;
        }
        const double share = static_cast<double>(wins) / played;
        shares.push_back(share);
        // A few seeds a level: one run's slack either side of the band.
        const double slack = 1.0 / (band.last - band.first + 1);
        EXPECT_GE(share, band.randomLow - slack) << "levels " << band.first << "-" << band.last;
        EXPECT_LE(share, band.randomHigh + slack) << "levels " << band.first << "-" << band.last;
    }
    EXPECT_GT(shares.front(), shares.back()) << "the random player's wins do not fall across the catalogue";
    EXPECT_GE(shares.front(), shares[shares.size() / 2]);
    EXPECT_GE(shares[shares.size() / 2], shares.back());

    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
