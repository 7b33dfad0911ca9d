/*
 * Maintains the layer matrix and reads authored settings from JSON. Changes to the matrix here go
 * through SetPair, which writes both halves, so a symmetric matrix stays symmetric. Reading works
 * on a copy that replaces the caller's settings only once everything has passed.
 */
#include "engine/physics/PhysicsSettings.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"

namespace Orbel {

namespace {
// Both layers must be in 0..31, since the shifts and indexes are unchecked here. For 6 and 8 it
// changes bit 8 of row 6 and bit 6 of row 8.
void SetPair(std::array<uint32_t, PhysicsSettings::LayerCount>& masks, int a, int b, bool collide) {
    if (collide) {
        masks[a] |= 1u << b;
        masks[b] |= 1u << a;
    } else {
        masks[a] &= ~(1u << b);
        masks[b] &= ~(1u << a);
    }
}


// Two digits at most, so the sum cannot overflow: "31" gives 3 * 10 + 1 = 31, while "32" and "-1"
// are refused. "07" is read as 7. `layer` is written only on success.
bool ParseLayer(const std::string& text, int& layer) {
    if (text.empty() || text.size() > 2) return false;
    int v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    if (v >= PhysicsSettings::LayerCount) return false;
    layer = v;
    return true;
}
}  // namespace

std::array<uint32_t, PhysicsSettings::LayerCount> PhysicsSettings::DefaultLayerCollisionMasks() {
    std::array<uint32_t, LayerCount> masks;
    masks.fill(0xFFFFFFFFu);
    for (int layer = 0; layer < LayerCount; ++layer) {
        // Pairs among 6, 7 and 8 are written twice, and the rules must agree on them: 6 with 8 is
        // true both here and in the call for layer 8.
        SetPair(masks, 6, layer, layer == 0 || layer == 6 || layer == 8);
        SetPair(masks, 7, layer, false);
        SetPair(masks, 8, layer, layer == 6);
    }
    return masks;
}

void PhysicsSettings::SetLayerCollision(int layerA, int layerB, bool collide) {
    if (layerA < 0 || layerA >= LayerCount || layerB < 0 || layerB >= LayerCount) {
        Log::Error("Cannot set the collision of layers {0} and {1}: layers run from 0 to 31.", layerA,
                   layerB);
        return;
    }
    SetPair(layerCollisionMasks, layerA, layerB, collide);
}

bool PhysicsSettings::FromJson(const nlohmann::json& data, std::string_view source, PhysicsSettings& out) {
    std::string error;
    if (FromJson(data, source, "", out, error)) return true;
    Log::Error("{0}", error);
    return false;
}

bool PhysicsSettings::FromJson(const nlohmann::json& data, std::string_view source, std::string_view path,
                               PhysicsSettings& out, std::string& error) {
    // Starting from `out` means that an absent key keeps the value the caller passed in, which
    // need not be the default.
    PhysicsSettings read = out;
    bool ok = Json::Catch(error, [&] {
        Json::Object f(data, std::string(source), std::string(path));
        f.AllowOnly({"gravity", "fixedTimestep", "velocityIterations", "positionIterations", "friction",
                     "bounciness", "maxKinematicSweep", "continuousCollision", "layerCollisions"});
        read.gravity = f.Vec3("gravity", read.gravity, Ranges::Acceleration);
        read.fixedTimestep = f.Float("fixedTimestep", read.fixedTimestep, Ranges::FixedStep);
        read.velocityIterations = f.Int("velocityIterations", read.velocityIterations, 1, 100);
        read.positionIterations = f.Int("positionIterations", read.positionIterations, 1, 100);
        read.friction = f.Float("friction", read.friction, Ranges::Friction);
        read.bounciness = f.Float("bounciness", read.bounciness, Ranges::Fraction);
        read.maxKinematicSweep = f.Float("maxKinematicSweep", read.maxKinematicSweep, Ranges::Size);
        read.continuousCollision = f.Bool("continuousCollision", read.continuousCollision);
        // Each listed row replaces that layer's row and column.
        for (const auto& [key, list] : f.Section("layerCollisions").Items()) {
            int layer = 0;
            if (!ParseLayer(key, layer)) list.Fail("is not a layer from 0 to 31");
            uint32_t row = 0;
            // Listing a layer twice is harmless, as its bit is just set again. [0, 8] gives 1 +
            // 256 = 257.
            for (const Json::Value& other : list.List(LayerCount)) row |= 1u << other.Int(0, LayerCount - 1);
            // All 32 columns are written, so unlisted layers are switched off and an empty list
            // leaves the layer colliding with nothing. Where two listed rows disagree on their
            // shared pair, the one read later wins.
            for (int b = 0; b < LayerCount; ++b) read.SetLayerCollision(layer, b, (row >> b) & 1u);
        }
    });
    if (ok) out = read;
    return ok;
}

}  // namespace Orbel
