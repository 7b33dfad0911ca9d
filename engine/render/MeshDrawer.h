#pragma once
// The GL side of the mesh batches (MeshBatches gathers them): the meshes uploaded once at every
// detail, one vertex array and instance buffer a batch, the mesh and ray-cast programs, and the
// passes that draw a frame's batches and floor shadows.
//
// Each batch is one instanced draw, far to near, so smoothed outlines blend over what lies
// behind them; back faces of closed meshes are culled; the plane is lit at its vertices.
// Spheres' and capsules' quads and the shadows are drawn as plain quads, each corner carrying
// its instance (a software GL runs its whole vertex pipeline once for each instance of an
// instanced draw, while four plain vertices a quad cost it nothing extra).
//
// Needs a current GL context for everything but the constructor.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Gl.h"
#include "engine/render/MeshBatches.h"

namespace Orbel {

struct Lighting;
struct RenderStats;

// Which meshes a pass draws, in the drawing order (the floor first, then the walls, then what
// stands on them, which blends its outline over them).
enum class MeshGroup {
    All,
    Floor,    // the plane
    OnFloor,  // every mesh but the plane
};

// What one pass over the batches draws.
struct MeshPass {
    bool seeThrough = false;  // the see-through batches, else the opaque ones
    bool still = false;       // the still renderers' batches, else the others
    MeshGroup meshes = MeshGroup::All;
    // Only the pixels each shape covers whole, hard and unblended (the first of two passes that
    // draw touching boxes, like walls, so no pixel along a joint shows what lies behind).
    bool solidOnly = false;
    // Drawn into multisampled buffers: meshes whose polygons are their shape (or hold it within a
    // pixel) take their edges from the samples instead of the shader (see OutlineShape).
    bool multisampled = false;
};

// The true shape a mesh's edges are smoothed against in the shader (MESH_SHAPE, see
// MeshFragment): spheres, capsules, cylinders and tori grow by a pixel or so on screen so the
// outer half of the edge has fragments too; boxes smooth their outline edges and mix the light of
// two faces in sight where they meet; flat shapes their faces' outline. Drawn multisampled, the
// meshes whose polygons are the shape, or hold it within a pixel, take their edges from the
// samples; spheres, capsules and tori, whose polygons only approach their outline, are still
// measured.
int OutlineShape(std::string_view mesh, bool multisampled);
constexpr int kOutlineShapes = 7;

class MeshDrawer {
public:
    MeshDrawer() = default;
    ~MeshDrawer();
    MeshDrawer(const MeshDrawer&) = delete;
    MeshDrawer& operator=(const MeshDrawer&) = delete;

    // Compiles the programs (`prefix`: the shaders' version line) and uploads the meshes;
    // false with the reason when GL refuses.
    bool Initialize(const std::string& prefix, std::string& error);
    // The finest detail's bounds of each mesh, by Mesh::Names() (once initialized).
    const Bounds& MeshBoundsOf(int mesh) const { return _meshes[static_cast<size_t>(mesh) * kSlotsPerMesh].bounds; }

    // Draws the batches `pass` names through `view`, depth-tested, opaque ones writing depth.
    // Leaves face culling off and the front faces counter-clockwise.
    void Draw(const MeshBatches& batches, const FrameView& view, const Lighting& lighting, const MeshPass& pass,
              RenderStats& stats);
    // The soft floor shadows, one draw for all (blending and depth as the caller set them).
    void DrawShadows(const MeshBatches& batches, const FrameView& view, RenderStats& stats);

private:
    struct GpuMesh {
        bool present = false;     // the slot has something to draw
        GLuint vbo = 0, ebo = 0;  // none for a ray-cast quad, whose corners come from its instances
        GLsizei indexCount = 0;
        int vertexCount = 0;
        Bounds bounds;
    };
    struct GpuBatch {
        GLuint vao = 0, instanceVbo = 0;
    };
    // Makes the quad index buffer hold at least `quads` quads; `vao` (which binds it) is bound.
    void EnsureQuadIndices(int quads, GLuint vao);
    // Draws one quad for each of `items` through `vao` (bound, with its vertex buffer): each
    // item copied to the quad's four corners in `corners`, which is kept from frame to frame.
    template <typename T>
    void DrawQuads(const std::vector<T>& items, std::vector<T>& corners, GLuint vao);

    bool _initialized = false;
    // By mesh × slot (details, then the ray-cast quad); a mesh that is not round has detail 0
    // only, and only spheres and capsules have the quad (the others are left empty).
    std::array<GpuMesh, static_cast<size_t>(kMeshKinds) * kSlotsPerMesh> _meshes{};
    // By MeshBatches::Index.
    std::array<GpuBatch, MeshBatches::kBatchCount> _batches{};
    GLuint _meshPrograms[kOutlineShapes] = {};  // by the shape their outline is measured against
    GLuint _flatMeshProgram = 0;
    GLuint _rayCastPrograms[2] = {0, 0};  // spheres, capsules
    GLuint _shadowProgram = 0, _shadowVao = 0, _shadowVbo = 0;
    // One index buffer (the quad pattern) serves every quad drawn.
    GLuint _quadEbo = 0;
    int _quadEboQuads = 0;
    std::vector<uint32_t> _quadIndices;
    std::vector<MeshInstance> _cornerInstances;
    std::vector<ShadowInstance> _shadowCorners;
};

}  // namespace Orbel
