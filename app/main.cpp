// Huddle's command line: play (the default), scenario, screenshot, autoplay, validate.
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>

#include "app/Autoplay.h"
#include "app/Gallery.h"
#include "app/PlayCommand.h"
#include "app/Replay.h"
#include "app/Scenario.h"
#include "app/Sounds.h"
#include "app/Validate.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Screen.h"
#include "levels/PreferenceKeys.h"

using namespace Orbel;

namespace {

bool ParseSize(const std::string& text, Vector2Int& size) {
    int w = 0, h = 0;
    char x = 0;
    std::istringstream in(text);
    if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w < 64 || h < 64 || w > 8192 || h > 8192)
        return false;
    size = {w, h};
    return true;
}

bool ParseTap(const std::string& text, PlayOptions::Tap& tap) {
    float px = 0, py = 0;
    int frame = 0;
    char comma = 0, at = 0;
    std::istringstream in(text);
    if (!(in >> px >> comma >> py >> at >> frame) || comma != ',' || at != '@' || frame < 0) return false;
    tap.point = {px, py};
    tap.frame = frame;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Huddle: tap a character and every touching one of its colour pops."};
    app.require_subcommand(0, 1);
    std::string dataDir, assetsDir;
    bool verbose = false;
    app.add_option("--data-dir", dataDir, "Folder for saved progress, reports and reminders");
    app.add_option("--assets", assetsDir, "Assets folder to play from");
    std::string safeArea;
    app.add_option("--safe-area", safeArea,
                   "Screen edges the interface keeps clear, in pixels: TOP,BOTTOM[,LEFT,RIGHT] (a notched phone)");
    app.add_flag("-v,--verbose", verbose, "Also print information lines");

    PlayOptions play;
    auto* playCommand = app.add_subcommand("play", "Play in a window (headless when there is no display)");
    playCommand->add_flag("--headless", play.headless, "Play without a window");
    playCommand->add_option("--frames", play.frames, "Quit after this many frames");
    playCommand->add_option("--level", play.level, "Start playing this catalogue index at once");
    std::vector<std::string> playTaps;
    std::string playSize;
    playCommand->add_option("--size", playSize, "Window size WxH (default 720x1280)");
    playCommand->add_option("--tap", playTaps,
                            "A finger tap at screen pixel X,Y (from the bottom left) on frame F: X,Y@F");
    playCommand->add_option("--record", play.record,
                            "Record the session (frame times, pointer events) for huddle replay");

    std::string replayFile, replayTrace;
    auto* replayCommand =
        app.add_subcommand("replay", "Play a recorded session again headless and check it does the same");
    replayCommand->add_option("file", replayFile, "Recording written by play --record")->required();
    replayCommand->add_option("--trace-out", replayTrace, "Also write the replay's trace to this file");

    std::string scenarioFile, traceFile;
    bool scenarioVerbose = false;
    auto* scenarioCommand =
        app.add_subcommand("scenario", "Run a scripted scenario headless and write its trace");
    scenarioCommand->add_option("file", scenarioFile, "Scenario JSON file")->required();
    scenarioCommand->add_option("--out", traceFile, "Trace file (standard output when absent)");
    scenarioCommand->add_flag("--verbose", scenarioVerbose,
                              "Also trace the per-step ready-to-explode reports");

    PlayOptions shot;
    shot.frames = 120;
    std::string shotSize = "720x1280";
    std::vector<std::string> shotTaps;
    auto* screenshotCommand =
        app.add_subcommand("screenshot", "Run N frames in a real window and save the last one");
    screenshotCommand->add_option("--out", shot.screenshot, "PNG file to write")->required();
    screenshotCommand->add_option("--frames", shot.frames, "Frames to run (default 120)");
    screenshotCommand->add_option("--level", shot.level, "Catalogue index to play");
    screenshotCommand->add_option("--tap", shotTaps,
                                  "A tap at screen pixel X,Y (from the bottom left) on frame F: X,Y@F");
    screenshotCommand->add_option("--size", shotSize, "Window size WxH (default 720x1280)");
    bool shotGallery = false;
    screenshotCommand->add_flag("--gallery", shotGallery,
                                "Draw the interface gallery (every kind of element) instead of the game");

    AutoplayOptions autoplay;
    int autoplayLevel = 0;
    bool autoplayAll = false;
    std::string autoplayPolicy = "greedy";
    auto* autoplayCommand =
        app.add_subcommand("autoplay", "Play levels headless with a bot and report win rates");
    auto* levelOption =
        autoplayCommand->add_option("--level", autoplayLevel, "Catalogue index to play (default 0)");
    autoplayCommand->add_flag("--all", autoplayAll, "Play every level of the catalogue")
        ->excludes(levelOption);
    auto* runsOption =
        autoplayCommand->add_option("--runs", autoplay.runs, "Runs per level, one seed each (default 5)");
    autoplayCommand->add_option("--seed", autoplay.seed, "Seed of the first run (default 1)");
    autoplayCommand->add_option("--policy", autoplayPolicy, "greedy (largest group) or random")
        ->check(CLI::IsMember({"greedy", "random"}));
    autoplayCommand->add_flag("--json", autoplay.json, "Print one JSON object instead of the table");
    autoplay.jobs = AutoplayCoreCount();
    autoplayCommand
        ->add_option("--jobs", autoplay.jobs,
                     "Worker processes, one run each at a time (default: the number of cores; 0: "
                     "no workers)")
        ->check(CLI::Range(0, 512));
    autoplayCommand
        ->add_option("--job-timeout", autoplay.jobTimeoutSeconds,
                     "Wall seconds a worker may take over one run before it is stopped (default 300)")
        ->check(CLI::PositiveNumber);
    autoplayCommand->add_option("--html", autoplay.htmlFile,
                                "Also write a page with both players' results and the difficulty curve");
    autoplayCommand->add_option(
        "--scenario-out", autoplay.scenarioOutFile,
        "Write the run's taps as a scenario that plays it again (one level, one run)");

    auto* validateCommand = app.add_subcommand("validate", "Check every asset and their cross-references");
    validateCommand->add_option("--assets", assetsDir, "Assets folder to check (default: the bundled one)");

    std::string soundsFolder;
    auto* soundsCommand = app.add_subcommand("sounds", "Write every sound of the game as a WAV file");
    soundsCommand->add_option("--out", soundsFolder, "Folder to write the WAV files into")->required();

    CLI11_PARSE(app, argc, argv);

    Log::SetConsole(true, verbose);
    if (!assetsDir.empty()) Application::SetAssetsPath(assetsDir);
    if (!safeArea.empty()) {
        UI::SafeAreaInsets insets;
        if (!UI::Screen::ParseInsets(safeArea, insets)) {
            Log::Error("--safe-area: '{0}' is not TOP,BOTTOM or TOP,BOTTOM,LEFT,RIGHT (pixels, 0 or more).", safeArea);
            return 2;
        }
        UI::Screen::SetInsetsOverride(insets);
    }
    if (!dataDir.empty()) Application::SetDataPath(dataDir);

    if (*validateCommand) return AssetValidator::Run(std::cout);
    if (*replayCommand) return RunReplay(replayFile, std::cout, replayTrace);
    if (*soundsCommand) return WriteSounds(soundsFolder, std::cout);
    if (*autoplayCommand) {
        if (!autoplayAll) autoplay.levels = {autoplayLevel};
        if (!autoplay.scenarioOutFile.empty() && runsOption->count() == 0) autoplay.runs = 1;
        TryParseAutoplayPolicy(autoplayPolicy, autoplay.run.policy);
        autoplay.progress = ::isatty(2) == 1;
        autoplay.verbose = verbose;
        return Autoplayer::Run(autoplay, std::cout);
    }
    if (*scenarioCommand) {
        Log::SetConsole(true, verbose);
        if (traceFile.empty()) return ScenarioRunner::RunFile(scenarioFile, std::cout, {scenarioVerbose});
        std::ofstream out(traceFile);
        if (!out) {
            Log::Error("Cannot write the trace to {0}.", traceFile);
            return 2;
        }
        return ScenarioRunner::RunFile(scenarioFile, out, {scenarioVerbose});
    }

    PreferenceKeys::DeclareRanges();
    Prefs::Open(Application::DataPath());
    if (*screenshotCommand) {
        if (!ParseSize(shotSize, shot.size)) {
            Log::Error("--size: '{0}' is not WxH (for example 720x1280).", shotSize);
            return 2;
        }
        for (auto& t : shotTaps) {
            PlayOptions::Tap tap;
            if (!ParseTap(t, tap)) {
                Log::Error("--tap: '{0}' is not X,Y@FRAME.", t);
                return 2;
            }
            shot.taps.push_back(tap);
        }
        shot.hidden = false;
        if (shotGallery) {
            GalleryOptions gallery;
            gallery.out = shot.screenshot;
            gallery.size = shot.size;
            return RunGallery(gallery);
        }
        return RunPlay(shot);
    }
    if (!playSize.empty() && !ParseSize(playSize, play.size)) {
        Log::Error("--size: '{0}' is not WxH (for example 720x1280).", playSize);
        return 2;
    }
    for (auto& t : playTaps) {
        PlayOptions::Tap tap;
        if (!ParseTap(t, tap)) {
            Log::Error("--tap: '{0}' is not X,Y@FRAME.", t);
            return 2;
        }
        play.taps.push_back(tap);
    }
    return RunPlay(play);
}
