#pragma once
// Physics queries on the current scene's world. Every query is answered exactly in 3D from the
// colliders' shapes, sees transforms moved since the last step, returns results in the same
// order on every run and allocates nothing beyond what the caller hands it.
#include <array>
#include <cstddef>
#include <vector>

#include "engine/core/Math.h"

namespace Orbel {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point{0};    // on the collider's surface
    Vector3 normal{0};   // outward at the point; against the cast for a start overlap
    float distance = 0;  // along the cast; 0 when the collider overlapped the start

    // The hit collider's transform and body (none for a fixed collider); null without a hit.
    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

class Physics {
public:
    static constexpr int AllLayers = -1;
    // The mask of one layer (0..31); 0 for a layer out of range.
    static constexpr int LayerMask(int layer) {
        return layer >= 0 && layer < 32 ? static_cast<int>(1u << layer) : 0;
    }

    // Colliders on `layerMask` that touch the sphere, nearest first (by distance from the
    // centre to each shape; ties by collider id), at most `resultsSize` of them. Returns the
    // number written.
    static int OverlapSphereNonAlloc(Vector3 position, float radius, Collider** results, int resultsSize,
                                     int layerMask = AllLayers);
    template <size_t N>
    static int OverlapSphereNonAlloc(Vector3 position, float radius, std::array<Collider*, N>& results,
                                     int layerMask = AllLayers) {
        return OverlapSphereNonAlloc(position, radius, results.data(), static_cast<int>(N), layerMask);
    }

    // Every collider the sphere touches while moving `maxDistance` along `direction`, in
    // order along the sweep (ties by collider id); colliders it touches at the start come
    // first, at distance 0. `hits` is cleared and filled; returns its size.
    static int SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                             int layerMask, std::vector<RaycastHit>& hits);

    // The nearest collider the ray meets within `maxDistance` (a collider the ray starts
    // inside is not met).
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, RaycastHit& hit);

    // Brings transforms moved since the last step into the world now (queries do this
    // themselves).
    static void SyncTransforms();
};

}  // namespace Orbel
