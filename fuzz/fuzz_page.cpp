// An interface page document: built as the game builds assets/ui documents, with the input
// also in the assets folder as ui/fuzz.json, so that it can include itself (and the bundled
// pages it names). An accepted page is then ticked a few frames in its scene.
#include "FuzzSupport.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/Theme.h"
#include "ui/InterfaceComponents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = [] {
        Fuzz::Setup();
        Orbel::UI::Theme::Load();
        RegisterInterfaceComponents();
        return true;
    }();
    (void)registered;
    auto json = Fuzz::Parse(data, size, "ui/fuzz.json");
    if (!json) return 0;
    Fuzz::AssetOverride file("ui/fuzz", std::string_view(reinterpret_cast<const char*>(data), size));
    Orbel::Scene scene;
    std::vector<std::string> errors;
    Orbel::GameObject* page =
        Orbel::UI::PageLoader::Build(scene, *json, Orbel::Resources::PathOf("ui/fuzz"), nullptr, errors);
    if (!page) return 0;
    for (int i = 0; i < 3; ++i) scene.Tick(1.0f / 60.0f);
    return 0;
}
