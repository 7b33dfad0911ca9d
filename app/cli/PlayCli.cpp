// `huddle play` (also what runs with no subcommand).
#include <CLI/CLI.hpp>
#include <limits>
#include <memory>

#include "app/PlayCommand.h"
#include "app/Replay.h"
#include "app/cli/Cli.h"

// Declares the options for playing and returns a closure that converts the size and tap texts,
// starts a recording if asked, and then plays. The shared Args block keeps the parsed values alive
// until the closure runs.
Command AddPlayCommand(CLI::App& app, GlobalOptions&) {
    struct Args {
        PlayOptions play;
        std::vector<std::string> taps;
        std::string size;
    };
    auto args = std::make_shared<Args>();
    auto* cli = app.add_subcommand("play", "Play in a window (headless when there is no display)");
    cli->add_flag("--headless", args->play.headless, "Play without a window");
    cli->add_option("--frames", args->play.frames, "Quit after this many frames (1 or more; endless without it)")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    cli->add_option("--level", args->play.level, "Start playing this catalogue index at once");
    cli->add_option("--size", args->size, "Window size WxH (default 720x1280)");
    cli->add_option("--tap", args->taps, "A finger tap at screen pixel X,Y (from the bottom left) on frame F: X,Y@F");
    cli->add_option("--record", args->play.record,
                    "Record the session (frame times, pointer events) for huddle replay");
    auto run = [args] {
        PlayOptions& play = args->play;
        // Without --size the default in the play options stays. Malformed option text returns 2,
        // while a recording that cannot start returns 1.
        if (!args->size.empty() && !ReadSizeOption("--size", args->size, play.size)) return 2;
        if (!ReadTapOptions("--tap", args->taps, play.taps)) return 2;
        // Comes last because the recording is handed the play options, which by now hold the final
        // size and taps.
        if (!play.record.empty() && !(play.session = StartRecording(play.record, play))) return 1;
        return RunPlay(play);
    };
    // The true sets opensPrefs, so saved progress is opened before this command runs.
    return {cli, run, true};
}
