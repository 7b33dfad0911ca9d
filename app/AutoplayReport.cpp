// What the autoplayer reports: each level's runs added up, the table, the JSON object, the
// page and the scenario of a run.
#include <algorithm>
#include <iomanip>
#include <iostream>

#include "app/Autoplay.h"
#include "app/LevelDryRun.h"
#include "app/PlayerFunnel.h"
#include "app/AutoplayHtml.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "levels/LevelDataContainer.h"

using namespace Orbel;
using nlohmann::json;

// Takes the runs as they are given, without checking that they belong to the level; ReportsOf does
// that filtering. With no runs the rates and means stay 0.
AutoplayLevelReport Autoplayer::Summarize(int level, const std::string& name,
                                          const std::vector<AutoplayRun>& runs) {
    AutoplayLevelReport report;
    report.level = level;
    report.name = name;
    double movesSum = 0;
    int notWon = 0;
    for (const AutoplayRun& run : runs) {
        ++report.runs;
        report.gameSeconds += run.gameSeconds;
        report.wallSeconds += run.wallSeconds;
        switch (run.outcome) {
            case AutoplayOutcome::Won:
                ++report.wins;
                // Moves and stars are gathered from wins alone, so the mean further down divides
                // by wins and not by runs.
                movesSum += run.movesLeft;
                ++report.movesLeft[run.movesLeft];
                ++report.stars[run.stars];
                break;
            case AutoplayOutcome::Stuck:
                ++report.stuck;
                break;
            case AutoplayOutcome::TimedOut:
                ++report.timedOut;
                break;
            case AutoplayOutcome::Failed:
                ++report.failed;
                report.failures.emplace_back(run.seed, run.error);
                break;
            // A plain loss has no counter of its own: it is what remains of runs after wins,
            // stuck, timed out and failed.
            case AutoplayOutcome::Lost:
                break;
        }
        // Despite its name this list takes the seed of each run that did not win, failed ones
        // included.
        if (run.outcome != AutoplayOutcome::Won) report.lostSeeds.push_back(run.seed);
        if (run.outcome != AutoplayOutcome::Won && run.outcome != AutoplayOutcome::Failed) {
            // The list grows to the longest one seen, and a run with fewer objectives adds nothing
            // to the extra places. Failed runs are left out here and in notWon, so that the sum
            // and its divisor cover the same runs.
            report.objectivesLeftWhenNotWon.resize(
                std::max(report.objectivesLeftWhenNotWon.size(), run.objectivesLeft.size()), 0.0);
            for (size_t i = 0; i < run.objectivesLeft.size(); ++i)
                report.objectivesLeftWhenNotWon[i] += run.objectivesLeft[i];
            ++notWon;
        }
    }
    report.winRate = report.runs > 0 ? static_cast<double>(report.wins) / report.runs : 0;
    report.movesLeftMean = report.wins > 0 ? movesSum / report.wins : 0;
    // Two runs not won that left {4, 0} and {1, 3} sum to {5, 3} and give {2.5, 1.5}.
    for (double& left : report.objectivesLeftWhenNotWon) left /= std::max(1, notWon);
    report.gameSecondsMean = report.runs > 0 ? report.gameSeconds / report.runs : 0;
    return report;
}

// Gives one report for each entry of levels, in that order, even when no run matches, so a level
// without runs shows up with zeros. A run must match both level and policy, which lets one list
// hold the runs of two policies. An index the catalogue does not know gets an empty name.
std::vector<AutoplayLevelReport> Autoplayer::ReportsOf(const std::vector<int>& levels,
                                                       const std::vector<AutoplayRun>& runs, AutoplayPolicy policy,
                                                       const LevelDataContainer& catalogue) {
    std::vector<AutoplayLevelReport> reports;
    for (int index : levels) {
        std::vector<AutoplayRun> mine;
        for (const AutoplayRun& run : runs)
            if (run.level == index && run.policy == policy) mine.push_back(run);
        LevelData* level = catalogue.GetLevelData(index);
        reports.push_back(Autoplayer::Summarize(index, level ? level->name() : "", mine));
    }
    return reports;
}

// Writes the run as timed actions: the play button first, then the taps in the order they were
// made, with the times and screen points the run logged.
json Autoplayer::ScenarioOf(const AutoplayRun& run) {
    json actions = json::array();
    actions.push_back({{"at", run.playAt}, {"play", run.level}});
    for (const AutoplayTap& tap : run.tapLog)
        actions.push_back({{"at", tap.at}, {"tapScreen", {tap.point.x, tap.point.y}}});
    // This is the same cast PlayOnce applies when it starts a run, so a seed above 2147483647
    // turns into the same negative number in both places.
    return {{"randomSeed", static_cast<int32_t>(run.seed)}, {"actions", actions}, {"until", run.endAt}};
}

json Autoplayer::ReportJson(const std::vector<AutoplayLevelReport>& reports, AutoplayPolicy policy) {
    json levels = json::array();
    double game = 0, wall = 0;
    for (const AutoplayLevelReport& r : reports) {
        levels.push_back(r.ToJson());
        game += r.gameSeconds;
        wall += r.wallSeconds;
    }
    // The speed is the ratio of the totals, not a mean of the levels' speeds: 600 game seconds
    // over 3 wall seconds give 200. Without any wall time it is 0.
    return {{"policy", ToString(policy)}, {"levels", levels}, {"sim_speed", wall > 0 ? game / wall : 0}};
}

// Returns 0 when the report is written and no run failed, 1 when it is written but some run
// failed, and 2 when a file could not be read or written, in which case nothing reaches out. The
// error and warning lines printed here go to std::cerr, so that out carries just the table or the
// JSON.
int Autoplayer::Report(const std::vector<AutoplayRun>& runs, const AutoplayOptions& options,
                       const LevelDataContainer& catalogue, const AutoplayTiming& timing, std::ostream& out) {
    const std::vector<int> levels = LevelsOf(options, catalogue);
    const bool both = !options.htmlFile.empty();
    const double elapsed = timing.wallSeconds;
    // Keyed by the text, so a message that many runs share is printed once with its counts added
    // up.
    std::map<std::string, int> errors;
    int warnings = 0;
    for (const AutoplayRun& run : runs) {
        for (auto& [text, count] : run.errorLines) errors[text] += count;
        warnings += run.warningLines;
    }
    for (auto& [text, count] : errors) std::cerr << "[error] " << text << " (" << count << "×)\n";
    if (warnings > 0 && !options.verbose)
        std::cerr << warnings << " warning lines during play (--verbose shows them)\n";
    for (const AutoplayRun& run : runs)
        if (run.outcome == AutoplayOutcome::Failed)
            std::cerr << "[error] Autoplay: level " << run.level << ", seed " << run.seed << " ("
                      << ToString(run.policy) << "): " << run.error << ".\n";
    // The table and the JSON cover the chosen policy alone, even when runs holds both; the page
    // further down splits the same runs by policy.
    std::vector<AutoplayLevelReport> reports = ReportsOf(levels, runs, options.run.policy, catalogue);
    // A level that gives objectives away before the first move plays easier than it reads.
    std::map<int, std::vector<std::string>> beforeFirstMove;
    for (int index : levels) {
        // The index is used below to reach into the catalogue and to dereference its level, so one
        // that is out of range must be skipped first.
        if (index < 0 || index >= catalogue.Count()) continue;
        if (!LevelDryRun::CanCountBeforeFirstMove(*catalogue.GetLevelData(index))) continue;
        DryRunResult dry = LevelDryRun::Run(catalogue.LevelDatas()[static_cast<size_t>(index)]);
        for (const DryRunObjective& objective : dry.counted) {
            beforeFirstMove[index].push_back(objective.Field() + ": " + objective.Describe());
            std::cerr << "[warning] Autoplay: level " << index + 1 << " ("
                      << catalogue.GetLevelData(index)->name() << "): " << beforeFirstMove[index].back() << "\n";
        }
    }
    // Looking up a level that has no entry creates an empty list, which is what a level with
    // nothing counted should get.
    for (AutoplayLevelReport& r : reports) r.beforeFirstMove = beforeFirstMove[r.level];
    // Just the first run of the list becomes the scenario, whatever its outcome.
    if (!options.scenarioOutFile.empty() && !runs.empty()) {
        std::string error;
        if (!Files::WriteWhole(options.scenarioOutFile, ScenarioOf(runs.front()).dump(2) + "\n", error)) {
            Log::Error("Autoplay: cannot write the scenario: {0}.", error);
            return 2;
        }
    }
    if (both) {
        std::vector<AutoplayLevelReport> greedy = ReportsOf(levels, runs, AutoplayPolicy::Greedy, catalogue);
        std::vector<AutoplayLevelReport> random = ReportsOf(levels, runs, AutoplayPolicy::Random, catalogue);
        for (AutoplayLevelReport& r : greedy) r.beforeFirstMove = beforeFirstMove[r.level];
        for (AutoplayLevelReport& r : random) r.beforeFirstMove = beforeFirstMove[r.level];
        std::string error;
        AutoplayPageExtras extras;
        extras.bands = catalogue.Bands();
        // The earlier report and the players' data are both read before the page is written, so an
        // unreadable input ends with code 2 and leaves the page file untouched.
        if (!options.compareFile.empty() && !ReadPreviousReport(options.compareFile, extras, error)) {
            Log::Error("Autoplay: --compare: {0}.", error);
            return 2;
        }
        if (!options.analyticsFiles.empty()) {
            Funnel players;
            if (!ReadPlayersFunnel(options.analyticsFiles, static_cast<int>(levels.size()), players, error)) {
                Log::Error("Autoplay: --analytics: {0}.", error);
                return 2;
            }
            extras.playersReach = players.reach;
            extras.players = players.players;
        }
        if (!Files::WriteWhole(options.htmlFile, AutoplayHtml(greedy, random, options, extras), error)) {
            Log::Error("Autoplay: cannot write the page: {0}.", error);
            return 2;
        }
    }
    // Counts failures over all the runs, so with two policies a failure under either one decides
    // the exit code.
    const auto failedRuns = std::count_if(
        runs.begin(), runs.end(), [](const AutoplayRun& r) { return r.outcome == AutoplayOutcome::Failed; });
    if (options.json) {
        json report = ReportJson(reports, options.run.policy);
        report["jobs"] = timing.workers;
        report["wall_seconds"] = elapsed;
        out << report.dump() << "\n";
        return failedRuns > 0 ? 1 : 0;
    }
    out << std::left << std::setw(6) << "#" << std::setw(10) << "name" << std::right << std::setw(5)
        << "runs" << std::setw(6) << "wins" << std::setw(7) << "win%" << std::setw(10) << "moves"
        << std::setw(12) << "stars 1/2/3" << std::setw(9) << "game s" << std::setw(8) << "wall s"
        << "  moves left at the win\n";
    double game = 0, wall = 0;
    for (const AutoplayLevelReport& r : reports) {
        // The report is const and at() throws on a missing key, so each star count is looked up
        // first. Wins of 2, 3, 3 and 3 stars read as 0/1/3.
        std::string stars = std::to_string(r.stars.count(1) ? r.stars.at(1) : 0) + "/" +
                            std::to_string(r.stars.count(2) ? r.stars.at(2) : 0) + "/" +
                            std::to_string(r.stars.count(3) ? r.stars.at(3) : 0);
        std::string spread;
        // One pair for each number of moves left: three wins with 4 left and one with 7 give "4×3
        // 7×1".
        for (auto& [moves, count] : r.movesLeft)
            spread += std::to_string(moves) + "×" + std::to_string(count) + " ";
        if (r.wins < r.runs && !r.objectivesLeftWhenNotWon.empty()) {
            spread += "(left when not won:";
            for (double left : r.objectivesLeftWhenNotWon) spread += " " + AutoplayFixed(left, 1);
            spread += ") ";
        }
        if (r.stuck) spread += "(stuck " + std::to_string(r.stuck) + ") ";
        if (r.timedOut) spread += "(timed out " + std::to_string(r.timedOut) + ") ";
        // The widths repeat those of the header line, so a column changed in one must be changed
        // in the other. Levels are shown counting from 1, while r.level counts from 0.
        out << std::left << std::setw(6) << r.level + 1 << std::setw(10) << r.name << std::right << std::setw(5)
            << r.runs << std::setw(6) << r.wins << std::setw(7) << AutoplayFixed(100 * r.winRate, 0)
            << std::setw(10) << (r.wins ? AutoplayFixed(r.movesLeftMean, 1) : std::string("-")) << std::setw(12)
            << stars << std::setw(9) << AutoplayFixed(r.gameSecondsMean, 1) << std::setw(8)
            << AutoplayFixed(r.wallSeconds, 2) << "  " << spread << "\n";
        game += r.gameSeconds;
        wall += r.wallSeconds;
    }
    // The speed divides by the runs' own wall times added up, so workers running side by side do
    // not raise it. Eight runs of 100 game seconds and 1 wall second each give 100, even if four
    // workers finish the batch in about 2 seconds.
    out << "policy " << ToString(options.run.policy) << ", sim speed "
        << AutoplayFixed(wall > 0 ? game / wall : 0, 0) << " game seconds per wall second in one process; "
        << runs.size() << " runs in " << AutoplayFixed(elapsed, 1) << " s with "
        << (timing.workers > 0 ? std::to_string(timing.workers) + " workers" : std::string("no workers"))
        << "\n";
    // A run whose jobs failed (a crashed or stopped worker) is not a result.
    return failedRuns > 0 ? 1 : 0;
}

