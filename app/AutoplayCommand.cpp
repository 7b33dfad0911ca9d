// The `autoplay` command: which runs a batch plays, and playing them.
#include <chrono>
#include <iostream>

#include "app/Autoplay.h"
#include "engine/core/Log.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelDataContainer.h"

using namespace Orbel;

// Turns the options into an ordered list of jobs, has PlayJobs play them and passes the runs on in
// that same order. Run is the command's path: it loads the catalogue, checks the options, plans,
// plays and reports, and stops before playing when the first two steps fail. PlayLevels is the
// shorter path for callers that want the level reports back and plays the chosen policy alone.
// Both get their levels from LevelsOf and their seeds from JobsOf, so a level is played on the
// same seeds either way.
std::vector<int> Autoplayer::LevelsOf(const AutoplayOptions& options, const LevelDataContainer& catalogue) {
    std::vector<int> levels = options.levels;
    if (levels.empty())
        for (int i = 0; i < catalogue.Count(); ++i) levels.push_back(i);
    return levels;
}

namespace {

// Level by level, seeds ascending: levels {4, 7} with seed 10 and 2 runs give (4, 10), (4, 11),
// (7, 10), (7, 11). The seed is unsigned, so counting past its largest value wraps to 0.
std::vector<AutoplayJob> JobsOf(const std::vector<int>& levels, const AutoplayOptions& options,
                                AutoplayPolicy policy) {
    std::vector<AutoplayJob> jobs;
    for (int index : levels)
        for (int r = 0; r < options.runs; ++r)
            jobs.push_back({index, options.seed + static_cast<uint32_t>(r), policy});
    return jobs;
}

}  // namespace

std::vector<AutoplayLevelReport> Autoplayer::PlayLevels(const AutoplayOptions& options,
                                                        std::shared_ptr<LevelDataContainer> catalogue,
                                                        std::ostream* progress) {
    const std::vector<int> levels = LevelsOf(options, *catalogue);
    std::vector<AutoplayRun> runs =
        PlayJobs(JobsOf(levels, options, options.run.policy), options, catalogue, progress);
    // A failed run is logged here and still goes into the reports below.
    for (const AutoplayRun& run : runs)
        if (run.outcome == AutoplayOutcome::Failed)
            Log::Error("Autoplay: level {0}, seed {1}: {2}.", run.level, run.seed, run.error);
    return ReportsOf(levels, runs, options.run.policy, *catalogue);
}

int Autoplayer::Run(const AutoplayOptions& options, std::ostream& out) {
    std::shared_ptr<LevelDataContainer> catalogue =
        options.catalogue ? options.catalogue : LevelAssetLoader::LoadCatalogueOrLog();
    // The null test must come first, since CheckOptions takes the catalogue by reference. Both
    // come before the console is silenced, so their error lines can be seen.
    if (!catalogue || !CheckOptions(options, *catalogue)) return 2;
    // The game's own warnings (refused queue offers and the like) are part of normal play; a
    // long session would bury the report under them. They are counted, and the errors listed
    // once each at the end.
    if (!options.verbose) Log::SetConsole(false);
    const std::vector<AutoplayJob> jobs = PlanJobs(options, *catalogue);
    const auto wallStart = std::chrono::steady_clock::now();
    std::vector<AutoplayRun> runs =
        PlayJobs(jobs, options, catalogue, options.progress ? &std::cerr : nullptr);
    // Taken before Report, so the time covers playing only.
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (!options.verbose) Log::SetConsole(true);
    return Report(runs, options, *catalogue, {options.jobs, elapsed}, out);
}

bool Autoplayer::CheckOptions(const AutoplayOptions& options, const LevelDataContainer& catalogue) {
    for (int index : options.levels) {
        // Indices count from 0 but the message counts from 1: index 0 is reported as level 1.
        if (!catalogue.GetLevelData(index)) {
            Log::Error("Autoplay: there is no level {0}; the catalogue holds levels 1 to {1}.", index + 1,
                       catalogue.Count());
            return false;
        }
    }
    if (options.runs < 1) {
        Log::Error("Autoplay: --runs must be at least 1.");
        return false;
    }
    // An empty level list means every level, so it is refused here too, even for a catalogue of
    // one level.
    if (!options.scenarioOutFile.empty() && (options.levels.size() != 1 || options.runs != 1)) {
        Log::Error("Autoplay: --scenario-out writes one run: give one --level and --runs 1.");
        return false;
    }
    return true;
}

std::vector<AutoplayJob> Autoplayer::PlanJobs(const AutoplayOptions& options,
                                              const LevelDataContainer& catalogue) {
    const std::vector<int> levels = LevelsOf(options, catalogue);
    std::vector<AutoplayJob> jobs = JobsOf(levels, options, options.run.policy);
    // The page shows both players side by side.
    const AutoplayPolicy other =
        options.run.policy == AutoplayPolicy::Greedy ? AutoplayPolicy::Random : AutoplayPolicy::Greedy;
    // Appended after the chosen policy's jobs: 2 levels of 5 runs make 10 jobs, or 20 with the
    // page.
    if (!options.htmlFile.empty())
        for (const AutoplayJob& job : JobsOf(levels, options, other)) jobs.push_back(job);
    return jobs;
}
