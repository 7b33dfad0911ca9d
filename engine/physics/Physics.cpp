/*
 * Forwards each static query to the PhysicsWorld of the current scene, looked up afresh on every
 * call. Without a scene or a world, queries find nothing and syncing does nothing.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace Orbel {

namespace {
PhysicsWorld* CurrentWorld() {
    Scene* s = Scene::Current();
    return s ? s->GetSystem<PhysicsWorld>() : nullptr;
}
}  // namespace

Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}
Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

int Physics::OverlapSphereNonAlloc(Vector3 position, float radius, Collider** results, int resultsSize,
                                   int layerMask) {
    PhysicsWorld* w = CurrentWorld();
    return w ? w->OverlapSphere(position, radius, results, resultsSize, layerMask) : 0;
}

int Physics::SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance, int layerMask,
                           std::vector<RaycastHit>& hits) {
    PhysicsWorld* w = CurrentWorld();
    if (!w) {
        // Clearing here keeps the promise that `hits` holds only this cast's results, even when
        // there is no world to ask.
        hits.clear();
        return 0;
    }
    return w->SphereCastAll(origin, radius, direction, maxDistance, layerMask, hits);
}

// `hit` is written only when something is met, so on false it still holds whatever the caller had
// in it.
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, RaycastHit& hit) {
    PhysicsWorld* w = CurrentWorld();
    return w && w->Raycast(origin, direction, maxDistance, layerMask, hit);
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = CurrentWorld()) w->SyncTransforms();
}

}  // namespace Orbel
