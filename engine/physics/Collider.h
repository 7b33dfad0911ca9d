#pragma once
// Colliders give a game object a shape on the board. A collider belongs to the nearest
// Rigidbody on its object or above it and moves with it; without one it is a fixed part of
// the board (a wall). Its layer is its object's layer. Shapes scale with the transform.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/ShapeGeometry.h"

class b2Body;
class b2Fixture;

namespace Orbel {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
public:
    enum class Kind { Capsule, Box };

    // Capsule or box.
    Kind kind() const { return _kind; }
    // Centre of the shape in the object's local space.
    Vector3 center() const { return _center; }
    void SetCenter(Vector3 center);
    // The body the collider moves with; none for a fixed collider.
    Rigidbody* attachedRigidbody() const { return _rigidbody; }
    // A number that orders colliders the same way on every run (the order they joined the
    // physics world, counted again when it restarts); 0 before that.
    uint32_t id() const { return _id; }
    // Whether the collider is in the physics world now (active, enabled, shape built).
    bool IsInWorld() const { return _fixture != nullptr; }

    // The component that stands for this collider's object when a query finds it (a card for
    // its body), set by that component with a tag of its kind, so that query results are read
    // without searching the object's components. None once that component is destroyed.
    void SetQueryOwner(Component* owner, const void* kind) {
        _queryOwner = owner;
        _queryOwnerKind = owner ? kind : nullptr;
    }
    Component* QueryOwner(const void* kind) const {
        return _queryOwnerKind == kind ? _queryOwner.Get() : nullptr;
    }

    // The shape as the physics sees it now, in world space.
    ShapeGeometry::CapsuleShape WorldCapsule() const;
    ShapeGeometry::BoxShape WorldBox() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnLayerChanged() override;
    void OnTransformParentChanged() override;
    bool WantsFrameCallbacks() const override { return false; }

protected:
    explicit Collider(Kind kind) : _kind(kind) {}
    void MarkShapeDirty() {
        _shapeDirty = true;
        ++_shapeChangeCount;
    }
    static uint64_t ShapeChangeCount() { return _shapeChangeCount; }

    // Authored shape (local, before scaling).
    float _radiusParam = 0.5f;
    float _heightParam = 2.0f;
    Vector3 _sizeParam{1};

private:
    WeakRef<Component> _queryOwner;
    const void* _queryOwnerKind = nullptr;

    friend class PhysicsWorld;
    friend class Rigidbody;

    float BodyY() const;
    // Places the shape relative to a body origin at board position (x, z), board angle
    // `angle` and height `y`.
    void ComputeFootprint(Vector3 bodyPosition, float angle);

    Kind _kind;
    Vector3 _center{0};
    PhysicsWorld* _world = nullptr;
    Rigidbody* _rigidbody = nullptr;
    b2Body* _body = nullptr;  // the rigidbody's body, or the collider's own fixed body
    b2Fixture* _fixture = nullptr;
    bool _ownsBody = false;
    bool _pending = false;
    bool _shapeDirty = false;
    static inline thread_local uint64_t _shapeChangeCount = 0;  // of this thread's scenes
    bool _onBodyTransform = false;
    int _layer = 0;  // the object's layer, or -1 when it is outside 0..31
    uint32_t _id = 0;
    int _staticSlot = -1;
    uint64_t _syncedVersion = 0;
    // Footprint relative to the body origin.
    float _localX = 0, _localZ = 0, _localAngle = 0, _yOffset = 0, _staticY = 0;
    float _radius = 0, _halfSegment = 0;
    Vector3 _halfExtents{0};
};

// An upright capsule: a vertical segment of `height` (caps included) with `radius`; on the
// board it is a disc. The radius scales with the larger of the x and z scales, the height
// with the y scale.
class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(Kind::Capsule) {}
    // The authored radius and height (before the object's scale); setting one rebuilds the shape.
    float radius() const { return _radiusParam; }
    void SetRadius(float radius);
    float height() const { return _heightParam; }
    void SetHeight(float height);
};

// A box of `size` that turns with its object about y.
class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}
    // The authored size (before the object's scale); setting it rebuilds the shape.
    Vector3 size() const { return _sizeParam; }
    void SetSize(Vector3 size);
};

}  // namespace Orbel
