// A card template: read as the card pool reads cards/<name>.json; an accepted template becomes
// the default card's and the first level is played with it.
#include "FuzzSupport.h"
#include "cards/CardTemplateData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Setup();
    auto json = Fuzz::Parse(data, size, "cards/default.json");
    if (!json) return 0;
    std::string error;
    if (!ParseCardTemplate(*json, "cards/default", CardType::Default, error)) return 0;
    Fuzz::AssetOverride file("cards/default", std::string_view(reinterpret_cast<const char*>(data), size));
    Fuzz::PlayBriefly();
    return 0;
}
