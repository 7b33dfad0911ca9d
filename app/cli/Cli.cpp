/*
 * Turns the text of options that several subcommands share into values, and declares the two level
 * options for them. The readers run after parsing: each returns true with its outputs filled, or
 * logs one error line and returns false, on which the callers here stop with exit code 2. An
 * option that was not given is no error for the level reader, which then leaves the choice to the
 * command.
 */
#include "app/cli/Cli.h"

#include <CLI/CLI.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelDataContainer.h"

using namespace Orbel;

bool ReadSizeOption(const std::string& option, const std::string& text, Vector2Int& size) {
    int w = 0, h = 0;
    char x = 0;
    std::istringstream in(text);
    // For 720x1280 the reads give 720, the letter and 1280. The limits of 64 and 8192 are
    // themselves allowed, and size is untouched on failure.
    if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w < 64 || h < 64 || w > 8192 || h > 8192) {
        Log::Error("{0}: '{1}' is not WxH (for example 720x1280).", option, text);
        return false;
    }
    size = {w, h};
    return true;
}

bool ReadTapOptions(const std::string& option, const std::vector<std::string>& texts,
                    std::vector<PlayOptions::Tap>& taps) {
    for (const auto& text : texts) {
        float px = 0, py = 0;
        int frame = 0;
        char comma = 0, at = 0;
        std::istringstream in(text);
        // For 360,640@30 this gives the point (360, 640) and frame 30. Taps before a malformed one
        // have already been added when this returns false.
        if (!(in >> px >> comma >> py >> at >> frame) || comma != ',' || at != '@' || frame < 0) {
            Log::Error("{0}: '{1}' is not X,Y@FRAME.", option, text);
            return false;
        }
        PlayOptions::Tap tap;
        tap.point = {px, py};
        tap.frame = frame;
        taps.push_back(tap);
    }
    return true;
}

void AddLevelOptions(CLI::App* cli, std::string& level, std::string& levelFile, const char* what) {
    cli->add_option("--level", level,
                    std::string(what) + ": its number from 1 (the report's # column) or its name (Level21)");
    cli->add_option("--level-file", levelFile, "A level file outside the catalogue to play instead (a draft)");
}

bool ReadLevelOptions(const std::string& level, const std::string& levelFile,
                      std::shared_ptr<LevelDataContainer>& catalogue, int& index) {
    // Reset first, so a caller sees -1 both when nothing was asked for and when loading fails. In
    // the first case the catalogue is left alone too.
    index = -1;
    if (level.empty() && levelFile.empty()) return true;
    std::string error;
    catalogue = LevelAssetLoader::LoadCatalogueOrLevelFile(levelFile, error);
    if (!catalogue) {
        Log::Error("{0}: {1}", levelFile.empty() ? "--level" : "--level-file", error);
        return false;
    }
    // Only a level file was given, so its first level is the one to play.
    if (level.empty()) {
        index = 0;
        return true;
    }
    // With both options given, the level is looked up in what the file loaded.
    index = catalogue->FindLevel(level, error);
    if (index < 0) {
        Log::Error("--level: {0}.", error);
        return false;
    }
    return true;
}
