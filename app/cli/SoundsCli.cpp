// `huddle sounds`: every sound of the game written as a WAV file.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "app/Sounds.h"
#include "app/cli/Cli.h"

Command AddSoundsCommand(CLI::App& app, GlobalOptions&) {
    auto folder = std::make_shared<std::string>();
    auto* cli = app.add_subcommand("sounds", "Write every sound of the game as a WAV file");
    cli->add_option("--out", *folder, "Folder to write the WAV files into")->required();
    return {cli, [folder] { return WriteSounds(*folder, std::cout); }};
}
