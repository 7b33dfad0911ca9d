#pragma once
// Exact 3D tests against the shapes of colliders, used by the physics queries. Bodies live in
// the board plane, so every shape stands upright: a capsule is a vertical segment with a
// radius, a box turns only about y.
#include "engine/core/Math.h"

namespace Orbel::ShapeGeometry {

struct CapsuleShape {
    Vector3 a{0}, b{0};  // ends of the core segment (equal for a sphere)
    float radius = 0;
};

struct BoxShape {
    Vector3 center{0};
    Vector3 axisX{1, 0, 0};  // the box's own x and z axes in the world; its y is the world's
    Vector3 axisZ{0, 0, 1};
    Vector3 halfExtents{0};
};

Vector3 ClosestPointOnSegment(Vector3 p, Vector3 a, Vector3 b);
Vector3 ClosestPoint(const CapsuleShape& s, Vector3 p);
Vector3 ClosestPoint(const BoxShape& s, Vector3 p);

// Distance from p to the shape's surface, negative inside.
float SignedDistance(const CapsuleShape& s, Vector3 p);
float SignedDistance(const BoxShape& s, Vector3 p);

// The first distance t in [0, maxDistance] at which a sphere of `radius` moving from `origin`
// along the unit `direction` touches the shape; a sphere that starts touching it gives 0.
// With radius 0 this is a ray cast. False when it never touches within maxDistance.
bool Sweep(const CapsuleShape& s, Vector3 origin, Vector3 direction, float radius, float maxDistance,
           float& t);
bool Sweep(const BoxShape& s, Vector3 origin, Vector3 direction, float radius, float maxDistance, float& t);

// Outward normal of the surface at (or nearest to) a point of it.
Vector3 SurfaceNormal(const CapsuleShape& s, Vector3 p, Vector3 fallback);
Vector3 SurfaceNormal(const BoxShape& s, Vector3 p, Vector3 fallback);

}  // namespace Orbel::ShapeGeometry
