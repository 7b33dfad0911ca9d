#pragma once
// The autoplayer: plays levels of the real game headless, as fast as the machine allows, and
// reports how often they are won and with how many moves to spare. Level designers balance
// the catalogue with it; the test suite and the benchmarks run it too.
//
// Every run builds the whole game (Game::Create) in a temporary data folder, presses the level
// list's play button for the level and taps cards the way a player does: a tap injected at the
// card's screen point goes through the tap input, the player controller's ray cast and the
// level controller. Time is virtual (frames of 1/60 s), so a run is deterministic for a seed.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Math.h"

class LevelDataContainer;
class Game;

enum class AutoplayPolicy {
    Greedy,  // the largest group by default cards, explosives' blasts included
    Random,  // any group that matches, explosives included
};

bool TryParseAutoplayPolicy(const std::string& name, AutoplayPolicy& policy);

// Where the greedy player would tap now (screen pixels, from the bottom left): the largest
// group on the board. False when no level is in play or nothing would match. The browser
// build answers its page's tests with it.
bool SuggestTap(const Game& game, Orbel::Vector2& point);
const char* ToString(AutoplayPolicy policy);

// How a run ended.
enum class AutoplayOutcome {
    Won,
    Lost,
    Stuck,     // moves left but nothing to tap for a long while
    TimedOut,  // the run's game-time cap was reached
    Failed,    // the game could not be built or the level not started
};
const char* ToString(AutoplayOutcome outcome);

struct AutoplayRunOptions {
    AutoplayPolicy policy = AutoplayPolicy::Greedy;
    uint32_t seed = 0;
    // Longest wait for a calm board (match animations over, explosion queue empty, no merge in
    // flight) before the next tap is tried anyway.
    double calmCapSeconds = 15;
    // A run with nothing to tap for this long is stuck.
    double stuckSeconds = 8;
    // A run longer than this (game seconds) ends as timed out.
    double maxGameSeconds = 1200;
    // Longest extra pause before a tap once the board is calm; the seed picks it per tap.
    double maxTapJitterSeconds = 0.2;
    // Called after every frame of play (benchmarks look at the board with it).
    std::function<void(Game&)> afterFrame;
};

// One tap the player made: when (game seconds since the game was built) and where (screen pixel).
struct AutoplayTap {
    double at = 0;
    Orbel::Vector2 point{0};
};

struct AutoplayRun {
    int level = 0;
    uint32_t seed = 0;
    AutoplayPolicy policy = AutoplayPolicy::Greedy;
    AutoplayOutcome outcome = AutoplayOutcome::Failed;
    int movesLeft = 0;                // at the win (what the win screen shows), else at the end
    int stars = 0;                    // the win screen's stars; 0 when not won
    int taps = 0;                     // taps injected
    int acceptedTaps = 0;             // taps that started a match (cost a move)
    double gameSeconds = 0;           // from the play button to the win or loss screen
    std::vector<int> objectivesLeft;  // each objective's remaining amount at the end
    std::string error;                // why a run failed
    double wallSeconds = 0;           // the run's own wall time, building the game included (once a worker)
    // What a scenario needs to play the run again: when the level was started, every tap,
    // and when the run ended (all game seconds since the game was built).
    double playAt = 0;
    std::vector<AutoplayTap> tapLog;
    double endAt = 0;
    // The game's error lines (text → times) and the number of warning lines during the run.
    std::map<std::string, int> errorLines;
    int warningLines = 0;

    nlohmann::json ToJson() const;
    // False (with `error` naming the field) when `j` is not a run written by ToJson.
    static bool FromJson(const nlohmann::json& j, AutoplayRun& run, std::string& error);
};

struct AutoplayLevelReport {
    int level = 0;  // catalogue index
    std::string name;
    int runs = 0;
    int wins = 0;
    int stuck = 0;
    int timedOut = 0;
    int failed = 0;
    double winRate = 0;
    double movesLeftMean = 0;                                // over the won runs
    std::vector<uint32_t> lostSeeds;                         // runs that were not won, in seed order
    std::vector<std::pair<uint32_t, std::string>> failures;  // failed runs: seed, why
    std::map<int, int> movesLeft;                            // moves left at the win → runs
    std::map<int, int> stars;                                // 1, 2, 3 → won runs
    // Each objective's mean remaining amount over the runs that were not won: what held them up.
    std::vector<double> objectivesLeftWhenNotWon;
    // What the board does on its own before the first move, one line an objective (LevelDryRun):
    // "objectives[1]: 2 of the 2 locks it asks for are opened before the first move".
    std::vector<std::string> beforeFirstMove;
    double gameSecondsMean = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;  // the runs' own wall times added up (one process's time)

    double SimSpeed() const { return wallSeconds > 0 ? gameSeconds / wallSeconds : 0; }
    nlohmann::json ToJson() const;
};

// One run to make: a catalogue level and a seed.
struct AutoplayJob {
    int level = 0;
    uint32_t seed = 0;
    AutoplayPolicy policy = AutoplayPolicy::Greedy;
};

struct AutoplayOptions {
    std::vector<int> levels;  // catalogue indices; every level when empty
    int runs = 5;
    uint32_t seed = 1;  // run r of a level plays with seed + r
    AutoplayRunOptions run;
    // Runs played at once, each (level, seed) a job of its own: worker threads in this process,
    // each with a game of its own; 0 or 1 plays every run here, one after the other. Results are
    // merged in job order, so the report is the same whatever the number.
    int jobs = 0;
    // Each run in a worker process of its own instead (at least one), so that a run that
    // crashes or hangs costs only itself.
    bool isolate = false;
    // With `isolate`: a worker with no result after this many wall seconds is stopped and its
    // run reported as failed.
    double jobTimeoutSeconds = 300;
    // Runs in the worker before the game is built; tests use it to make a worker misbehave.
    std::function<void(const AutoplayJob&)> beforeJob;
    // The catalogue to play (a level file's own, from --level-file); the bundled one when none.
    std::shared_ptr<LevelDataContainer> catalogue;
    std::string htmlFile;         // also write the report as a page to look at
    std::string compareFile;      // a previous report (--json) the page compares with
    std::vector<std::string> analyticsFiles;  // real players' analytics.jsonl, one a player, for the page
    std::string scenarioOutFile;  // one run: also write its taps as a scenario
    bool json = false;
    bool progress = false;  // a progress bar on the standard error
    bool verbose = false;   // the game's log lines on the console as they come
};

// How long a batch of runs took and on how many workers: the report's timing fields.
struct AutoplayTiming {
    int workers = 0;
    double wallSeconds = 0;
};

class Autoplayer {
public:
    // The stars a win earns for the moves left at the win (the game's rule, LevelStars).
    static int StarsForMovesLeft(int movesLeft);

    // One run of the catalogue level `levelIndex`. The caller owns the data folder and the
    // preference store; the run clears the store first so that runs do not see each other.
    // `catalogue` is the bundled one when none.
    // With `kept`, the game is built once and used again by each run after: a run on it starts
    // as it would on a game built for it (the store emptied, the clock, the shared random
    // source, the home page with the first level behind it), without the building.
    static AutoplayRun PlayOnce(int levelIndex, const AutoplayRunOptions& options,
                                std::shared_ptr<LevelDataContainer> catalogue = nullptr,
                                std::unique_ptr<Game>* kept = nullptr);

    // Runs `options.runs` seeds of each level in a temporary data folder (one per worker).
    static std::vector<AutoplayLevelReport> PlayLevels(const AutoplayOptions& options,
                                                       std::shared_ptr<LevelDataContainer> catalogue,
                                                       std::ostream* progress = nullptr);
    // The jobs' runs in job order, played in this process (by `options.jobs` worker threads) or,
    // with `options.isolate`, by worker processes. A worker process that crashes, exits without
    // a result or outlives the timeout gives a failed run whose error says so; the others carry
    // on.
    static std::vector<AutoplayRun> PlayJobs(const std::vector<AutoplayJob>& jobs,
                                             const AutoplayOptions& options,
                                             std::shared_ptr<LevelDataContainer> catalogue,
                                             std::ostream* progress = nullptr);
    // Adds up one level's runs (in seed order) into its report.
    static AutoplayLevelReport Summarize(int level, const std::string& name,
                                         const std::vector<AutoplayRun>& runs);
    // Each of `levels`' report over its runs of `policy` among `runs`, in the order of `levels`.
    static std::vector<AutoplayLevelReport> ReportsOf(const std::vector<int>& levels,
                                                      const std::vector<AutoplayRun>& runs, AutoplayPolicy policy,
                                                      const LevelDataContainer& catalogue);

    // The scenario that plays `run` again through `huddle scenario` (bundled catalogue).
    static nlohmann::json ScenarioOf(const AutoplayRun& run);

    // The `autoplay` command: the table (or the JSON object) on `out`; exit code 0, or 2 when
    // the catalogue cannot be loaded or a level index is out of range.
    static int Run(const AutoplayOptions& options, std::ostream& out);
    // False, with one error line, when `options` ask for levels the catalogue does not have or
    // for something that cannot be done (no runs; a scenario of more than one run).
    static bool CheckOptions(const AutoplayOptions& options, const LevelDataContainer& catalogue);
    // The jobs `Run` plays for `options`, in report order: every run of the chosen policy, then
    // (for the page) every run of the other one.
    static std::vector<AutoplayJob> PlanJobs(const AutoplayOptions& options, const LevelDataContainer& catalogue);
    // The catalogue indices `options` names, in its order; every level when it names none.
    static std::vector<int> LevelsOf(const AutoplayOptions& options, const LevelDataContainer& catalogue);
    // What `Run` prints and writes once `runs` (one per planned job, in job order) are played:
    // error and warning lines on the standard error, the scenario, the page, and the table or
    // the JSON object on `out`. Exit code as `Run`.
    static int Report(const std::vector<AutoplayRun>& runs, const AutoplayOptions& options,
                      const LevelDataContainer& catalogue, const AutoplayTiming& timing, std::ostream& out);

    static nlohmann::json ReportJson(const std::vector<AutoplayLevelReport>& reports, AutoplayPolicy policy);
};

// The progress line long runs draw on a terminal (and only there): a bar, `done` of `total`
// `unit`, how many a second and the time left at that pace, then `what` is being done.
struct AutoplayProgress {
    static void Draw(std::ostream& out, int done, int total, double elapsedSeconds, const std::string& what,
                     const char* unit = "runs");
};

// `value` with `digits` decimals, as the report's table and messages print numbers.
std::string AutoplayFixed(double value, int digits);

// `huddle autoplay --compare A.json B.json`: both level files played by both players on the
// same `options.runs` seeds; per player each one's share of wins with its interval, and
// whether they differ beyond chance (McNemar's test on the seeds only one of them won). Exit
// code 0, 1 when runs failed, 2 when a file cannot be read.
int RunAutoplayCompare(const std::string& fileA, const std::string& fileB, const AutoplayOptions& options,
                       std::ostream& out);

// The number of processor cores this process may run on (at least 1): the default number of
// workers.
int AutoplayCoreCount();
