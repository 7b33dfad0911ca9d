#pragma once
// Effect templates: particle effects authored as JSON files in assets/effects/, turned into
// templates the object pool (or the scene assembly) builds. One file is one particle system
// with its look, and the systems under it:
//
//   { "duration": 0.2, "looping": false, "playOnAwake": true, "maxParticles": 30,
//     "startDelay": 0, "startLifetime": [0.35, 0.6], "startSpeed": [4, 9], "startSize": [0.3, 0.5],
//     "startRotation": [0, 360], "angularVelocity": [-90, 90],
//     "startColor": ["#FFFFFF", "#FFE9A8"], "gravityModifier": 1.2, "drag": 2.5,
//     "simulationSpace": "World", "scaleWithTransform": true,
//     "rateOverTime": 0, "bursts": [[0, 24]],
//     "shape": { "type": "Sphere", "radius": 0.4, "angle": 25, "length": 1, "emitFromShell": false },
//     "colorOverLifetime": [[0, "#FFFFFFFF"], [1, "#FFFFFF00"]],
//     "sizeOverLifetime": { "start": 1, "end": 0, "power": 1 },
//     "flutterPerSecond": 0,
//     "renderer": { "shape": "Circle", "blend": "Alpha", "layer": "World", "color": "#FFFFFF" },
//     "position": [0, 0, 0], "rotation": [0, 0, 0],
//     "children": [ { ...the same fields... } ] }
//
// A single number stands for a range with equal ends; a colour is "#RRGGBB", "#RRGGBBAA" or a
// list of three or four numbers. Every field is optional (the engine's defaults hold). A file
// that cannot be used is reported once, naming the file and the field, and gives no template.
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"

struct EffectSystemData {
    std::string name = "Particles";
    Orbel::ParticleSettings settings;
    Orbel::ParticleLook look;
    Orbel::Vector3 position{0};
    Orbel::Vector3 rotation{0};
    std::vector<EffectSystemData> children;

    // False with one message naming `source` and the field.
    static bool FromJson(const nlohmann::json& json, const std::string& source, EffectSystemData& out,
                         std::string& error);
};

// Reads a colour ("#RRGGBB", "#RRGGBBAA", or three or four numbers in [0, 1]).
bool ParseEffectColor(const nlohmann::json& json, Orbel::Color& out);

class EffectTemplates {
public:
    // The template of "effects/<name>", loaded on first use. `pooled` templates carry a
    // PooledParticleSystem on their root, so they go back to the pool when they have played.
    // None, with one error line (once per name), when the file is missing or malformed.
    const Orbel::Template* Find(const std::string& name, bool pooled = true);
    // Builds the effect straight into the scene (the scene's own systems: confetti, the win
    // celebration); none when the file cannot be used.
    Orbel::GameObject* Instantiate(Orbel::Scene& scene, const std::string& name, Orbel::Transform* parent);

    // Keeps a template made in code (the floating match text, the coin) at a stable address
    // beside the effects, under a name of its own.
    const Orbel::Template* Add(Orbel::Template t);
    const Orbel::Template* Named(const std::string& name) const;

    // The read data of a loaded effect (tests, tools).
    const EffectSystemData* Data(const std::string& name) const;

    static Orbel::GameObject* Build(Orbel::Scene& scene, const EffectSystemData& data,
                                    Orbel::Transform* parent, bool pooled);
    static std::string AssetName(const std::string& name) { return "effects/" + name; }

private:
    struct Entry {
        EffectSystemData data;
        Orbel::Template pooledTemplate;
        Orbel::Template sceneTemplate;
    };
    Entry* Load(const std::string& name);
    std::map<std::string, std::unique_ptr<Entry>> _entries;
    std::map<std::string, bool> _failed;
    std::map<std::string, std::unique_ptr<Orbel::Template>> _made;
};
