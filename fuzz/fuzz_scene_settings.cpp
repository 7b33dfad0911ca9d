// The scene settings: read as the game reads scene.json; accepted settings build the game,
// whose first level is then played.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Setup();
    auto json = Fuzz::Parse(data, size, "scene.json");
    if (!json) return 0;
    SceneSettings settings;
    std::string error;
    if (!SceneSettings::Read(*json, "scene.json", settings, error)) return 0;
    Fuzz::AssetOverride file("scene", std::string_view(reinterpret_cast<const char*>(data), size));
    Fuzz::PlayBriefly();
    return 0;
}
