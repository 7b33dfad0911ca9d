/*
 * Turns a collider's authored size into a placed physics shape and back into world space for
 * queries. Setters check and store the authored values and mark the shape dirty; PhysicsWorld
 * notices this at its next sync, calls ComputeFootprint and rebuilds the fixture if the footprint
 * differs. WorldCapsule and WorldBox go the other way, combining the body's current pose with the
 * stored offsets. The component callbacks only pass enabling, disabling, layer and parent changes
 * on to the world.
 */
#include "engine/physics/Collider.h"

#include <box2d/box2d.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace Orbel {

void Collider::SetCenter(Vector3 center) {
    _center = center;
    MarkShapeDirty();
}

// Box2D bodies hold only x and z, so the height is kept beside them.
float Collider::BodyY() const {
    return _rigidbody ? _rigidbody->_y : _staticY;
}

void Collider::ComputeFootprint(Vector3 bodyPosition, float angle) {
    const Transform* t = transform();
    Vector3 s = glm::abs(t->lossyScale());
    Vector3 w = t->TransformPoint(_center);
    // World z is the board's second axis, so it travels in b2Vec2's y. Undoing the body's turn
    // gives an offset that stays valid as the body moves: at angle 0, a body at (2, 0, 3) and a
    // centre at (3, 1, 5) give 1, 2 and a height offset of 1.
    b2Vec2 local = b2MulT(b2Rot(angle), b2Vec2(w.x - bodyPosition.x, w.z - bodyPosition.z));
    _localX = local.x;
    _localZ = local.y;
    _yOffset = w.y - bodyPosition.y;
    if (_kind == Kind::Capsule) {
        _radius = _radiusParam * std::max(s.x, s.z);
        // The caps count towards the height, which therefore cannot drop below the diameter. At
        // unit scale, height 2 and radius 0.5 leave a half segment of 0.5; height 0.5 leaves 0, a
        // sphere.
        float half = std::max(_heightParam * s.y * 0.5f, _radius);
        _halfSegment = half - _radius;
        _localAngle = 0;
    } else {
        _halfExtents = _sizeParam * s * 0.5f;
        _localAngle = PhysicsWorld::BoardAngle(t->rotation()) - angle;
    }
}

ShapeGeometry::CapsuleShape Collider::WorldCapsule() const {
    ShapeGeometry::CapsuleShape shape;
    if (!_body) return shape;
    b2Vec2 c = b2Mul(_body->GetTransform(), b2Vec2(_localX, _localZ));
    float y = BodyY() + _yOffset;
    shape.a = Vector3(c.x, y - _halfSegment, c.y);
    shape.b = Vector3(c.x, y + _halfSegment, c.y);
    shape.radius = _radius;
    return shape;
}

ShapeGeometry::BoxShape Collider::WorldBox() const {
    ShapeGeometry::BoxShape shape;
    if (!_body) return shape;
    b2Vec2 c = b2Mul(_body->GetTransform(), b2Vec2(_localX, _localZ));
    float angle = _body->GetAngle() + _localAngle;
    float cs = Math::Cos(angle), sn = Math::Sin(angle);
    shape.center = Vector3(c.x, BodyY() + _yOffset, c.y);
    shape.axisX = Vector3(cs, 0, sn);
    shape.axisZ = Vector3(-sn, 0, cs);
    shape.halfExtents = _halfExtents;
    return shape;
}

void Collider::OnEnable() {
    _world = &scene().GetOrAddSystem<PhysicsWorld>();
    _world->AddCollider(this);
}

void Collider::OnDisable() {
    if (_world) _world->RemoveCollider(this);
}

void Collider::OnLayerChanged() {
    if (_world && isActiveAndEnabled()) _world->RefilterCollider(this);
}

void Collider::OnTransformParentChanged() {
    // The nearest body above may have changed.
    if (_world && isActiveAndEnabled()) _world->Requeue(this);
}

void CapsuleCollider::SetRadius(float radius) {
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(radius >= 0) || !std::isfinite(radius)) {
        Log::Error("Capsule collider on '{0}': radius {1} must be zero or more; it stays {2}.",
                   gameObject()->name(), radius, _radiusParam);
        return;
    }
    _radiusParam = radius;
    MarkShapeDirty();
}

void CapsuleCollider::SetHeight(float height) {
    if (!(height >= 0) || !std::isfinite(height)) {
        Log::Error("Capsule collider on '{0}': height {1} must be zero or more; it stays {2}.",
                   gameObject()->name(), height, _heightParam);
        return;
    }
    _heightParam = height;
    MarkShapeDirty();
}

void BoxCollider::SetSize(Vector3 size) {
    bool ok = true;
    for (int i = 0; i < 3; ++i) ok = ok && size[i] >= 0 && std::isfinite(size[i]);
    if (!ok) {
        Log::Error("Box collider on '{0}': size ({1}, {2}, {3}) must not be negative; it stays as it was.",
                   gameObject()->name(), size.x, size.y, size.z);
        return;
    }
    _sizeParam = size;
    MarkShapeDirty();
}

}  // namespace Orbel
