/*
 * Builds the scene's backgrounds from a JSON document and shows one at a time, chosen by level
 * index. Build loads the document and passes it to Read, which creates each background as a hidden
 * object under the skin manager; Validate runs the same Read against a throwaway scene. When a
 * level loads, the manager swaps the active background and paints the level's board in its
 * colours. The rest is small helpers: idle scaling and spinning for props, a hand that follows the
 * pointer, and corner markers for the camera.
 */
#include "presentation/SceneDressing.h"

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "cards/CardBase.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Backdrop.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "presentation/EffectPool.h"
#include "presentation/EffectTemplates.h"
#include "presentation/ScreenAnchor.h"

using namespace Orbel;
using nlohmann::json;

// Looks at direct children only. Cards are passed over so they keep their own colours, and so are
// parts without a renderer or material.
void BackgroundSkin::PaintBoard(GameObject* environment) const {
    if (!environment) return;
    for (Transform* child : environment->transform()->children()) {
        GameObject* part = child->gameObject();
        if (part->GetComponent<CardBase>()) continue;
        auto* renderer = part->GetComponent<MeshRenderer>();
        if (!renderer || !renderer->material()) continue;
        // The name decides: a part called exactly "Floor" gets the floor colour and every other
        // painted part gets the wall colour.
        renderer->material()->SetColor(part->name() == "Floor" ? floor : walls);
    }
}

void SkinManager::OnEnable() {
    _subscriptions +=
        LevelManager::OnLoadLevelData.Subscribe([this](LevelData* level) { OnLoadLevelData(level); });
}

void SkinManager::OnDisable() {
    _subscriptions.Clear();
}

// With no level manager, or a level it does not know, the index is -1 and the current background
// stays.
void SkinManager::OnLoadLevelData(LevelData* levelData) {
    LevelManager* manager = LevelManager::Instance();
    const int levelIndex = manager ? manager->GetIndex(levelData) : -1;
    if (levelIndex == -1) return;
    UpdateBackground(levelIndex);
}

void SkinManager::UpdateBackground(int levelIndex) {
    if (backgrounds.empty()) {
        // Level loads repeat, so the flag limits this warning to one per manager.
        if (!_reportedEmpty) Log::Warning("SkinManager: no backgrounds to show; the current one stays.");
        _reportedEmpty = true;
        return;
    }
    // At least 1, as the value is a divisor below.
    const int every = std::max(1, updateEveryNLevels);
    const int count = static_cast<int>(backgrounds.size());
    // Each background lasts `every` levels, then the list wraps. With every = 2 and 3 backgrounds,
    // levels 0 and 1 show 0, levels 4 and 5 show 2, and level 6 shows 0 again. Adding count before
    // the second remainder folds negatives into range: -3 truncates to -1 and becomes 2.
    const int i =
        (static_cast<int>(std::trunc(static_cast<float>(levelIndex) / static_cast<float>(every))) % count +
         count) %
        count;
    // The old one goes off before the new one comes on. If both are the same object, it is
    // switched off and on again and the new board still gets painted.
    if (_currentBackground) _currentBackground->SetActive(false);
    _currentBackground = backgrounds[static_cast<size_t>(i)];
    if (!_currentBackground) return;
    _currentBackground->SetActive(true);
    // The board of the level just built takes the background's colours.
    if (auto* skin = _currentBackground->GetComponent<BackgroundSkin>())
        if (LevelController* level = LevelController::Instance())
            skin->PaintBoard(level->LevelEnvironmentInstance());
}

// The target size comes from the scale the object has at this moment, so a prop at 2 with a ratio
// of 1.1 swings between 2 and 2.2. Ratio, duration and ease are read once here, and later changes
// to them do not reach the tween. It loops without end, so it is tied to the transform and waits
// paused for Start.
void IdleScale::Awake() {
    Transform* t = transform();
    _tween = Tween::LocalScale(t, t->localScale() * scaleRatio, duration)
                 .SetEase(ease)
                 .SetLoops(-1, LoopType::Yoyo)
                 .SetAutoKill(false)
                 .SetTarget(t)
                 .Pause();
}

void IdleScale::Start() {
    if (automatic) _tween.Restart();
}

// Multiplying on the right turns the object about its own axis rather than its parent's. Scaling
// by the frame time keeps the speed independent of the frame rate: a speed of 90 adds 1.5 per
// frame at 60 frames per second.
void AutoRotate::Update() {
    transform()->SetLocalRotation(transform()->localRotation() *
                                  Math::AngleAxis(rotationSpeed * Orbel::Time::deltaTime(), rotationAxis));
}

namespace Orbel {

// Records the resting scale before Update can change it, so that releasing the pointer can restore
// it.
void AdsHandController::Start() {
    if (hand) _handDefaultScale = hand->transform()->localScale();
}

// Moves the hand to the pointer every frame and swaps its scale while a button or touch is down.
// Ripples come from the effect pool and return to it when their growth ends.
void AdsHandController::Update() {
    if (!hand) return;
    const Vector2 p = Input::mousePosition();
    const bool held = Input::GetMouseButton(0) || Input::touchCount() > 0;
    hand->transform()->SetPosition({p.x, p.y, 0});
    hand->transform()->SetLocalScale(held ? fingerDownScale : _handDefaultScale);
    // True only in the frame of the press, so holding the button does not spawn a stream of
    // ripples.
    if (!Input::GetMouseButtonDown(0) || !clickEffectTemplate) return;
    ObjectPool& pool = EffectPool::Of(scene());
    GameObject* ripple = pool.Spawn(*clickEffectTemplate, transform());
    if (!ripple) return;
    ripple->transform()->SetAsFirstSibling();
    ripple->transform()->SetPosition({p.x, p.y, 0});
    // A reused ripple was left at full size by its last run, so it has to shrink to zero before
    // growing again.
    ripple->transform()->SetLocalScale(Vector3(0));
    // The ripple can be destroyed before the tween completes. A weak reference then yields null,
    // where a raw pointer would dangle.
    WeakRef<GameObject> weak(ripple);
    Tween::LocalScale(ripple->transform(), Vector3(1), clickEffectDuration)
        .SetEase(clickEffectEase)
        .OnComplete([weak] {
            if (GameObject* go = weak.Get()) EffectPool::Of(go->scene()).Despawn(go);
        });
}

}  // namespace Orbel

namespace {

// What a background's fields may hold.
constexpr std::size_t MaxBackgrounds = 64;
constexpr std::size_t MaxProps = 256;
// The lower bound rules out a zero duration, which would give the endless idle loop no length.
constexpr Range IdleSeconds{0.01, 3600};

// A missing key quietly gives the fallback, while a value that cannot be parsed ends the whole
// read with an error naming the field.
Color ColourOf(const Json::Object& j, std::string_view key, Color fallback) {
    auto v = j.Get(key);
    if (!v) return fallback;
    Color c;
    if (!ParseEffectColor(v->Raw(), c)) v->Fail("must be a colour (\"#RRGGBB\", \"#RRGGBBAA\" or 3 to 4 numbers from 0 to 1), not " + Json::Quote(v->Raw()));
    return c;
}

// Creates one background and everything in it. Keys outside the allowed lists are errors, so a
// misspelt field is reported instead of being ignored.
GameObject* BuildBackground(Scene& scene, Transform* parent, const Json::Object& b) {
    b.AllowOnly({"name", "sky", "horizon", "ground", "floor", "walls", "props"});
    GameObject* root = scene.CreateGameObject(b.String("name", "Background", 200), parent);
    // Done before the other fields are read, so a background that fails halfway stays hidden. It
    // never reaches the manager's list either.
    root->SetActive(false);  // shown by the skin manager
    auto* backdrop = root->AddComponent<Backdrop>();
    // The component's own values serve as fallbacks, which leaves the defaults defined in one
    // place.
    backdrop->top = ColourOf(b, "sky", backdrop->top);
    backdrop->bottom = ColourOf(b, "horizon", backdrop->bottom);
    auto* skin = root->AddComponent<BackgroundSkin>();
    skin->floor = ColourOf(b, "floor", skin->floor);
    skin->walls = ColourOf(b, "walls", skin->walls);
    if (b.Has("ground")) {
        // The land around the board, just under its floor.
        const Color ground = ColourOf(b, "ground", {});
        GameObject* g = scene.CreateGameObject("Ground", root->transform());
        g->transform()->SetLocalPosition({0, -0.22f, 16});
        g->transform()->SetLocalScale({70, 1, 60});
        auto* r = g->AddComponent<MeshRenderer>("plane", std::vector<Material>{Material(ground)});
        r->SetCastShadows(false);
        r->SetStill(true);
    }
    if (auto props = b.Get("props")) {
        for (const Json::Value& item : props->List(MaxProps)) {
            Json::Object p = item.AsObject();
            p.AllowOnly({"name", "mesh", "position", "rotation", "scale", "color", "look", "idleScale", "autoRotate"});
            const std::string mesh = p.String("mesh", "sphere", 64);
            // Mesh and look are checked before the prop is created, so a bad name leaves no object
            // behind. Require fetches the value again so that the error can point at the field.
            if (!Mesh::IsKnown(mesh)) p.Require("mesh").Fail("is not a known mesh");
            const std::string look = p.String("look", std::string(Material::Lit), 64);
            if (!Material::IsKnownLook(look)) p.Require("look").Fail("must be lit or unlit");
            const Vector3 position = p.Vec3("position", Vector3(0), Ranges::Position);
            const Vector3 rotation = p.Vec3("rotation", Vector3(0), Ranges::Angle);
            const Vector3 scale = p.Vec3("scale", Vector3(1), Ranges::PartScale, true);
            const Color colour = ColourOf(p, "color", Color::White());
            GameObject* prop = scene.CreateGameObject(p.String("name", "Prop", 200), root->transform());
            prop->transform()->SetLocalPosition(position);
            prop->transform()->SetLocalEulerAngles(rotation);
            prop->transform()->SetLocalScale(scale);
            auto* propRenderer =
                prop->AddComponent<MeshRenderer>(mesh, std::vector<Material>{Material(colour, look)});
            // Props that neither breathe nor spin join the kept picture of the floor and walls.
            propRenderer->SetStill(!p.Has("idleScale") && !p.Has("autoRotate"));
            // The presence of the section is what adds the component: an empty one still does,
            // with the component's default values.
            if (p.Has("idleScale")) {
                Json::Object idle = p.Section("idleScale");
                idle.AllowOnly({"scaleRatio", "duration"});
                auto* component = prop->AddComponent<IdleScale>();
                component->scaleRatio = idle.Float("scaleRatio", component->scaleRatio, Ranges::Scale);
                component->duration = idle.Float("duration", component->duration, IdleSeconds);
            }
            if (p.Has("autoRotate")) {
                Json::Object spin = p.Section("autoRotate");
                spin.AllowOnly({"rotationSpeed", "rotationAxis"});
                auto* component = prop->AddComponent<AutoRotate>();
                component->rotationSpeed = spin.Float("rotationSpeed", component->rotationSpeed, Ranges::TurnRate);
                component->rotationAxis = spin.Vec3("rotationAxis", component->rotationAxis, Ranges::Offset);
            }
        }
    }
    return root;
}

// The controller sits on the parent object and the visible hand on a child, which lets ripples be
// spawned beside the hand and not inherit its pressed scale.
void AddPointerHand(Scene& scene, Transform* parent) {
    GameObject* handRoot = scene.CreateGameObject("PointerHand", parent);
    auto* controller = handRoot->AddComponent<AdsHandController>();
    GameObject* handObject = scene.CreateGameObject("Hand", handRoot->transform());
    auto* hand = handObject->AddComponent<SpriteRenderer>();
    hand->look.layer = ParticleLayer::Interface;
    hand->look.shape = ParticleShape::Circle;
    hand->color = {1, 1, 1, 0.85f};
    hand->size = {56, 56};
    controller->hand = hand;
    // Static because the controller keeps its address, which has to stay valid after this function
    // returns.
    static Template ripple{"pointer_ripple", [](Scene& s, Transform* under) {
                               GameObject* r = s.CreateGameObject("Ripple", under);
                               auto* sprite = r->AddComponent<SpriteRenderer>();
                               sprite->look.layer = ParticleLayer::Interface;
                               sprite->look.shape = ParticleShape::Ring;
                               sprite->color = {1, 1, 1, 0.7f};
                               sprite->size = {120, 120};
                               return r;
                           }};
    controller->clickEffectTemplate = &ripple;
}

}  // namespace

namespace SceneDressing {

// Returns false and fills error at the first bad field. Backgrounds are added to the manager one
// by one, so those finished before the failure stay usable.
bool Read(Scene& scene, const json& document, const std::string& file, SkinManager& manager, std::string& error) {
    return Json::Catch(error, [&] {
        Json::Object root(document, file);
        root.AllowOnly({"updateEveryNLevels", "pointerHand", "backgrounds"});
        manager.updateEveryNLevels = root.Int("updateEveryNLevels", 2, 1, Ranges::MaxCatalogueLevels);
        // Read before the backgrounds are built but acted on after them, so a failure in the list
        // also means no pointer hand.
        const bool pointerHand = root.Bool("pointerHand", false);
        if (auto list = root.Get("backgrounds"))
            for (const Json::Value& b : list->List(MaxBackgrounds))
                manager.backgrounds.push_back(BuildBackground(scene, manager.transform(), b.AsObject()));
        if (pointerHand) AddPointerHand(scene, manager.transform());
    });
}

// Builds the real objects in a local scene that is gone on return, so a document is checked by the
// same rules the game applies when loading it.
bool Validate(const json& document, const std::string& file, std::string& error) {
    Scene scratch;
    SkinManager* manager = scratch.CreateGameObject("SkinManager")->AddComponent<SkinManager>();
    return Read(scratch, document, file, *manager, error);
}

// Always returns a manager, even when the document cannot be loaded or read. It then has few or no
// backgrounds, a case UpdateBackground handles.
SkinManager* Build(Scene& scene, Transform* parent) {
    GameObject* go = scene.CreateGameObject("SkinManager", parent);
    auto* manager = go->AddComponent<SkinManager>();
    std::string error;
    auto loaded = Resources::TryLoadShared(ASSET, error);
    if (!loaded) {
        Log::Error("Backgrounds are off: {0}", error);
        return manager;
    }
    if (!Read(scene, *loaded, Resources::PathOf(ASSET), *manager, error))
        Log::Error("{0}; the backgrounds read before it are used.", error);
    return manager;
}

}  // namespace SceneDressing

// Returns between zero and four points: unset markers are left out, so a position in the result
// does not identify a corner.
std::vector<Vector3> CameraTargetPoints::Points() const {
    std::vector<Vector3> points;
    points.reserve(4);
    for (Transform* marker : {topLeft, topRight, bottomLeft, bottomRight})
        if (marker) points.push_back(marker->position());
    return points;
}

// Places the markers on the y = 0 plane and ignores the heights of min and max. Larger z is the
// top edge: min (-3, 0, 0) and max (3, 0, 8) put topLeft at (-3, 0, 8) and bottomRight at (3, 0,
// 0).
void CameraTargetPoints::SetTargetPointPositions(Vector3 min, Vector3 max) {
    auto place = [](Transform* marker, float x, float z) {
        if (marker) marker->SetPosition({x, 0, z});
    };
    place(topLeft, min.x, max.z);
    place(topRight, max.x, max.z);
    place(bottomLeft, min.x, min.z);
    place(bottomRight, max.x, min.z);
}
