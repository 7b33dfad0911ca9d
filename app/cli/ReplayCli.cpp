// `huddle replay`: a recorded session played again headless and checked.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "app/Replay.h"
#include "app/cli/Cli.h"

// Declares the recording to read and the optional trace file; the check itself is left to
// RunReplay.
Command AddReplayCommand(CLI::App& app, GlobalOptions&) {
    struct Args {
        std::string file, trace;
    };
    auto args = std::make_shared<Args>();
    auto* cli =
        app.add_subcommand("replay", "Play a recorded session again headless and check it does the same");
    cli->add_option("file", args->file,
                    "Recording written by play --record, or the level kept in progress in a data folder "
                    "(level-in-progress.jsonl)")
        ->required();
    cli->add_option("--trace-out", args->trace, "Also write the replay's trace to this file");
    // The paths are read when this is called, after parsing. The trace path is empty without
    // --trace-out, and RunReplay's result becomes the exit code.
    return {cli, [args] { return RunReplay(args->file, std::cout, args->trace); }};
}
