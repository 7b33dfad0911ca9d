#pragma once
// Corners of boxes and grid/world conversions for grid puzzles.
#include "engine/core/Math.h"
#include "foundation/EnumMembers.h"

enum class Corner : int32_t {
    TopLeft = 0,
    TopRight = 1,
    BottomLeft = 2,
    BottomRight = 3,
};

template <>
struct EnumMembers<Corner> {
    static constexpr std::array<std::pair<Corner, std::string_view>, 4> values{{
        {Corner::TopLeft, "TopLeft"},
        {Corner::TopRight, "TopRight"},
        {Corner::BottomLeft, "BottomLeft"},
        {Corner::BottomRight, "BottomRight"},
    }};
};

namespace Orbel::Utilities {

// Corners of a box: Left/Right pick min.x/max.x, Up/Down max.y/min.y, Top/Bottom max.z/min.z.
class BoundsExtensionMethods {
public:
    BoundsExtensionMethods() = delete;

    static Vector3 UpTopLeft(const Bounds& b) { return {b.min().x, b.max().y, b.max().z}; }
    static Vector3 UpTopRight(const Bounds& b) { return {b.max().x, b.max().y, b.max().z}; }
    static Vector3 UpBottomLeft(const Bounds& b) { return {b.min().x, b.max().y, b.min().z}; }
    static Vector3 UpBottomRight(const Bounds& b) { return {b.max().x, b.max().y, b.min().z}; }
    static Vector3 DownTopLeft(const Bounds& b) { return {b.min().x, b.min().y, b.max().z}; }
    static Vector3 DownTopRight(const Bounds& b) { return {b.max().x, b.min().y, b.max().z}; }
    static Vector3 DownBottomLeft(const Bounds& b) { return {b.min().x, b.min().y, b.min().z}; }
    static Vector3 DownBottomRight(const Bounds& b) { return {b.max().x, b.min().y, b.min().z}; }

    static Vector3 DownBottomMiddle(const Bounds& b) {
        return {b.min().x + b.extents.x, b.min().y, b.min().z};
    }
    static Vector3 DownTopMiddle(const Bounds& b) {
        return {b.center.x, b.center.y + b.extents.y, b.center.z};
    }

    // The Up… corner of that name when zUp, the Down… one otherwise. A value outside Corner is
    // a programming error and throws std::out_of_range naming the parameter "corner".
    static Vector3 FromCorner(const Bounds& bounds, Corner corner, bool zUp);
};

// Grid cells to world points and back: "Front" grids stand in the x–y plane, "Top" grids lie
// in the board's x–z plane.
class Puzzle {
public:
    Puzzle() = delete;

    static Vector3 ToWorldPositionFront(Vector2Int cell, float offset) {
        return {static_cast<float>(cell.x) + offset, static_cast<float>(cell.y) + offset, 0};
    }
    static Vector3 ToWorldPositionFrontCenter(Vector2Int cell) { return ToWorldPositionFront(cell, 0.5f); }
    static Vector3 ToWorldPositionTop(Vector2Int cell, float offset) {
        return {static_cast<float>(cell.x) + offset, 0, static_cast<float>(cell.y) + offset};
    }
    static Vector3 ToWorldPositionTopCenter(Vector2Int cell) { return ToWorldPositionTop(cell, 0.5f); }
    static Vector2Int ToGridPositionFront(Vector3 world) {
        return {static_cast<int>(std::floor(world.x)), static_cast<int>(std::floor(world.y))};
    }
    static Vector2Int ToGridPositionTop(Vector3 world) {
        return {static_cast<int>(std::floor(world.x)), static_cast<int>(std::floor(world.z))};
    }
};

}  // namespace Orbel::Utilities
