// An effect template (effects/<name>.json): read as the game reads it; an accepted one is
// built into a scene with its child systems, played and stepped a few frames.
#include "FuzzSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "presentation/EffectTemplates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Setup();
    auto json = Fuzz::Parse(data, size, "effects/fuzz.json");
    if (!json) return 0;
    EffectSystemData effect;
    std::string error;
    if (!EffectSystemData::FromJson(*json, "effects/fuzz.json", effect, error)) return 0;
    Orbel::Scene scene;
    Orbel::GameObject* root = EffectTemplates::Build(scene, effect, nullptr, false);
    if (auto* system = root ? root->GetComponent<Orbel::ParticleSystem>() : nullptr) system->Play();
    for (int i = 0; i < 10; ++i) scene.Tick(0.05f);
    return 0;
}
