#include "presentation/SceneDressing.h"

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "cards/CardBase.h"
#include "engine/core/GameObject.h"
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

void BackgroundSkin::PaintBoard(GameObject* environment) const {
    if (!environment) return;
    for (Transform* child : environment->transform()->children()) {
        GameObject* part = child->gameObject();
        if (part->GetComponent<CardBase>()) continue;
        auto* renderer = part->GetComponent<MeshRenderer>();
        if (!renderer || !renderer->material()) continue;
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

void SkinManager::OnLoadLevelData(LevelData* levelData) {
    LevelManager* manager = LevelManager::Instance();
    const int levelIndex = manager ? manager->GetIndex(levelData) : -1;
    if (levelIndex == -1) return;
    UpdateBackground(levelIndex);
}

void SkinManager::UpdateBackground(int levelIndex) {
    if (backgrounds.empty()) {
        if (!_reportedEmpty) Log::Warning("SkinManager: no backgrounds to show; the current one stays.");
        _reportedEmpty = true;
        return;
    }
    const int every = std::max(1, updateEveryNLevels);
    const int count = static_cast<int>(backgrounds.size());
    const int i =
        (static_cast<int>(std::trunc(static_cast<float>(levelIndex) / static_cast<float>(every))) % count +
         count) %
        count;
    if (_currentBackground) _currentBackground->SetActive(false);
    _currentBackground = backgrounds[static_cast<size_t>(i)];
    if (!_currentBackground) return;
    _currentBackground->SetActive(true);
    // The board of the level just built takes the background's colours.
    if (auto* skin = _currentBackground->GetComponent<BackgroundSkin>())
        if (LevelController* level = LevelController::Instance())
            skin->PaintBoard(level->LevelEnvironmentInstance());
}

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

void AutoRotate::Update() {
    transform()->SetLocalRotation(transform()->localRotation() *
                                  Math::AngleAxis(rotationSpeed * Orbel::Time::deltaTime(), rotationAxis));
}

namespace Orbel {

void AdsHandController::Start() {
    if (hand) _handDefaultScale = hand->transform()->localScale();
}

void AdsHandController::Update() {
    if (!hand) return;
    const Vector2 p = Input::mousePosition();
    const bool held = Input::GetMouseButton(0) || Input::touchCount() > 0;
    hand->transform()->SetPosition({p.x, p.y, 0});
    hand->transform()->SetLocalScale(held ? fingerDownScale : _handDefaultScale);
    if (!Input::GetMouseButtonDown(0) || !clickEffectTemplate) return;
    ObjectPool& pool = EffectPool::Of(scene());
    GameObject* ripple = pool.Spawn(*clickEffectTemplate, transform());
    if (!ripple) return;
    ripple->transform()->SetAsFirstSibling();
    ripple->transform()->SetPosition({p.x, p.y, 0});
    ripple->transform()->SetLocalScale(Vector3(0));
    WeakRef<GameObject> weak(ripple);
    Tween::LocalScale(ripple->transform(), Vector3(1), clickEffectDuration)
        .SetEase(clickEffectEase)
        .OnComplete([weak] {
            if (GameObject* go = weak.Get()) EffectPool::Of(go->scene()).Despawn(go);
        });
}

}  // namespace Orbel

namespace {

struct Problem {
    std::string field, what;
};

Color ColorOf(const json& j, const char* key, Color fallback, const std::string& path) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    Color c;
    if (!ParseEffectColor(*it, c)) throw Problem{path + key, "must be a colour"};
    return c;
}

Vector3 Vec3Of(const json& j, const char* key, Vector3 fallback, const std::string& path) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (it->is_number()) return Vector3(it->get<float>());
    if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
        !(*it)[2].is_number())
        throw Problem{path + key, "must be a list of three numbers"};
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

float NumberOf(const json& j, const char* key, float fallback, const std::string& path) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) throw Problem{path + key, "must be a number"};
    return it->get<float>();
}

GameObject* BuildBackground(Scene& scene, Transform* parent, const json& b, const std::string& path) {
    if (!b.is_object()) throw Problem{path.substr(0, path.size() - 1), "must be an object"};
    std::string name =
        b.contains("name") && b["name"].is_string() ? b["name"].get<std::string>() : "Background";
    GameObject* root = scene.CreateGameObject(name, parent);
    root->SetActive(false);  // shown by the skin manager
    auto* backdrop = root->AddComponent<Backdrop>();
    backdrop->top = ColorOf(b, "sky", backdrop->top, path);
    backdrop->bottom = ColorOf(b, "horizon", backdrop->bottom, path);
    auto* skin = root->AddComponent<BackgroundSkin>();
    skin->floor = ColorOf(b, "floor", skin->floor, path);
    skin->walls = ColorOf(b, "walls", skin->walls, path);
    if (b.contains("ground")) {
        // The land around the board, just under its floor.
        GameObject* ground = scene.CreateGameObject("Ground", root->transform());
        ground->transform()->SetLocalPosition({0, -0.22f, 16});
        ground->transform()->SetLocalScale({70, 1, 60});
        auto* r = ground->AddComponent<MeshRenderer>(
            "plane", std::vector<Material>{Material(ColorOf(b, "ground", {}, path))});
        r->SetCastShadows(false);
    }
    if (auto it = b.find("props"); it != b.end()) {
        if (!it->is_array()) throw Problem{path + "props", "must be a list"};
        for (size_t i = 0; i < it->size(); ++i) {
            const json& p = (*it)[i];
            const std::string pp = path + "props[" + std::to_string(i) + "].";
            if (!p.is_object()) throw Problem{pp.substr(0, pp.size() - 1), "must be an object"};
            const std::string mesh = p.value("mesh", std::string("sphere"));
            if (!Mesh::IsKnown(mesh)) throw Problem{pp + "mesh", "is not a known mesh"};
            GameObject* prop =
                scene.CreateGameObject(p.value("name", std::string("Prop")), root->transform());
            prop->transform()->SetLocalPosition(Vec3Of(p, "position", Vector3(0), pp));
            prop->transform()->SetLocalEulerAngles(Vec3Of(p, "rotation", Vector3(0), pp));
            prop->transform()->SetLocalScale(Vec3Of(p, "scale", Vector3(1), pp));
            std::string look = p.value("look", std::string(Material::Lit));
            if (!Material::IsKnownLook(look)) throw Problem{pp + "look", "must be lit or unlit"};
            prop->AddComponent<MeshRenderer>(
                mesh, std::vector<Material>{Material(ColorOf(p, "color", Color::White(), pp), look)});
            if (auto s = p.find("idleScale"); s != p.end()) {
                auto* idle = prop->AddComponent<IdleScale>();
                idle->scaleRatio = NumberOf(*s, "scaleRatio", idle->scaleRatio, pp + "idleScale.");
                idle->duration = NumberOf(*s, "duration", idle->duration, pp + "idleScale.");
            }
            if (auto r = p.find("autoRotate"); r != p.end()) {
                auto* spin = prop->AddComponent<AutoRotate>();
                spin->rotationSpeed = NumberOf(*r, "rotationSpeed", spin->rotationSpeed, pp + "autoRotate.");
                spin->rotationAxis = Vec3Of(*r, "rotationAxis", spin->rotationAxis, pp + "autoRotate.");
            }
        }
    }
    return root;
}

}  // namespace

namespace SceneDressing {

SkinManager* Build(Scene& scene, Transform* parent) {
    GameObject* go = scene.CreateGameObject("SkinManager", parent);
    auto* manager = go->AddComponent<SkinManager>();
    const std::string source = Resources::PathOf(ASSET);
    std::string error;
    auto loaded = Resources::TryLoad(ASSET, error);
    if (!loaded) {
        Log::Error("Backgrounds are off: {0}", error);
        return manager;
    }
    const json& root = *loaded;
    try {
        if (!root.is_object()) throw Problem{"(file)", "must be an object"};
        manager->updateEveryNLevels = static_cast<int>(NumberOf(root, "updateEveryNLevels", 2, ""));
        if (manager->updateEveryNLevels < 1) throw Problem{"updateEveryNLevels", "must be 1 or more"};
        if (auto it = root.find("backgrounds"); it != root.end()) {
            if (!it->is_array()) throw Problem{"backgrounds", "must be a list"};
            for (size_t i = 0; i < it->size(); ++i)
                manager->backgrounds.push_back(BuildBackground(scene, go->transform(), (*it)[i],
                                                               "backgrounds[" + std::to_string(i) + "]."));
        }
        if (root.value("pointerHand", false)) {
            GameObject* handRoot = scene.CreateGameObject("PointerHand", go->transform());
            auto* controller = handRoot->AddComponent<AdsHandController>();
            GameObject* handObject = scene.CreateGameObject("Hand", handRoot->transform());
            auto* hand = handObject->AddComponent<SpriteRenderer>();
            hand->look.layer = ParticleLayer::Interface;
            hand->look.shape = ParticleShape::Circle;
            hand->color = {1, 1, 1, 0.85f};
            hand->size = {56, 56};
            controller->hand = hand;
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
    } catch (const Problem& p) {
        Log::Error("{0}: field '{1}' {2}; the backgrounds read so far are used.", source, p.field, p.what);
    }
    return manager;
}

}  // namespace SceneDressing
