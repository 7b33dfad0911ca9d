#pragma once
// Process-wide facts: the data folder (or a worker thread's own), the assets folder, the target
// frame rate, app focus and the UTC clock (real when playing; virtual, driven by game time, in
// headless runs).
#include <atomic>
#include <chrono>
#include <string>

#include "engine/core/Event.h"

namespace Orbel {

// The UTC clock the game reads, counted in microseconds: the system clock's nanosecond count
// wraps past the year 2262 (a phone's clock can be set there), this one holds any time within
// some 290,000 years and saturates beyond.
struct UtcClock {
    using duration = std::chrono::microseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<std::chrono::system_clock, duration>;
    static constexpr bool is_steady = false;
    // The system's real-time clock, read without passing through nanoseconds.
    static time_point now();
    // Seconds and nanoseconds since 1970 as a time point, saturating at the ends of its range.
    static time_point FromEpoch(long long seconds, long nanoseconds);
};

class Application {
public:
    using Clock = UtcClock;

    // Data folder: --data-dir, else $HUDDLE_DATA_DIR, else $XDG_DATA_HOME/huddle, else
    // ~/.local/share/huddle ($HOME, or the account's home with one warning saying so when HOME
    // is unset). Created on first use. Empty when there is no home at all (HasDataPath).
    // A thread given a data folder of its own (SetThreadDataPath) gets that one instead.
    static const std::string& DataPath();
    // Whether a data folder was given or found.
    static bool HasDataPath();
    static void SetDataPath(std::string path);
    // This thread's own data folder, over the process's, for a worker thread that plays a game
    // of its own; empty gives the thread the process's folder again. Created at once.
    static void SetThreadDataPath(std::string path);
    static const std::string& ThreadDataPath();
    // Assets folder: --assets, else $HUDDLE_ASSETS_DIR, else the bundled one.
    static const std::string& AssetsPath();
    static void SetAssetsPath(std::string path);

    // Takes the folder flags shared by every program (--data-dir DIR, --assets DIR, also
    // written --flag=DIR) out of argv, applies them and leaves the other arguments in order
    // for the program's own parser. Stops at "--". Returns false, with one error line, when a
    // flag has no folder after it.
    static bool ParseCommonArgs(int& argc, char** argv);

    // Frames per second the window paces itself to; -1 (the default) for the display's rate.
    static int TargetFrameRate() { return _targetFrameRate; }
    static void SetTargetFrameRate(int fps) { _targetFrameRate = fps; }

    // Whether the game is in front (the window has the focus; always true headless).
    static bool HasFocus() { return _hasFocus; }
    // Raised to the current scene's components' OnApplicationFocus and to FocusChanged.
    static void SetFocus(bool hasFocus);
    // Raised with the new focus on every change.
    static Event<bool> FocusChanged;

    // The current UTC time: the system clock, or this thread's virtual one while it is in use.
    static Clock::time_point UtcNow();
    // Switches to a virtual clock that starts at `start` and only moves by AdvanceClock.
    static void UseVirtualClock(Clock::time_point start);
    // Back to the system clock.
    static void UseRealClock();
    static bool IsClockVirtual() { return _virtualClock; }
    // Moves the virtual clock on (Scene::Tick does, by each frame's time); no-op on the real one.
    static void AdvanceClock(double seconds);

    // Whether there is no window (tests, scenarios, the autoplayer); the window platform clears it.
    static bool IsHeadless() { return _headless; }
    static void SetHeadless(bool headless) { _headless = headless; }

private:
    static inline std::atomic<int> _targetFrameRate{-1};  // set by every game, on any thread
    static inline bool _hasFocus = true;
    static inline bool _headless = true;
    // The virtual clock is each thread's: a worker's headless run drives its own.
    static inline thread_local bool _virtualClock = false;
    static inline thread_local Clock::time_point _virtualNow{};
    static inline thread_local double _virtualFraction = 0;
};

}  // namespace Orbel
