#pragma once
// Scene dressing: the background that changes every few levels (its sky, the ground around the
// board, the board's own floor and wall colours, and props around it), a gentle endless pulse,
// a constant spin, and the on-screen hand that follows the pointer (for recording play; off
// unless the dressing asset turns it on).
//
// The backgrounds are authored in assets/skins/Backgrounds.json:
//   { "updateEveryNLevels": 2, "pointerHand": false,
//     "backgrounds": [ { "name": "Meadow", "sky": "#8FD3F4", "horizon": "#FDEBD3",
//                        "ground": "#9BD67A", "floor": "#FFF8EC", "walls": "#8FA8F0",
//                        "props": [ { "mesh": "sphere", "position": [x, y, z],
//                                     "scale": [x, y, z], "rotation": [x, y, z],
//                                     "color": "#5DB85B", "look": "lit",
//                                     "idleScale": { "scaleRatio": 1.05, "duration": 1.2 },
//                                     "autoRotate": { "rotationSpeed": 40, "rotationAxis": [0, 1, 0] } } ] }
//                                     ] }
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>
#include "engine/core/Event.h"

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/pool/ObjectPool.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

class LevelData;
namespace Orbel {
class GameObject;
class Scene;
class Transform;
class SpriteRenderer;
struct Template;
}  // namespace Orbel

// Four markers at the corners of the area the camera should frame, on the board's plane.
class CameraTargetPoints : public Orbel::Component {
public:
    Orbel::Transform* bottomLeft = nullptr;
    Orbel::Transform* topLeft = nullptr;
    Orbel::Transform* bottomRight = nullptr;
    Orbel::Transform* topRight = nullptr;

    // The markers' world positions: top left, top right, bottom left, bottom right (a missing
    // marker is left out).
    std::vector<Orbel::Vector3> Points() const;
    // Puts the markers on the plane y = 0 at the corners of the rectangle from `min` to `max`
    // (x across, z along the board; "top" is the far edge, max.z).
    void SetTargetPointPositions(Orbel::Vector3 min, Orbel::Vector3 max);
    void SetTargetPointPositions(const Orbel::Bounds& bounds) { SetTargetPointPositions(bounds.min(), bounds.max()); }
    bool WantsFrameCallbacks() const override { return false; }
};

// Marks the camera that draws the interface; it does nothing itself.
class UICamera : public Orbel::Component {
public:
    bool WantsFrameCallbacks() const override { return false; }
};

// The palette a background brings with it: the sky, and the colours it gives the board.
class BackgroundSkin : public Orbel::Component {
public:
    Orbel::Color floor{1, 0.97f, 0.93f, 1};
    Orbel::Color walls{0.6f, 0.64f, 0.9f, 1};
    bool WantsFrameCallbacks() const override { return false; }
    // Paints the board of the level being played (its floor and walls, not its cards).
    void PaintBoard(Orbel::GameObject* environment) const;
};

class SkinManager : public Orbel::Component {
public:
    static constexpr const char* TypeName = "SkinManager";

    int updateEveryNLevels = 2;
    std::vector<Orbel::GameObject*> backgrounds;

    Orbel::GameObject* CurrentBackground() const { return _currentBackground; }

    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

    void OnLoadLevelData(LevelData* levelData);
    void UpdateBackground(int levelIndex);

private:
    Orbel::Subscriptions _subscriptions;
    Orbel::GameObject* _currentBackground = nullptr;
    bool _reportedEmpty = false;
};

class IdleScale : public Orbel::Component {
public:
    bool automatic = true;
    float scaleRatio = 1.25f;
    float duration = 0.25f;
    Orbel::Ease ease = Orbel::Ease::InOutSine;

    void Awake() override;
    void Start() override;
    void OnDestroy() override { _tween.Kill(); }
    bool WantsFrameCallbacks() const override { return false; }
    void RestartTween() { _tween.Restart(); }
    void CompleteTween() { _tween.Complete(); }

private:
    Orbel::Tween _tween;
};

class AutoRotate : public Orbel::Component {
public:
    float rotationSpeed = 90;
    Orbel::Vector3 rotationAxis{0, 1, 0};
    void Update() override;
};

namespace Orbel {

// The hand drawn over the screen where the pointer is: smaller while pressed, and a ring that
// grows from every press.
class AdsHandController : public Component {
public:
    SpriteRenderer* hand = nullptr;
    Vector3 fingerDownScale{0.75f, 0.75f, 0.75f};
    float clickEffectDuration = 0.5f;
    Ease clickEffectEase = Ease::OutSine;
    const Template* clickEffectTemplate = nullptr;

    void Start() override;
    void Update() override;

private:
    Vector3 _handDefaultScale{1};
};

}  // namespace Orbel

namespace SceneDressing {

constexpr const char* ASSET = "skins/Backgrounds";

// Builds the backgrounds and the skin manager (and the pointer hand when the asset asks for it)
// under `parent`. A malformed asset is reported with the file and the field; what can be used is.
SkinManager* Build(Orbel::Scene& scene, Orbel::Transform* parent);
// Reads the backgrounds file `document` (named `file` in messages) into `manager`, building
// each background under it in `scene`. False with "<file>: <field>: <what was expected>" in
// `error` at the first problem; the backgrounds read before it stay.
bool Read(Orbel::Scene& scene, const nlohmann::json& document, const std::string& file, SkinManager& manager,
          std::string& error);
// Reads the backgrounds file in a scratch scene (the validator's and the fuzzer's check).
bool Validate(const nlohmann::json& document, const std::string& file, std::string& error);

}  // namespace SceneDressing
