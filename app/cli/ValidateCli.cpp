// `huddle validate`: every asset and their cross-references checked.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "app/Validate.h"
#include "app/cli/Cli.h"

// Registers the subcommand and returns its parser entry with a closure that runs the asset check
// after parsing.
Command AddValidateCommand(CLI::App& app, GlobalOptions& global) {
    // Shared, since CLI11 fills this text after this function has returned and the closure reads
    // it later.
    auto levelFile = std::make_shared<std::string>();
    auto* cli = app.add_subcommand("validate", "Check every asset and their cross-references");
    cli->add_option("--assets", global.assetsDir, "Assets folder to check (default: the bundled one)");
    cli->add_option("--level-file", *levelFile,
                    "Also check a level file outside the catalogue (a draft), as a catalogue level is checked");
    return {cli, [levelFile] { return AssetValidator::Run(std::cout, *levelFile); }};
}
