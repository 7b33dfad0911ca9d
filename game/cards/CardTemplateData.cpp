#include "cards/CardTemplateData.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace {

using nlohmann::json;

// Reads fields into a template; the first field of the wrong shape stops the reading and is
// kept as the reason.
class FieldReader {
public:
    explicit FieldReader(std::string& error) : _error(error) {}

    bool Ok() const { return !_failed; }

    void Fail(std::string_view field, std::string_view why) {
        if (_failed) return;
        _failed = true;
        _error = fmt::format("field '{0}' {1}", field, why);
    }

    // A nested object; nothing when absent, a failure when not an object.
    const json* Object(const json& parent, std::string_view prefix, const char* key) {
        if (!Ok() || !parent.contains(key)) return nullptr;
        const json& value = parent[key];
        if (!value.is_object()) {
            Fail(Path(prefix, key), "must be an object");
            return nullptr;
        }
        return &value;
    }

    void Float(const json& obj, std::string_view prefix, const char* key, float& out, bool positive = false) {
        if (!Ok() || !obj.contains(key)) return;
        const json& value = obj[key];
        if (!value.is_number()) return Fail(Path(prefix, key), "must be a number");
        float f = value.get<float>();
        if (!std::isfinite(f)) return Fail(Path(prefix, key), "must be a finite number");
        if (f < 0 || (positive && f == 0))
            return Fail(Path(prefix, key), positive ? "must be greater than 0" : "must not be negative");
        out = f;
    }

    void Bool(const json& obj, std::string_view prefix, const char* key, bool& out) {
        if (!Ok() || !obj.contains(key)) return;
        const json& value = obj[key];
        if (!value.is_boolean()) return Fail(Path(prefix, key), "must be true or false");
        out = value.get<bool>();
    }

    void String(const json& obj, std::string_view prefix, const char* key, std::string& out) {
        if (!Ok() || !obj.contains(key)) return;
        const json& value = obj[key];
        if (!value.is_string()) return Fail(Path(prefix, key), "must be a text");
        out = value.get<std::string>();
    }

    // [x, y, z], or one number for all three when `allowUniform`.
    void Vector(const json& obj, std::string_view prefix, const char* key, Orbel::Vector3& out,
                bool allowUniform = false) {
        if (!Ok() || !obj.contains(key)) return;
        const json& value = obj[key];
        std::string field = Path(prefix, key);
        if (allowUniform && value.is_number()) {
            float f = value.get<float>();
            if (!std::isfinite(f)) return Fail(field, "must be a finite number");
            out = Orbel::Vector3(f);
            return;
        }
        if (!value.is_array() || value.size() != 3)
            return Fail(field, allowUniform ? "must be a number or a list of 3 numbers"
                                            : "must be a list of 3 numbers");
        Orbel::Vector3 v;
        for (int i = 0; i < 3; ++i) {
            if (!value[i].is_number() || !std::isfinite(value[i].get<float>()))
                return Fail(field, "must be a list of 3 numbers");
            v[i] = value[i].get<float>();
        }
        out = v;
    }

    // [r, g, b] or [r, g, b, a], each in [0, 1].
    bool Color(const json& value, std::string_view field, Orbel::Color& out) {
        if (!Ok()) return false;
        if (!value.is_array() || (value.size() != 3 && value.size() != 4)) {
            Fail(field, "must be a colour: a list of 3 or 4 numbers between 0 and 1");
            return false;
        }
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_number() || value[i].get<float>() < 0 || value[i].get<float>() > 1) {
                Fail(field, "must be a colour: a list of 3 or 4 numbers between 0 and 1");
                return false;
            }
            c[i] = value[i].get<float>();
        }
        out = Orbel::Color(c[0], c[1], c[2], c[3]);
        return true;
    }

    void Part(const json& value, std::string field, CardModelPart& part, int partCount) {
        if (!Ok()) return;
        if (!value.is_object()) return Fail(field, "must be an object");
        String(value, field, "name", part.name);
        String(value, field, "mesh", part.mesh);
        if (Ok() && !part.IsPivot() && !Orbel::Mesh::IsKnown(part.mesh))
            return Fail(Path(field, "mesh"), "names no known mesh");
        String(value, field, "look", part.look);
        if (Ok() && !Orbel::Material::IsKnownLook(part.look))
            return Fail(Path(field, "look"), "must be \"lit\" or \"unlit\"");
        Bool(value, field, "castShadows", part.castShadows);
        Vector(value, field, "position", part.position);
        Vector(value, field, "rotation", part.rotation);
        Vector(value, field, "scale", part.scale, true);
        if (Ok() && value.contains("parent")) {
            const json& parent = value["parent"];
            if (!parent.is_number_integer() || parent.get<int>() < 0 || parent.get<int>() >= partCount)
                return Fail(Path(field, "parent"), "must be the index of an earlier part");
            part.parent = parent.get<int>();
        }
        if (Ok() && value.contains("materials")) {
            const json& materials = value["materials"];
            std::string materialsField = Path(field, "materials");
            if (!materials.is_array()) return Fail(materialsField, "must be a list of colours");
            for (size_t i = 0; i < materials.size(); ++i) {
                Orbel::Color c;
                if (!Color(materials[i], fmt::format("{0}[{1}]", materialsField, i), c)) return;
                part.materials.push_back(c);
            }
        }
    }

    static std::string Path(std::string_view prefix, std::string_view key) {
        return prefix.empty() ? std::string(key) : fmt::format("{0}.{1}", prefix, key);
    }

private:
    std::string& _error;
    bool _failed = false;
};

bool ParseComponent(std::string_view text, CardComponentKind& out) {
    struct Name {
        std::string_view text;
        CardComponentKind kind;
    };
    static constexpr Name names[] = {{"CardDefault", CardComponentKind::Default},
                                     {"CardDefaultHorizontal", CardComponentKind::DefaultHorizontal},
                                     {"CardExplosive", CardComponentKind::Explosive},
                                     {"CardLockKey", CardComponentKind::LockKey},
                                     {"CardBox", CardComponentKind::Box}};
    for (const Name& n : names)
        if (n.text == text) {
            out = n.kind;
            return true;
        }
    return false;
}

// The card component a kind is made with when the file does not say.
CardComponentKind ComponentFor(CardType type) {
    switch (type) {
        case CardType::HorizontalCleaner:
        case CardType::PlusCleaner:
        case CardType::Bomb:
            return CardComponentKind::Explosive;
        case CardType::HardBox:
        case CardType::SimpleBox:
            return CardComponentKind::Box;
        case CardType::Lock:
        case CardType::Key:
            return CardComponentKind::LockKey;
        default:
            return CardComponentKind::Default;
    }
}

}  // namespace

std::optional<CardTemplateData> ParseCardTemplate(const json& root, std::string_view assetName,
                                                  CardType listedType, std::string& error) {
    FieldReader r(error);
    CardTemplateData t;
    t.name = std::string(assetName);
    t.data.type = listedType;
    if (!root.is_object()) {
        error = "the file must hold one object";
        return std::nullopt;
    }

    // Kind and colour.
    if (const json* data = r.Object(root, "", "data")) {
        std::string text;
        if (data->contains("type")) {
            r.String(*data, "data", "type", text);
            if (r.Ok() && !TryParseCardType(text, t.data.type)) r.Fail("data.type", "names no card kind");
        }
        if (r.Ok() && data->contains("value")) {
            r.String(*data, "data", "value", text);
            if (r.Ok() && !TryParseCardValue(text, t.data.value))
                r.Fail("data.value", "names no card colour");
        }
    }
    if (!r.Ok()) return std::nullopt;
    if (listedType != CardType::None && t.data.type != listedType) {
        error = fmt::format("field 'data.type' is '{0}' but the template is listed for '{1}'", t.data.type,
                            listedType);
        return std::nullopt;
    }

    t.component = ComponentFor(t.data.type);
    if (root.contains("component")) {
        std::string text;
        r.String(root, "", "component", text);
        if (r.Ok() && !ParseComponent(text, t.component)) r.Fail("component", "names no card component");
    }
    r.Vector(root, "", "scale", t.scale, true);

    if (const json* body = r.Object(root, "", "rigidbody")) {
        r.Float(*body, "rigidbody", "mass", t.mass, true);
        r.Float(*body, "rigidbody", "drag", t.drag);
        r.Float(*body, "rigidbody", "angularDrag", t.angularDrag);
    }
    if (const json* capsule = r.Object(root, "", "capsule")) {
        r.Float(*capsule, "capsule", "radius", t.capsuleRadius, true);
        r.Float(*capsule, "capsule", "height", t.capsuleHeight, true);
        r.Vector(*capsule, "capsule", "center", t.capsuleCenter);
    }

    if (const json* card = r.Object(root, "", "card")) {
        const char* p = "card";
        r.Vector(*card, p, "defaultRotation", t.defaultRotation);
        r.Float(*card, p, "neighbourSearchRadius", t.neighbourSearchRadius);
        r.Float(*card, p, "matchAnimationDuration", t.matchAnimationDuration);
        if (r.Ok() && card->contains("initialPhysicsState")) {
            std::string text;
            r.String(*card, p, "initialPhysicsState", text);
            bool found = false;
            for (const auto& [state, name] : EnumMembers<CardPhysicsState>::values)
                if (name == text) {
                    t.initialPhysicsState = state;
                    found = true;
                }
            if (r.Ok() && !found) r.Fail("card.initialPhysicsState", "names no physics state");
        }
        r.Float(*card, p, "maxVelocity", t.maxVelocity);
        r.Bool(*card, p, "useGlobalMaxVelocity", t.useGlobalMaxVelocity);
        r.Float(*card, p, "movingRotationSpeed", t.movingRotationSpeed);
        r.Float(*card, p, "staticRotationSpeed", t.staticRotationSpeed);
        r.Float(*card, p, "velocityThresholdForRotationUpdate", t.velocityThresholdForRotationUpdate);
        r.Float(*card, p, "explosionScale", t.explosionScale);
        r.Float(*card, p, "initialScaleDuration", t.initialScaleDuration);
        r.Float(*card, p, "mergeDuration", t.mergeDuration);
        r.Float(*card, p, "minimumTimeToExplode", t.minimumTimeToExplode);
        r.Float(*card, p, "maxVelocityForExplosionTrigger", t.maxVelocityForExplosionTrigger);
        r.Float(*card, p, "lineGroupRadius", t.lineGroupRadius);
        r.Float(*card, p, "bombRadius", t.bombRadius);
        r.Bool(*card, p, "isLock", t.isLock);
    }

    if (const json* model = r.Object(root, "", "model")) {
        r.Vector(*model, "model", "origin", t.modelOrigin);
        if (model->contains("parts")) {
            const json& parts = (*model)["parts"];
            if (!parts.is_array()) {
                r.Fail("model.parts", "must be a list of parts");
            } else {
                for (size_t i = 0; i < parts.size() && r.Ok(); ++i) {
                    CardModelPart part;
                    r.Part(parts[i], fmt::format("model.parts[{0}]", i), part, static_cast<int>(i));
                    t.model.push_back(std::move(part));
                }
            }
        }
        if (r.Ok() && model->contains("characterPart")) {
            const json& index = (*model)["characterPart"];
            if (!index.is_number_integer() || index.get<int>() < 0 ||
                index.get<int>() >= static_cast<int>(t.model.size()))
                r.Fail("model.characterPart", "must be the index of a model part");
            else
                t.characterPart = index.get<int>();
        }
        for (const char* key : {"bubble", "keyEnterFX"}) {
            if (!r.Ok() || !model->contains(key)) continue;
            CardModelPart part;
            r.Part((*model)[key], FieldReader::Path("model", key), part, 0);
            if (std::string_view(key) == "bubble")
                t.bubble = std::move(part);
            else
                t.keyEnterFX = std::move(part);
        }
    }
    if (!r.Ok()) return std::nullopt;

    // A default card is tinted through two materials of its character.
    bool isDefault =
        t.component == CardComponentKind::Default || t.component == CardComponentKind::DefaultHorizontal;
    if (isDefault) {
        if (t.characterPart < 0) {
            error = "field 'model.characterPart' is required on a default card";
            return std::nullopt;
        }
        if (t.model[static_cast<size_t>(t.characterPart)].IsPivot()) {
            error = fmt::format("field 'model.characterPart' names part {0}, a pivot that draws nothing",
                                t.characterPart);
            return std::nullopt;
        }
        if (t.model[static_cast<size_t>(t.characterPart)].materials.size() < 2) {
            error = fmt::format(
                "field 'model.parts[{0}].materials' needs at least 2 colours on a default card's character",
                t.characterPart);
            return std::nullopt;
        }
    }
    return t;
}
