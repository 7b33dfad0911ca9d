#include "engine/physics/PhysicsSettings.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace Orbel {

namespace {
void SetPair(std::array<uint32_t, PhysicsSettings::LayerCount>& masks, int a, int b, bool collide) {
    if (collide) {
        masks[a] |= 1u << b;
        masks[b] |= 1u << a;
    } else {
        masks[a] &= ~(1u << b);
        masks[b] &= ~(1u << a);
    }
}
}  // namespace

std::array<uint32_t, PhysicsSettings::LayerCount> PhysicsSettings::DefaultLayerCollisionMasks() {
    std::array<uint32_t, LayerCount> masks;
    masks.fill(0xFFFFFFFFu);
    for (int layer = 0; layer < LayerCount; ++layer) {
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

namespace {

bool ReadFloat(const nlohmann::json& data, const char* key, std::string_view source, bool positive,
               float& out) {
    if (!data.contains(key)) return true;
    const auto& v = data[key];
    if (!v.is_number() || !std::isfinite(v.get<double>()) || (positive && v.get<double>() <= 0) ||
        (!positive && v.get<double>() < 0)) {
        Log::Error("Physics settings '{0}': \"{1}\" must be a {2} number.", source, key,
                   positive ? "positive" : "non-negative");
        return false;
    }
    out = v.get<float>();
    return true;
}

bool ReadInt(const nlohmann::json& data, const char* key, std::string_view source, int& out) {
    if (!data.contains(key)) return true;
    const auto& v = data[key];
    if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 100) {
        Log::Error("Physics settings '{0}': \"{1}\" must be a whole number from 1 to 100.", source, key);
        return false;
    }
    out = v.get<int>();
    return true;
}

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

bool PhysicsSettings::FromJson(const nlohmann::json& data, std::string_view source, PhysicsSettings& out) {
    if (!data.is_object()) {
        Log::Error("Physics settings '{0}': expected an object.", source);
        return false;
    }
    bool ok = true;
    if (data.contains("gravity")) {
        const auto& g = data["gravity"];
        bool valid = g.is_array() && g.size() == 3;
        for (size_t i = 0; valid && i < 3; ++i) valid = g[i].is_number() && std::isfinite(g[i].get<double>());
        if (valid) {
            out.gravity = Vector3(g[0].get<float>(), g[1].get<float>(), g[2].get<float>());
        } else {
            Log::Error("Physics settings '{0}': \"gravity\" must be an array of three numbers.", source);
            ok = false;
        }
    }
    ok &= ReadFloat(data, "fixedTimestep", source, true, out.fixedTimestep);
    ok &= ReadInt(data, "velocityIterations", source, out.velocityIterations);
    ok &= ReadInt(data, "positionIterations", source, out.positionIterations);
    ok &= ReadFloat(data, "friction", source, false, out.friction);
    ok &= ReadFloat(data, "bounciness", source, false, out.bounciness);
    ok &= ReadFloat(data, "maxKinematicSweep", source, false, out.maxKinematicSweep);
    if (data.contains("continuousCollision")) {
        if (data["continuousCollision"].is_boolean()) {
            out.continuousCollision = data["continuousCollision"].get<bool>();
        } else {
            Log::Error("Physics settings '{0}': \"continuousCollision\" must be true or false.", source);
            ok = false;
        }
    }
    if (data.contains("layerCollisions")) {
        const auto& rows = data["layerCollisions"];
        if (!rows.is_object()) {
            Log::Error("Physics settings '{0}': \"layerCollisions\" must be an object of layer rows.",
                       source);
            return false;
        }
        // Validate everything first so a bad row leaves the whole matrix as it was.
        std::array<uint32_t, LayerCount> masks = out.layerCollisionMasks;
        PhysicsSettings scratch;
        scratch.layerCollisionMasks = masks;
        for (const auto& [key, list] : rows.items()) {
            int layer = 0;
            if (!ParseLayer(key, layer)) {
                Log::Error(
                    "Physics settings '{0}': \"layerCollisions\" key \"{1}\" is not a layer from 0 to 31.",
                    source, key);
                return false;
            }
            if (!list.is_array()) {
                Log::Error("Physics settings '{0}': \"layerCollisions\".\"{1}\" must be an array of layers.",
                           source, key);
                return false;
            }
            uint32_t row = 0;
            for (const auto& other : list) {
                if (!other.is_number_integer() || other.get<long long>() < 0 ||
                    other.get<long long>() >= LayerCount) {
                    Log::Error(
                        "Physics settings '{0}': \"layerCollisions\".\"{1}\" holds {2}, not a layer from 0 "
                        "to 31.",
                        source, key, other.dump());
                    return false;
                }
                row |= 1u << other.get<int>();
            }
            for (int b = 0; b < LayerCount; ++b) scratch.SetLayerCollision(layer, b, (row >> b) & 1u);
        }
        out.layerCollisionMasks = scratch.layerCollisionMasks;
    }
    return ok;
}

}  // namespace Orbel
