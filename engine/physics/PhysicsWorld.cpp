#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace Orbel {

namespace {

constexpr float kPi = 3.14159265358979f;

Collider* ColliderOf(b2Fixture* fixture) {
    return reinterpret_cast<Collider*>(fixture->GetUserData().pointer);
}

float WrapAngle(float a) {
    a = std::remainder(a, 2 * kPi);
    return a;
}

// Queries longer than this are cut for the broad phase (an endless cast still ends somewhere).
constexpr float kMaxQueryDistance = 1e5f;

// Box2D turns a body only through SetTransform, which also re-files each of its fixtures in the
// broad phase and has the next step look for new contacts. A body whose fixtures are all
// circles on its origin covers the same ground at every angle, so its turn alone is written
// into its transform and sweep, exactly as SetTransform writes them, and the broad phase is
// left alone. The two members are named through an explicit instantiation, which the language
// lets name private members.
template <typename Tag, typename Tag::type Member>
struct Reach {
    friend typename Tag::type Get(Tag) { return Member; }
};
struct BodyTransformTag {
    using type = b2Transform b2Body::*;
    friend type Get(BodyTransformTag);
};
struct BodySweepTag {
    using type = b2Sweep b2Body::*;
    friend type Get(BodySweepTag);
};
template struct Reach<BodyTransformTag, &b2Body::m_xf>;
template struct Reach<BodySweepTag, &b2Body::m_sweep>;

void TurnInPlace(b2Body* b, float angle) {
    b2Transform& xf = b->*Get(BodyTransformTag());
    b2Sweep& sweep = b->*Get(BodySweepTag());
    xf.q.Set(angle);
    sweep.a = angle;
    sweep.a0 = angle;
    sweep.c0 = sweep.c;  // the centre of mass is the origin: it stays where it is
}

}  // namespace

// Two fixtures meet only when their objects' layers collide in the authored matrix.
struct PhysicsWorld::LayerFilter : b2ContactFilter {
    const PhysicsSettings* settings = nullptr;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        return settings->LayersCollide(ColliderOf(a)->_layer, ColliderOf(b)->_layer);
    }
};

// Collects the colliders whose broad-phase boxes a query touches.
struct PhysicsWorld::Gather : b2QueryCallback {
    std::vector<Collider*>* out = nullptr;
    const b2BroadPhase* broadPhase = nullptr;
    bool ReportFixture(b2Fixture* fixture) override {
        out->push_back(ColliderOf(fixture));
        return true;
    }
    float RayCastCallback(const b2RayCastInput& input, int32 proxyId) {
        auto* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        out->push_back(ColliderOf(proxy->fixture));
        return input.maxFraction;
    }
};

PhysicsWorld::PhysicsWorld(Scene& scene)
    : _scene(&scene), _filter(std::make_unique<LayerFilter>()), _gather(std::make_unique<Gather>()) {
    _filter->settings = &_settings;
    _gather->out = &_found;
    MakeWorld();
    _found.reserve(1024);
    _ranked.reserve(1024);
    _scratchColliders.reserve(16);
}

PhysicsWorld::~PhysicsWorld() {
    // Components still holding bodies forget them; the b2World frees them all.
    for (Rigidbody* rb : _bodies) {
        rb->_body = nullptr;
        rb->_world = nullptr;
        for (Collider* c : rb->_colliders) {
            c->_body = nullptr;
            c->_fixture = nullptr;
            c->_rigidbody = nullptr;
            c->_world = nullptr;
        }
    }
    for (Collider* c : _statics) {
        c->_body = nullptr;
        c->_fixture = nullptr;
        c->_world = nullptr;
    }
    for (Collider* c : _pending) {
        c->_pending = false;
        c->_world = nullptr;
    }
}

void PhysicsWorld::MakeWorld() {
    _world = std::make_unique<b2World>(b2Vec2(_settings.gravity.x, _settings.gravity.z));
    _world->SetContactFilter(_filter.get());
    _world->SetContinuousPhysics(_settings.continuousCollision);
    _gather->broadPhase = &_world->GetContactManager().m_broadPhase;
}

void PhysicsWorld::Restart() {
    // What is in the world now, in the scene's order: roots as they were made, depth first.
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    for (Transform* root : _scene->RootTransforms()) {
        if (root->gameObject()->IsDestroyed()) continue;
        root->gameObject()->GetComponentsInChildren<Rigidbody>(bodies);
        root->gameObject()->GetComponentsInChildren<Collider>(colliders);
    }
    std::erase_if(bodies, [this](Rigidbody* rb) { return rb->_world != this || !rb->_body; });
    std::erase_if(colliders,
                  [this](Collider* c) { return c->_world != this || (!c->_fixture && !c->_pending); });
    // Everything out of the old world, bodies keeping how they move.
    for (Rigidbody* rb : bodies) {
        rb->_velocity = rb->velocity();
        rb->_angularVelocityY = rb->angularVelocity().y;
    }
    for (Rigidbody* rb : bodies) RemoveBody(rb);
    for (Collider* c : colliders) RemoveCollider(c);
    MakeWorld();
    _nextColliderId = 1;
    // And into the new one, numbered in that order (each collider waits for its body).
    for (Collider* c : colliders) AddCollider(c);
    for (Rigidbody* rb : bodies) AddBody(rb);
    _seenTransformChanges = ~0ull;
}

float PhysicsWorld::BoardAngle(const Quaternion& rotation) {
    Vector3 f = rotation * Vector3(0, 0, 1);
    float yaw;
    if (f.x * f.x + f.z * f.z > 1e-8f) {
        yaw = Math::Atan2(f.x, f.z);
    } else {
        Vector3 r = rotation * Vector3(1, 0, 0);  // looking straight up or down: use the right side
        yaw = Math::Atan2(-r.z, r.x);
    }
    return -yaw;
}

Quaternion PhysicsWorld::FromBoardAngle(float angle) {
    return Math::AngleAxisRadians(-angle, Vector3(0, 1, 0));
}

void PhysicsWorld::SetSettings(const PhysicsSettings& settings) {
    bool matrixChanged = settings.layerCollisionMasks != _settings.layerCollisionMasks;
    _settings = settings;
    _world->SetGravity(b2Vec2(settings.gravity.x, settings.gravity.z));
    _world->SetContinuousPhysics(settings.continuousCollision);
    _scene->SetFixedDeltaTime(settings.fixedTimestep);
    for (b2Body* b = _world->GetBodyList(); b; b = b->GetNext()) {
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            f->SetFriction(settings.friction);
            f->SetRestitution(settings.bounciness);
            if (matrixChanged) f->Refilter();
        }
        b->SetAwake(b->GetType() != b2_staticBody);
    }
}

// ---------------------------------------------------------------- bodies and colliders

bool PhysicsWorld::TurnsInPlace(const b2Body* b) {
    if (b->GetLocalCenter().x != 0 || b->GetLocalCenter().y != 0) return false;
    for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        if (f->GetShape()->GetType() != b2Shape::e_circle) return false;
        const b2Vec2& centre = static_cast<const b2CircleShape*>(f->GetShape())->m_p;
        if (centre.x != 0 || centre.y != 0) return false;
    }
    return true;
}

void PhysicsWorld::AddBody(Rigidbody* rb) {
    Transform* t = rb->transform();
    Vector3 p = t->position();
    Quaternion q = t->rotation();
    float angle = BoardAngle(q);
    b2BodyDef def;
    def.type = rb->_isKinematic ? b2_kinematicBody : b2_dynamicBody;
    def.position.Set(p.x, p.z);
    def.angle = angle;
    def.linearDamping = rb->_drag;
    def.angularDamping = rb->_angularDrag;
    def.gravityScale = rb->_useGravity ? 1.0f : 0.0f;
    def.allowSleep = true;
    if (!rb->_isKinematic) {
        def.linearVelocity.Set(rb->_velocity.x, rb->_velocity.z);
        def.angularVelocity = -rb->_angularVelocityY;
    }
    def.userData.pointer = reinterpret_cast<uintptr_t>(rb);
    rb->_body = _world->CreateBody(&def);
    rb->_velocity = Vector3(0);
    rb->_angularVelocityY = 0;
    rb->_y = p.y;
    rb->_tilt = glm::normalize(glm::inverse(FromBoardAngle(angle)) * q);
    rb->_tilted = std::fabs(std::fabs(rb->_tilt.w) - 1.0f) > 1e-6f;
    rb->_syncedVersion = t->version();
    rb->_lastX = p.x;
    rb->_lastZ = p.z;
    rb->_lastAngle = angle;
    rb->_hasMovePosition = rb->_hasMoveRotation = rb->_driven = rb->_hasDriveFrom = false;
    rb->_slot = static_cast<int>(_bodies.size());
    _bodies.push_back(rb);
    rb->ApplyMass();

    // Colliders already in the world that belong to this body now leave their old one.
    _scratchColliders.clear();
    rb->gameObject()->GetComponentsInChildren<Collider>(_scratchColliders);
    for (Collider* c : _scratchColliders)
        if (c->isActiveAndEnabled() && !c->_pending && c->_rigidbody != rb && FindRigidbodyFor(c) == rb)
            Requeue(c);
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
    if (!rb->_body) return;
    WakeTouching(rb->_body);
    for (Collider* c : rb->_colliders) {
        c->_body = nullptr;
        c->_fixture = nullptr;  // destroyed with the body
        c->_rigidbody = nullptr;
        if (c->isActiveAndEnabled() && !c->IsDestroyed()) {
            c->_pending = true;
            _pending.push_back(c);
        }
    }
    rb->_colliders.clear();
    _world->DestroyBody(rb->_body);
    rb->_body = nullptr;
    int slot = rb->_slot;
    _bodies[slot] = _bodies.back();
    _bodies[slot]->_slot = slot;
    _bodies.pop_back();
    rb->_slot = -1;
}

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->_pending || c->_fixture) return;
    c->_id = _nextColliderId++;
    c->_pending = true;
    _pending.push_back(c);
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    if (c->_pending) {
        _pending.erase(std::remove(_pending.begin(), _pending.end(), c), _pending.end());
        c->_pending = false;
    }
    Detach(c);
}

void PhysicsWorld::Requeue(Collider* c) {
    Detach(c);
    if (!c->_pending) {
        c->_pending = true;
        _pending.push_back(c);
    }
}

Rigidbody* PhysicsWorld::FindRigidbodyFor(const Collider* c) const {
    for (const Transform* t = c->transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>()) return rb->_body ? rb : nullptr;
    return nullptr;
}

void PhysicsWorld::BuildFixture(Collider* c, b2Body* body) {
    b2CircleShape circle;
    b2PolygonShape box;
    b2FixtureDef fd;
    if (c->_kind == Collider::Kind::Capsule) {
        circle.m_p.Set(c->_localX, c->_localZ);
        circle.m_radius = std::max(c->_radius, 1e-4f);
        fd.shape = &circle;
    } else {
        // Box2D needs some thickness; a flat box still blocks.
        float hx = std::max(c->_halfExtents.x, b2_linearSlop);
        float hz = std::max(c->_halfExtents.z, b2_linearSlop);
        box.SetAsBox(hx, hz, b2Vec2(c->_localX, c->_localZ), c->_localAngle);
        fd.shape = &box;
    }
    fd.density = 1.0f;
    fd.friction = _settings.friction;
    fd.restitution = _settings.bounciness;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
    c->_fixture = body->CreateFixture(&fd);
}

// The collider takes its object's layer; one outside 0..31 meets nothing and no query finds it.
void PhysicsWorld::TakeLayer(Collider* c) {
    const int layer = c->gameObject()->layer();
    if (layer < 0 || layer >= PhysicsSettings::LayerCount) {
        Log::Error(
            "Collider on '{0}' is on layer {1}; layers run from 0 to 31, so it meets nothing and no query "
            "finds it.",
            c->gameObject()->name(), layer);
        c->_layer = -1;
    } else {
        c->_layer = layer;
    }
}

void PhysicsWorld::Attach(Collider* c) {
    TakeLayer(c);
    Transform* ct = c->transform();
    if (Rigidbody* rb = FindRigidbodyFor(c)) {
        Transform* bt = rb->transform();
        c->_rigidbody = rb;
        c->_body = rb->_body;
        c->_ownsBody = false;
        c->_onBodyTransform = bt == ct;
        c->ComputeFootprint(Vector3(bt->position().x, rb->_y, bt->position().z), BoardAngle(bt->rotation()));
        BuildFixture(c, rb->_body);
        rb->_colliders.push_back(c);
        rb->ApplyMass();
        rb->_body->SetAwake(true);
    } else {
        Vector3 p = ct->position();
        float angle = BoardAngle(ct->rotation());
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position.Set(p.x, p.z);
        def.angle = angle;
        c->_body = _world->CreateBody(&def);
        c->_ownsBody = true;
        c->_rigidbody = nullptr;
        c->_onBodyTransform = true;
        c->_staticY = p.y;
        c->ComputeFootprint(p, angle);
        BuildFixture(c, c->_body);
        c->_staticSlot = static_cast<int>(_statics.size());
        _statics.push_back(c);
    }
    c->_syncedVersion = ct->version();
    c->_shapeDirty = false;
}

void PhysicsWorld::Detach(Collider* c) {
    if (!c->_fixture) return;
    if (c->_ownsBody) {
        WakeTouching(c->_body);
        _world->DestroyBody(c->_body);
        int slot = c->_staticSlot;
        _statics[slot] = _statics.back();
        _statics[slot]->_staticSlot = slot;
        _statics.pop_back();
        c->_staticSlot = -1;
    } else if (Rigidbody* rb = c->_rigidbody) {
        WakeTouching(c->_body);
        c->_body->DestroyFixture(c->_fixture);
        auto& list = rb->_colliders;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
        rb->ApplyMass();
        c->_body->SetAwake(true);
    }
    c->_fixture = nullptr;
    c->_body = nullptr;
    c->_rigidbody = nullptr;
    c->_ownsBody = false;
}

void PhysicsWorld::RefreshAttached(Collider* c) {
    // The shape changed relative to its body (resized, scaled, moved on a child): rebuild it
    // when its footprint really differs.
    float lx = c->_localX, lz = c->_localZ, la = c->_localAngle, r = c->_radius, hs = c->_halfSegment;
    Vector3 he = c->_halfExtents;
    if (c->_ownsBody) {
        Transform* t = c->transform();
        Vector3 p = t->position();
        float angle = BoardAngle(t->rotation());
        c->_staticY = p.y;
        c->ComputeFootprint(p, angle);
        c->_body->SetTransform(b2Vec2(p.x, p.z), angle);
    } else {
        Rigidbody* rb = c->_rigidbody;
        Transform* bt = rb->transform();
        Vector3 bp = bt->position();
        c->ComputeFootprint(Vector3(bp.x, rb->_y, bp.z), BoardAngle(bt->rotation()));
    }
    c->_syncedVersion = c->transform()->version();
    c->_shapeDirty = false;
    bool same = lx == c->_localX && lz == c->_localZ && la == c->_localAngle && r == c->_radius &&
                hs == c->_halfSegment && he == c->_halfExtents;
    if (same) return;
    b2Body* body = c->_body;
    WakeTouching(body);
    body->DestroyFixture(c->_fixture);
    BuildFixture(c, body);
    if (c->_rigidbody) c->_rigidbody->ApplyMass();
    body->SetAwake(body->GetType() != b2_staticBody);
}

void PhysicsWorld::RefilterCollider(Collider* c) {
    if (!c->_fixture) return;  // it takes its layer when it joins the world
    TakeLayer(c);
    // What rested on it must notice that it is gone; it must notice what it now meets.
    WakeTouching(c->_body);
    c->_fixture->Refilter();
    if (c->_body->GetType() != b2_staticBody) c->_body->SetAwake(true);
}

void PhysicsWorld::WakeTouching(b2Body* body) {
    for (b2ContactEdge* e = body->GetContactList(); e; e = e->next)
        if (e->contact->IsTouching()) e->other->SetAwake(true);
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::OnFixedStep(float fixedSeconds) {
    Sync(fixedSeconds);
    _world->Step(fixedSeconds, _settings.velocityIterations, _settings.positionIterations);
    WriteBack();
}

void PhysicsWorld::Sync(float dt) {
    // Queries run many times between steps (a match group asks once per card); when no
    // transform, shape or collider has changed since the last look there is nothing to bring in.
    if (dt <= 0 && _pending.empty() && _seenTransformChanges == Transform::ChangeCount() &&
        _seenShapeChanges == Collider::ShapeChangeCount())
        return;
    if (!_pending.empty()) {
        // Attach may not queue more; the list is walked by index in case it grows anyway.
        for (size_t i = 0; i < _pending.size(); ++i) {
            Collider* c = _pending[i];
            c->_pending = false;
            Attach(c);
        }
        _pending.clear();
    }
    for (Rigidbody* rb : _bodies) {
        Transform* t = rb->transform();
        const uint64_t v = t->version();
        const bool moved = v != rb->_syncedVersion;
        // A kinematic body a query already showed at its new place still sweeps there now.
        if (moved || (dt > 0 && rb->_hasDriveFrom)) {
            PushTransform(rb, dt);
            rb->_syncedVersion = v;
        }
        for (Collider* c : rb->_colliders) {
            // A collider on the body's own object changes with it (a scale); one on a child
            // object can also move on its own.
            bool changed = c->_shapeDirty ||
                           (c->_onBodyTransform ? moved : c->transform()->version() != c->_syncedVersion);
            if (changed) RefreshAttached(c);
        }
        if (dt > 0 && (rb->_hasMovePosition || rb->_hasMoveRotation)) ApplyMoves(rb, dt);
    }
    for (Collider* c : _statics)
        if (c->_shapeDirty || c->transform()->version() != c->_syncedVersion) RefreshAttached(c);
    _seenTransformChanges = Transform::ChangeCount();
    _seenShapeChanges = Collider::ShapeChangeCount();
}

void PhysicsWorld::PushTransform(Rigidbody* rb, float dt) {
    Transform* t = rb->transform();
    const Vector3 p = t->position();
    const Quaternion q = t->rotation();
    float angle = BoardAngle(q);
    rb->_y = p.y;
    rb->_tilt = glm::normalize(glm::inverse(FromBoardAngle(angle)) * q);
    rb->_tilted = std::fabs(std::fabs(rb->_tilt.w) - 1.0f) > 1e-6f;
    b2Body* b = rb->_body;
    if (b->GetType() == b2_kinematicBody) {
        b2Vec2 from = rb->_hasDriveFrom ? b2Vec2(rb->_fromX, rb->_fromZ) : b->GetPosition();
        float fromAngle = rb->_hasDriveFrom ? rb->_fromAngle : b->GetAngle();
        angle = fromAngle + WrapAngle(angle - fromAngle);  // keep turning the short way
        if (dt <= 0) {
            // A query looks before the step: show the body at its new place now, and remember
            // where the step has to sweep it from.
            if (!rb->_hasDriveFrom) {
                rb->_hasDriveFrom = true;
                rb->_fromX = from.x;
                rb->_fromZ = from.y;
                rb->_fromAngle = fromAngle;
            }
            b->SetTransform(b2Vec2(p.x, p.z), angle);
        } else {
            rb->_hasDriveFrom = false;
            b2Vec2 delta(p.x - from.x, p.z - from.y);
            if (delta.Length() <= _settings.maxKinematicSweep) {
                b->SetTransform(from, fromAngle);
                b->SetLinearVelocity((1.0f / dt) * delta);
                b->SetAngularVelocity((angle - fromAngle) / dt);
                rb->_driven = true;
                rb->_driveWritesBack = false;
                rb->_driveX = p.x;
                rb->_driveZ = p.z;
                rb->_driveAngle = angle;
            } else {
                b->SetTransform(b2Vec2(p.x, p.z), angle);
            }
        }
    } else {
        b->SetTransform(b2Vec2(p.x, p.z), angle);  // keeps its velocity
        b->SetAwake(true);
    }
    rb->_lastX = p.x;
    rb->_lastZ = p.z;
    rb->_lastAngle = angle;
}

void PhysicsWorld::ApplyMoves(Rigidbody* rb, float dt) {
    b2Body* b = rb->_body;
    b2Vec2 from = b->GetPosition();
    float fromAngle = b->GetAngle();
    b2Vec2 to = rb->_hasMovePosition ? b2Vec2(rb->_moveX, rb->_moveZ) : from;
    float toAngle = rb->_hasMoveRotation ? fromAngle + WrapAngle(rb->_moveAngle - fromAngle) : fromAngle;
    rb->_hasMovePosition = rb->_hasMoveRotation = false;
    if (b->GetType() == b2_kinematicBody) {
        b->SetLinearVelocity((1.0f / dt) * (to - from));
        b->SetAngularVelocity((toAngle - fromAngle) / dt);
        rb->_driven = true;
        rb->_driveWritesBack = true;
        rb->_driveX = to.x;
        rb->_driveZ = to.y;
        rb->_driveAngle = toAngle;
    } else {
        // A card steers its turn every step, converging on its resting orientation without
        // ever quite reaching it. A turn does not change what a round body touches, so it must
        // not keep a settled board awake nor touch the broad phase: only a move, or a turn of a
        // shape that is not round, wakes the body and re-files it.
        const bool moved = to.x != from.x || to.y != from.y;
        if (!moved && rb->_turnsInPlace) {
            if (toAngle != fromAngle) TurnInPlace(b, toAngle);
            return;
        }
        b->SetTransform(to, toAngle);
        if (moved || std::fabs(toAngle - fromAngle) > 1e-6f) b->SetAwake(true);
    }
}

void PhysicsWorld::WriteBack() {
    for (Rigidbody* rb : _bodies) {
        b2Body* b = rb->_body;
        if (rb->_driven) {
            // Land exactly where the sweep was going and stand still again.
            rb->_driven = false;
            b->SetTransform(b2Vec2(rb->_driveX, rb->_driveZ), rb->_driveAngle);
            b->SetLinearVelocity(b2Vec2_zero);
            b->SetAngularVelocity(0);
            if (!rb->_driveWritesBack) {
                rb->_lastX = rb->_driveX;
                rb->_lastZ = rb->_driveZ;
                rb->_lastAngle = rb->_driveAngle;
                continue;  // its transform is already there
            }
        }
        // Sleeping bodies are skipped by the comparison below (they do not move), but not by
        // their awake flag: a body that fell asleep in this step moved in it first.
        const b2Vec2 p = b->GetPosition();
        const float angle = b->GetAngle();
        if (p.x == rb->_lastX && p.y == rb->_lastZ && angle == rb->_lastAngle) continue;
        rb->_lastX = p.x;
        rb->_lastZ = p.y;
        rb->_lastAngle = angle;
        Quaternion q = FromBoardAngle(angle);
        if (rb->_tilted) q = q * rb->_tilt;
        Transform* t = rb->transform();
        t->SetPositionAndRotation(Vector3(p.x, rb->_y, p.y), q);
        const uint64_t v = t->version();
        rb->_syncedVersion = v;
        for (Collider* c : rb->_colliders)
            c->_syncedVersion = c->_onBodyTransform ? v : c->transform()->version();
    }
}

// ---------------------------------------------------------------- queries

void PhysicsWorld::GatherBox(float minX, float minZ, float maxX, float maxZ) {
    _found.clear();
    b2AABB box;
    box.lowerBound.Set(minX, minZ);
    box.upperBound.Set(maxX, maxZ);
    _world->QueryAABB(_gather.get(), box);
}

void PhysicsWorld::GatherRay(Vector3 origin, Vector3 end) {
    _found.clear();
    b2RayCastInput input;
    input.p1.Set(origin.x, origin.z);
    input.p2.Set(end.x, end.z);
    input.maxFraction = 1.0f;
    if ((input.p2 - input.p1).LengthSquared() < 1e-8f) {
        // Straight down (or up): the ray covers one point of the board.
        GatherBox(origin.x - 1e-3f, origin.z - 1e-3f, origin.x + 1e-3f, origin.z + 1e-3f);
        return;
    }
    _world->GetContactManager().m_broadPhase.RayCast(_gather.get(), input);
}

int PhysicsWorld::OverlapSphere(Vector3 position, float radius, Collider** results, int resultsSize,
                                int layerMask) {
    if (!results || resultsSize <= 0) {
        if (!results && resultsSize > 0)
            Log::Error("OverlapSphereNonAlloc needs a result buffer; none was given.");
        return 0;
    }
    if (!(radius >= 0) || !std::isfinite(radius)) {
        Log::Error("OverlapSphereNonAlloc: radius {0} must be zero or more.", radius);
        return 0;
    }
    Sync(0);
    GatherBox(position.x - radius, position.z - radius, position.x + radius, position.z + radius);
    _ranked.clear();
    for (Collider* c : _found) {
        if (!MaskHas(layerMask, c->_layer)) continue;
        float d = c->_kind == Collider::Kind::Capsule
                      ? ShapeGeometry::SignedDistance(c->WorldCapsule(), position)
                      : ShapeGeometry::SignedDistance(c->WorldBox(), position);
        if (d <= radius) _ranked.push_back({d, c->_id, c});
    }
    std::sort(_ranked.begin(), _ranked.end(),
              [](const Ranked& a, const Ranked& b) { return a.key != b.key ? a.key < b.key : a.id < b.id; });
    int n = std::min(resultsSize, static_cast<int>(_ranked.size()));
    for (int i = 0; i < n; ++i) results[i] = _ranked[i].collider;
    return n;
}

namespace {

template <typename Shape>
bool SweepHit(const Shape& shape, Collider* c, Vector3 o, Vector3 d, float radius, float maxDistance,
              RaycastHit& hit) {
    float t = 0;
    if (!ShapeGeometry::Sweep(shape, o, d, radius, maxDistance, t)) return false;
    hit.collider = c;
    hit.distance = t;
    if (t == 0) {
        hit.point = ShapeGeometry::ClosestPoint(shape, o);
        hit.normal = -d;
        return true;
    }
    Vector3 centre = o + t * d;
    Vector3 q = ShapeGeometry::ClosestPoint(shape, centre);
    Vector3 off = centre - q;
    float l = glm::length(off);
    hit.point = q;
    hit.normal = l > 1e-4f ? off / l : ShapeGeometry::SurfaceNormal(shape, q, -d);
    return true;
}

bool HitCollider(Collider* c, Vector3 o, Vector3 d, float radius, float maxDistance, RaycastHit& hit) {
    return c->kind() == Collider::Kind::Capsule
               ? SweepHit(c->WorldCapsule(), c, o, d, radius, maxDistance, hit)
               : SweepHit(c->WorldBox(), c, o, d, radius, maxDistance, hit);
}

bool ValidCast(const char* what, float radius, Vector3 direction, float maxDistance, Vector3& unit) {
    float len = glm::length(direction);
    if (!(len > 1e-6f) || !std::isfinite(len)) {
        Log::Error("{0}: the direction ({1}, {2}, {3}) has no length.", what, direction.x, direction.y,
                   direction.z);
        return false;
    }
    if (!(radius >= 0) || !std::isfinite(radius) || !(maxDistance >= 0)) {
        Log::Error("{0}: radius {1} and distance {2} must be zero or more.", what, radius, maxDistance);
        return false;
    }
    unit = direction / len;
    return true;
}

}  // namespace

int PhysicsWorld::SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                int layerMask, std::vector<RaycastHit>& hits) {
    hits.clear();
    Vector3 d;
    if (!ValidCast("SphereCastAll", radius, direction, maxDistance, d)) return 0;
    maxDistance = std::min(maxDistance, kMaxQueryDistance);
    Sync(0);
    Vector3 end = origin + d * maxDistance;
    GatherBox(std::min(origin.x, end.x) - radius, std::min(origin.z, end.z) - radius,
              std::max(origin.x, end.x) + radius, std::max(origin.z, end.z) + radius);
    RaycastHit hit;
    for (Collider* c : _found) {
        if (!MaskHas(layerMask, c->_layer)) continue;
        if (HitCollider(c, origin, d, radius, maxDistance, hit)) hits.push_back(hit);
    }
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.collider->id() < b.collider->id();
    });
    return static_cast<int>(hits.size());
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                           RaycastHit& hit) {
    Vector3 d;
    if (!ValidCast("Raycast", 0, direction, maxDistance, d)) return false;
    maxDistance = std::min(maxDistance, kMaxQueryDistance);
    Sync(0);
    GatherRay(origin, origin + d * maxDistance);
    bool found = false;
    RaycastHit best, candidate;
    for (Collider* c : _found) {
        if (!MaskHas(layerMask, c->_layer)) continue;
        float inside = c->_kind == Collider::Kind::Capsule
                           ? ShapeGeometry::SignedDistance(c->WorldCapsule(), origin)
                           : ShapeGeometry::SignedDistance(c->WorldBox(), origin);
        if (inside < 0) continue;  // a ray does not meet a collider from within
        if (!HitCollider(c, origin, d, 0, maxDistance, candidate)) continue;
        if (!found || candidate.distance < best.distance ||
            (candidate.distance == best.distance && candidate.collider->id() < best.collider->id())) {
            best = candidate;
            found = true;
        }
    }
    if (found) {
        // A ray that starts on the surface still leaves along the outward normal.
        if (best.distance == 0) {
            best.normal = best.collider->kind() == Collider::Kind::Capsule
                              ? ShapeGeometry::SurfaceNormal(best.collider->WorldCapsule(), best.point, -d)
                              : ShapeGeometry::SurfaceNormal(best.collider->WorldBox(), best.point, -d);
        }
        hit = best;
    }
    return found;
}

}  // namespace Orbel
