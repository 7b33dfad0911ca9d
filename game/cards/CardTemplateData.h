#pragma once
// What a card template file in assets/cards/ says: the card's kind and colour, its body
// (scale, mass, drags, capsule), the card fields and the primitive parts of its model. Every
// field is optional and falls back to the card's own default; a field of the wrong shape makes
// the whole template unusable, reported once with the file and the field.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "foundation/CardTypes.h"

// Which card component a template carries.
enum class CardComponentKind { Default, DefaultHorizontal, Explosive, LockKey, Box };

// One primitive of a card's model: a mesh with its own materials' colours. A part whose mesh
// is "none" draws nothing: it is a pivot that other parts hang under, so the looks can bob,
// lean or pulse a whole group of parts about a chosen point.
struct CardModelPart {
    static constexpr const char* PivotMesh = "none";
    bool IsPivot() const { return mesh == PivotMesh; }

    std::string name;
    std::string mesh = "sphere";
    Orbel::Vector3 position{0};
    Orbel::Vector3 rotation{0};  // Euler degrees
    Orbel::Vector3 scale{1};
    std::vector<Orbel::Color> materials;
    // How the part is shaded: "lit" (the default) or "unlit" for parts that glow, like a spark.
    std::string look = "lit";
    // Whether the part lays a soft shadow on the board; small details (eyes, stripes) do not.
    bool castShadows = true;
    // Parts with a parent index hang under that part instead of the model root.
    int parent = -1;
};

struct CardTemplateData {
    std::string name;  // the asset name, e.g. "cards/bomb"
    CardComponentKind component = CardComponentKind::Default;
    CardData data;
    Orbel::Vector3 scale{1};

    // Body.
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    float capsuleRadius = 0.5f;
    float capsuleHeight = 1.5f;
    Orbel::Vector3 capsuleCenter{0, 0.75f, 0};

    // Every card.
    Orbel::Vector3 defaultRotation{0, 180, 0};
    float neighbourSearchRadius = 0.5f;
    float matchAnimationDuration = 0.25f;
    CardPhysicsState initialPhysicsState = CardPhysicsState::Simulated;
    float maxVelocity = 15;
    bool useGlobalMaxVelocity = true;
    float movingRotationSpeed = 3;
    float staticRotationSpeed = 6;
    float velocityThresholdForRotationUpdate = 2.5f;

    // Default cards.
    float explosionScale = 1.25f;
    int characterPart = -1;  // the model part whose renderer carries the card's colour
    int markPart = -1;       // the pivot the colour assist's mark hangs under (default cards)

    // Explosives.
    float initialScaleDuration = 0.35f;
    float mergeDuration = 0.35f;
    float minimumTimeToExplode = 1;
    float maxVelocityForExplosionTrigger = 0.5f;
    float lineGroupRadius = 0.75f;
    float bombRadius = 5;

    // Locks and keys.
    bool isLock = false;

    std::vector<CardModelPart> model;
    // Where the "Model" object sits on the card: the point the model turns about when a box or
    // a key is turned (the centre of a crate, so a turned crate stays on the floor).
    Orbel::Vector3 modelOrigin{0};
    // The bubble around an explosive or a key (drawn apart from the model, never turned with it).
    std::optional<CardModelPart> bubble;
    // Effect shown where a key enters a lock.
    std::optional<CardModelPart> keyEnterFX;
};

// Reads a template from its JSON; `listedType` is the kind it is made for, taken when the file
// names none. On a malformed field returns nothing and sets `error` to a text naming the file,
// the field and what was expected there. Physical fields are held to engine/core/Ranges.h.
std::optional<CardTemplateData> ParseCardTemplate(const nlohmann::json& json, std::string_view assetName,
                                                  CardType listedType, std::string& error);
