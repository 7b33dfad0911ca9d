/*
 * Turns parsed card template data into reusable object builders and runs them to make cards in a
 * scene. Load reads and parses the asset, then Make stores the result on the heap and gives it
 * build callbacks that point back at it. When such a callback runs, the card's root and body come
 * first, then the model parts and bubble, and last the card component that is wired to them. Those
 * callbacks read the stored data at each build, so a template has to outlive its use and stay at
 * its address.
 */
#include "cards/CardTemplates.h"

#include "cards/CardBox.h"
#include "cards/CardDefault.h"
#include "cards/CardExplosive.h"
#include "cards/CardLockKey.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tween.h"

namespace {

// The flash where a key enters its lock: it swells and fades out of the scene on its own.
class CardKeyEnterFlash : public Orbel::Component {
public:
    float duration = 0.4f;

    // The end size is relative to the scale the part was built with: a flash authored at 0.5 grows
    // to 0.9. Completion destroys the object, so nothing else has to keep track of it.
    void Start() override {
        Orbel::Tween::LocalScale(transform(), transform()->localScale() * 1.8f, duration)
            .SetTarget(gameObject())
            .OnComplete([this] { scene().Destroy(gameObject()); });
    }
    // The tween does the moving, so there is no work to do per frame.
    bool WantsFrameCallbacks() const override { return false; }
};

// Makes one object from a part, placed in the space of the given parent. The fallback name is used
// when the part has none.
Orbel::GameObject* BuildPart(Orbel::Scene& scene, const CardModelPart& part, Orbel::Transform* parent,
                             std::string_view fallbackName) {
    Orbel::GameObject* object =
        scene.CreateGameObject(part.name.empty() ? std::string(fallbackName) : part.name, parent);
    Orbel::Transform* t = object->transform();
    t->SetLocalPosition(part.position);
    t->SetLocalEulerAngles(part.rotation);
    t->SetLocalScale(part.scale);
    // Leaves after the transform is set, so children still inherit the pivot's placement, but
    // before a renderer is added.
    if (part.IsPivot()) return object;
    std::vector<Orbel::Material> materials;
    for (const Orbel::Color& c : part.materials) materials.emplace_back(c, part.look);
    // A part that lists no colours still gets one material, white with the part's own look.
    if (materials.empty()) materials.emplace_back(Orbel::Color::White(), part.look);
    auto* renderer = object->AddComponent<Orbel::MeshRenderer>(part.mesh, std::move(materials));
    renderer->SetCastShadows(part.castShadows);
    return object;
}

}  // namespace

// Fills the authored fields of a card from its template data.
class CardTemplateBuilder {
public:
    // The animator is null for locks, keys and boxes; the model parent is set for every kind.
    static void ApplyBase(CardBase& card, const CardTemplateData& d, Orbel::Animator* animator,
                          Orbel::Transform* modelParent) {
        card.data = d.data;
        card.defaultRotation = d.defaultRotation;
        card.neighbourSearchRadius = d.neighbourSearchRadius;
        card.matchAnimationDuration = d.matchAnimationDuration;
        card.initialPhysicsState = d.initialPhysicsState;
        card.maxVelocity = d.maxVelocity;
        card.useGlobalMaxVelocity = d.useGlobalMaxVelocity;
        card.movingRotationSpeed = d.movingRotationSpeed;
        card.staticRotationSpeed = d.staticRotationSpeed;
        card.velocityThresholdForRotationUpdate = d.velocityThresholdForRotationUpdate;
        card.animator = animator;
        card.modelParent = modelParent;
    }

    static Orbel::GameObject* Build(Orbel::Scene& scene, Orbel::Transform* parent, const CardTemplate& t) {
        const CardTemplateData& d = t.data;
        Orbel::GameObject* root = scene.CreateGameObject(d.name, parent);
        root->SetLayer(CardBase::LAYER_INDEX_CARDS);
        root->transform()->SetLocalScale(d.scale);
        root->transform()->SetLocalEulerAngles(d.defaultRotation);

        auto* body = root->AddComponent<Orbel::Rigidbody>();
        body->SetMass(d.mass);
        body->SetDrag(d.drag);
        body->SetAngularDrag(d.angularDrag);
        auto* capsule = root->AddComponent<Orbel::CapsuleCollider>();
        capsule->SetRadius(d.capsuleRadius);
        capsule->SetHeight(d.capsuleHeight);
        capsule->SetCenter(d.capsuleCenter);

        // The model comes first among the children: locks and keys turn their first child.
        Orbel::GameObject* model = scene.CreateGameObject("Model", root->transform());
        // Parts without a parent are placed from this point: with an origin of (0, 0.5, 0), a part
        // at (0, 0, 0) sits 0.5 above the root in the root's own units.
        model->transform()->SetLocalPosition(d.modelOrigin);
        std::vector<Orbel::GameObject*> parts;
        for (size_t i = 0; i < d.model.size(); ++i) {
            const CardModelPart& part = d.model[i];
            // A parent must stand earlier in the list than its children, since the vector holds
            // just the parts built so far: at i = 2 the valid indexes are 0 and 1. A negative
            // index hangs the part under the model object.
            Orbel::Transform* partParent =
                part.parent >= 0 ? parts[static_cast<size_t>(part.parent)]->transform() : model->transform();
            // Pivots are stored too, which keeps positions here equal to the indexes used in the
            // template data.
            parts.push_back(BuildPart(scene, part, partParent, "Part"));
        }
        // Made after the model and under the root, so that the model stays the first child and
        // turning it leaves the bubble alone.
        Orbel::GameObject* bubble =
            d.bubble ? BuildPart(scene, *d.bubble, root->transform(), "Bubble") : nullptr;

        Orbel::Animator* animator = nullptr;
        CardBase* card = nullptr;
        // Each case has to set the card, because it is dereferenced after the switch; a new kind
        // needs its own case here.
        switch (d.component) {
            case CardComponentKind::Default:
            case CardComponentKind::DefaultHorizontal: {
                animator = model->AddComponent<Orbel::Animator>();
                CardDefault* c = d.component == CardComponentKind::Default
                                     ? root->AddComponent<CardDefault>()
                                     : root->AddComponent<CardDefaultHorizontal>();
                c->explosionScale = d.explosionScale;
                // The index should name a drawn part, as a pivot carries no renderer to find. At
                // -1 the field keeps its default.
                if (d.characterPart >= 0)
                    c->characterRenderer =
                        parts[static_cast<size_t>(d.characterPart)]->GetComponent<Orbel::MeshRenderer>();
                // Just the transform is needed here, so a pivot without a mesh will do.
                if (d.markPart >= 0) c->colourMark = parts[static_cast<size_t>(d.markPart)]->transform();
                card = c;
                break;
            }
            case CardComponentKind::Explosive: {
                animator = model->AddComponent<Orbel::Animator>();
                auto* c = root->AddComponent<CardExplosive>();
                c->initialScaleDuration = d.initialScaleDuration;
                c->mergeDuration = d.mergeDuration;
                c->minimumTimeToExplode = d.minimumTimeToExplode;
                c->maxVelocityForExplosionTrigger = d.maxVelocityForExplosionTrigger;
                c->lineGroupRadius = d.lineGroupRadius;
                c->bombRadius = d.bombRadius;
                c->bubble = bubble;
                card = c;
                break;
            }
            case CardComponentKind::LockKey: {
                auto* c = root->AddComponent<CardLockKey>();
                c->isLock = d.isLock;
                if (!d.isLock) c->keyBubble = bubble;
                // Points into the template itself, not at a copy, so the template must live as
                // long as locks built from it may use the flash.
                if (d.isLock && d.keyEnterFX) c->keyEnterFX = &t.keyEnterFX;
                card = c;
                break;
            }
            case CardComponentKind::Box:
                card = root->AddComponent<CardBox>();
                break;
        }
        ApplyBase(*card, d, animator, model->transform());
        return root;
    }
};

// The callbacks capture the raw address of the heap object. Passing the unique_ptr on keeps that
// address, but a copied CardTemplate would still build from the original's data.
std::unique_ptr<CardTemplate> CardTemplates::Make(CardTemplateData data) {
    auto t = std::make_unique<CardTemplate>();
    t->data = std::move(data);
    const CardTemplate* self = t.get();
    t->cardTemplate.name = t->data.name;
    t->cardTemplate.build = [self](Orbel::Scene& scene, Orbel::Transform* parent) {
        return CardTemplateBuilder::Build(scene, parent, *self);
    };
    // The flash's callback dereferences the optional without a test of its own, relying on this
    // check when it is installed.
    if (t->data.keyEnterFX) {
        t->keyEnterFX.name = t->data.name + "/keyEnterFX";
        t->keyEnterFX.build = [self](Orbel::Scene& scene, Orbel::Transform* parent) {
            Orbel::GameObject* fx = BuildPart(scene, *self->data.keyEnterFX, parent, "KeyEnterFX");
            fx->AddComponent<CardKeyEnterFlash>();
            return fx;
        };
    }
    return t;
}

// Reading and parsing fail separately, but both put their text in the same error string, and
// either one logs once and returns null. The type also goes to the parser as the kind to assume
// when the file names none.
std::unique_ptr<CardTemplate> CardTemplates::Load(std::string_view assetName, CardType type) {
    std::string error;
    auto json = Orbel::Resources::TryLoadShared(assetName, error);
    if (!json) {
        Orbel::Log::Error("{0}; no card of type '{1}' can be made.", error, type);
        return nullptr;
    }
    auto data = ParseCardTemplate(*json, assetName, type, error);
    if (!data) {
        Orbel::Log::Error("{0}; no card of type '{1}' can be made.", error, type);
        return nullptr;
    }
    return Make(std::move(*data));
}
