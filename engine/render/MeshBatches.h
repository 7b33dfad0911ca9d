#pragma once
// Collects every visible MeshRenderer of a scene into batches, one per (mesh, detail, look,
// opaque or see-through, mirrored, still), each an instance list sorted far to near, with the
// soft floor shadows under the shadow casters and the key of what the kept picture of the still
// renderers depends on. Gathering is plain CPU work (no GL here); MeshDrawer draws the batches.
//
// Round meshes are gathered at the coarsest detail that holds their outline on screen; spheres
// and capsules seen through a perspective camera, wholly between its near and far planes, go to
// the quad they are ray-cast on instead (unless ray casting is off).
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Orbel {

class Scene;
struct Lighting;

constexpr int kMeshLookCount = 2;    // lit, unlit
constexpr int kMeshDetailCount = 4;  // Mesh::Details()
// Each mesh's slots: its details, then the quad a sphere or capsule is ray-cast on (the others
// leave it empty).
constexpr int kMeshProxySlot = kMeshDetailCount;
constexpr int kSlotsPerMesh = kMeshDetailCount + 1;
constexpr int kMeshKinds = 10;  // Mesh::Names()
// Round meshes are drawn at the coarsest detail whose polygon falls short of the true outline
// by at most this many pixels: the outline itself is measured on the true shape in the shader,
// so the polygon only has to hold it, and the shading's interpolated normals stay smooth.
constexpr float kDetailTolerancePixels = 1.0f;

// What the shaders get of each mesh renderer.
struct MeshInstance {
    float model[16];
    float color0[4];
    float color1[4];
    float emission[4];
    float normal[12];  // inverse-transpose of the model's 3 × 3 part, as three padded columns
    // The camera in the mesh's own units, and 1 (0 when the model cannot be inverted: the edge
    // is left hard): the fragment shader measures how far its ray passes from the true shape.
    float cameraLocal[4];
};
constexpr int kMeshInstanceVec4s = 11;
static_assert(sizeof(MeshInstance) == kMeshInstanceVec4s * 4 * sizeof(float));

// A soft round shadow on the floor.
struct ShadowInstance {
    float x, z, radius, alpha;
};

// How the frame looks at the scene.
struct FrameView {
    Matrix4 viewProjection{1};
    Vector3 cameraPosition{0};
    float pixelsPerUnit = 1;  // screen pixels a world unit covers at clip w 1
    Vector2Int viewport{1};
    // The near and far planes of a perspective camera (none for an orthographic one, whose
    // spheres and capsules are then drawn as meshes).
    std::optional<Vector2> depthRange;
};

// The mesh's place in Mesh::Names(), or -1.
int MeshKindIndex(std::string_view name);

class MeshBatches {
public:
    static constexpr size_t kBatchesPerSlot = kMeshLookCount * 2 * 2 * 2;
    static constexpr size_t kBatchCount = static_cast<size_t>(kMeshKinds) * kSlotsPerMesh * kBatchesPerSlot;
    // Where the batch of a mesh slot (mesh × slots, see kSlotsPerMesh) sits among batches().
    static constexpr size_t Index(int meshSlot, int look, bool seeThrough, bool mirrored, bool still) {
        return static_cast<size_t>(
            (((meshSlot * kMeshLookCount + look) * 2 + (seeThrough ? 1 : 0)) * 2 + (mirrored ? 1 : 0)) * 2 +
            (still ? 1 : 0));
    }
    // The mesh slot of a batch, from its place.
    static constexpr int SlotOf(size_t batch) { return static_cast<int>(batch / kBatchesPerSlot); }

    MeshBatches();

    // Bounds of each mesh (its finest detail), which its floor shadow's size comes from.
    void SetMeshBounds(int mesh, const Bounds& bounds);
    void SetRayCastShapes(bool on) { _rayCastShapes = on; }

    // Empties the lists and fills them from the scene's active renderers, through `view`, with
    // `lighting` for the shadows; the still key also holds the light and `top`, the backdrop's
    // top colour. Unknown meshes and looks are logged once each.
    void Gather(const Scene& scene, const FrameView& view, const Lighting& lighting, Color top);

    // By Index(); each far to near.
    const std::array<std::vector<MeshInstance>, kBatchCount>& batches() const { return _batches; }
    const std::vector<MeshInstance>& Batch(int meshSlot, int look, bool seeThrough, bool mirrored,
                                           bool still) const {
        return _batches[Index(meshSlot, look, seeThrough, mirrored, still)];
    }
    const std::vector<ShadowInstance>& shadows() const { return _shadows; }
    // What the still renderers' picture is drawn from, as bytes: the camera, the light, the
    // viewport, then every still instance. Equal keys draw the same picture.
    const std::vector<uint8_t>& stillKey() const { return _stillKey; }
    int stillCount() const { return _stillCount; }

private:
    template <typename T>
    void AddToStillKey(const T& value) {
        const size_t at = _stillKey.size();
        _stillKey.resize(at + sizeof(T));
        std::memcpy(_stillKey.data() + at, &value, sizeof(T));
    }
    void ReportOnce(const std::string& key, const std::string& message);

    std::array<std::vector<MeshInstance>, kBatchCount> _batches;
    std::array<std::vector<std::pair<float, uint32_t>>, kBatchCount> _order;  // depth, instance
    std::vector<MeshInstance> _sorted;
    std::array<Bounds, kMeshKinds> _bounds{};
    std::vector<ShadowInstance> _shadows;
    std::vector<uint8_t> _stillKey;
    int _stillCount = 0;
    bool _rayCastShapes = true;
    std::set<std::string> _reported;
};

}  // namespace Orbel
