#pragma once
// A fading trail behind a moving object (a coin flying to the counter): the places its object
// passed through over the last `time` seconds, drawn as a soft ribbon that narrows and fades
// towards its tail. Points are kept in a ring made once for `maxPoints`, so a trail allocates
// nothing while it runs. A disabled trail neither records nor draws; Clear forgets the points
// (a coin clears its trail before its flight, so no streak is drawn from where it was).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/ParticleRegistry.h"
#include "engine/render/ParticleSystemRenderer.h"

namespace Orbel {

class TrailRenderer : public Component {
public:
    struct Point {
        Vector3 position{0};
        double time = 0;
    };

    // Authored.
    float time = 0.35f;       // seconds a point stays
    float startWidth = 0.5f;  // world units at the head, narrowing to endWidth at the tail
    float endWidth = 0.05f;
    Color startColor = Color::White();  // head to tail
    Color endColor{1, 1, 1, 0};
    float minVertexDistance = 0.05f;  // a new point only after moving this far
    int maxPoints = 64;               // the ring made in Awake; the oldest point goes when it is full
    ParticleLook look;

    void Clear() { _count = 0; }
    int PointCount() const { return _count; }
    // Point i, 0 the newest. Warning: i must be below PointCount() (beyond it come stale points).
    const Point& PointAt(int i) const;
    // Seconds of game time now (what the ages are measured against).
    double Now() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Records the object's position for the frame.
    void LateUpdate() override;
    unsigned FrameCallbacks() const override { return LateFrame; }
    ~TrailRenderer() override;

    // The enabled trails of every scene.
    static const std::vector<TrailRenderer*>& Active() { return ParticleRegistry<TrailRenderer>::Active(); }

private:
    friend class ParticleRegistry<TrailRenderer>;
    void Record();
    std::vector<Point> _points;
    int _head = 0;  // slot of the newest point
    int _count = 0;
    int _registrySlot = -1;
};

// A picture that faces the camera (a coin): a quad of `size` world units (times the object's
// scale) painted with the look's shape. With `faceCamera` the quad turns with the camera and the
// object's rotation turns it further (a coin spinning about its own y narrows to its edge);
// without, it lies in the object's own x–y plane.
class SpriteRenderer : public Component {
public:
    ParticleLook look;
    Color color = Color::White();  // times the look's material colour
    Vector2 size{1, 1};
    bool faceCamera = true;

    // Enabled and its object active in the hierarchy.
    bool isVisible() const { return enabled() && gameObject() && gameObject()->activeInHierarchy(); }
    void OnEnable() override { ParticleRegistry<SpriteRenderer>::Add(this, _registrySlot); }
    void OnDisable() override { ParticleRegistry<SpriteRenderer>::Remove(_registrySlot); }
    ~SpriteRenderer() override { ParticleRegistry<SpriteRenderer>::Remove(_registrySlot); }
    bool WantsFrameCallbacks() const override { return false; }

    static const std::vector<SpriteRenderer*>& Active() { return ParticleRegistry<SpriteRenderer>::Active(); }

private:
    friend class ParticleRegistry<SpriteRenderer>;
    int _registrySlot = -1;
};

// A text label standing in the world (a floating match count, a coin counter): drawn centred on
// its object's position, facing the screen, `height` world units tall times the object's scale
// (y), in `color` with a soft outline. Labels live on the world layer and are drawn over it.
class WorldText : public Component {
public:
    std::string text;
    Color color = Color::White();
    Color outlineColor{0.1f, 0.1f, 0.2f, 0.7f};
    float height = 1;
    // Interface layer: the position is in interface pixels and height in pixels.
    ParticleLayer layer = ParticleLayer::World;

    void SetText(std::string t) { text = std::move(t); }
    // Enabled and its object active in the hierarchy.
    bool isVisible() const { return enabled() && gameObject() && gameObject()->activeInHierarchy(); }
    void OnEnable() override { ParticleRegistry<WorldText>::Add(this, _registrySlot); }
    void OnDisable() override { ParticleRegistry<WorldText>::Remove(_registrySlot); }
    ~WorldText() override { ParticleRegistry<WorldText>::Remove(_registrySlot); }
    bool WantsFrameCallbacks() const override { return false; }

    static const std::vector<WorldText*>& Active() { return ParticleRegistry<WorldText>::Active(); }

private:
    friend class ParticleRegistry<WorldText>;
    int _registrySlot = -1;
};

}  // namespace Orbel
