#pragma once
// Playing a batch of autoplay jobs: one job in this process, the progress line over them all,
// the worker threads that play them side by side and the worker processes that play them apart.
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/Autoplay.h"

// A worker's game, built by its first run and used again by each run after it (a run on it
// plays as on a game built for it, see Autoplayer::PlayOnce); what it stores as it goes is
// written once.
struct KeptAutoplayGame {
    std::unique_ptr<Game> game;
    KeptAutoplayGame();
    ~KeptAutoplayGame();
    KeptAutoplayGame(const KeptAutoplayGame&) = delete;
    KeptAutoplayGame& operator=(const KeptAutoplayGame&) = delete;
};

// One job played here: the game's log lines counted into the run, its wall time measured (the
// building of the game included when it is built for this run). On `kept` when given.
AutoplayRun PlayAutoplayJob(const AutoplayJob& job, const AutoplayOptions& options,
                            const std::shared_ptr<LevelDataContainer>& catalogue,
                            KeptAutoplayGame* kept = nullptr);

// The run a job gives when it could not be played, saying why.
AutoplayRun FailedAutoplayRun(const AutoplayJob& job, std::string why);

// The progress line: jobs done of all, the time since the start and what is being played.
class AutoplayJobProgress {
public:
    AutoplayJobProgress(std::ostream* out, int total, const std::shared_ptr<LevelDataContainer>& catalogue);

    void Draw(int done, const AutoplayJob& job) const;
    void Draw(int done, const std::string& what) const;
    void End(int done) const;

private:
    std::ostream* _out;
    int _total;
    const std::shared_ptr<LevelDataContainer>& _catalogue;
    std::chrono::steady_clock::time_point _started;
};

// The jobs played by `options.jobs` worker threads of this process, each run into its place in
// `runs`.
void PlayInWorkerThreads(const std::vector<AutoplayJob>& jobs, const AutoplayOptions& options,
                         const std::shared_ptr<LevelDataContainer>& catalogue, std::vector<AutoplayRun>& runs,
                         const AutoplayJobProgress& progress, int& done);

// The jobs played by up to `options.jobs` forked worker processes at once, each run into its
// place in `runs`; a worker that crashes, sends nothing or outlives the job timeout gives a
// failed run saying so.
void PlayInWorkerProcesses(const std::vector<AutoplayJob>& jobs, const AutoplayOptions& options,
                           const std::shared_ptr<LevelDataContainer>& catalogue, std::vector<AutoplayRun>& runs,
                           const AutoplayJobProgress& progress, int& done);
