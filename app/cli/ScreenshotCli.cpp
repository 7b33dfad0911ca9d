// `huddle screenshot`: N frames in a real window, the last one saved as a PNG; or a scripted
// scenario played in the window with a picture at each of the given game times.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <limits>
#include <memory>
#include <sstream>

#include "app/ContactSheet.h"
#include "app/Gallery.h"
#include "app/PlayCommand.h"
#include "app/Scenario.h"
#include "app/cli/Cli.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelDataContainer.h"

using namespace Orbel;

namespace {

// "0.5,2,7.25" → ascending game times; false with one error line when malformed.
bool ReadTimes(const std::string& text, std::vector<double>& times) {
    // An empty text yields no item and is caught after the loop, while a gap such as 0.5,,2 yields
    // an empty item, which does not parse and is refused.
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::size_t used = 0;
        double t = -1;
        try {
            t = std::stod(item, &used);
        } catch (...) {
            // stod throws on text that is no number or is out of range; zero characters used then
            // fails the test below.
            used = 0;
        }
        // Comparing the characters used with the length refuses trailing text: 2s uses one
        // character of two. Writing !(t >= 0) also refuses NaN, which a plain t < 0 would let
        // through, and the upper limit is one day.
        if (used == 0 || used != item.size() || !(t >= 0) || t > 24 * 3600) {
            Log::Error("--at: '{0}' is not a list of game times in seconds (for example 0.5,2,7.25).", text);
            return false;
        }
        times.push_back(t);
    }
    if (times.empty()) {
        Log::Error("--at: no game time given.");
        return false;
    }
    // The times may be typed in any order: 7.25,0.5,2 becomes 0.5,2,7.25.
    std::sort(times.begin(), times.end());
    return true;
}

// Plays the scenario in a visible window made here and saves the pictures on the way. Returns 1
// when there is no display or a picture was not saved, and passes on the runner's own status when
// the scenario does not end well.
int RunScenarioShots(const std::string& file, const std::vector<double>& times, const std::string& out,
                     Vector2Int size, float renderScale) {
    PlatformSettings settings;
    settings.windowSize = size;
    settings.renderScale = renderScale;
    settings.hidden = false;
    // A fixed step ties game time to the number of frames instead of the clock: 2.5 seconds are
    // 150 frames however long drawing takes.
    settings.fixedFrameSeconds = 1.0f / 60.0f;
    settings.paced = false;
    std::unique_ptr<Platform> platform = Platform::Create(settings);
    if (platform->IsHeadless()) {
        Log::Error("No display: the screenshots of {0} cannot be taken.", file);
        return 1;
    }
    ScenarioOptions options;
    // Only borrowed by the runner: the window belongs to this function and must stay alive until
    // RunFile returns.
    options.platform = platform.get();
    options.shotTimes = times;
    options.shotPath = out;
    // Starts false and is reported separately from the status, so a scenario that passes without
    // its pictures still fails the command.
    bool saved = false;
    options.shotsSaved = &saved;
    // The trace is not wanted here: the pictures are.
    std::ostringstream trace;
    const int status = ScenarioRunner::RunFile(file, trace, options);
    if (status != ScenarioRunner::OK) return status;
    return saved ? 0 : 1;
}

// `--contact-sheet OUT --levels A-B` or `--level-files F...`.
int RunContactSheet(const std::string& out, const std::string& range, const std::vector<std::string>& files,
                    const std::string& size) {
    ContactSheetOptions options;
    options.out = out;
    // An empty size leaves the cell at the default of ContactSheetOptions.
    if (!size.empty() && !ReadSizeOption("--size", size, options.cell)) return 2;
    std::string error;
    // Level files take precedence over a range: this branch returns before the range is looked at.
    if (!files.empty()) {
        LevelAssetLoader loader;
        std::vector<std::shared_ptr<LevelData>> levels;
        for (const std::string& file : files) {
            std::shared_ptr<LevelData> level = loader.LoadLevelFile(file, error);
            if (!level) {
                Log::Error("--level-files: {0}", error);
                return 2;
            }
            levels.push_back(level);
            options.levelFiles.push_back(file);
            // Files are numbered 1, 2, 3 in the order given, since the size is read after the
            // level was added.
            options.numbers.push_back(static_cast<int>(levels.size()));
        }
        options.catalogue = std::make_shared<LevelDataContainer>(levels);
        return WriteContactSheet(options);
    }
    std::shared_ptr<LevelDataContainer> catalogue = LevelAssetLoader().LoadCatalogue(error);
    if (!catalogue) {
        Log::Error("Contact sheet: {0}", error);
        return 2;
    }
    // These defaults cover the whole catalogue and hold when no range is given.
    int first = 1, last = catalogue->Count();
    char dash = 0;
    std::istringstream in(range);
    // For 3-5 the reads give 3, the dash and 5. A reversed range such as 5-3, or an end past the
    // last level, is refused here, so the indices below stay within the catalogue.
    if (!range.empty() && (!(in >> first >> dash >> last) || dash != '-' || first < 1 || last < first ||
                           last > catalogue->Count())) {
        Log::Error("--levels: '{0}' is not FIRST-LAST within 1-{1}.", range, catalogue->Count());
        return 2;
    }
    // The whole catalogue plays (a level's draws depend on its place), and only the range is drawn.
    options.catalogue = catalogue;
    // Numbers from 1 become indices from 0, with both ends included: 3-5 becomes 2 to 4.
    options.first = first - 1;
    options.last = last - 1;
    return WriteContactSheet(options);
}

}  // namespace

// One subcommand with four modes, tried in the order contact sheet, gallery, scenario, plain game.
// The first that was asked for returns, so options meant for a later mode have no effect in an
// earlier one.
Command AddScreenshotCommand(CLI::App& app, GlobalOptions&) {
    struct Args {
        PlayOptions shot;
        std::string size = "720x1280";
        std::vector<std::string> taps;
        bool gallery = false;
        bool noAutoplay = false;
        std::string scenario;
        std::string at;
        std::string level, levelFile;
        std::string contactSheet, levels;
        std::vector<std::string> levelFiles;
    };
    auto args = std::make_shared<Args>();
    // Must stand before parsing, which replaces it when --frames is given.
    args->shot.frames = 120;
    auto* cli = app.add_subcommand("screenshot", "Run N frames in a real window and save the last one");
    cli->add_option("--out", args->shot.screenshot,
                    "PNG file to write (with --at, one per time: OUT-T.png, e.g. shot-2.5.png)")
        ->required();
    cli->add_option("--frames", args->shot.frames, "Frames to run (default 120)")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    AddLevelOptions(cli, args->level, args->levelFile, "The level to play");
    cli->add_option("--tap", args->taps, "A tap at screen pixel X,Y (from the bottom left) on frame F: X,Y@F");
    cli->add_option("--size", args->size, "Window size WxH (default 720x1280)");
    cli->add_option("--render-scale", args->shot.renderScale,
                    "Draw the board at this share of the pixels each way, the interface at all of them "
                    "(default 1)")
        ->check(CLI::Range(0.25f, 1.0f));
    auto* watch = cli->add_flag("--watch", args->shot.watch,
                                "Stay open after the picture: each change of the level's files (or the R key) "
                                "plays the frames again from the level's start and saves the picture again (a "
                                "file the validator refuses is shown in it); close the window to stop");
    cli->add_flag("--gallery", args->gallery, "Draw the interface gallery (every kind of element) instead of the game");
    cli->add_flag("--no-autoplay", args->noAutoplay,
                  "Press nothing on its own: the home page (or whatever page comes) stays up");
    auto* scenario = cli->add_option("--scenario", args->scenario,
                                     "Play a scenario file in the window (same frames as `huddle scenario`)");
    cli->add_option("--at", args->at, "With --scenario: game times in seconds to save a picture at: T1,T2,...")
        ->needs(scenario);
    // A scenario brings its own level, taps and length, so the options that set them for a plain
    // run are refused beside it.
    scenario->excludes(cli->get_option("--frames"))->excludes(cli->get_option("--level"))->excludes(
        cli->get_option("--tap"))->excludes(cli->get_option("--level-file"));
    auto* sheet = cli->add_option("--contact-sheet", args->contactSheet,
                                  "Draw levels small, side by side, into this PNG (and a page of them beside it)");
    cli->add_option("--levels", args->levels, "With --contact-sheet: the levels FIRST-LAST (numbers from 1)")
        ->needs(sheet);
    cli->add_option("--level-files", args->levelFiles, "With --contact-sheet: level files to draw instead")
        ->needs(sheet)
        ->expected(1, -1);
    // Watching replays the frames of a plain run, so it is refused with the modes that do not go
    // through RunPlay.
    watch->excludes(scenario)->excludes(sheet)->excludes(cli->get_option("--gallery"));
    auto run = [args] {
        PlayOptions& shot = args->shot;
        // Handled before --size is read as a window size, because here it means the size of one
        // cell. The default text is passed on as empty, so this literal must stay equal to the
        // default in Args.
        if (!args->contactSheet.empty()) return RunContactSheet(args->contactSheet, args->levels, args->levelFiles,
                                                                 args->size == "720x1280" ? "" : args->size);
        if (!ReadSizeOption("--size", args->size, shot.size)) return 2;
        if (!ReadTapOptions("--tap", args->taps, shot.taps)) return 2;
        shot.hidden = false;
        if (args->gallery) {
            GalleryOptions gallery;
            gallery.out = shot.screenshot;
            gallery.size = shot.size;
            return RunGallery(gallery);
        }
        if (!args->scenario.empty()) {
            std::vector<double> times;
            // Without --at a single picture is taken, at game time 0.
            if (!ReadTimes(args->at.empty() ? std::string("0") : args->at, times)) return 2;
            return RunScenarioShots(args->scenario, times, shot.screenshot, shot.size, shot.renderScale);
        }
        // Only the plain game reaches this point, so --no-autoplay has no effect on the gallery or
        // a scenario.
        shot.autoplay = !args->noAutoplay;
        // The catalogue and index go straight into the play options; with no level option the
        // index is -1 and the choice is left to the game.
        if (!ReadLevelOptions(args->level, args->levelFile, shot.catalogue, shot.level)) return 2;
        shot.levelFile = args->levelFile;
        return RunPlay(shot);
    };
    // As for play, the true has saved progress opened first, whichever of the modes then runs.
    return {cli, run, true};
}
