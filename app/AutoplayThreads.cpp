// The autoplayer's worker threads: each plays jobs in a game of its own (built once, used again
// by each of its runs), with a data folder, a preference store and a copy of the catalogue's
// levels of its own, taking the next job as it finishes one; every run goes into its job's place, so the order of finishing never shows.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "app/AutoplayJobs.h"
#include "app/RunFolder.h"
#include "levels/LevelDataContainer.h"

void PlayInWorkerThreads(const std::vector<AutoplayJob>& jobs, const AutoplayOptions& options,
                         const std::shared_ptr<LevelDataContainer>& catalogue, std::vector<AutoplayRun>& runs,
                         const AutoplayJobProgress& progress, int& done) {
    const size_t workers = std::min(jobs.size(), static_cast<size_t>(std::max(1, options.jobs)));
    std::atomic<size_t> next = 0;
    std::mutex progressLock;  // `done` and the progress line
    auto work = [&] {
        // The levels hold their play (moves, objectives, spawn counts): each worker its own.
        const std::shared_ptr<LevelDataContainer> levels = catalogue->CopyDefinitions();
        TemporaryDataFolder folder("huddle-autoplay");
        std::optional<DataFolderScope> scope;
        if (!folder.path.empty()) scope.emplace(folder.path);
        KeptAutoplayGame kept;  // goes before the folder's scope ends
        for (size_t i; (i = next++) < jobs.size();) {
            {
                std::lock_guard lock(progressLock);
                progress.Draw(done, jobs[i]);
            }
            runs[i] = scope ? PlayAutoplayJob(jobs[i], options, levels, &kept)
                            : FailedAutoplayRun(jobs[i], "no temporary data folder could be made");
            std::lock_guard lock(progressLock);
            ++done;
        }
    };
    std::vector<std::thread> threads;
    for (size_t t = 0; t < workers; ++t) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
}
