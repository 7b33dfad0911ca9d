#pragma once
// The physics of one scene: a Box2D world whose (x, y) are the board's (x, z). Each fixed step,
// after the components' FixedUpdate, it brings in what changed outside the step (transforms
// moved or re-parented, colliders added, removed or resized), steps Box2D, then writes the
// bodies' places and turns back into their transforms.
#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSettings.h"

class b2World;
class b2Body;

namespace Orbel {

class Collider;
class Rigidbody;

// The scene's Box2D world (Scene::GetOrAddSystem<PhysicsWorld>()). It owns the Box2D bodies and
// fixtures; the colliders and bodies (components) own nothing of Box2D and join or leave the
// world as they are enabled and disabled. Game code queries it through Physics.
class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    // Applies authored settings: gravity, the scene's fixed step, solver effort, surfaces and
    // the layer collision matrix (existing colliders are refiltered at once).
    void SetSettings(const PhysicsSettings& settings);
    const PhysicsSettings& settings() const { return _settings; }

    // One Box2D step, with transforms mirrored in before and written back after.
    void OnFixedStep(float fixedSeconds) override;
    // Pushes transform changes made since the last step to the bodies now.
    void SyncTransforms() { Sync(0); }

    // Starts a new Box2D world holding what the old one held, put back in the scene's order
    // (bodies keep their velocities), with the colliders numbered again from 1. What a step
    // does depends on the world's past (where its broad phase filed each shape, the order of
    // its contacts); after this, the same bodies made in the same order step the same way
    // whatever the world went through before (a level played after others plays like the
    // first).
    void Restart();

    // The queries behind Physics' static calls (see Physics.h for what each returns).
    int OverlapSphere(Vector3 position, float radius, Collider** results, int resultsSize, int layerMask);
    int SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance, int layerMask,
                      std::vector<RaycastHit>& hits);
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, RaycastHit& hit);

    // Bodies and fixed colliders in the world now (tests and benchmarks).
    int BodyCount() const { return static_cast<int>(_bodies.size()); }
    int FixedColliderCount() const { return static_cast<int>(_statics.size()); }
    // The Box2D world itself.
    // Warning: bodies made or destroyed through it directly are unknown to the colliders; use it
    // to read (benchmarks, debugging), not to change the board.
    b2World& box2d() { return *_world; }

    // The board angle of a rotation (Box2D's angle: minus the turn about y, in radians) and back.
    static float BoardAngle(const Quaternion& rotation);
    static Quaternion FromBoardAngle(float angle);

private:
    friend class Rigidbody;
    friend class Collider;
    struct LayerFilter;
    struct Gather;

    void MakeWorld();  // an empty Box2D world with the settings, filter and query hooks
    void AddBody(Rigidbody* body);
    void RemoveBody(Rigidbody* body);
    void AddCollider(Collider* collider);
    void RemoveCollider(Collider* collider);
    void Requeue(Collider* collider);  // detach now, attach at the next sync
    void TakeLayer(Collider* collider);
    void Attach(Collider* collider);
    void Detach(Collider* collider);
    void RefreshAttached(Collider* collider);
    void BuildFixture(Collider* collider, b2Body* body);
    Rigidbody* FindRigidbodyFor(const Collider* collider) const;
    void RefilterCollider(Collider* collider);
    static void WakeTouching(b2Body* body);
    // Whether every shape of the body is a circle on its centre of mass, which is its origin:
    // the body covers the same ground at every angle.
    static bool TurnsInPlace(const b2Body* body);

    // dt > 0: before a step (kinematic moves become sweeps); 0: for a query.
    void Sync(float dt);
    void PushTransform(Rigidbody* body, float dt);
    void ApplyMoves(Rigidbody* body, float dt);
    void WriteBack();

    bool MaskHas(int layerMask, int layer) const {
        return layer >= 0 && ((static_cast<unsigned>(layerMask) >> layer) & 1u);
    }
    void GatherBox(float minX, float minZ, float maxX, float maxZ);
    void GatherRay(Vector3 origin, Vector3 end);

    Scene* _scene;
    PhysicsSettings _settings;
    std::unique_ptr<LayerFilter> _filter;
    std::unique_ptr<b2World> _world;
    std::unique_ptr<Gather> _gather;
    std::vector<Rigidbody*> _bodies;
    std::vector<Collider*> _statics;  // colliders with their own fixed body
    // What the last query-time sync saw; a query skips the walk when nothing changed since.
    uint64_t _seenTransformChanges = ~0ull;
    uint64_t _seenShapeChanges = ~0ull;
    std::vector<Collider*> _pending;  // enabled colliders waiting for their body
    uint32_t _nextColliderId = 1;

    // Query scratch, kept between queries so they allocate nothing once warm.
    struct Ranked {
        float key;
        uint32_t id;
        Collider* collider;
    };
    std::vector<Collider*> _found;
    std::vector<Ranked> _ranked;
    std::vector<Collider*> _scratchColliders;
};

}  // namespace Orbel
