// The game settings: read as the settings asset reads GameSettings.json; accepted settings
// colour and cap the cards of the first level, which is then played.
#include "FuzzSupport.h"
#include "foundation/GameSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Setup();
    auto json = Fuzz::Parse(data, size, "GameSettings.json");
    if (!json) return 0;
    std::string error;
    if (!GameSettings::FromJson(*json, "GameSettings.json", error)) return 0;
    {
        Fuzz::AssetOverride file("GameSettings", std::string_view(reinterpret_cast<const char*>(data), size));
        GameSettings::ResetInstance();
        Fuzz::PlayBriefly();
    }
    GameSettings::ResetInstance();
    return 0;
}
