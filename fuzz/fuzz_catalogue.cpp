// The level catalogue: read as the game reads levels/catalogue.json (with the bundled levels it
// names); an accepted catalogue starts the game.
#include "FuzzSupport.h"
#include "levels/LevelAssetLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Setup();
    auto json = Fuzz::Parse(data, size, "levels/catalogue.json");
    if (!json) return 0;
    LevelAssetLoader loader;
    std::string error;
    auto catalogue = loader.ParseCatalogue(*json, "levels/catalogue.json", error);
    if (!catalogue) return 0;
    Fuzz::PlayBriefly(catalogue, 5);
    return 0;
}
