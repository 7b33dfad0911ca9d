#include "cards/ColourMark.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

using Orbel::Vector3;

namespace {

// The badge is a white disc a little wider than half the body; the symbols stand just proud
// of it.
// Every symbol still reads as itself when the character turns (the diamond is a tall rhombus,
// never a square on its corner). Sizes are chosen to read at a dozen pixels: bold strokes, no
// thin lines. Prisms ("triangle", "star", "heart") lie in their mesh's xz plane and are turned
// up (-90° about x) to face the front.
constexpr float kFront = 0.03f;   // the badge's front face
constexpr float kDepth = 0.04f;   // a symbol's thickness
constexpr Vector3 kUp{-90, 0, 0};
// Discs are flat cylinders (their axis, the mesh's y, turned to face the front); a cylinder is
// two units tall, so half the thickness goes into its y scale.
constexpr ColourMarkPart kBadge{"cylinder", {0, 0, 0}, kUp, {0.6f, 0.03f, 0.6f}, true};

constexpr ColourMarkPart kCircle[] = {kBadge, {"cylinder", {0, 0, kFront}, kUp, {0.3f, kDepth / 2, 0.3f}, false}};
constexpr ColourMarkPart kTriangle[] = {kBadge, {"triangle", {0, 0.01f, kFront}, kUp, {0.4f, kDepth, 0.4f}, false}};
constexpr ColourMarkPart kHeart[] = {kBadge, {"heart", {0, -0.005f, kFront}, kUp, {0.38f, kDepth, 0.38f}, false}};
constexpr ColourMarkPart kSquare[] = {kBadge, {"box", {0, 0, kFront}, {}, {0.28f, 0.28f, kDepth}, false}};
constexpr ColourMarkPart kDiamond[] = {kBadge, {"diamond", {0, 0, kFront}, kUp, {0.42f, kDepth, 0.42f}, false}};
constexpr ColourMarkPart kStar[] = {kBadge, {"star", {0, 0.01f, kFront}, kUp, {0.44f, kDepth, 0.44f}, false}};
constexpr ColourMarkPart kPlus[] = {kBadge,
                                    {"box", {0, 0, kFront}, {}, {0.36f, 0.12f, kDepth}, false},
                                    {"box", {0, 0, kFront}, {}, {0.12f, 0.36f, kDepth}, false}};
// A bold ring: a dark disc with a white one in front of it.
constexpr ColourMarkPart kRing[] = {kBadge,
                                    {"cylinder", {0, 0, kFront}, kUp, {0.38f, kDepth / 2, 0.38f}, false},
                                    {"cylinder", {0, 0, kFront + kDepth}, kUp, {0.18f, kDepth / 2, 0.18f}, true}};

}  // namespace

std::span<const ColourMarkPart> ColourMark::PartsOf(ColourShape shape) {
    switch (shape) {
        case ColourShape::Circle: return kCircle;
        case ColourShape::Triangle: return kTriangle;
        case ColourShape::Heart: return kHeart;
        case ColourShape::Square: return kSquare;
        case ColourShape::Diamond: return kDiamond;
        case ColourShape::Star: return kStar;
        case ColourShape::Plus: return kPlus;
        case ColourShape::Ring: return kRing;
        case ColourShape::None: break;
    }
    return {};
}

void ColourMark::Show(Orbel::Transform* pivot, ColourShape shape) {
    if (!pivot) return;
    if (shape == ColourShape::None) {
        if (IsBuilt()) pivot->gameObject()->SetActive(false);
        _shown = ColourShape::None;
        return;
    }
    if (!IsBuilt()) {
        Orbel::Scene& scene = pivot->gameObject()->scene();
        for (int i = 0; i < MaxParts; ++i) {
            Orbel::GameObject* part = scene.CreateGameObject(i == 0 ? "Badge" : "Symbol", pivot);
            auto* renderer = part->AddComponent<Orbel::MeshRenderer>(
                "sphere", std::vector<Orbel::Material>{Orbel::Material(Light)});
            renderer->SetCastShadows(false);
            _parts[static_cast<size_t>(i)] = renderer;
        }
    }
    pivot->gameObject()->SetActive(true);
    if (shape == _shown) return;
    _shown = shape;
    const std::span<const ColourMarkPart> parts = PartsOf(shape);
    for (size_t i = 0; i < _parts.size(); ++i) {
        Orbel::MeshRenderer* renderer = _parts[i];
        if (i >= parts.size()) {
            renderer->gameObject()->SetActive(false);
            continue;
        }
        const ColourMarkPart& p = parts[i];
        Orbel::Transform* t = renderer->transform();
        t->SetLocalPosition(p.position);
        t->SetLocalEulerAngles(p.eulerAngles);
        t->SetLocalScale(p.scale);
        renderer->SetMesh(p.mesh);
        renderer->materials()[0].SetColor(p.light ? Light : Dark);
        renderer->gameObject()->SetActive(true);
    }
}
