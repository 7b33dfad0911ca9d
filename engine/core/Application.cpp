/*
 * Keeps the folders, focus and clock that the rest of the program asks for. Folder paths sit in
 * function-local strings where empty means undecided: the first read looks one up and stores it,
 * and later reads return the stored one. ParseCommonArgs fills them through the setters, so it
 * should run before the first read, or DataPath may already have created a default folder. The
 * virtual clock is kept per thread and moves only through AdvanceClock, while UtcNow picks between
 * it and the system clock.
 */
#include "engine/core/Application.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace Orbel {

Event<bool> Application::FocusChanged;

namespace {
// A function-local static is built on first use, so it is ready even for a caller that runs during
// static initialisation.
std::string& DataPathStorage() {
    static std::string path;
    return path;
}
std::string& ThreadDataPathStorage() {
    thread_local std::string path;
    return path;
}
std::string& AssetsPathStorage() {
    static std::string path;
    return path;
}
}  // namespace

namespace {
// The account's home folder from the system's user database, when it has one.
std::string AccountHome() {
    // sysconf gives -1 when the system states no limit, hence the fallback size. The strings in
    // entry point into buffer, so the result is copied into a std::string before buffer goes away.
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return "";
    return found->pw_dir;
}
}  // namespace

const std::string& Application::DataPath() {
    if (const std::string& own = ThreadDataPathStorage(); !own.empty()) return own;
    std::string& p = DataPathStorage();
    // Still empty if no home was found last time or SetDataPath was given an empty path; either
    // way the search runs again. A variable that is set but empty counts as unset.
    if (p.empty()) {
        if (const char* env = std::getenv("HUDDLE_DATA_DIR"); env && *env) {
            p = env;
        } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
            p = std::string(xdg) + "/huddle";
        } else if (const char* home = std::getenv("HOME"); home && *home) {
            p = std::string(home) + "/.local/share/huddle";
        } else if (std::string account = AccountHome(); !account.empty()) {
            // Never a folder of wherever the game was started from: the account's own home.
            p = account + "/.local/share/huddle";
            Log::Warning("HOME is not set: saved progress is kept in {0}; give --data-dir to keep it elsewhere.", p);
        } else {
            return p;  // none: HasDataPath says so
        }
        // The error_code form doesn't throw: if the folder can't be made, the path is still kept
        // and returned.
        std::error_code ec;
        std::filesystem::create_directories(p, ec);
    }
    return p;
}

// Runs the same lookup as DataPath, so it may create the folder. True means a path is known, not
// that the folder exists.
bool Application::HasDataPath() {
    return !DataPath().empty();
}

void Application::SetDataPath(std::string path) {
    std::error_code ec;
    if (!path.empty()) std::filesystem::create_directories(path, ec);
    // References handed out earlier by DataPath refer to this same string, so they see the new
    // path.
    DataPathStorage() = std::move(path);
}

void Application::SetThreadDataPath(std::string path) {
    std::error_code ec;
    if (!path.empty()) std::filesystem::create_directories(path, ec);
    ThreadDataPathStorage() = std::move(path);
}

const std::string& Application::ThreadDataPath() {
    return ThreadDataPathStorage();
}

// Unlike the data folder, this one is never created here.
const std::string& Application::AssetsPath() {
    std::string& p = AssetsPathStorage();
    if (p.empty()) {
        if (const char* env = std::getenv("HUDDLE_ASSETS_DIR"); env && *env)
            p = env;
        else
            p = HUDDLE_SOURCE_ASSETS_DIR;
    }
    return p;
}

void Application::SetAssetsPath(std::string path) {
    AssetsPathStorage() = std::move(path);
}

// Compacts argv in place: i reads, out writes, and out never passes i. "game --data-dir /d --level
// 3" becomes "game --level 3" with argc 3.
bool Application::ParseCommonArgs(int& argc, char** argv) {
    struct Flag {
        std::string_view name;
        void (*apply)(std::string);
    };
    static constexpr Flag flags[] = {{"--data-dir", &Application::SetDataPath},
                                     {"--assets", &Application::SetAssetsPath}};
    bool ok = true;
    int out = 1;
    int i = 1;
    for (; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--") break;
        const Flag* match = nullptr;
        std::string value;
        bool hasValue = false;
        for (const Flag& f : flags) {
            if (arg == f.name) {
                match = &f;
                // A following word that starts with "--" is not taken as the folder, so in
                // "--data-dir --level" the flag is reported and --level stays for the program's
                // parser.
                if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") {
                    value = argv[++i];
                    hasValue = true;
                }
            } else if (arg.size() > f.name.size() && arg.substr(0, f.name.size()) == f.name &&
                       arg[f.name.size()] == '=') {
                // The '=' check above keeps a longer flag that merely begins with the same letters
                // from matching.
                match = &f;
                value = std::string(arg.substr(f.name.size() + 1));
                hasValue = true;
            }
            if (match) break;
        }
        if (!match) {
            argv[out++] = argv[i];
            continue;
        }
        // "--data-dir=" lands here too. Parsing goes on after the error, so later flags are still
        // applied and removed.
        if (!hasValue || value.empty()) {
            Log::Error("{0} needs a folder after it.", match->name);
            ok = false;
            continue;
        }
        match->apply(std::move(value));
    }
    // Copies "--" itself and all that follows, untouched.
    for (; i < argc; ++i) argv[out++] = argv[i];
    argc = out;
    // Keeps argv null-terminated at its new length.
    argv[out] = nullptr;
    return ok;
}

void Application::SetFocus(bool hasFocus) {
    // Stored first, so handlers that ask HasFocus see the new value; the scene hears before
    // FocusChanged's subscribers.
    _hasFocus = hasFocus;
    if (Scene* s = Scene::Current()) s->BroadcastApplicationFocus(hasFocus);
    FocusChanged.Raise(hasFocus);
}

UtcClock::time_point UtcClock::FromEpoch(long long seconds, long nanoseconds) {
    // The largest whole second that fits in microseconds, less one, which leaves room to add the
    // part-second below without overflow.
    constexpr long long most = std::numeric_limits<rep>::max() / 1000000 - 1;
    if (seconds > most) return time_point::max();
    if (seconds < -most) return time_point::min();
    return time_point(duration(static_cast<rep>(seconds) * 1000000 + nanoseconds / 1000));
}

UtcClock::time_point UtcClock::now() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return FromEpoch(static_cast<long long>(now.tv_sec), now.tv_nsec);
}

Application::Clock::time_point Application::UtcNow() {
    return _virtualClock ? _virtualNow : Clock::now();
}

void Application::UseVirtualClock(Clock::time_point start) {
    _virtualClock = true;
    _virtualNow = start;
    // A remainder left from an earlier virtual run would otherwise shift this one.
    _virtualFraction = 0;
}

void Application::UseRealClock() {
    _virtualClock = false;
}

void Application::AdvanceClock(double seconds) {
    if (!_virtualClock || seconds <= 0) return;
    // Keep sub-microsecond remainders so many small frames add up exactly.
    _virtualFraction += seconds * 1e6;
    // At 1/60 s a frame is 16666.67 microseconds: the first moves the clock 16666 and keeps 0.67,
    // the second reaches 16667.33 and moves it 16667.
    auto whole = static_cast<long long>(_virtualFraction);
    _virtualFraction -= static_cast<double>(whole);
    _virtualNow += std::chrono::microseconds(whole);
}

}  // namespace Orbel
