/*
 * Turns effect JSON into particle systems. A lookup goes through Load, which has Parse fill an
 * EffectSystemData tree from the file and caches it in an Entry with two templates; their build
 * functions hand that tree to Build, which creates one object per system. The first bad field ends
 * the parsing: Fail unwinds to Json::Catch, which yields false and a message, and Load then
 * remembers the name as failed. Template pointers given out point into storage owned by
 * EffectTemplates, so that object must outlive everyone who uses them.
 */
#include "presentation/EffectTemplates.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "presentation/PooledParticleSystem.h"

using namespace Orbel;
using nlohmann::json;

namespace {

// Takes two hex digits per channel: with i at 0, 2, 4 (and 6 for nine characters), text[i + 1] and
// text[i + 2] make the value stored at c[i / 2]. In "#FFE9A8" the second pair gives 14 * 16 + 9 =
// 233, so green is 233 / 255, about 0.914. out is written only once every digit has proved valid.
bool ParseHex(const std::string& text, Color& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // Alpha starts at 1, so a colour without the last pair is opaque.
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

// What the fields of a particle system may hold: wide enough for any effect, narrow enough that
// the particle arithmetic and the pools stay sane (a rate of 1e30 per second would never end).
constexpr Range Seconds = Ranges::Duration;
// Effects on the interface layer measure in pixels, so lengths and speeds run wider than a board's.
constexpr Range SignedSpeed{-100000, 100000};
constexpr Range ParticleSize{0, 100000};
constexpr Range Place{-100000, 100000};
constexpr Range Gravity{-100, 100};
constexpr Range Rate{0, 10000};                 // particles per second
constexpr Range ShapeExtent{0, 100000};
constexpr Range SizeFactor{0, 100};
// Starts above zero, so a power of zero or less is refused.
constexpr Range Exponent{0.01, 100};
constexpr Range Flutter{0, 1000};
// Bounds a system's maxParticles and also the count of a single burst.
constexpr int MaxParticles = 10000;
constexpr std::size_t MaxBursts = 64;
// Counts the direct children of one system; each child may carry a list of its own.
constexpr std::size_t MaxChildren = 64;
constexpr std::size_t MaxColourKeys = 4;

// An absent key keeps the fallback. A list such as [0.35, 0.6] gives the two ends in the order
// written, each checked against the range by itself.
ParticleRange RangeOf(const Json::Object& j, std::string_view key, ParticleRange fallback, Range range) {
    auto v = j.Get(key);
    if (!v) return fallback;
    if (v->IsNumber()) return ParticleRange(v->Float(range));
    // The exact length has to be settled here, because both ends are read below without another
    // check. Nothing after a Fail runs.
    if (!v->IsArray() || v->Raw().size() != 2) v->Fail("must be a number or a list of two numbers");
    auto ends = v->List(2);
    return ParticleRange(ends[0].Float(range), ends[1].Float(range));
}

Color ColourOf(const Json::Value& v) {
    Color c;
    if (v.IsString()) {
        if (!ParseHex(v.String(16), c)) v.Fail("must be \"#RRGGBB\", \"#RRGGBBAA\" or 3 to 4 numbers, not " + Json::Quote(v.Raw()));
        return c;
    }
    if (!v.IsArray()) v.Fail("must be \"#RRGGBB\", \"#RRGGBBAA\" or 3 to 4 numbers, not " + Json::Quote(v.Raw()));
    return v.Color();
}

// The result of OneOf is cast straight to the enum, so the names must be listed in the order of
// the enumerators. Reordering either one alone would silently change what a file means.
template <typename E>
E Choice(const Json::Object& j, std::string_view key, E fallback, std::initializer_list<std::string_view> names,
         std::string_view what) {
    auto v = j.Get(key);
    return v ? static_cast<E>(v->OneOf(names, what)) : fallback;
}

// Fills out in place. The value already in each setting serves as its own fallback, which is how
// the defaults of a fresh EffectSystemData survive when a field is absent. Bursts, colour keys and
// children are appended, so out should come in with those lists empty. A failure part way leaves
// out half filled, and the caller has to discard it.
void Parse(const Json::Object& j, std::string name, EffectSystemData& out) {
    // A new field must be added to this list as well as read below, or files that use it are
    // rejected.
    j.AllowOnly({"name", "duration", "looping", "playOnAwake", "startDelay", "startLifetime", "startSpeed",
                 "startSize", "startRotation", "angularVelocity", "startColor", "gravityModifier", "drag",
                 "maxParticles", "simulationSpace", "scaleWithTransform", "rateOverTime", "bursts", "shape",
                 "colorOverLifetime", "sizeOverLifetime", "flutterPerSecond", "renderer", "position", "rotation",
                 "children"});
    ParticleSettings& s = out.settings;
    out.name = j.String("name", std::move(name), 200);
    s.duration = j.Float("duration", s.duration, Seconds);
    s.looping = j.Bool("looping", s.looping);
    s.playOnAwake = j.Bool("playOnAwake", s.playOnAwake);
    s.startDelay = RangeOf(j, "startDelay", s.startDelay, Seconds);
    s.startLifetime = RangeOf(j, "startLifetime", s.startLifetime, Seconds);
    s.startSpeed = RangeOf(j, "startSpeed", s.startSpeed, SignedSpeed);
    s.startSize = RangeOf(j, "startSize", s.startSize, ParticleSize);
    s.startRotation = RangeOf(j, "startRotation", s.startRotation, Ranges::Angle);
    s.angularVelocity = RangeOf(j, "angularVelocity", s.angularVelocity, Ranges::TurnRate);
    if (auto c = j.Get("startColor")) {
        // Two colours (a random pick between them) or one.
        if (c->IsArray() && c->Raw().size() == 2 && !c->Raw()[0].is_number()) {
            auto both = c->List(2);
            s.startColorA = ColourOf(both[0]);
            s.startColorB = ColourOf(both[1]);
        } else {
            // With both ends equal, a pick between them gives the same colour.
            s.startColorA = s.startColorB = ColourOf(*c);
        }
    }
    s.gravityModifier = j.Float("gravityModifier", s.gravityModifier, Gravity);
    s.drag = j.Float("drag", s.drag, Ranges::Drag);
    s.maxParticles = j.Int("maxParticles", s.maxParticles, 0, MaxParticles);
    s.simulationSpace = Choice(j, "simulationSpace", s.simulationSpace, {"World", "Local"}, "simulation space");
    s.scaleWithTransform = j.Bool("scaleWithTransform", s.scaleWithTransform);
    s.rateOverTime = j.Float("rateOverTime", s.rateOverTime, Rate);
    if (auto bursts = j.Get("bursts")) {
        for (const Json::Value& b : bursts->List(MaxBursts)) {
            // Checked before the items are indexed; [0, 24] is a burst of 24 particles at time 0.
            if (!b.IsArray() || b.Raw().size() != 2) b.Fail("must be [time, count]");
            auto parts = b.List(2);
            s.bursts.push_back({parts[0].Float(Seconds), parts[1].Int(0, MaxParticles)});
        }
    }
    if (j.Has("shape")) {
        Json::Object shape = j.Section("shape");
        shape.AllowOnly({"type", "radius", "angle", "length", "emitFromShell"});
        s.shape = Choice(shape, "type", s.shape, {"Sphere", "Hemisphere", "Cone", "Line"}, "emitter shape");
        s.radius = shape.Float("radius", s.radius, ShapeExtent);
        s.angle = shape.Float("angle", s.angle, Ranges::Angle);
        s.length = shape.Float("length", s.length, ShapeExtent);
        s.emitFromShell = shape.Bool("emitFromShell", s.emitFromShell);
    }
    if (auto keys = j.Get("colorOverLifetime")) {
        for (const Json::Value& k : keys->List(MaxColourKeys)) {
            if (!k.IsArray() || k.Raw().size() != 2) k.Fail("must be [time, colour]");
            auto parts = k.List(2);
            s.colorOverLifetime.Add(parts[0].Float(Ranges::Fraction), ColourOf(parts[1]));
        }
    }
    if (j.Has("sizeOverLifetime")) {
        Json::Object size = j.Section("sizeOverLifetime");
        size.AllowOnly({"start", "end", "power"});
        s.sizeOverLifetimeStart = size.Float("start", s.sizeOverLifetimeStart, SizeFactor);
        s.sizeOverLifetimeEnd = size.Float("end", s.sizeOverLifetimeEnd, SizeFactor);
        s.sizeOverLifetimePower = size.Float("power", s.sizeOverLifetimePower, Exponent);
    }
    s.flutterPerSecond = j.Float("flutterPerSecond", s.flutterPerSecond, Flutter);
    if (j.Has("renderer")) {
        Json::Object r = j.Section("renderer");
        r.AllowOnly({"shape", "blend", "layer", "color"});
        out.look.shape = Choice(r, "shape", out.look.shape, {"Circle", "Square", "Ring", "Star", "Glow", "Coin"},
                                "particle shape");
        out.look.blend = Choice(r, "blend", out.look.blend, {"Alpha", "Additive"}, "blend");
        out.look.layer = Choice(r, "layer", out.look.layer, {"World", "Interface"}, "layer");
        // This colours the material and is kept apart from startColor, which belongs to the
        // particle settings.
        if (auto c = r.Get("color")) out.look.material.SetColor(ColourOf(*c));
    }
    out.position = j.Vec3("position", out.position, Place);
    out.rotation = j.Vec3("rotation", out.rotation, Ranges::Angle);
    if (auto children = j.Get("children")) {
        const auto list = children->List(MaxChildren);
        for (size_t i = 0; i < list.size(); ++i) {
            EffectSystemData child;
            // The default name comes from the parent and the index, so the first child of "Spark"
            // is "Spark_0" and that child's second child "Spark_0_1". A name in the file replaces
            // it.
            Parse(list[i].AsObject(), out.name + "_" + std::to_string(i), child);
            out.children.push_back(std::move(child));
        }
    }
}

}  // namespace

// The reader's message is dropped, so callers report the field themselves. out keeps its old value
// on failure, since the assignment happens only after ColourOf has returned.
bool ParseEffectColor(const json& j, Color& out) {
    std::string error;
    return Json::Catch(error, [&] { out = ColourOf(Json::Value(j, "")); });
}

// The name already in out is passed as the default for the root system.
bool EffectSystemData::FromJson(const json& j, const std::string& source, EffectSystemData& out,
                                std::string& error) {
    return Json::Catch(error, [&] { Parse(Json::Object(j, source), out.name, out); });
}

// Creates the object, places it relative to its parent, then recurses with the new transform as
// the parent, so the objects nest as the data does.
GameObject* EffectTemplates::Build(Scene& scene, const EffectSystemData& data, Transform* parent,
                                   bool pooled) {
    GameObject* go = scene.CreateGameObject(data.name, parent);
    go->transform()->SetLocalPosition(data.position);
    go->transform()->SetLocalEulerAngles(data.rotation);
    go->AddComponent<ParticleSystem>(data.settings);
    go->AddComponent<ParticleSystemRenderer>(data.look);
    if (pooled) go->AddComponent<PooledParticleSystem>();
    // Children are built with pooled off: the effect returns to the pool as a whole, through the
    // one component on its root.
    for (const EffectSystemData& child : data.children) Build(scene, child, go->transform(), false);
    return go;
}

// Gives the cached entry, or reads the file on the first request. Entries are held by unique_ptr
// and are not erased, so the pointer stays good while other effects are added to the map.
EffectTemplates::Entry* EffectTemplates::Load(const std::string& name) {
    if (auto it = _entries.find(name); it != _entries.end()) return it->second.get();
    // A failed name is not tried again, which keeps the log to one line per effect and avoids
    // reading the file at every spawn.
    if (_failed.count(name)) return nullptr;
    std::string error;
    auto json = Resources::TryLoadShared(AssetName(name), error);
    auto entry = std::make_unique<Entry>();
    if (!json || !EffectSystemData::FromJson(*json, Resources::PathOf(AssetName(name)), entry->data, error)) {
        Log::Error("Effect '{0}' cannot be used: {1}", name, error);
        _failed[name] = true;
        return nullptr;
    }
    // A root still carrying the default name takes the effect's name, so its objects can be told
    // apart in the scene. Children were named during parsing and are left as they are.
    if (entry->data.name == "Particles") entry->data.name = name;
    Entry* e = entry.get();
    e->pooledTemplate.name = AssetName(name);
    // The function holds a bare pointer to the entry and reads its data at each build, so a copy
    // of this template must not be used after the EffectTemplates object is gone.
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

// Uses the template without PooledParticleSystem, so the effect stays in the scene instead of
// going back to the pool.
GameObject* EffectTemplates::Instantiate(Scene& scene, const std::string& name, Transform* parent) {
    Entry* e = Load(name);
    return e ? scene.Instantiate(e->sceneTemplate, parent) : nullptr;
}

// Does not load anything: the result is null until Find or Instantiate has read the effect
// successfully.
const EffectSystemData* EffectTemplates::Data(const std::string& name) const {
    auto it = _entries.find(name);
    return it == _entries.end() ? nullptr : &it->second->data;
}

// Adding another template under a name already taken destroys the earlier one, so pointers to that
// one stop being valid.
const Template* EffectTemplates::Add(Template t) {
    auto owned = std::make_unique<Template>(std::move(t));
    const Template* kept = owned.get();
    _made[kept->name] = std::move(owned);
    return kept;
}

// Looks only among templates given to Add, not among effects loaded from files.
const Template* EffectTemplates::Named(const std::string& name) const {
    auto it = _made.find(name);
    return it == _made.end() ? nullptr : it->second.get();
}
