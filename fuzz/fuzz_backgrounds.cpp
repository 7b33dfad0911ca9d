// The backgrounds file (skins/Backgrounds.json): read as the game reads it; an accepted one
// replaces the bundled file and the game is built from it and played briefly (a background
// shows from the first level on).
#include "FuzzSupport.h"
#include "presentation/SceneDressing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Setup();
    auto json = Fuzz::Parse(data, size, "skins/Backgrounds.json");
    if (!json) return 0;
    std::string error;
    if (!SceneDressing::Validate(*json, "skins/Backgrounds.json", error)) return 0;
    Fuzz::AssetOverride file(SceneDressing::ASSET, std::string_view(reinterpret_cast<const char*>(data), size));
    Fuzz::PlayBriefly(nullptr, 5);
    return 0;
}
