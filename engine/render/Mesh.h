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
//   "triangle", "diamond", "star", "heart"
//              flat shapes of the xz plane (tip or top towards +z) stood up as slabs 1 thick
//              along y, filling 1 along their longer side: the triangle is 1 × 0.866, the
//              diamond (a tall rhombus) 0.6 × 1, the star (five broad points) 1 × 0.951, the
//              heart 1 × 0.903 (x × z)
// Normals are unit length and point outwards; triangles wind counter-clockwise seen from
// outside in a right-handed view. Every mesh but the plane is closed, so the GL backend culls
// their back faces (the plane is drawn from both sides).
//
// The round meshes come in several details (segments around their axis, Details()), so that
// something small on screen is drawn with as few triangles as still look round.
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
    // On the two faces of a flat shape ("triangle", "diamond", "star", "heart"), whose every
    // triangle has one edge on the shape's outline: the vertex's distance to that edge's line
    // (z; 0 on the outline, positive inside), so the shader can measure the outline, and how a
    // corner of the outline moves when its two edges move out by one (x, y as the face's x, z;
    // at once for every triangle that shares the corner, so the face stays whole); w 1 there,
    // 0 on every other face.
    Vector4 outline{0};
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
    // The mesh of that name at detail `detail` (an index into Details(); 0, the finest, by
    // default; clamped); none for an unknown name. Only round meshes differ between details.
    static std::optional<MeshData> Build(std::string_view name, int detail = 0);
    // Segments around the axis of a round mesh at each detail, finest first.
    static std::span<const int> Details();
    // Whether the mesh has details to choose from (the lathed ones: sphere, capsule, cylinder,
    // torus).
    static bool IsRound(std::string_view name);
    // The coarsest detail whose outline falls short of the round shape's by at most
    // `tolerancePixels` when the shape's radius covers `radiusPixels` on screen.
    static int DetailFor(float radiusPixels, float tolerancePixels);
};

}  // namespace Orbel
