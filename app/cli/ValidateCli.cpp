// `huddle validate`: every asset and their cross-references checked.
#include <CLI/CLI.hpp>
#include <iostream>

#include "app/Validate.h"
#include "app/cli/Cli.h"

// Binds --assets to the same shared field as the option before the subcommand, so main applies
// either one before the action, which captures nothing, runs.
Command AddValidateCommand(CLI::App& app, GlobalOptions& global) {
    auto* cli = app.add_subcommand("validate", "Check every asset and their cross-references");
    cli->add_option("--assets", global.assetsDir, "Assets folder to check (default: the bundled one)");
    return {cli, [] { return AssetValidator::Run(std::cout); }};
}
