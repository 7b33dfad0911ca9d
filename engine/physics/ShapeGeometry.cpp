#include "engine/physics/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace Orbel::ShapeGeometry {

namespace {

constexpr float kTiny = 1e-12f;

// Entry of a ray into a solid sphere; a start inside gives 0.
bool RaySphere(Vector3 o, Vector3 d, Vector3 c, float r, float& t) {
    Vector3 oc = o - c;
    float cc = glm::dot(oc, oc) - r * r;
    if (cc <= 0) {
        t = 0;
        return true;
    }
    float b = glm::dot(oc, d);
    float disc = b * b - cc;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    return t >= 0;
}

// Entry through the side of the infinite solid cylinder about segment ab, kept only where
// the entry point lies between the segment's ends. A start inside the infinite cylinder has
// no side entry (the end caps or an overlap at the start answer then).
bool RayCylinderSide(Vector3 o, Vector3 d, Vector3 a, Vector3 b, float r, float& t) {
    Vector3 axis = b - a;
    float len = glm::length(axis);
    if (len < 1e-6f) return false;
    Vector3 u = axis / len;
    Vector3 w = o - a;
    Vector3 dp = d - glm::dot(d, u) * u;
    Vector3 wp = w - glm::dot(w, u) * u;
    float A = glm::dot(dp, dp);
    if (A < kTiny) return false;
    float C = glm::dot(wp, wp) - r * r;
    if (C <= 0) return false;
    float B = glm::dot(wp, dp);
    float disc = B * B - A * C;
    if (disc < 0) return false;
    float tt = (-B - std::sqrt(disc)) / A;
    if (tt < 0) return false;
    float along = glm::dot(w + tt * d, u);
    if (along < 0 || along > len) return false;
    t = tt;
    return true;
}

// Entry of a ray into a capsule (segment ab, radius r); a start inside gives 0.
bool RayCapsule(Vector3 o, Vector3 d, Vector3 a, Vector3 b, float r, float& t) {
    Vector3 q = ClosestPointOnSegment(o, a, b);
    if (glm::dot(o - q, o - q) <= r * r) {
        t = 0;
        return true;
    }
    // Outside the capsule, the first entry into it is the first entry into one of its convex
    // parts: the side of the cylinder or either end sphere.
    bool hit = false;
    float best = 0, tt = 0;
    if (RayCylinderSide(o, d, a, b, r, tt)) {
        best = tt;
        hit = true;
    }
    if (RaySphere(o, d, a, r, tt) && (!hit || tt < best)) {
        best = tt;
        hit = true;
    }
    if (RaySphere(o, d, b, r, tt) && (!hit || tt < best)) {
        best = tt;
        hit = true;
    }
    t = best;
    return hit;
}

// Slab test of a ray against the axis-aligned box |x_i| <= h_i; a start inside gives 0.
bool RayAabb(Vector3 o, Vector3 d, Vector3 h, float& t) {
    float tmin = 0, tmax = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        float t1 = (-h[i] - o[i]) / d[i];
        float t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    t = tmin;
    return true;
}

Vector3 ToBoxLocal(const BoxShape& s, Vector3 p) {
    Vector3 rel = p - s.center;
    return {glm::dot(rel, s.axisX), rel.y, glm::dot(rel, s.axisZ)};
}
Vector3 ToBoxLocalDirection(const BoxShape& s, Vector3 d) {
    return {glm::dot(d, s.axisX), d.y, glm::dot(d, s.axisZ)};
}
Vector3 FromBoxLocal(const BoxShape& s, Vector3 p) {
    return s.center + p.x * s.axisX + Vector3(0, p.y, 0) + p.z * s.axisZ;
}

}  // namespace

Vector3 ClosestPointOnSegment(Vector3 p, Vector3 a, Vector3 b) {
    Vector3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    if (len2 < kTiny) return a;
    float f = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + f * ab;
}

Vector3 ClosestPoint(const CapsuleShape& s, Vector3 p) {
    Vector3 q = ClosestPointOnSegment(p, s.a, s.b);
    Vector3 off = p - q;
    float l = glm::length(off);
    if (l <= s.radius) return p;  // inside: the point itself
    return q + off * (s.radius / l);
}

Vector3 ClosestPoint(const BoxShape& s, Vector3 p) {
    Vector3 l = ToBoxLocal(s, p);
    Vector3 c = glm::clamp(l, -s.halfExtents, s.halfExtents);
    return FromBoxLocal(s, c);
}

float SignedDistance(const CapsuleShape& s, Vector3 p) {
    return glm::length(p - ClosestPointOnSegment(p, s.a, s.b)) - s.radius;
}

float SignedDistance(const BoxShape& s, Vector3 p) {
    Vector3 q = glm::abs(ToBoxLocal(s, p)) - s.halfExtents;
    float outside = glm::length(glm::max(q, Vector3(0)));
    float inside = std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
    return outside + inside;
}

bool Sweep(const CapsuleShape& s, Vector3 origin, Vector3 direction, float radius, float maxDistance,
           float& t) {
    float tt = 0;
    if (!RayCapsule(origin, direction, s.a, s.b, s.radius + radius, tt) || tt > maxDistance) return false;
    t = tt;
    return true;
}

bool Sweep(const BoxShape& s, Vector3 origin, Vector3 direction, float radius, float maxDistance, float& t) {
    Vector3 o = ToBoxLocal(s, origin);
    Vector3 d = ToBoxLocalDirection(s, direction);
    const Vector3 h = s.halfExtents;
    if (SignedDistance(s, origin) <= radius) {
        t = 0;
        return true;
    }
    // The box grown by the sphere is the union of the box grown along each axis and the
    // capsules round its twelve edges; its first entry is the first entry into any of them.
    bool hit = false;
    float best = 0, tt = 0;
    auto consider = [&](bool found) {
        if (found && (!hit || tt < best)) {
            best = tt;
            hit = true;
        }
    };
    if (radius <= 0) {
        consider(RayAabb(o, d, h, tt));
    } else {
        for (int axis = 0; axis < 3; ++axis) {
            Vector3 grown = h;
            grown[axis] += radius;
            consider(RayAabb(o, d, grown, tt));
        }
        for (int axis = 0; axis < 3; ++axis) {
            int i = (axis + 1) % 3, j = (axis + 2) % 3;
            for (int si = -1; si <= 1; si += 2)
                for (int sj = -1; sj <= 1; sj += 2) {
                    Vector3 a(0), b(0);
                    a[axis] = -h[axis];
                    b[axis] = h[axis];
                    a[i] = b[i] = si * h[i];
                    a[j] = b[j] = sj * h[j];
                    consider(RayCapsule(o, d, a, b, radius, tt));
                }
        }
    }
    if (!hit || best > maxDistance) return false;
    t = best;
    return true;
}

Vector3 SurfaceNormal(const CapsuleShape& s, Vector3 p, Vector3 fallback) {
    Vector3 n = p - ClosestPointOnSegment(p, s.a, s.b);
    float l = glm::length(n);
    return l > 1e-6f ? n / l : fallback;
}

Vector3 SurfaceNormal(const BoxShape& s, Vector3 p, Vector3 fallback) {
    Vector3 l = ToBoxLocal(s, p);
    // The face the point lies on (or nearest to): the axis where it is closest to the face.
    int best = -1;
    float bestGap = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        float gap = std::fabs(s.halfExtents[i] - std::fabs(l[i]));
        if (gap < bestGap) {
            bestGap = gap;
            best = i;
        }
    }
    if (best < 0) return fallback;
    Vector3 local(0);
    local[best] = l[best] >= 0 ? 1.0f : -1.0f;
    return local.x * s.axisX + Vector3(0, local.y, 0) + local.z * s.axisZ;
}

}  // namespace Orbel::ShapeGeometry
