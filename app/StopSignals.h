#pragma once
// What a tool that is stopped takes with it. A balancing run, a generator or a scenario stopped
// by SIGTERM, SIGINT or SIGHUP (a batch system's cancel, Ctrl-C, a closed terminal) first stops
// the worker processes it started and removes the temporary folders it made, then ends by that
// signal as it would have (exit status 128 + the signal in a shell).
//
// One thread waits for the signals; every other thread leaves them to it, so Watch must run
// before any other thread or worker process is started. A forked worker takes the signals back
// with ResetInWorker.
#include <sys/types.h>

#include <string>

namespace StopSignals {

// Starts waiting for the signals (once; later calls do nothing).
void Watch();
// Whether Watch has run in this process.
bool IsWatching();

// Makes a new empty folder from `pattern` (mkdtemp's, ending in XXXXXX) that is removed with
// everything in it when the process is stopped: its path and an id that takes it back, or an
// empty path when none could be made (or the process is being stopped).
std::string MakeFolder(const std::string& pattern, int& id);
void RemoveFolder(int id);
// Forks a worker process that is stopped (SIGKILL) when this process is stopped, and also
// when this process dies without the chance to. In the worker (0 returned) the signals are its
// own again. -1 (errno set) when no worker could be started or the process is being stopped.
pid_t ForkWorker();
// Once the worker has been reaped.
void RemoveWorker(pid_t pid);

}  // namespace StopSignals
