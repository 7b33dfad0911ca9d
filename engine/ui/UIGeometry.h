#pragma once
// Small geometry of the interface: rectangles, 2D affine placements and text anchors.
//
// Interface space: x to the right, y up, like screen points (origin at the bottom-left of the
// screen). Canvas units are screen pixels divided by the canvas's scale factor.
#include <algorithm>

#include "engine/core/Math.h"

namespace Orbel::UI {

// An axis-aligned rectangle: its lower-left corner and its size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    static Rect MinMax(Vector2 min, Vector2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool Overlaps(const Rect& o) const {
        return o.x <= xMax() && o.xMax() >= x && o.y <= yMax() && o.yMax() >= y;
    }
    // The common part (zero size when they do not meet).
    Rect Intersect(const Rect& o) const {
        Vector2 lo = glm::max(min(), o.min());
        Vector2 hi = glm::max(lo, glm::min(max(), o.max()));
        return MinMax(lo, hi);
    }
    bool operator==(const Rect&) const = default;
};

// A 2D affine map (rotation, scale, translation): p' = linear * p + offset.
struct Affine2 {
    glm::mat2 linear{1.0f};
    Vector2 offset{0};

    Vector2 Apply(Vector2 p) const { return linear * p + offset; }
    Vector2 ApplyVector(Vector2 v) const { return linear * v; }
    Affine2 operator*(const Affine2& o) const { return {linear * o.linear, linear * o.offset + offset}; }
    // The inverse; false when the map squashes everything flat (a zero scale).
    bool TryInverse(Affine2& out) const {
        float det = glm::determinant(linear);
        if (std::fabs(det) < 1e-12f) return false;
        out.linear = glm::inverse(linear);
        out.offset = -(out.linear * offset);
        return true;
    }
    static Affine2 Translate(Vector2 t) { return {glm::mat2(1.0f), t}; }
    // Scale, then a turn of `degrees` counter-clockwise, then a move to `t`.
    static Affine2 TRS(Vector2 t, float degrees, Vector2 scale) {
        float r = degrees * Math::Deg2Rad;
        float c = Math::Cos(r), s = Math::Sin(r);
        glm::mat2 rot(c, s, -s, c);  // columns
        return {rot * glm::mat2(scale.x, 0, 0, scale.y), t};
    }
};

// Where content sits inside its rectangle (text, layout group children).
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// 0, 0.5 or 1 across (x) and up (y) for an anchor.
inline Vector2 AnchorFraction(TextAnchor a) {
    const int i = static_cast<int>(a), column = i % 3, row = i / 3;
    return {static_cast<float>(column) * 0.5f, 1.0f - static_cast<float>(row) * 0.5f};
}

}  // namespace Orbel::UI
