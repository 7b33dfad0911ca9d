// The autoplayer's worker processes: each job forked off into a process of its own that sends
// its run back through a pipe, so that a run that crashes or hangs costs only itself.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/AutoplayJobs.h"
#include "app/RunFolder.h"
#include "app/StopSignals.h"

using nlohmann::json;

namespace {

// The worker's side: play the job in the data folder the parent made for it (and removes, however
// the worker ends), write the run as one JSON text to `fd` and leave without running the
// parent's exit handlers.
[[noreturn]] void WorkerMain(int fd, const AutoplayJob& job, const AutoplayOptions& options,
                             const std::shared_ptr<LevelDataContainer>& catalogue, const std::string& folder) {
    int status = 0;
    {
        AutoplayRun run;
        if (folder.empty()) {
            run = FailedAutoplayRun(job, "the worker could not make a temporary data folder");
        } else {
            DataFolderScope scope(folder);
            run = PlayAutoplayJob(job, options, catalogue);
        }
        const std::string text = run.ToJson().dump();
        size_t written = 0;
        while (written < text.size()) {
            ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                status = 3;
                break;
            }
            written += static_cast<size_t>(n);
        }
        ::close(fd);
    }
    std::fflush(nullptr);
    ::_exit(status);
}

struct Worker {
    pid_t pid = -1;
    int fd = -1;
    size_t job = 0;
    std::string received;
    std::chrono::steady_clock::time_point started;
    // Made here before the worker starts, removed here once it has ended (killed at its
    // timeout or crashed included).
    std::unique_ptr<TemporaryDataFolder> folder;
};

std::string DescribeStatus(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char* name = ::strsignal(sig);
        return "the worker crashed (signal " + std::to_string(sig) + ", " + (name ? name : "?") + ")";
    }
    if (WIFEXITED(status)) return "the worker exited with code " + std::to_string(WEXITSTATUS(status));
    return "the worker ended in an unknown way";
}

// The jobs played by up to `options.jobs` forked workers at once, each sending its run back
// through a pipe; a worker that sends nothing within the job timeout is stopped.
class WorkerPool {
public:
    WorkerPool(const std::vector<AutoplayJob>& jobs, const AutoplayOptions& options,
               const std::shared_ptr<LevelDataContainer>& catalogue, std::vector<AutoplayRun>& runs,
               const AutoplayJobProgress& progress, int& done)
        : _jobs(jobs),
          _options(options),
          _catalogue(catalogue),
          _runs(runs),
          _progress(progress),
          _done(done),
          _timeout(options.jobTimeoutSeconds) {}
    // Workers still running when the pool goes (polling failed) are stopped and reaped, so
    // their folders go with them.
    ~WorkerPool() {
        for (Worker& w : _active) {
            ::kill(w.pid, SIGKILL);
            Finish(w, "the worker was stopped with the batch");
        }
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Run() {
        std::fflush(nullptr);  // nothing buffered is written twice by the workers
        while (_next < _jobs.size() || !_active.empty()) {
            while (_next < _jobs.size() && static_cast<int>(_active.size()) < _options.jobs) StartNext();
            if (_active.empty()) continue;
            if (!Poll()) break;
        }
    }

private:
    // Forks a worker for the next job; a job no worker can be started for is a failed run.
    void StartNext() {
        int fds[2];
        if (::pipe(fds) != 0) {
            Fail(std::string("no pipe to a worker: ") + std::strerror(errno));
            return;
        }
        auto folder = std::make_unique<TemporaryDataFolder>("huddle-autoplay-job");
        pid_t pid = StopSignals::ForkWorker();
        if (pid == 0) {
            ::close(fds[0]);
            for (const Worker& w : _active) ::close(w.fd);
            WorkerMain(fds[1], _jobs[_next], _options, _catalogue, folder->path);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            Fail(std::string("no worker could be started: ") + std::strerror(errno));
            return;
        }
        Worker w;
        w.folder = std::move(folder);
        w.pid = pid;
        w.fd = fds[0];
        w.job = _next++;
        w.started = std::chrono::steady_clock::now();
        _active.push_back(std::move(w));
    }

    void Fail(const std::string& why) {
        _runs[_next] = FailedAutoplayRun(_jobs[_next], why);
        ++_next;
        ++_done;
    }

    // Waits for the workers' output (at most a second, or until the nearest timeout), reads
    // what came and finishes the workers that ended or hung; false when polling failed.
    bool Poll() {
        std::vector<pollfd> polls;
        auto now = std::chrono::steady_clock::now();
        double wait = 1.0;
        for (const Worker& w : _active) {
            polls.push_back({w.fd, POLLIN, 0});
            wait = std::min(wait, std::chrono::duration<double>(_timeout - (now - w.started)).count());
        }
        int ready = ::poll(polls.data(), polls.size(), std::max(0, static_cast<int>(wait * 1000) + 1));
        if (ready < 0 && errno != EINTR) return false;
        now = std::chrono::steady_clock::now();
        for (size_t i = _active.size(); i-- > 0;) {
            Worker& w = _active[i];
            bool ended = false;
            std::string forced;
            if (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[65536];
                ssize_t n = ::read(w.fd, buffer, sizeof buffer);
                if (n > 0)
                    w.received.append(buffer, static_cast<size_t>(n));
                else if (n == 0 || errno != EINTR)
                    ended = true;
            }
            if (!ended && now - w.started > _timeout) {
                ::kill(w.pid, SIGKILL);
                forced = "the worker hung: no result after " +
                         AutoplayFixed(_options.jobTimeoutSeconds, 0) + " s, so it was stopped";
                ended = true;
            }
            if (ended) {
                Finish(w, forced);
                _active.erase(_active.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        return true;
    }

    // Reaps the worker and reads its run (or the reason it has none).
    void Finish(Worker& w, const std::string& forcedError) {
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        StopSignals::RemoveWorker(w.pid);
        ::close(w.fd);
        w.folder.reset();
        const AutoplayJob& job = _jobs[w.job];
        AutoplayRun run;
        std::string error;
        if (!forcedError.empty()) {
            run = FailedAutoplayRun(job, forcedError);
        } else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            run = FailedAutoplayRun(job, DescribeStatus(status));
        } else if (w.received.empty()) {
            run = FailedAutoplayRun(job, "the worker sent no result");
        } else {
            json j = json::parse(w.received, nullptr, false);
            if (j.is_discarded() || !AutoplayRun::FromJson(j, run, error))
                run = FailedAutoplayRun(job, "the worker's result could not be read (" + error + ")");
        }
        _runs[w.job] = std::move(run);
        ++_done;
        _progress.Draw(_done, job);
    }

    const std::vector<AutoplayJob>& _jobs;
    const AutoplayOptions& _options;
    const std::shared_ptr<LevelDataContainer>& _catalogue;
    std::vector<AutoplayRun>& _runs;
    const AutoplayJobProgress& _progress;
    int& _done;
    const std::chrono::duration<double> _timeout;
    std::vector<Worker> _active;
    size_t _next = 0;
};

}  // namespace

void PlayInWorkerProcesses(const std::vector<AutoplayJob>& jobs, const AutoplayOptions& options,
                           const std::shared_ptr<LevelDataContainer>& catalogue, std::vector<AutoplayRun>& runs,
                           const AutoplayJobProgress& progress, int& done) {
    WorkerPool(jobs, options, catalogue, runs, progress, done).Run();
}
