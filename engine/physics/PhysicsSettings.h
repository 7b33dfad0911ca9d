#pragma once
// Physics settings of a scene: board gravity, the fixed step, solver effort, the default
// surface of colliders and which layers collide. Authored per scene (assets JSON or the scene
// assembly code); the defaults below give a lively board that comes to rest in a pile at the
// front wall.
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace Orbel {

struct PhysicsSettings {
    static constexpr int LayerCount = 32;

    // Only x and z act: the board is the plane y = 0. The default pulls cards along the board
    // towards the front wall (−z).
    Vector3 gravity{0, 0, -10};
    float fixedTimestep = 0.02f;
    int velocityIterations = 8;
    int positionIterations = 3;
    // Surface of every collider: cards slide off each other a little and barely bounce.
    float friction = 0.3f;
    float bounciness = 0.05f;
    // A kinematic body moved from outside the step (a tween, a placement) sweeps to its new
    // place during the next step, pushing what is in the way; moves longer than this in one
    // step are teleports.
    float maxKinematicSweep = 1.0f;
    // Sub-step collision for fast bodies. Cards are capped well below one radius per step
    // (15 units/s × 0.02 s = 0.3 units against a 0.5 radius and 1-unit walls), so the board
    // never needs it and leaves out its cost.
    bool continuousCollision = false;
    // Row i holds the layers layer i collides with. Two colliders meet only when each one's
    // row names the other's layer; SetLayerCollision keeps the matrix symmetric.
    std::array<uint32_t, LayerCount> layerCollisionMasks = DefaultLayerCollisionMasks();

    // Every layer collides with every other except: the cards' layer 6 only with 6 and the
    // walls' layers 0 and 8; layer 7 with nothing; the front wall's layer 8 only with 6.
    static std::array<uint32_t, LayerCount> DefaultLayerCollisionMasks();

    // Whether two layers collide (both ways at once); false for a layer out of range.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const {
        if (layerA < 0 || layerA >= LayerCount || layerB < 0 || layerB >= LayerCount) return false;
        return ((layerCollisionMasks[layerA] >> layerB) & 1u) &&
               ((layerCollisionMasks[layerB] >> layerA) & 1u);
    }

    // Reads authored settings over the defaults. Keys: "gravity" [x, y, z], "fixedTimestep",
    // "velocityIterations", "positionIterations", "friction", "bounciness",
    // "maxKinematicSweep", and "layerCollisions": {"<layer>": [layers it collides with]}
    // (each listed row replaces that layer's row and column). Ranges are those of
    // engine/core/Ranges.h. A bad value is reported once, naming `source` and the key, and
    // `out` is left as it was; returns false then.
    static bool FromJson(const nlohmann::json& data, std::string_view source, PhysicsSettings& out);
    // As above for settings at field path `path` of `source`, without logging: the problem goes
    // to `error`.
    static bool FromJson(const nlohmann::json& data, std::string_view source, std::string_view path,
                         PhysicsSettings& out, std::string& error);
};

}  // namespace Orbel
