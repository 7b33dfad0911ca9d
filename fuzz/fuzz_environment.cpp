// A level environment: read as the game reads environments/<name>.json; an accepted one
// replaces the board of the first level, which is then played.
#include "FuzzSupport.h"
#include "play/LevelEnvironments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Setup();
    auto json = Fuzz::Parse(data, size, "environments/Board.json");
    if (!json) return 0;
    EnvironmentData environment;
    std::string error;
    if (!EnvironmentData::FromJson(*json, "environments/Board.json", environment, error)) return 0;
    Fuzz::AssetOverride file("environments/Board", std::string_view(reinterpret_cast<const char*>(data), size));
    Fuzz::PlayBriefly();
    return 0;
}
