#pragma once
// Huddle's command line, one subcommand a file: each Add*Command declares its subcommand and its
// options on the app and returns what runs it once the line is parsed. main() holds the options
// every subcommand shares and the list of subcommands.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/PlayCommand.h"
#include "engine/core/Math.h"

namespace CLI {
class App;
}
class LevelDataContainer;

// Options before the subcommand, shared by all of them.
struct GlobalOptions {
    std::string dataDir;
    std::string assetsDir;
    std::string safeArea;
    bool verbose = false;
};

struct Command {
    CLI::App* cli = nullptr;   // the subcommand (true once chosen)
    std::function<int()> run;  // runs it; the return value is the process's exit code
    // Saved progress is opened before running (the commands that play the game for a player).
    bool opensPrefs = false;
};

using AddCommand = Command (*)(CLI::App& app, GlobalOptions& global);

// The first is what runs when no subcommand is given.
Command AddPlayCommand(CLI::App& app, GlobalOptions& global);
Command AddReplayCommand(CLI::App& app, GlobalOptions& global);
Command AddScenarioCommand(CLI::App& app, GlobalOptions& global);
Command AddScreenshotCommand(CLI::App& app, GlobalOptions& global);
Command AddAutoplayCommand(CLI::App& app, GlobalOptions& global);
Command AddValidateCommand(CLI::App& app, GlobalOptions& global);
Command AddSoundsCommand(CLI::App& app, GlobalOptions& global);
Command AddGenerateCommand(CLI::App& app, GlobalOptions& global);

// "--level" (a number from 1, or a level's name) and "--level-file" (a level file outside the
// catalogue): the catalogue the command plays and the level's index in it (-1 when neither is
// given: the command's own default). False with one error line naming the option.
bool ReadLevelOptions(const std::string& level, const std::string& levelFile,
                      std::shared_ptr<LevelDataContainer>& catalogue, int& index);
// Declares both on a subcommand.
void AddLevelOptions(CLI::App* cli, std::string& level, std::string& levelFile, const char* what);

// Window size "WxH" (64 to 8192 each); false with one error line naming `option` when malformed.
bool ReadSizeOption(const std::string& option, const std::string& text, Orbel::Vector2Int& size);
// Taps "X,Y@FRAME"; false with one error line naming the first malformed one.
bool ReadTapOptions(const std::string& option, const std::vector<std::string>& texts,
                    std::vector<PlayOptions::Tap>& taps);
