// The autoplayer's workers and its scenarios: the report is the same whatever the number of
// workers and whether they are threads or processes, an isolated worker that crashes or hangs
// costs its own run only (named by level and seed), and a run written as a scenario plays to the
// same end through the scenario runner. A worker that keeps its game from run to run plays each
// run as a game built for it would.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "app/Autoplay.h"
#include "app/AutoplayHtml.h"
#include "app/PlayTrace.h"
#include "assembly/Game.h"
#include "app/Scenario.h"
#include "engine/core/Application.h"
#include "engine/core/Prefs.h"
#include "levels/LevelAssetLoader.h"

using namespace Orbel;
using nlohmann::json;

namespace {

class AutoplayJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "huddle-jobs-test-XXXXXX").string();
        // mkdtemp writes the final name over the six X's in place, so it needs a writable buffer,
        // and the terminator has to be added by hand.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
        _folder = buffer.data();
        Application::SetDataPath(_folder);
        Prefs::Open(_folder);
        std::string error;
        catalogue = LevelAssetLoader().LoadCatalogue(error);
        ASSERT_TRUE(catalogue) << error;
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(_folder, ec);
    }

public:
    // The report without its timing fields.
    static json Untimed(json report) {
        // The report is taken by value, so erasing leaves the caller's copy whole. Timings differ
        // from run to run and would break the text comparison.
        report.erase("sim_speed");
        for (json& level : report["levels"]) {
            level.erase("wall_seconds");
            level.erase("sim_speed");
        }
        return report;
    }

    std::shared_ptr<LevelDataContainer> catalogue;

private:
    std::string _folder;
};

// The whole catalogue with both players: worker threads side by side give the report worker
// processes (the way every run was once played) give; one run after the other is each thread's
// own loop.
// The whole catalogue, once a player (each its own test, so that one stays within the time a
// test may take under the sanitizers as the catalogue grows).
void ExpectTheSameReportWhateverTheWorkers(const std::shared_ptr<LevelDataContainer>& catalogue,
                                           AutoplayPolicy policy) {
    AutoplayOptions options;
    options.runs = 1;
    options.seed = 11;
    options.run.policy = policy;
    std::string first;
    for (auto [jobs, isolate] : {std::pair{3, true}, {4, false}}) {
        options.jobs = jobs;
        options.isolate = isolate;
        json report =
            AutoplayJobsTest::Untimed(Autoplayer::ReportJson(Autoplayer::PlayLevels(options, catalogue), policy));
        ASSERT_EQ(report["levels"].size(), static_cast<size_t>(catalogue->Count()));
        for (const json& level : report["levels"]) EXPECT_EQ(level["failed"], 0) << level.dump();
        if (first.empty()) first = report.dump();
        EXPECT_EQ(report.dump(), first) << jobs << " workers" << (isolate ? " (processes), " : ", ") << ToString(policy);
    }
}

TEST_F(AutoplayJobsTest, TheGreedyReportIsTheSameWhateverTheNumberOfWorkersAndWhetherTheyAreProcesses) {
    ExpectTheSameReportWhateverTheWorkers(catalogue, AutoplayPolicy::Greedy);
}

TEST_F(AutoplayJobsTest, TheRandomReportIsTheSameWhateverTheNumberOfWorkersAndWhetherTheyAreProcesses) {
    ExpectTheSameReportWhateverTheWorkers(catalogue, AutoplayPolicy::Random);
}

TEST_F(AutoplayJobsTest, AGameKeptFromRunToRunPlaysEachRunAsANewGameWould) {
    // What a run did, frame by frame: the trace's lines (with the game time) and where every
    // card stood after each frame.
    struct Played {
        AutoplayRun run;
        std::vector<std::string> trace;
    };
    auto play = [&](int level, AutoplayPolicy policy, uint32_t seed, std::unique_ptr<Game>* kept) {
        Played p;
        std::unique_ptr<PlayTrace> trace;
        Game* traced = nullptr;
        AutoplayRunOptions options;
        options.policy = policy;
        options.seed = seed;
        options.afterFrame = [&](Game& game) {
            if (traced != &game) {
                traced = &game;
                trace = std::make_unique<PlayTrace>(game);
                trace->onLine = [&](int, const std::string& line) { p.trace.push_back(line); };
            }
            p.trace.push_back(BoardChecksum(game));
        };
        p.run = Autoplayer::PlayOnce(level, options, catalogue, kept);
        return p;
    };
    // The tap tutorial's level (a run there ends with tutorials up, and may make a cleaner
    // early), then the cleaners' tutorial level; a lost random run, bombs and boxes, the last
    // level.
    const std::vector<std::tuple<int, AutoplayPolicy, uint32_t>> runs = {
        {0, AutoplayPolicy::Greedy, 2},
        {2, AutoplayPolicy::Greedy, 2},
        {22, AutoplayPolicy::Random, 3},
        {13, AutoplayPolicy::Random, 2},
        {catalogue->GetLastIndex(), AutoplayPolicy::Greedy, 4},
    };
    std::unique_ptr<Game> kept;
    Game* first = nullptr;
    for (auto [level, policy, seed] : runs) {
        SCOPED_TRACE("level " + std::to_string(level + 1) + ", seed " + std::to_string(seed));
        const Played fresh = play(level, policy, seed, nullptr);
        const Played again = play(level, policy, seed, &kept);
        ASSERT_TRUE(kept);
        if (!first) first = kept.get();
        EXPECT_EQ(kept.get(), first) << "the kept game was built again";
        const AutoplayRun &a = fresh.run, &b = again.run;
        ASSERT_TRUE(a.error.empty()) << a.error;
        ASSERT_FALSE(fresh.trace.empty());
        const size_t common = std::min(again.trace.size(), fresh.trace.size());
        const auto end = fresh.trace.begin() + static_cast<std::ptrdiff_t>(common);
        const auto differs = std::mismatch(fresh.trace.begin(), end, again.trace.begin());
        EXPECT_TRUE(differs.first == end && again.trace.size() == fresh.trace.size())
            << "line " << (differs.first - fresh.trace.begin()) << ": "
            << (differs.first != end ? *differs.first + " / " + *differs.second : "one trace is longer");
        EXPECT_EQ(ToString(b.outcome), std::string(ToString(a.outcome)));
        EXPECT_EQ(b.movesLeft, a.movesLeft);
        EXPECT_EQ(b.objectivesLeft, a.objectivesLeft);
        EXPECT_EQ(b.acceptedTaps, a.acceptedTaps);
        EXPECT_EQ(b.playAt, a.playAt);
        EXPECT_EQ(b.endAt, a.endAt);
        ASSERT_EQ(b.tapLog.size(), a.tapLog.size());
        for (size_t i = 0; i < a.tapLog.size(); ++i) {
            EXPECT_EQ(b.tapLog[i].at, a.tapLog[i].at) << "tap " << i;
            EXPECT_EQ(b.tapLog[i].point, a.tapLog[i].point) << "tap " << i;
        }
        EXPECT_EQ(b.errorLines, a.errorLines);
        EXPECT_EQ(b.warningLines, a.warningLines);
    }
}

// Without --isolate every run is played by this process, by one worker or by worker threads:
// nothing is forked.
TEST_F(AutoplayJobsTest, RunsArePlayedInThisProcessUnlessIsolated) {
    for (auto [jobs, isolate] : {std::pair{1, false}, {3, false}, {2, true}}) {
        AutoplayOptions options;
        options.jobs = jobs;
        options.isolate = isolate;
        std::mutex lock;
        std::set<pid_t> players;  // filled only where the hook runs in this process
        options.beforeJob = [&](const AutoplayJob&) {
            std::lock_guard held(lock);
            players.insert(::getpid());
        };
        const std::vector<AutoplayJob> jobList = {{0, 1}, {0, 2}, {1, 3}, {1, 4}};
        const std::vector<AutoplayRun> runs = Autoplayer::PlayJobs(jobList, options, catalogue);
        for (const AutoplayRun& run : runs) EXPECT_NE(run.outcome, AutoplayOutcome::Failed) << run.error;
        if (isolate)
            EXPECT_TRUE(players.empty()) << "an isolated run is played by a worker process";
        else
            EXPECT_EQ(players, std::set<pid_t>{::getpid()}) << jobs << " workers";
    }
}

// A process pinned to one core (as taskset or a batch slot pins it) starts one worker, not one
// per core of the machine: the child pins itself and reports the default it sees.
TEST(AutoplayCores, TheDefaultWorkerCountFollowsTheCoresTheProcessMayUse) {
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int mine = CPU_COUNT(&allowed);
    EXPECT_EQ(AutoplayCoreCount(), mine);
    // The first core this process may use, which need not be core 0; pinning the child to a core
    // outside the allowed set would fail.
    int core = 0;
    while (!CPU_ISSET(core, &allowed)) ++core;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child narrows only its own affinity, so the test process keeps its cores. It leaves
    // through _exit, which skips the exit handlers and buffered output inherited from the parent,
    // and its exit status carries the count back. A failed pin returns 100, which cannot pass for
    // the expected 1.
    if (pid == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        const bool pinned = ::sched_setaffinity(0, sizeof one, &one) == 0;
        ::_exit(pinned ? AutoplayCoreCount() : 100);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal is ruled
    // out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(AutoplayJobsTest, AWorkerThatCrashesOrHangsIsReportedByLevelAndSeed) {
    AutoplayOptions options;
    options.jobs = 2;
    options.isolate = true;
    // Roomy enough that a loaded machine never takes an honest run for a hung one.
    options.jobTimeoutSeconds = 20;
    options.beforeJob = [](const AutoplayJob& job) {
        // A real crash: the default action, even where a sanitizer has put its own handler in.
        if (job.seed == 2) {
            std::signal(SIGSEGV, SIG_DFL);
            std::raise(SIGSEGV);
        }
        if (job.seed == 3) ::sleep(60);
    };
    const std::vector<AutoplayJob> jobs = {{0, 1}, {0, 2}, {0, 3}, {0, 4}};
    std::vector<AutoplayRun> runs = Autoplayer::PlayJobs(jobs, options, catalogue);
    ASSERT_EQ(runs.size(), 4u);
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].level, 0);
        EXPECT_EQ(runs[i].seed, jobs[i].seed);
    }
    EXPECT_TRUE(runs[0].outcome == AutoplayOutcome::Won || runs[0].outcome == AutoplayOutcome::Lost);
    EXPECT_EQ(runs[1].outcome, AutoplayOutcome::Failed);
    EXPECT_NE(runs[1].error.find("crashed (signal 11"), std::string::npos) << runs[1].error;
    EXPECT_EQ(runs[2].outcome, AutoplayOutcome::Failed);
    EXPECT_NE(runs[2].error.find("hung"), std::string::npos) << runs[2].error;
    EXPECT_TRUE(runs[3].outcome == AutoplayOutcome::Won || runs[3].outcome == AutoplayOutcome::Lost);

    AutoplayLevelReport report = Autoplayer::Summarize(0, "Level01", runs);
    EXPECT_EQ(report.failed, 2);
    ASSERT_EQ(report.failures.size(), 2u);
    EXPECT_EQ(report.failures[0].first, 2u);
    EXPECT_EQ(report.failures[1].first, 3u);
    json j = report.ToJson();
    EXPECT_EQ(j["failures"].size(), 2u);
}

TEST_F(AutoplayJobsTest, ARunWrittenAsAScenarioPlaysToTheSameEnd) {
    for (auto [level, seed, policy] : {std::tuple{2, 4u, AutoplayPolicy::Greedy},
                                       std::tuple{catalogue->GetLastIndex(), 9u, AutoplayPolicy::Random}}) {
        AutoplayRunOptions options;
        options.seed = seed;
        options.policy = policy;
        AutoplayRun run = Autoplayer::PlayOnce(level, options, catalogue);
        // A run that ends with the level decided (a stuck one stops with moves still to spend).
        for (int tries = 0;
             tries < 5 && run.outcome != AutoplayOutcome::Won && run.outcome != AutoplayOutcome::Lost;
             ++tries) {
            // Up to five further seeds are tried: starting from 4, the last one is 9. The options
            // keep the seed that was finally played, which the trace message below reports.
            ++options.seed;
            run = Autoplayer::PlayOnce(level, options, catalogue);
        }
        ASSERT_TRUE(run.outcome == AutoplayOutcome::Won || run.outcome == AutoplayOutcome::Lost) << run.error;
        // The scenario is built from the run, so every tap has to be in its log for the replay to
        // match.
        ASSERT_EQ(static_cast<int>(run.tapLog.size()), run.taps);

        std::ostringstream trace;
        ASSERT_EQ(ScenarioRunner::Run(Autoplayer::ScenarioOf(run), trace), ScenarioRunner::OK);
        std::istringstream lines(trace.str());
        std::string line, last;
        int moveUpdates = 0;
        while (std::getline(lines, line)) {
            // Moves spent on the level since it was loaded for play.
            if (line.find("\"LevelManager.OnLoadLevelData\"") != std::string::npos) moveUpdates = 0;
            if (line.find("\"LevelData.MoveCountUpdated\"") != std::string::npos) ++moveUpdates;
            // After the loop this holds the trace's last line, the one that carries the `final`
            // object.
            last = line;
        }
        json final = json::parse(last)["final"];
        SCOPED_TRACE("level " + std::to_string(level) + ", seed " + std::to_string(seed));
        EXPECT_EQ(final["state"], run.outcome == AutoplayOutcome::Won ? "EndWin" : "EndLose");
        EXPECT_EQ(final["moves"], run.movesLeft);
        // Each accepted tap spends one move, so the replay must report as many move updates as the
        // run had accepted taps.
        EXPECT_EQ(moveUpdates, run.acceptedTaps);
        ASSERT_EQ(final["objectives"].size(), run.objectivesLeft.size());
        // An objective's remaining count can drop below zero in the trace; it is compared as zero,
        // so -2 matches 0.
        for (size_t i = 0; i < run.objectivesLeft.size(); ++i)
            EXPECT_EQ(std::max(0, final["objectives"][i]["remaining"].get<int>()), run.objectivesLeft[i]);
    }
}

TEST_F(AutoplayJobsTest, ThePageIsSelfContainedAndNamesTheSeedsNotWon) {
    AutoplayLevelReport greedy, random;
    greedy.level = random.level = 3;
    greedy.name = random.name = "Level<04>";
    greedy.runs = random.runs = 4;
    greedy.wins = 3;
    greedy.winRate = 0.75;
    greedy.movesLeft = {{2, 1}, {5, 2}};
    greedy.stars = {{2, 1}, {3, 2}};
    greedy.lostSeeds = {7};
    random.wins = 0;
    random.lostSeeds = {5, 6, 7, 8};
    AutoplayOptions options;
    options.runs = 4;
    options.seed = 5;
    const std::string page = AutoplayHtml({greedy}, {random}, options);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("http"), std::string::npos) << "nothing is loaded from elsewhere";
    EXPECT_NE(page.find("Level&lt;04&gt;"), std::string::npos);
    EXPECT_EQ(page.find("Level<04>"), std::string::npos);
    EXPECT_NE(page.find("--level 4 --seed 7 --policy greedy"), std::string::npos);
    EXPECT_NE(page.find("--level 4 --seed 8 --policy random"), std::string::npos);
    EXPECT_NE(page.find(">75%"), std::string::npos);
    // Every element that opens is closed, in order.
    std::vector<std::string> open;
    for (size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
        size_t end = page.find('>', at);
        ASSERT_NE(end, std::string::npos);
        std::string tag = page.substr(at + 1, end - at - 1);
        if (tag.empty() || tag[0] == '!' || tag.back() == '/') continue;
        std::string name = tag.substr(0, tag.find_first_of(" \n"));
        if (name == "meta") continue;
        if (name[0] == '/') {
            ASSERT_FALSE(open.empty()) << name;
            EXPECT_EQ("/" + open.back(), name);
            open.pop_back();
        } else {
            open.push_back(name);
        }
    }
    EXPECT_TRUE(open.empty());
}

}  // namespace
