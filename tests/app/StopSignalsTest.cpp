// A balancing run stopped from outside (a batch system's cancel, Ctrl-C) or losing a worker
// leaves nothing of ours in the temporary folder: every folder it made is removed by it, on
// every way out, and a stopping signal still ends it as that signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ShellRun.h"

namespace fs = std::filesystem;

namespace {

// The game started with `args`, its temporary folder `tmp`, its output thrown away.
pid_t Start(const std::vector<std::string>& args, const fs::path& tmp) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv{const_cast<char*>(HUDDLE_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(HUDDLE_BINARY, argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits (up to 30 s) until `ready` holds; false when it never does.
template <class Ready>
bool WaitFor(Ready ready) {
    for (int i = 0; i < 3000; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool HasEntries(const fs::path& folder) {
    std::error_code ec;
    return !fs::is_empty(folder, ec);
}

// A child process of `parent`, or 0.
pid_t ChildOf(pid_t parent) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t child = 0;
    children >> child;
    return child;
}

std::string Left(const fs::path& folder) {
    std::string names;
    for (const auto& entry : fs::directory_iterator(folder)) names += entry.path().filename().string() + " ";
    return names;
}

TEST(StopSignals, AStoppedOrCrashingAutoplayLeavesNoFolderBehind) {
    const fs::path tmp = shell_run::MakeFolder("huddle-stop");
    ASSERT_FALSE(tmp.empty());
    const fs::path data = tmp.parent_path() / (tmp.filename().string() + "-data");
    const std::vector<std::string> batch = {"--data-dir", data.string(), "autoplay", "--all", "--runs", "3",
                                            "--html", (data / "report.html").string()};
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        int signal;
    };
    for (const Case& c : {Case{"SIGTERM to worker processes' parent", {"--jobs", "4", "--isolate"}, SIGTERM},
                          Case{"SIGINT to worker processes' parent", {"--jobs", "4", "--isolate"}, SIGINT},
                          Case{"SIGTERM to worker threads", {"--jobs", "4"}, SIGTERM},
                          Case{"SIGINT to runs one after the other", {"--jobs", "1"}, SIGINT}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = batch;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const pid_t pid = Start(args, tmp);
        ASSERT_GT(pid, 0);
        // Stopped while it plays, with its folders made.
        EXPECT_TRUE(WaitFor([&] { return HasEntries(tmp); }));
        ::kill(pid, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
        EXPECT_FALSE(HasEntries(tmp)) << Left(tmp);
        EXPECT_FALSE(fs::exists(data / "report.html"));
    }

    // A worker killed (as at its timeout, or by a crash): its run fails, the batch goes on, and
    // the folder the worker played in goes with it.
    std::vector<std::string> args = {"--data-dir", data.string(), "autoplay", "--level", "1", "--runs", "6",
                                     "--jobs", "2", "--isolate"};
    const pid_t pid = Start(args, tmp);
    pid_t worker = 0;
    EXPECT_TRUE(WaitFor([&] { return (worker = ChildOf(pid)) > 0; }));
    if (worker > 0) ::kill(worker, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "one run failed, status " << status;
    EXPECT_FALSE(HasEntries(tmp)) << Left(tmp);

    fs::remove_all(tmp);
    fs::remove_all(data);
}

}  // namespace
