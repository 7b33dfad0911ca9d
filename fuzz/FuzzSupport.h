#pragma once
// What every fuzz target shares. A target reads its input the way the game reads that kind of
// file and, when the input is accepted, builds the game from it headless and plays a few
// steps, so that "accepted but breaks later" is found too.
//
// The game reads from an assets folder: each fuzz process works on its own copy of the
// bundled assets (so a target can put the input where the game looks for it) and its own
// throwaway data folder. Nothing of the repository or the player's data is touched.
//
// To add a target for a new kind of data file: copy fuzz_level.cpp, read the input with that
// kind's reader, and add a row to fuzz/run.sh naming the bundled files that seed its corpus.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assembly/Game.h"
#include "app/RunFolder.h"
#include "engine/core/Application.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/input/TapInput.h"
#include "levels/LevelDataContainer.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "ui/HomeLevelSelector.h"

namespace Fuzz {

// The fuzz process's own assets and data folders, made on first use.
struct Folders {
    TemporaryDataFolder root{"huddle-fuzz"};
    std::string assets;
    std::string data;

    Folders() {
        namespace fs = std::filesystem;
        assets = root.path + "/assets";
        data = root.path + "/data";
        fs::copy(HUDDLE_SOURCE_ASSETS_DIR, assets, fs::copy_options::recursive);
        fs::create_directories(data);
        Orbel::Log::SetConsole(false);
        Orbel::Application::SetAssetsPath(assets);
        Orbel::Application::SetDataPath(data);
        Orbel::Prefs::Open(data);
        Orbel::Prefs::SetSyncWrites(false);
    }
};

inline Folders& Setup() {
    static Folders folders;
    return folders;
}

// The input as JSON, through the game's own entry point; nothing when the game refuses it.
inline std::optional<nlohmann::json> Parse(const uint8_t* data, size_t size, const std::string& source) {
    std::string error;
    return Orbel::Json::Parse(std::string_view(reinterpret_cast<const char*>(data), size), source, error);
}

// Puts `bytes` where the game reads asset `name` for as long as it lives, then puts the bundled
// file back.
class AssetOverride {
public:
    AssetOverride(const std::string& name, std::string_view bytes)
        : _path(Setup().assets + "/" + name + ".json") {
        std::ifstream in(_path, std::ios::binary);
        _original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::ofstream(_path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~AssetOverride() {
        std::ofstream(_path, std::ios::binary | std::ios::trunc)
            .write(_original.data(), static_cast<std::streamsize>(_original.size()));
    }
    AssetOverride(const AssetOverride&) = delete;
    AssetOverride& operator=(const AssetOverride&) = delete;

private:
    std::string _path;
    std::string _original;
};

// Builds the game from the assets folder (with `catalogue` when given), plays its first level
// for `frames` frames, and lets it go.
inline void PlayBriefly(std::shared_ptr<LevelDataContainer> catalogue = nullptr, int frames = 20) {
    Setup();
    Orbel::Prefs::DeleteAll();
    Orbel::Application::UseVirtualClock(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1});
    Orbel::SharedRandom::Seed(0x5EED);
    GameOptions options;
    options.catalogue = std::move(catalogue);
    std::string error;
    std::unique_ptr<Game> game = Game::Create(options, error);
    if (!game) return;
    game->Tick();
    if (game->catalogue() && game->catalogue()->Count() > 0)
        if (LevelData* level = game->catalogue()->GetLevelData(0)) HomeLevelSelector::ClickedPlayButton.Raise(level);
    for (int i = 0; i < frames; ++i) game->Tick();
    // A tap on the first card on the board, as a player would.
    if (LevelController* controller = game->levelController(); controller && !controller->Cards().empty())
        Orbel::TapInput::InjectTap(game->TapPointOf(controller->Cards().front()));
    for (int i = 0; i < 10; ++i) game->Tick();
}

}  // namespace Fuzz
