// `huddle play` (also what runs with no subcommand).
#include <CLI/CLI.hpp>
#include <limits>
#include <memory>

#include "app/PlayCommand.h"
#include "app/Replay.h"
#include "app/cli/Cli.h"
#include "engine/core/Log.h"

// Declares the options of a windowed game; the returned function checks the texts, loads the level
// and opens the recording before the game starts, so a bad argument ends the command before any
// window is asked for.
Command AddPlayCommand(CLI::App& app, GlobalOptions&) {
    struct Args {
        PlayOptions play;
        std::vector<std::string> taps;
        std::string size;
        std::string level, levelFile;
    };
    // Held jointly with the returned function, as the options are filled in only after this one
    // returns.
    auto args = std::make_shared<Args>();
    auto* cli = app.add_subcommand("play", "Play in a window (headless when there is no display)");
    cli->add_flag("--headless", args->play.headless, "Play without a window");
    cli->add_option("--frames", args->play.frames, "Quit after this many frames (1 or more; endless without it)")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    AddLevelOptions(cli, args->level, args->levelFile, "Start playing this level at once");
    cli->add_option("--size", args->size, "Window size WxH (default 720x1280)");
    cli->add_option("--tap", args->taps, "A finger tap at screen pixel X,Y (from the bottom left) on frame F: X,Y@F");
    auto* record = cli->add_option("--record", args->play.record,
                                   "Record the session (frame times, pointer events) for huddle replay");
    cli->add_flag("--watch", args->play.watch,
                  "Build the level again from its files when they changed, at each restart of the level (the "
                  "restart button, or the R key at once); a file the validator refuses is shown in the window "
                  "and the last good version plays on")
        ->excludes(record);
    auto run = [args] {
        PlayOptions& play = args->play;
        // An empty size keeps the default in PlayOptions.
        if (!args->size.empty() && !ReadSizeOption("--size", args->size, play.size)) return 2;
        if (!ReadTapOptions("--tap", args->taps, play.taps)) return 2;
        // Leaves the level at -1 when neither level option is given, so no particular level is
        // started.
        if (!ReadLevelOptions(args->level, args->levelFile, play.catalogue, play.level)) return 2;
        play.levelFile = args->levelFile;
        // Checked before the recording is started, so a refused combination leaves no session
        // behind.
        if (!args->levelFile.empty() && !play.record.empty()) {
            Orbel::Log::Error("--record: a session of a --level-file level cannot be replayed from the catalogue; "
                              "add the level to the catalogue first.");
            return 2;
        }
        // StartRecording is given the play options, so size, taps and level must be read before
        // it. A failure here returns 1, not the 2 used for unusable arguments.
        if (!play.record.empty() && !(play.session = StartRecording(play.record, play))) return 1;
        return RunPlay(play);
    };
    // The true asks for saved progress to be opened before the command runs.
    return {cli, run, true};
}
