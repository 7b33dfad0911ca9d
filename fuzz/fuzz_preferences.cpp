// The preference file: any bytes as prefs.json in the data folder, opened as the game opens it
// at start-up; the game then starts on what was read (the last level, unlocks, stars).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Folders& folders = Fuzz::Setup();
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(folders.data, ec)) fs::remove_all(entry.path(), ec);
    std::ofstream(folders.data + "/prefs.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Orbel::Prefs::Open(folders.data);
    // A file the store refused is kept aside and play starts from defaults: nothing new to play.
    if (!fs::exists(folders.data + "/prefs.json", ec)) return 0;
    GameOptions options;
    std::string error;
    std::unique_ptr<Game> game = Game::Create(options, error);
    if (!game) return 0;
    for (int i = 0; i < 5; ++i) game->Tick();
    return 0;
}
