// `huddle generate`: levels like a catalogue level, tuned by the autoplayer to a band of wins.
#include <unistd.h>
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "app/Autoplay.h"
#include "app/Generate.h"
#include "app/cli/Cli.h"
#include "engine/core/Log.h"

// Fills the generator's options from the command line; the returned function adds what can only be
// known after parsing, the band of wins and the progress setting, and hands everything to
// RunGenerate.
Command AddGenerateCommand(CLI::App& app, GlobalOptions&) {
    struct Args {
        GenerateOptions generate;
        std::string band;
    };
    // Shared with the returned function, because the parser still writes through references to
    // these fields after this function has ended.
    auto args = std::make_shared<Args>();
    GenerateOptions& g = args->generate;
    auto* cli = app.add_subcommand(
        "generate", "Make levels like a catalogue level whose random player's wins fall in a band");
    // Two names for one option: both fill the same field, and giving either satisfies the
    // requirement.
    cli->add_option("--like,--level", g.like,
                    "Base level: a catalogue level's name (Level21) or its number from 1 (the report's # column)")
        ->required();
    cli->add_option("--random-wins", args->band,
                    "The random player's share of wins, in percent: LO-HI (default: the band the catalogue "
                    "sets for the base level)");
    cli->add_option("--count", g.count, "Levels to make (default 1)")->check(CLI::Range(1, 1000));
    cli->add_option("--out", g.outFolder, "Folder for the level files and their measured rates")->required();
    cli->add_option("--seed", g.seed, "Seed of every draw (default 1): the same seed makes the same levels");
    cli->add_option("--runs", g.runs, "Seeds each player plays per measurement (default 20)")
        ->check(CLI::Range(1, 10000));
    // Takes effect only when --jobs is absent, since parsing happens later and overwrites it. A
    // typed 0 is accepted and means no worker processes.
    g.jobs = AutoplayCoreCount();
    cli->add_option("--jobs", g.jobs, "Autoplay worker processes (default: the number of cores; 0: none)")
        ->check(CLI::Range(0, 512));
    cli->add_option("--candidates", g.maxCandidates, "Most candidates to try (default: 6 per level asked for)")
        ->check(CLI::Range(1, 100000));
    cli->add_option("--min-distance", g.minDistance,
                    "How far each new level must stand from its base, the catalogue and the others (default 1)")
        ->check(CLI::Range(0.0, 100.0));
    // The leading exclamation mark makes this a negative flag: giving --numbers-only stores false
    // in vary.
    cli->add_flag("!--numbers-only", g.vary,
                  "Change only the numbers (seed, chances, targets), not the board, mechanics or objective kinds");
    cli->add_option("--slot", g.slot,
                    "The catalogue slot (number from 1) the level is for: its band from catalogue.json, played "
                    "in its place, and the whole curve played again with it there")
        ->check(CLI::Range(1, 10000));
    cli->add_flag("--contact-sheet", g.contactSheet,
                  "Also draw the levels made side by side into OUT/contact.png and contact.html (needs a display)");
    auto run = [args] {
        GenerateOptions& g = args->generate;
        std::string error;
        // The band is kept as text so that its absence can be seen here. When it is empty the low
        // and high ends stay as they were, and this flag tells the generator to use the band set
        // for the base level.
        g.bandOfBase = args->band.empty();
        if (!g.bandOfBase && !ParseWinBand(args->band, g.randomLow, g.randomHigh, error)) {
            Orbel::Log::Error("--random-wins: {0}.", error);
            return 2;
        }
        // Progress follows standard error, so sending the standard output to a file does not turn
        // it off.
        g.progress = ::isatty(2) == 1;
        return RunGenerate(g, std::cout);
    };
    return {cli, run};
}
