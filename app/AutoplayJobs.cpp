#include "app/AutoplayJobs.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "app/RunFolder.h"
#include "assembly/Game.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

using namespace Orbel;

int AutoplayCoreCount() {
#ifdef __linux__
    // A process pinned to some cores (taskset, a container's CPU set, a batch slot) gets one
    // worker per core it may run on, not one per core of the machine.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int n = CPU_COUNT(&allowed);
        if (n > 0) return n;
    }
#endif
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// One job played here: the game's log lines counted into the run, its wall time measured.
KeptAutoplayGame::KeptAutoplayGame() = default;

KeptAutoplayGame::~KeptAutoplayGame() {
    Prefs::Batch oneWrite;
    game.reset();
}

AutoplayRun PlayAutoplayJob(const AutoplayJob& job, const AutoplayOptions& options,
                            const std::shared_ptr<LevelDataContainer>& catalogue, KeptAutoplayGame* kept) {
    std::map<std::string, int> errors;
    int warnings = 0;
    int sink = Log::AddSink([&](const LogLine& line) {
        if (line.level == LogLevel::Error) ++errors[line.text];
        if (line.level == LogLevel::Warning) ++warnings;
    });
    auto wallStart = std::chrono::steady_clock::now();
    if (options.beforeJob) options.beforeJob(job);
    AutoplayRunOptions runOptions = options.run;
    runOptions.seed = job.seed;
    runOptions.policy = job.policy;
    AutoplayRun run = Autoplayer::PlayOnce(job.level, runOptions, catalogue, kept ? &kept->game : nullptr);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    Log::RemoveSink(sink);
    run.errorLines = std::move(errors);
    run.warningLines = warnings;
    return run;
}

AutoplayRun FailedAutoplayRun(const AutoplayJob& job, std::string why) {
    AutoplayRun run;
    run.level = job.level;
    run.seed = job.seed;
    run.policy = job.policy;
    run.outcome = AutoplayOutcome::Failed;
    run.error = std::move(why);
    return run;
}

namespace {

// The browser build has no threads: its runs are played one after the other whatever the number.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool HAS_WORKER_THREADS = false;
#else
constexpr bool HAS_WORKER_THREADS = true;
#endif

// The jobs played one after the other in this process, in one temporary data folder; false,
// with every run failed, when there is no such folder.
bool PlayInProcess(const std::vector<AutoplayJob>& jobs, const AutoplayOptions& options,
                   const std::shared_ptr<LevelDataContainer>& catalogue, std::vector<AutoplayRun>& runs,
                   const AutoplayJobProgress& progress, int& done) {
    TemporaryDataFolder folder("huddle-autoplay");
    if (folder.path.empty()) {
        for (size_t i = 0; i < jobs.size(); ++i)
            runs[i] = FailedAutoplayRun(jobs[i], "no temporary data folder could be made");
        return false;
    }
    DataFolderScope scope(folder.path);
    KeptAutoplayGame kept;
    for (size_t i = 0; i < jobs.size(); ++i) {
        progress.Draw(done, jobs[i]);
        runs[i] = PlayAutoplayJob(jobs[i], options, catalogue, &kept);
        ++done;
    }
    return true;
}

}  // namespace

std::vector<AutoplayRun> Autoplayer::PlayJobs(const std::vector<AutoplayJob>& jobs,
                                              const AutoplayOptions& options,
                                              std::shared_ptr<LevelDataContainer> catalogue,
                                              std::ostream* progress) {
    std::vector<AutoplayRun> runs(jobs.size());
    int done = 0;
    const AutoplayJobProgress line(progress, static_cast<int>(jobs.size()), catalogue);
    if (options.isolate) {
        AutoplayOptions processes = options;
        processes.jobs = std::max(1, options.jobs);
        PlayInWorkerProcesses(jobs, processes, catalogue, runs, line, done);
    } else if (options.jobs > 1 && jobs.size() > 1 && HAS_WORKER_THREADS) {
        PlayInWorkerThreads(jobs, options, catalogue, runs, line, done);
    } else if (!PlayInProcess(jobs, options, catalogue, runs, line, done)) {
        return runs;
    }
    line.End(done);
    return runs;
}
