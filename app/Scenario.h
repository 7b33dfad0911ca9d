#pragma once
// Scripted runs of the real game, headless: a JSON scenario (levels, prefs, physics, placed
// cards, timed actions) in, a trace of every event and log line out, one JSON object per line.
// Level designers script regression checks with it; our end-to-end tests run through it.
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace Orbel {
class Platform;
}

struct ScenarioOptions {
    bool verbose = false;  // also trace the per-step ready-to-explode reports
    std::string source = "scenario";  // the scenario's file, as named in messages
    // A window to play in (none: headless). Frames step the same game time either way, so a
    // moment of the run is the same frame in both.
    Orbel::Platform* platform = nullptr;
    // Pictures of the window at these game times (seconds, ascending), saved as
    // ScreenshotPath(shotPath, time); the run lasts at least until the last of them.
    std::vector<double> shotTimes;
    std::string shotPath;
    // Set by the run: whether every picture was saved.
    bool* shotsSaved = nullptr;
};

// "shots/round.png" at 2.5 s → "shots/round-2.5.png".
std::string ScreenshotPath(const std::string& path, double time);

class ScenarioRunner {
public:
    // Exit codes of the `scenario` command.
    static constexpr int OK = 0;
    static constexpr int FAILED = 1;     // the game could not be built
    static constexpr int MALFORMED = 2;  // the scenario file is malformed

    // Runs the scenario; every problem is written to the log (and to the trace) and turned into
    // an exit code.
    static int Run(const nlohmann::json& scenario, std::ostream& trace, const ScenarioOptions& options = {});
    static int RunFile(const std::string& path, std::ostream& trace, const ScenarioOptions& options = {});
};
