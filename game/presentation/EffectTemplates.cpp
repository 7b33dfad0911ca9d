#include "presentation/EffectTemplates.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "presentation/PooledParticleSystem.h"

using namespace Orbel;
using nlohmann::json;

namespace {

struct Problem {
    std::string field;
    std::string what;
};

bool ParseHex(const std::string& text, Color& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int v = 0;
        for (size_t k = 1; k <= 2; ++k) {
            char ch = text[i + k];
            int d = ch >= '0' && ch <= '9'   ? ch - '0'
                    : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                             : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        c[i / 2] = static_cast<float>(v) / 255.0f;
    }
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
}

float Number(const json& j, const char* key, float fallback, const std::string& path) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) throw Problem{path + key, "must be a number"};
    return it->get<float>();
}

bool Flag(const json& j, const char* key, bool fallback, const std::string& path) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_boolean()) throw Problem{path + key, "must be true or false"};
    return it->get<bool>();
}

ParticleRange Range(const json& j, const char* key, ParticleRange fallback, const std::string& path) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (it->is_number()) return ParticleRange(it->get<float>());
    if (it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number())
        return ParticleRange((*it)[0].get<float>(), (*it)[1].get<float>());
    throw Problem{path + key, "must be a number or a list of two numbers"};
}

Vector3 Vec3(const json& j, const char* key, Vector3 fallback, const std::string& path) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
        !(*it)[2].is_number())
        throw Problem{path + key, "must be a list of three numbers"};
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

Color ColorField(const json& value, const std::string& field) {
    Color c;
    if (!ParseEffectColor(value, c))
        throw Problem{field, "must be \"#RRGGBB\", \"#RRGGBBAA\" or 3 to 4 numbers"};
    return c;
}

bool TryParse(std::string_view name, ParticleEmitterShape& s) {
    if (name == "Sphere")
        s = ParticleEmitterShape::Sphere;
    else if (name == "Hemisphere")
        s = ParticleEmitterShape::Hemisphere;
    else if (name == "Cone")
        s = ParticleEmitterShape::Cone;
    else if (name == "Line")
        s = ParticleEmitterShape::Line;
    else
        return false;
    return true;
}
bool TryParse(std::string_view name, ParticleSimulationSpace& s) {
    if (name == "World")
        s = ParticleSimulationSpace::World;
    else if (name == "Local")
        s = ParticleSimulationSpace::Local;
    else
        return false;
    return true;
}

template <typename E>
E Name(const json& j, const char* key, E fallback, const std::string& path, const char* choices) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    E value = fallback;
    if (!it->is_string() || !TryParse(it->get<std::string>(), value))
        throw Problem{path + key, std::string("must be one of ") + choices};
    return value;
}

void Parse(const json& j, const std::string& path, EffectSystemData& out) {
    if (!j.is_object()) throw Problem{path.empty() ? "(file)" : path, "must be an object"};
    ParticleSettings& s = out.settings;
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string()) throw Problem{path + "name", "must be a string"};
        out.name = it->get<std::string>();
    }
    s.duration = Number(j, "duration", s.duration, path);
    s.looping = Flag(j, "looping", s.looping, path);
    s.playOnAwake = Flag(j, "playOnAwake", s.playOnAwake, path);
    s.startDelay = Range(j, "startDelay", s.startDelay, path);
    s.startLifetime = Range(j, "startLifetime", s.startLifetime, path);
    s.startSpeed = Range(j, "startSpeed", s.startSpeed, path);
    s.startSize = Range(j, "startSize", s.startSize, path);
    s.startRotation = Range(j, "startRotation", s.startRotation, path);
    s.angularVelocity = Range(j, "angularVelocity", s.angularVelocity, path);
    if (auto it = j.find("startColor"); it != j.end()) {
        if (it->is_array() && it->size() == 2 && !(*it)[0].is_number()) {
            s.startColorA = ColorField((*it)[0], path + "startColor[0]");
            s.startColorB = ColorField((*it)[1], path + "startColor[1]");
        } else {
            s.startColorA = s.startColorB = ColorField(*it, path + "startColor");
        }
    }
    s.gravityModifier = Number(j, "gravityModifier", s.gravityModifier, path);
    s.drag = Number(j, "drag", s.drag, path);
    s.maxParticles = static_cast<int>(Number(j, "maxParticles", static_cast<float>(s.maxParticles), path));
    if (s.maxParticles < 0 || s.maxParticles > 10000)
        throw Problem{path + "maxParticles", "must be 0 to 10000"};
    s.simulationSpace = Name(j, "simulationSpace", s.simulationSpace, path, "World, Local");
    s.scaleWithTransform = Flag(j, "scaleWithTransform", s.scaleWithTransform, path);
    s.rateOverTime = Number(j, "rateOverTime", s.rateOverTime, path);
    if (auto it = j.find("bursts"); it != j.end()) {
        if (!it->is_array()) throw Problem{path + "bursts", "must be a list of [time, count]"};
        for (size_t i = 0; i < it->size(); ++i) {
            const json& b = (*it)[i];
            if (!b.is_array() || b.size() != 2 || !b[0].is_number() || !b[1].is_number_integer() ||
                b[1].get<int>() < 0)
                throw Problem{path + "bursts[" + std::to_string(i) + "]", "must be [time, count]"};
            s.bursts.push_back({b[0].get<float>(), b[1].get<int>()});
        }
    }
    if (auto it = j.find("shape"); it != j.end()) {
        const std::string p = path + "shape.";
        if (!it->is_object()) throw Problem{path + "shape", "must be an object"};
        s.shape = Name(*it, "type", s.shape, p, "Sphere, Hemisphere, Cone, Line");
        s.radius = Number(*it, "radius", s.radius, p);
        s.angle = Number(*it, "angle", s.angle, p);
        s.length = Number(*it, "length", s.length, p);
        s.emitFromShell = Flag(*it, "emitFromShell", s.emitFromShell, p);
    }
    if (auto it = j.find("colorOverLifetime"); it != j.end()) {
        if (!it->is_array() || it->size() > 4)
            throw Problem{path + "colorOverLifetime", "must be up to 4 [time, colour] keys"};
        for (size_t i = 0; i < it->size(); ++i) {
            const json& k = (*it)[i];
            const std::string field = path + "colorOverLifetime[" + std::to_string(i) + "]";
            if (!k.is_array() || k.size() != 2 || !k[0].is_number())
                throw Problem{field, "must be [time, colour]"};
            s.colorOverLifetime.Add(k[0].get<float>(), ColorField(k[1], field));
        }
    }
    if (auto it = j.find("sizeOverLifetime"); it != j.end()) {
        const std::string p = path + "sizeOverLifetime.";
        if (!it->is_object()) throw Problem{path + "sizeOverLifetime", "must be an object"};
        s.sizeOverLifetimeStart = Number(*it, "start", s.sizeOverLifetimeStart, p);
        s.sizeOverLifetimeEnd = Number(*it, "end", s.sizeOverLifetimeEnd, p);
        s.sizeOverLifetimePower = Number(*it, "power", s.sizeOverLifetimePower, p);
    }
    s.flutterPerSecond = Number(j, "flutterPerSecond", s.flutterPerSecond, path);
    if (auto it = j.find("renderer"); it != j.end()) {
        const std::string p = path + "renderer.";
        if (!it->is_object()) throw Problem{path + "renderer", "must be an object"};
        out.look.shape = Name(*it, "shape", out.look.shape, p, "Circle, Square, Ring, Star, Glow, Coin");
        out.look.blend = Name(*it, "blend", out.look.blend, p, "Alpha, Additive");
        out.look.layer = Name(*it, "layer", out.look.layer, p, "World, Interface");
        if (auto c = it->find("color"); c != it->end())
            out.look.material.SetColor(ColorField(*c, p + "color"));
    }
    out.position = Vec3(j, "position", out.position, path);
    out.rotation = Vec3(j, "rotation", out.rotation, path);
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) throw Problem{path + "children", "must be a list of particle systems"};
        for (size_t i = 0; i < it->size(); ++i) {
            EffectSystemData child;
            child.name = out.name + "_" + std::to_string(i);
            Parse((*it)[i], path + "children[" + std::to_string(i) + "].", child);
            out.children.push_back(std::move(child));
        }
    }
}

}  // namespace

bool ParseEffectColor(const json& j, Color& out) {
    if (j.is_string()) return ParseHex(j.get<std::string>(), out);
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        c[i] = j[i].get<float>();
    }
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
}

bool EffectSystemData::FromJson(const json& j, const std::string& source, EffectSystemData& out,
                                std::string& error) {
    try {
        Parse(j, "", out);
    } catch (const Problem& p) {
        error = source + ": field '" + p.field + "' " + p.what;
        return false;
    }
    return true;
}

GameObject* EffectTemplates::Build(Scene& scene, const EffectSystemData& data, Transform* parent,
                                   bool pooled) {
    GameObject* go = scene.CreateGameObject(data.name, parent);
    go->transform()->SetLocalPosition(data.position);
    go->transform()->SetLocalEulerAngles(data.rotation);
    go->AddComponent<ParticleSystem>(data.settings);
    go->AddComponent<ParticleSystemRenderer>(data.look);
    if (pooled) go->AddComponent<PooledParticleSystem>();
    for (const EffectSystemData& child : data.children) Build(scene, child, go->transform(), false);
    return go;
}

EffectTemplates::Entry* EffectTemplates::Load(const std::string& name) {
    if (auto it = _entries.find(name); it != _entries.end()) return it->second.get();
    if (_failed.count(name)) return nullptr;
    std::string error;
    auto json = Resources::TryLoad(AssetName(name), error);
    auto entry = std::make_unique<Entry>();
    if (!json || !EffectSystemData::FromJson(*json, Resources::PathOf(AssetName(name)), entry->data, error)) {
        Log::Error("Effect '{0}' cannot be used: {1}", name, error);
        _failed[name] = true;
        return nullptr;
    }
    if (entry->data.name == "Particles") entry->data.name = name;
    Entry* e = entry.get();
    e->pooledTemplate.name = AssetName(name);
    e->pooledTemplate.build = [e](Scene& scene, Transform* parent) {
        return Build(scene, e->data, parent, true);
    };
    e->sceneTemplate.name = AssetName(name);
    e->sceneTemplate.build = [e](Scene& scene, Transform* parent) {
        return Build(scene, e->data, parent, false);
    };
    _entries[name] = std::move(entry);
    return e;
}

const Template* EffectTemplates::Find(const std::string& name, bool pooled) {
    Entry* e = Load(name);
    if (!e) return nullptr;
    return pooled ? &e->pooledTemplate : &e->sceneTemplate;
}

GameObject* EffectTemplates::Instantiate(Scene& scene, const std::string& name, Transform* parent) {
    Entry* e = Load(name);
    return e ? scene.Instantiate(e->sceneTemplate, parent) : nullptr;
}

const EffectSystemData* EffectTemplates::Data(const std::string& name) const {
    auto it = _entries.find(name);
    return it == _entries.end() ? nullptr : &it->second->data;
}

const Template* EffectTemplates::Add(Template t) {
    auto owned = std::make_unique<Template>(std::move(t));
    const Template* kept = owned.get();
    _made[kept->name] = std::move(owned);
    return kept;
}

const Template* EffectTemplates::Named(const std::string& name) const {
    auto it = _made.find(name);
    return it == _made.end() ? nullptr : it->second.get();
}
