#pragma once
// Procedural meshes, built on the CPU (no GL here) and uploaded once by the GL backend.
//
// Sizes, all centred on the origin:
//   "capsule"  height 2 along y, radius 0.5 (ends at y = ±1); the lower hemisphere is slot 1
//   "sphere"   diameter 1
//   "box"      1 × 1 × 1
//   "cylinder" height 2 along y, diameter 1; the two end caps are slot 1
//   "torus"    ring in the xz plane, ring radius 0.4, tube radius 0.1 (outer diameter 1)
//   "plane"    1 × 1 in the xz plane, facing +y
// Normals are unit length and point outwards; triangles wind counter-clockwise seen from
// outside in a right-handed view (the GL backend culls nothing, so winding never hides faces).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Orbel {

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    float slot;  // material slot, 0 or 1
};

// A mesh as built, before upload.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    Bounds bounds;  // of the vertices
};

class Mesh {
public:
    // The names above, in that order.
    static std::span<const std::string_view> Names();
    static bool IsKnown(std::string_view name);
    // The mesh of that name; none for an unknown name.
    static std::optional<MeshData> Build(std::string_view name);
};

}  // namespace Orbel
