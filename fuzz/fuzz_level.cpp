// A level file: read as the level loader reads levels/<name>.json; an accepted level is played
// for a few steps as the only level of the catalogue.
#include "FuzzSupport.h"
#include "levels/LevelAssetLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Setup();
    auto json = Fuzz::Parse(data, size, "levels/Fuzz.json");
    if (!json) return 0;
    LevelAssetLoader loader;
    std::string error;
    auto level = loader.ParseLevel("Fuzz", *json, "levels/Fuzz.json", error);
    if (!level) return 0;
    Fuzz::PlayBriefly(std::make_shared<LevelDataContainer>(std::vector<std::shared_ptr<LevelData>>{level}));
    return 0;
}
