/*
 * Turns the JSON of one card template into a checked CardTemplateData. ParseCardTemplate settles
 * the kind first, derives the component from it, then reads the body, card and model sections,
 * with ReadPart handling each model part. Later checks lean on earlier results: part indices need
 * the parts list, and the default-card rules need the final component. The first failure ends the
 * reading, and the caller gets an error text and no template.
 */
#include "cards/CardTemplateData.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/JsonReader.h"
#include "engine/core/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace {

using nlohmann::json;

using Orbel::Json::Object;
using Orbel::Json::Value;
namespace Ranges = Orbel::Ranges;

// Reads one part over the defaults already in it: a field's current value is passed as its
// fallback, so a missing field changes nothing. partCount is the number of parts read before this
// one and limits which parent may be named.
void ReadPart(const Value& value, CardModelPart& part, int partCount) {
    Object f = value.AsObject();
    part.name = f.String("name", part.name, 128);
    if (auto mesh = f.Get("mesh")) {
        part.mesh = mesh->String(128);
        // The name is stored before the test because a pivot is recognised by its mesh being
        // "none". Such a part draws nothing, so it is excused from naming a known mesh.
        if (!part.IsPivot() && !Orbel::Mesh::IsKnown(part.mesh)) mesh->Fail("names no known mesh");
    }
    if (auto look = f.Get("look")) {
        part.look = look->String(128);
        if (!Orbel::Material::IsKnownLook(part.look)) look->Fail("must be \"lit\" or \"unlit\"");
    }
    part.castShadows = f.Bool("castShadows", part.castShadows);
    part.position = f.Vec3("position", part.position, Ranges::Offset);
    part.rotation = f.Vec3("rotation", part.rotation, Ranges::Angle);
    part.scale = f.Vec3("scale", part.scale, Ranges::PartScale, true);
    if (auto parent = f.Get("parent")) {
        // A parent must come earlier in the list, which rules out cycles and a part being its own
        // parent. The third part gets partCount 2 and may name 0 or 1. The first part has no valid
        // choice, and without this test the range below would be 0 to -1.
        if (partCount == 0) parent->Fail("must be the index of an earlier part");
        part.parent = parent->Int(0, partCount - 1);
    }
    if (auto materials = f.Get("materials"))
        for (const Value& colour : materials->List(Ranges::MaxMaterials)) part.materials.push_back(colour.Color());
}

// Matches the full name exactly, case included. On no match it returns false and leaves out as it
// was.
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
    // DefaultHorizontal is not reached from any kind, so a template that wants it must name
    // CardDefaultHorizontal itself. A new kind falls to the default card, with the character and
    // colour rules that brings, unless it gets a case here.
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
    CardTemplateData t;
    t.name = std::string(assetName);
    // Seeds the kind from the index, so a file without a data.type takes the kind it is listed
    // for.
    t.data.type = listedType;
    const std::string file = Orbel::Resources::PathOf(assetName);
    // The readers report trouble by failing out of this lambda, and the code after a Fail counts
    // on not being reached: some of it would index a vector with -1. Catch turns the failure into
    // the error text and a false result.
    bool ok = Orbel::Json::Catch(error, [&] {
        Object f(root, file);
        // A new section or field has to be added to its AllowOnly list as well as to the reads
        // that follow.
        f.AllowOnly({"data", "component", "scale", "rigidbody", "capsule", "card", "model"});

        // Kind and colour.
        Object data = f.Section("data");
        data.AllowOnly({"type", "value"});
        if (auto type = data.Get("type"))
            if (!TryParseCardType(type->String(64), t.data.type)) type->Fail("names no card kind");
        if (auto value = data.Get("value"))
            if (!TryParseCardValue(value->String(64), t.data.value)) value->Fail("names no card colour");
        // The file may repeat its listed kind but not contradict it: a file listed for Bomb that
        // says Key fails. With None as the listed kind there is nothing to compare, and the file's
        // own kind stands.
        if (listedType != CardType::None && t.data.type != listedType)
            Orbel::Json::Fail(file, "data.type",
                              fmt::format("is '{0}' but the template is listed for '{1}'", t.data.type, listedType));

        // Must follow the kind, which the file may just have set. A Lock, for instance, starts as
        // LockKey, and a component named in the file then replaces that choice.
        t.component = ComponentFor(t.data.type);
        if (auto component = f.Get("component"))
            if (!ParseComponent(component->String(64), t.component)) component->Fail("names no card component");
        t.scale = f.Vec3("scale", t.scale, Ranges::Scale, true);

        Object body = f.Section("rigidbody");
        body.AllowOnly({"mass", "drag", "angularDrag"});
        t.mass = body.Float("mass", t.mass, Ranges::Mass);
        t.drag = body.Float("drag", t.drag, Ranges::Drag);
        t.angularDrag = body.Float("angularDrag", t.angularDrag, Ranges::Drag);

        Object capsule = f.Section("capsule");
        capsule.AllowOnly({"radius", "height", "center"});
        t.capsuleRadius = capsule.Float("radius", t.capsuleRadius, Ranges::Radius);
        t.capsuleHeight = capsule.Float("height", t.capsuleHeight, Ranges::Radius);
        t.capsuleCenter = capsule.Vec3("center", t.capsuleCenter, Ranges::Offset);

        Object card = f.Section("card");
        card.AllowOnly({"defaultRotation", "neighbourSearchRadius", "matchAnimationDuration", "initialPhysicsState",
                        "maxVelocity", "useGlobalMaxVelocity", "movingRotationSpeed", "staticRotationSpeed",
                        "velocityThresholdForRotationUpdate", "explosionScale", "initialScaleDuration",
                        "mergeDuration", "minimumTimeToExplode", "maxVelocityForExplosionTrigger",
                        "lineGroupRadius", "bombRadius", "isLock"});
        t.defaultRotation = card.Vec3("defaultRotation", t.defaultRotation, Ranges::Angle);
        t.neighbourSearchRadius = card.Float("neighbourSearchRadius", t.neighbourSearchRadius, Ranges::Distance);
        t.matchAnimationDuration = card.Float("matchAnimationDuration", t.matchAnimationDuration, Ranges::Duration);
        // The text is compared with the enum's own member names, so a state added to EnumMembers
        // is accepted here without further work. An absent field keeps the default state.
        if (auto state = card.Get("initialPhysicsState")) {
            std::string text = state->String(64);
            bool found = false;
            for (const auto& [value, name] : EnumMembers<CardPhysicsState>::values)
                if (name == text) {
                    t.initialPhysicsState = value;
                    found = true;
                }
            if (!found) state->Fail("names no physics state");
        }
        t.maxVelocity = card.Float("maxVelocity", t.maxVelocity, Ranges::Speed);
        t.useGlobalMaxVelocity = card.Bool("useGlobalMaxVelocity", t.useGlobalMaxVelocity);
        t.movingRotationSpeed = card.Float("movingRotationSpeed", t.movingRotationSpeed, Ranges::AngularSpeed);
        t.staticRotationSpeed = card.Float("staticRotationSpeed", t.staticRotationSpeed, Ranges::AngularSpeed);
        t.velocityThresholdForRotationUpdate =
            card.Float("velocityThresholdForRotationUpdate", t.velocityThresholdForRotationUpdate, Ranges::Speed);
        // The explosive and lock fields from here on are read whatever the component is, so a
        // default card may carry a bombRadius without an error.
        t.explosionScale = card.Float("explosionScale", t.explosionScale, Ranges::PartScale);
        t.initialScaleDuration = card.Float("initialScaleDuration", t.initialScaleDuration, Ranges::Duration);
        t.mergeDuration = card.Float("mergeDuration", t.mergeDuration, Ranges::Duration);
        t.minimumTimeToExplode = card.Float("minimumTimeToExplode", t.minimumTimeToExplode, Ranges::Duration);
        t.maxVelocityForExplosionTrigger =
            card.Float("maxVelocityForExplosionTrigger", t.maxVelocityForExplosionTrigger, Ranges::Speed);
        t.lineGroupRadius = card.Float("lineGroupRadius", t.lineGroupRadius, Ranges::Distance);
        t.bombRadius = card.Float("bombRadius", t.bombRadius, Ranges::Distance);
        t.isLock = card.Bool("isLock", t.isLock);

        Object model = f.Section("model");
        model.AllowOnly({"origin", "parts", "characterPart", "markPart", "bubble", "keyEnterFX"});
        // The parts must be read before the indices below, which are checked against the size of
        // the finished list.
        t.modelOrigin = model.Vec3("origin", t.modelOrigin, Ranges::Offset);
        if (auto parts = model.Get("parts")) {
            int i = 0;
            for (const Value& item : parts->List(Ranges::MaxModelParts)) {
                CardModelPart part;
                // The running index doubles as the count of earlier parts that ReadPart needs for
                // its parent check.
                ReadPart(item, part, i++);
                t.model.push_back(std::move(part));
            }
        }
        if (auto index = model.Get("characterPart")) {
            // An empty list would make the range below 0 to -1, so it gets its own message. With
            // four parts, 0 to 3 are accepted.
            if (t.model.empty()) index->Fail("must be the index of a model part");
            t.characterPart = index->Int(0, static_cast<int>(t.model.size()) - 1);
        }
        if (auto index = model.Get("markPart")) {
            if (t.model.empty()) index->Fail("must be the index of a model part");
            t.markPart = index->Int(0, static_cast<int>(t.model.size()) - 1);
            // The index was range-checked on the line before, so the look-up stays inside the
            // list.
            if (!t.model[static_cast<size_t>(t.markPart)].IsPivot())
                index->Fail(fmt::format("must name a pivot (mesh \"none\"), part {0} draws a mesh", t.markPart));
        }
        if (auto bubble = model.Get("bubble")) {
            CardModelPart part;
            // Passing 0 means the bubble can name no parent: it stands apart from the parts list
            // and has no earlier part to hang from. The key effect below is read the same way.
            ReadPart(*bubble, part, 0);
            t.bubble = std::move(part);
        }
        if (auto fx = model.Get("keyEnterFX")) {
            CardModelPart part;
            ReadPart(*fx, part, 0);
            t.keyEnterFX = std::move(part);
        }

        // A default card is tinted through two materials of its character.
        bool isDefault =
            t.component == CardComponentKind::Default || t.component == CardComponentKind::DefaultHorizontal;
        // Tested on the final component and not on the kind, so a file that overrides the
        // component is held to the rules of what will really be made.
        if (isDefault) {
            // A negative index means no character was named. This has to come first, because the
            // two checks after it use the index to reach into the parts.
            if (t.characterPart < 0)
                Orbel::Json::Fail(file, "model.characterPart", "is required on a default card");
            if (t.model[static_cast<size_t>(t.characterPart)].IsPivot())
                Orbel::Json::Fail(file, "model.characterPart",
                                  fmt::format("names part {0}, a pivot that draws nothing", t.characterPart));
            // One colour fails, while two or more pass; extra colours are kept and not reported.
            if (t.model[static_cast<size_t>(t.characterPart)].materials.size() < 2)
                Orbel::Json::Fail(file, fmt::format("model.parts[{0}].materials", t.characterPart),
                                  "needs at least 2 colours on a default card's character");
        }
    });
    // A failure can leave the data half filled, so it is dropped whole and error says why.
    if (!ok) return std::nullopt;
    return t;
}
