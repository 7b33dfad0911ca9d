#pragma once
// Engine math: GLM vectors and quaternions with the engine's conventions.
//
// Convention: left-handed world, x right, y up, z forward (away from a default camera).
// Euler angles are in degrees and are applied z first, then x, then y
// (q = qy * qx * qz). A look rotation turns +z onto the forward direction, keeping y up.
// A +90 degree turn about y carries +z (forward) onto +x (right); about x it carries +y onto +z.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <cmath>
#include <limits>

#include "engine/core/FloatMath.h"

namespace Orbel {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Vector2Int = glm::ivec2;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

// A linear RGBA colour, each channel 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    // Opaque white, opaque black and fully transparent black.
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// Axis-aligned box, as centre and half size.
struct Bounds {
    Vector3 center{0};
    Vector3 extents{0};
    Bounds() = default;
    // A box around `c` of full size `size`.
    Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
    // The lowest and highest corners and the full size.
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
};

namespace Math {

constexpr float Deg2Rad = 0.017453292519943295f;
constexpr float TwoPi = 6.28318530718f;
constexpr float Rad2Deg = 57.29577951308232f;
constexpr float Epsilon = 1e-5f;

// No rotation.
inline Quaternion Identity() {
    return Quaternion(1, 0, 0, 0);
}

// Rotation of `radians` about the unit vector `axis` (the game's own sine: the same in every
// build).
inline Quaternion AngleAxisRadians(float radians, Vector3 axis) {
    float s = 0, c = 0;
    SinCos(radians * 0.5f, s, c);
    return Quaternion(c, axis * s);
}

// Rotation of `degrees` about `axis`, left-handed: +90 about y carries +z onto +x.
inline Quaternion AngleAxis(float degrees, Vector3 axis) {
    return AngleAxisRadians(degrees * Deg2Rad, glm::normalize(axis));
}

// Rotation from Euler angles in degrees, applied z, then x, then y (q = qy * qx * qz).
inline Quaternion Euler(Vector3 degrees) {
    Quaternion qx = AngleAxis(degrees.x, {1, 0, 0});
    Quaternion qy = AngleAxis(degrees.y, {0, 1, 0});
    Quaternion qz = AngleAxis(degrees.z, {0, 0, 1});
    return qy * qx * qz;
}
inline Quaternion Euler(float x, float y, float z) {
    return Euler(Vector3(x, y, z));
}

// Euler angles (degrees, each in [0, 360)) of a rotation, inverse of Euler().
Vector3 ToEuler(const Quaternion& q);

// Rotation that turns +z onto `forward` and keeps +y as close to `up` as possible.
// A zero forward gives the identity.
Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3(0, 1, 0));

// Spherical interpolation with t clamped to [0, 1], along the shorter arc.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);

// Angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);

// `v` held to [0, 1].
inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
// From `a` to `b` by `t`, clamped to [0, 1]; LerpUnclamped goes beyond.
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
// Length of `v`, and distance between two points.
inline float Magnitude(Vector3 v) {
    return glm::length(v);
}
inline float Distance(Vector3 a, Vector3 b) {
    return glm::length(a - b);
}
// `v` scaled to length 1; the zero vector for (near) zero vectors.
inline Vector3 Normalized(Vector3 v) {
    float l = glm::length(v);
    return l > Epsilon ? v / l : Vector3(0);
}

// Matrix that scales, then rotates, then moves.
Matrix4 TRS(Vector3 position, const Quaternion& rotation, Vector3 scale);

}  // namespace Math
}  // namespace Orbel
