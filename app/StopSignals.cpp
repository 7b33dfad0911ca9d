#include "app/StopSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#ifdef __linux__
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace StopSignals {

namespace {

struct Registry {
    std::mutex lock;
    std::map<int, std::string> folders;
    std::set<pid_t> workers;
    int nextId = 1;
    bool watching = false;
    bool stopping = false;
};

Registry& R() {
    // Never destroyed: the waiting thread may still read it while the process ends.
    static Registry* registry = new Registry();
    return *registry;
}

[[maybe_unused]] sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
    return set;
}

#if !defined(__EMSCRIPTEN__)
// The stop itself runs while the other threads are held, one of them perhaps inside the
// allocator: from here on only system calls and buffers on the stack, never the heap.

std::atomic<int> frozenThreads{0};
std::atomic<bool> waiting{false};

// Where every other thread of the process waits for the end once the process is being stopped,
// so that none writes in (or makes again) a folder while it is removed.
extern "C" void FreezeThread(int) {
    frozenThreads.fetch_add(1);
    for (;;) ::pause();
}

#ifdef __linux__
// Calls `each` with the name of every entry of the open folder `fd` but "." and "..".
template <class Each>
void ForEachEntry(int fd, Each each) {
    alignas(8) char buffer[8192];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) each(entry->d_name);
        }
    }
}

// Removes `name` (in the folder `parent`) with everything below it.
void RemoveTree(int parent, const char* name, int depth) {
    if (::unlinkat(parent, name, 0) == 0 || errno != EISDIR || depth > 16) return;
    for (int pass = 0; pass < 3; ++pass) {
        const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return;
        ForEachEntry(fd, [&](const char* child) { RemoveTree(fd, child, depth + 1); });
        ::close(fd);
        if (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno != ENOTEMPTY) return;
    }
}

// Holds every other thread of this process, waiting at most half a second for them to stop.
void FreezeOtherThreads() {
    struct sigaction freeze {};
    freeze.sa_handler = FreezeThread;
    sigfillset(&freeze.sa_mask);
    ::sigaction(SIGUSR2, &freeze, nullptr);
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    int sent = 0;
    const int tasks = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0) return;
    ForEachEntry(tasks, [&](const char* name) {
        pid_t tid = 0;
        for (const char* c = name; *c >= '0' && *c <= '9'; ++c) tid = tid * 10 + (*c - '0');
        if (tid > 0 && tid != self && ::syscall(SYS_tgkill, ::getpid(), tid, SIGUSR2) == 0) ++sent;
    });
    ::close(tasks);
    for (int waited = 0; frozenThreads.load() < sent && waited < 500; ++waited) ::usleep(1000);
}
#else
void RemoveTree(int, const char*, int) {}
void FreezeOtherThreads() {}
#endif

[[noreturn]] void WaitAndStop(sigset_t set) {
    waiting = true;
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    // Whatever happens below, the process ends within a few seconds.
    ::alarm(5);
    // The lock is kept to the end: no folder is made and no worker started after this.
    Registry& r = R();
    r.lock.lock();
    r.stopping = true;
    FreezeOtherThreads();
    for (pid_t pid : r.workers) ::kill(pid, SIGKILL);
    for (pid_t pid : r.workers) ::waitpid(pid, nullptr, 0);  // gone before their folders go
    for (const auto& [id, path] : r.folders) RemoveTree(AT_FDCWD, path.c_str(), 0);
    // Ended by the signal itself, as without this thread.
    ::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::kill(::getpid(), sig);
    for (;;) ::pause();
}
#endif

}  // namespace

void Watch() {
#if !defined(__EMSCRIPTEN__)  // no signals and no second thread in the browser or node builds
    Registry& r = R();
    {
        std::lock_guard guard(r.lock);
        if (r.watching) return;
        r.watching = true;
    }
    const sigset_t set = StopSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(WaitAndStop, set).detach();
    // Not back before the thread waits, holding nothing: a worker forked now copies no lock
    // the thread held while it started.
    while (!waiting) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
}

bool IsWatching() {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    return r.watching;
}

std::string MakeFolder(const std::string& pattern, int& id) {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    id = 0;
    if (r.stopping) return "";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) return "";
    id = r.nextId++;
    r.folders[id] = buffer.data();
    return buffer.data();
}

void RemoveFolder(int id) {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    r.folders.erase(id);
}

pid_t ForkWorker() {
    Registry& r = R();
    // Forked and registered under the lock: a stop finds every worker there is.
    std::unique_lock guard(r.lock);
    if (r.stopping) {
        errno = ECANCELED;
        return -1;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        guard.release();  // this process's copy of the lock is never used again
#if !defined(__EMSCRIPTEN__)
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::signal(sig, SIG_DFL);
        const sigset_t set = StopSet();
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
#endif
#ifdef __linux__
        // Stopped with its parent, even one killed without the chance to stop it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
#endif
        (void)parent;
        return 0;
    }
    if (pid > 0) r.workers.insert(pid);
    return pid;
}

void RemoveWorker(pid_t pid) {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    r.workers.erase(pid);
}

}  // namespace StopSignals
