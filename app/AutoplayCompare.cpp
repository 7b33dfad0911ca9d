// `huddle autoplay --compare A.json B.json`: two variants of a level played by both players on
// the same seeds, and whether their shares of wins differ beyond chance.
#include <iostream>
#include <map>

#include "app/Autoplay.h"
#include "app/WinRates.h"
#include "engine/core/Log.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelDataContainer.h"

using namespace Orbel;
using nlohmann::json;

namespace {

// Plays two level files against each other and tells whether one is won more often than chance
// explains. The two levels become a catalogue of their own, with A at index 0 and B at index 1,
// and each policy plays both on the same seeds. The runs are then paired by seed, because the test
// looks at the seeds where just one variant was won. Share words one variant's wins, and its
// percentage falls back to 0 when there are no runs.
std::string Share(int wins, int runs) {
    const WinInterval w = WilsonInterval(wins, runs);
    return std::to_string(wins) + "/" + std::to_string(runs) + " (" +
           AutoplayFixed(runs > 0 ? 100.0 * wins / runs : 0, 0) + "%, 95% interval " + AutoplayFixed(100 * w.low, 0) +
           "-" + AutoplayFixed(100 * w.high, 0) + "%)";
}

}  // namespace

int RunAutoplayCompare(const std::string& fileA, const std::string& fileB, const AutoplayOptions& options,
                       std::ostream& out) {
    LevelAssetLoader loader;
    std::string error;
    std::shared_ptr<LevelData> a = loader.LoadLevelFile(fileA, error);
    if (!a) {
        Log::Error("Autoplay: --compare: {0}", error);
        return 2;
    }
    std::shared_ptr<LevelData> b = loader.LoadLevelFile(fileB, error);
    if (!b) {
        Log::Error("Autoplay: --compare: {0}", error);
        return 2;
    }
    // The report tells the variants apart by name alone, so equal names would make its lines
    // ambiguous.
    if (a == b || a->name() == b->name()) {
        Log::Error("Autoplay: --compare: {0} and {1} have the same name; give the variants files of their own names.",
                   fileA, fileB);
        return 2;
    }
    if (options.runs < 1) {
        Log::Error("Autoplay: --runs must be at least 1.");
        return 2;
    }
    auto catalogue = std::make_shared<LevelDataContainer>(std::vector<std::shared_ptr<LevelData>>{a, b});
    std::vector<AutoplayJob> jobs;
    // Each seed gives two neighbouring jobs, A then B; 5 runs make 2 policies x 5 seeds x 2 levels
    // = 20 jobs.
    for (AutoplayPolicy policy : {AutoplayPolicy::Greedy, AutoplayPolicy::Random})
        for (int r = 0; r < options.runs; ++r)
            for (int level : {0, 1}) jobs.push_back({level, options.seed + static_cast<uint32_t>(r), policy});
    if (!options.verbose) Log::SetConsole(false);
    std::vector<AutoplayRun> runs =
        Autoplayer::PlayJobs(jobs, options, catalogue, options.progress ? &std::cerr : nullptr);
    // Back on before the loop below logs the failed runs.
    if (!options.verbose) Log::SetConsole(true);

    // Both ends of the seed range are included: seed 1 with 5 runs gives 1 and 5.
    json report = {{"a", a->name()}, {"b", b->name()}, {"seeds", {options.seed, options.seed + options.runs - 1}}};
    int failed = 0;
    for (AutoplayPolicy policy : {AutoplayPolicy::Greedy, AutoplayPolicy::Random}) {
        std::map<uint32_t, std::pair<bool, bool>> won;  // seed → (A won, B won)
        for (const AutoplayRun& run : runs) {
            if (run.policy != policy) continue;
            if (run.outcome == AutoplayOutcome::Failed) {
                ++failed;
                Log::Error("Autoplay: {0}, seed {1}: {2}.", run.level == 0 ? a->name() : b->name(), run.seed, run.error);
            }
            // A seed's first run creates the entry with both sides false, and each run then sets
            // its own side. A failed run gets here too and counts as not won.
            auto& pair = won[run.seed];
            (run.level == 0 ? pair.first : pair.second) = run.outcome == AutoplayOutcome::Won;
        }
        int winsA = 0, winsB = 0, onlyA = 0, onlyB = 0;
        for (auto& [seed, pair] : won) {
            winsA += pair.first;
            winsB += pair.second;
            // The bools add as 0 or 1. If A wins seeds 1, 2, 3 and B wins 3, 4 out of 5, then
            // winsA is 3, winsB 2, onlyA 2 and onlyB 1; seeds 3 and 5 do not enter the test.
            onlyA += pair.first && !pair.second;
            onlyB += pair.second && !pair.first;
        }
        const int n = static_cast<int>(won.size());
        const double p = PairedDifferenceP(onlyA, onlyB);
        const bool differ = p < 0.05;
        report[ToString(policy)] = {{"a_wins", winsA}, {"b_wins", winsB}, {"runs", n},      {"only_a", onlyA},
                                    {"only_b", onlyB}, {"p", p},          {"differ", differ}};
        // The figures are already in the report, so with JSON the output holds just the one object
        // written at the end.
        if (options.json) continue;
        out << ToString(policy) << ": " << a->name() << " " << Share(winsA, n) << ", " << b->name() << " "
            << Share(winsB, n) << "; " << onlyA << " seeds won by " << a->name() << " alone, " << onlyB << " by "
            << b->name() << " alone: ";
        if (differ)
            out << (winsB > winsA ? b->name() : a->name()) << " is easier, beyond chance (p = " << AutoplayFixed(p, 3)
                << ")\n";
        else
            out << "no difference beyond chance (p = " << AutoplayFixed(p, 2) << "; more seeds can tell smaller ones)\n";
    }
    if (options.json) out << report.dump() << "\n";
    // Failed runs change the exit code only after both policies have been reported.
    return failed > 0 ? 1 : 0;
}
