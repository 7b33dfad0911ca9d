#pragma once
// Vector component edits and offsets, float comparison with a tolerance.
//
// The plain forms return a new vector; the Set…/Assign… forms edit the vector passed by
// reference in place and return that same vector.
#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace Orbel::Utilities {

class Maths {
public:
    Maths() = delete;

    // Maps [0, 1] onto [-1, 1]; a value outside [0, 1] logs "Value {0} should be between 0 and
    // 1." and gives 0.
    static float ZeroOneToMinusOneOne(float value01);

    static Vector2 ToVector2(float f) { return {f, f}; }
    static Vector3 ToVector3(float f) { return {f, f, f}; }
    static Vector3 ToVector3XZ(Vector2 v) { return {v.x, 0, v.y}; }
    static Vector3 ToVector3XY(Vector2 v) { return {v.x, v.y, 0}; }

    // 0 when |a - b| <= tolerance (the boundary counts as equal), else -1 when a < b, else 1.
    static int CompareFloats(float a, float b, float tolerance = 0.00001f) {
        if (std::fabs(a - b) <= tolerance) return 0;
        return a < b ? -1 : 1;
    }
    static bool FloatEquals(float a, float b, float tolerance = 0.00001f) {
        return CompareFloats(a, b, tolerance) == 0;
    }

    // --- Replace: one or two components set.
    static Vector3 ReplaceX(Vector3 v, float x) { return {x, v.y, v.z}; }
    static Vector3 ReplaceY(Vector3 v, float y) { return {v.x, y, v.z}; }
    static Vector3 ReplaceZ(Vector3 v, float z) { return {v.x, v.y, z}; }
    static Vector3 ReplaceX(Vector3 v, Vector3 other) { return {other.x, v.y, v.z}; }
    static Vector3 ReplaceY(Vector3 v, Vector3 other) { return {v.x, other.y, v.z}; }
    static Vector3 ReplaceZ(Vector3 v, Vector3 other) { return {v.x, v.y, other.z}; }
    static Vector2 ReplaceY(Vector2 v, float y) { return {v.x, y}; }
    static Vector3 ReplaceXY(Vector3 v, float x, float y) { return {x, y, v.z}; }
    static Vector3 ReplaceXZ(Vector3 v, float x, float z) { return {x, v.y, z}; }
    static Vector3 ReplaceYZ(Vector3 v, float y, float z) { return {v.x, y, z}; }
    static Vector3 ReplaceXY(Vector3 v, float f) { return {f, f, v.z}; }
    static Vector3 ReplaceXZ(Vector3 v, float f) { return {f, v.y, f}; }
    static Vector3 ReplaceYZ(Vector3 v, float f) { return {v.x, f, f}; }

    static Vector3& SetReplaceX(Vector3& v, float x) { return v.x = x, v; }
    static Vector3& SetReplaceY(Vector3& v, float y) { return v.y = y, v; }
    static Vector3& SetReplaceZ(Vector3& v, float z) { return v.z = z, v; }
    static Vector3& SetReplaceXY(Vector3& v, float x, float y) { return v.x = x, v.y = y, v; }
    static Vector3& SetReplaceXZ(Vector3& v, float x, float z) { return v.x = x, v.z = z, v; }
    // The 2D vector's x goes to x and its y to z (a point of the board).
    static Vector3& SetReplaceXZ(Vector3& v, Vector2 xz) { return SetReplaceXZ(v, xz.x, xz.y); }

    // Moves the transform in the board plane to (xz.x, current height, xz.y).
    static Transform* ReplacePositionXZ(Transform* transform, Vector2 xz);

    // --- Offset: component additions.
    static Vector3 Offset(Vector3 v, Vector3 offset) { return v + offset; }
    static Vector3 Offset(Vector3 v, float x, float y, float z) { return {v.x + x, v.y + y, v.z + z}; }
    static Vector3 OffsetX(Vector3 v, float x) { return {v.x + x, v.y, v.z}; }
    static Vector3 OffsetY(Vector3 v, float y) { return {v.x, v.y + y, v.z}; }
    static Vector3 OffsetZ(Vector3 v, float z) { return {v.x, v.y, v.z + z}; }
    static Vector3 OffsetX(Vector3 v, Vector3 other) { return OffsetX(v, other.x); }
    static Vector3 OffsetZ(Vector3 v, Vector3 other) { return OffsetZ(v, other.z); }
    static Vector3 OffsetYZ(Vector3 v, float y, float z) { return {v.x, v.y + y, v.z + z}; }

    static Vector3& SetOffsetX(Vector3& v, float x) { return v.x += x, v; }
    static Vector3& SetOffsetY(Vector3& v, float y) { return v.y += y, v; }
    static Vector3& SetOffsetZ(Vector3& v, float z) { return v.z += z, v; }
    static Vector3& SetOffsetZ(Vector3& v, Vector3 other) { return v.z += other.z, v; }

    // --- Scale.
    static Vector3 Scale(Vector3 v, float f) { return v * f; }
    static Vector3 ScaleX(Vector3 v, float f) { return {v.x * f, v.y, v.z}; }
    static Vector3 ScaleY(Vector3 v, float f) { return {v.x, v.y * f, v.z}; }
    static Vector3 ScaleZ(Vector3 v, float f) { return {v.x, v.y, v.z * f}; }
    static Vector2 ScaleX(Vector2 v, float f) { return {v.x * f, v.y}; }
    static Vector3 SetScale(Vector3 v, float f) { return v * f; }
    static Vector3& SetScaleX(Vector3& v, float f) { return v.x *= f, v; }

    // --- Absolute value of one component.
    static Vector3 AbsoluteX(Vector3 v) { return {std::fabs(v.x), v.y, v.z}; }
    static Vector3 AbsoluteY(Vector3 v) { return {v.x, std::fabs(v.y), v.z}; }
    static Vector3 AbsoluteZ(Vector3 v) { return {v.x, v.y, std::fabs(v.z)}; }
    // A 2D vector's second component stands for the board's z.
    static Vector2 AbsoluteZ(Vector2 v) { return {v.x, std::fabs(v.y)}; }

    // --- Keep one component, the other two set to 0.
    static Vector3 KeepX(Vector3 v) { return {v.x, 0, 0}; }
    static Vector3 KeepY(Vector3 v) { return {0, v.y, 0}; }
    static Vector3 KeepZ(Vector3 v) { return {0, 0, v.z}; }
    static Vector3& AssignKeepX(Vector3& v) { return v = KeepX(v); }
    static Vector3& AssignKeepY(Vector3& v) { return v = KeepY(v); }
    static Vector3& AssignKeepZ(Vector3& v) { return v = KeepZ(v); }

    // --- Negate one component.
    static Vector3 InvertX(Vector3 v) { return {-v.x, v.y, v.z}; }
    static Vector3 InvertY(Vector3 v) { return {v.x, -v.y, v.z}; }
    static Vector3 InvertZ(Vector3 v) { return {v.x, v.y, -v.z}; }
    static Vector3& AssignInvertX(Vector3& v) { return v.x = -v.x, v; }
    static Vector3& AssignInvertY(Vector3& v) { return v.y = -v.y, v; }
    static Vector3& AssignInvertZ(Vector3& v) { return v.z = -v.z, v; }

    static Vector3 Average(Vector3 v1, Vector3 v2) { return (v1 + v2) * 0.5f; }
    static float Average(float v1, float v2) { return (v1 + v2) * 0.5f; }
};

}  // namespace Orbel::Utilities
