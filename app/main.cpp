// Huddle's command line: play (the default), replay, scenario, screenshot, autoplay, validate,
// sounds, generate. Each subcommand declares its own options in app/cli/; this file holds the options
// before the subcommand and the list of subcommands.
#include <CLI/CLI.hpp>

#include "app/StopSignals.h"
#include "app/cli/Cli.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Screen.h"
#include "levels/PreferenceKeys.h"

using namespace Orbel;

namespace {

// The order of the help text; the first runs when no subcommand is given.
constexpr AddCommand Subcommands[] = {
    AddPlayCommand,       AddReplayCommand,   AddScenarioCommand, AddScreenshotCommand,
    AddAutoplayCommand,   AddValidateCommand, AddSoundsCommand,   AddGenerateCommand,
};

void AddGlobalOptions(CLI::App& app, GlobalOptions& global) {
    // An empty folder is refused, never taken as "not given": that would be the player's own.
    const auto folder = [](const std::string& text) {
        return text.empty() ? std::string("needs a folder, not an empty text") : std::string();
    };
    app.add_option("--data-dir", global.dataDir, "Folder for saved progress, reports and reminders")->check(folder);
    app.add_option("--assets", global.assetsDir, "Assets folder to play from")->check(folder);
    app.add_option("--safe-area", global.safeArea,
                   "Screen edges the interface keeps clear, in pixels: TOP,BOTTOM[,LEFT,RIGHT] (a notched phone)");
    app.add_flag("-v,--verbose", global.verbose, "Also print information lines");
}

// Applies the shared options; false (after one error line) when one is malformed.
bool ApplyGlobalOptions(const GlobalOptions& global) {
    Log::SetConsole(true, global.verbose);
    if (!global.assetsDir.empty()) Application::SetAssetsPath(global.assetsDir);
    if (!global.safeArea.empty()) {
        UI::SafeAreaInsets insets;
        if (!UI::Screen::ParseInsets(global.safeArea, insets)) {
            Log::Error("--safe-area: '{0}' is not TOP,BOTTOM or TOP,BOTTOM,LEFT,RIGHT (pixels, 0 or more).",
                       global.safeArea);
            return false;
        }
        UI::Screen::SetLaunchInsets(insets);
    }
    if (!global.dataDir.empty()) Application::SetDataPath(global.dataDir);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Huddle: tap a character and every touching one of its colour pops."};
    app.require_subcommand(0, 1);
    GlobalOptions global;
    AddGlobalOptions(app, global);
    std::vector<Command> commands;
    for (AddCommand add : Subcommands) commands.push_back(add(app, global));

    CLI11_PARSE(app, argc, argv);

    if (!ApplyGlobalOptions(global)) return 2;
    const Command* chosen = &commands.front();
    for (const Command& command : commands)
        if (*command.cli) chosen = &command;
    // The tools (everything but play and screenshots, whose window takes the signals itself)
    // clean up after themselves when they are stopped.
    if (!chosen->opensPrefs) StopSignals::Watch();
    PreferenceKeys::DeclareRanges();
    if (chosen->opensPrefs) {
        if (!Application::HasDataPath()) {
            Log::Error(
                "No data folder for saved progress: HOME and XDG_DATA_HOME are not set and the account has no home "
                "folder; give --data-dir DIR (or HUDDLE_DATA_DIR).");
            return 2;
        }
        Prefs::Open(Application::DataPath());
    }
    return chosen->run();
}
