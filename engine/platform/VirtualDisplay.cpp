/*
 * Starts an Xvfb process when DISPLAY is unset or empty, and points DISPLAY at it while the object
 * lives. Ensure spawns the server, waits on a pipe for the display number it picked, then changes
 * the environment; the destructor undoes both steps. They share _pid, which is above zero only
 * while a server started here is held.
 */
#include "engine/platform/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

extern char** environ;

namespace Orbel {

namespace {

std::string FindXvfb() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        std::string p = std::string(dir) + "/Xvfb";
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

}  // namespace

bool VirtualDisplay::Ensure(std::string& error) {
    if (_pid > 0) return true;
    if (const char* d = std::getenv("DISPLAY"); d && *d) return true;
    std::string xvfb = FindXvfb();
    if (xvfb.empty()) {
        error = "no DISPLAY is set and Xvfb is not installed";
        return false;
    }
    // Xvfb picks a free display number itself and writes it to the pipe (-displayfd).
    int fds[2];
    if (pipe(fds) != 0) {
        error = "could not make a pipe for Xvfb";
        return false;
    }
    std::string fdText = std::to_string(fds[1]);
    std::vector<std::string> args = {xvfb, "-displayfd",   fdText,      "-screen",
                                     "0",  "1280x1280x24", "-nolisten", "tcp"};
    // These pointers lead into the strings of args, so args must stay unchanged until the spawn;
    // the null ends the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Xvfb holds its own copy of the write end. With ours closed, its death shows up as end of
    // file in the read below.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        error = "Xvfb could not be started";
        return false;
    }
    _pid = pid;

    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Each round waits at most 100 ms and counts as 100, so the wait gives up after 100 rounds,
    // about 10 seconds.
    for (int waited = 0; waited < 10000;) {
        int ready = poll(&p, 1, 100);
        waited += 100;
        if (ready > 0) {
            char buf[32];
            ssize_t n = read(fds[0], buf, sizeof(buf));
            if (n <= 0) break;
            number.append(buf, static_cast<size_t>(n));
            if (number.find('\n') != std::string::npos) break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // The process is already reaped, so the cleanup below must not signal or wait for this
            // pid again.
            _pid = -1;
            break;
        }
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (number.empty()) {
        error = "Xvfb did not report a display";
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
            _pid = -1;
        }
        return false;
    }
    // Only an empty DISPLAY can be found here, as Ensure returns early for any other; it is
    // restored as empty rather than unset.
    if (const char* d = std::getenv("DISPLAY")) {
        _hadDisplay = true;
        _previousDisplay = d;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

VirtualDisplay::~VirtualDisplay() {
    if (_pid <= 0) return;
    kill(_pid, SIGTERM);
    // Reaps the server so that it does not linger as a zombie.
    waitpid(_pid, nullptr, 0);
    if (_hadDisplay)
        setenv("DISPLAY", _previousDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace Orbel
