#include "engine/render/MeshDrawer.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/GlProgram.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shaders.h"

namespace Orbel {

namespace {

// How far round shapes grow on screen so their smoothed edge has fragments outside the true
// outline: half a pixel of ramp plus the polygon's shortfall.
constexpr float kEdgeGrowPixels = 0.5f + kDetailTolerancePixels;
// How far a ray-cast shape's quad reaches past its outline: the half pixel of ramp outside it,
// and a half pixel more so no pixel centre of the ramp falls off the quad.
constexpr float kProxyGrowPixels = 1.0f;
constexpr float kFloorShadowY = 0.01f;

// The order batches are drawn in: the floor first (then the backdrop around it), the walls,
// then what stands on them, which blends its outline over them.
const std::array<int, kMeshKinds>& MeshOrder() {
    static const std::array<int, kMeshKinds> order = {
        MeshKindIndex("plane"),    MeshKindIndex("box"),     MeshKindIndex("capsule"), MeshKindIndex("sphere"),
        MeshKindIndex("cylinder"), MeshKindIndex("torus"),   MeshKindIndex("triangle"), MeshKindIndex("diamond"),
        MeshKindIndex("star"),     MeshKindIndex("heart")};
    return order;
}

}  // namespace

int OutlineShape(std::string_view mesh, bool multisampled) {
    if (mesh == "sphere") return 1;
    if (mesh == "capsule") return 2;
    if (mesh == "torus") return 5;
    if (multisampled) return 0;
    if (mesh == "box") return 3;
    if (mesh == "cylinder") return 4;
    if (mesh == "triangle" || mesh == "diamond" || mesh == "star" || mesh == "heart") return 6;
    return 0;
}

MeshDrawer::~MeshDrawer() {
    for (auto& m : _meshes) {
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ebo) glDeleteBuffers(1, &m.ebo);
    }
    for (auto& b : _batches) {
        if (b.vao) glDeleteVertexArrays(1, &b.vao);
        if (b.instanceVbo) glDeleteBuffers(1, &b.instanceVbo);
    }
    if (!_initialized) return;
    glDeleteVertexArrays(1, &_shadowVao);
    glDeleteBuffers(1, &_shadowVbo);
    glDeleteBuffers(1, &_quadEbo);
    for (GLuint program : _meshPrograms) glDeleteProgram(program);
    glDeleteProgram(_flatMeshProgram);
    for (GLuint program : _rayCastPrograms) glDeleteProgram(program);
    glDeleteProgram(_shadowProgram);
}

bool MeshDrawer::Initialize(const std::string& prefix, std::string& error) {
    for (int shape = 0; shape < kOutlineShapes; ++shape) {
        const std::string define = prefix + "#define MESH_SHAPE " + std::to_string(shape) + "\n";
        _meshPrograms[shape] =
            LinkShaderProgram(define + Shaders::MeshInstance + Shaders::MeshLighting + Shaders::MeshVertex,
                              define + Shaders::MeshLighting + Shaders::MeshFragment, "", error);
        if (!_meshPrograms[shape]) return false;
    }
    _flatMeshProgram = LinkShaderProgram(prefix + "#define MESH_SHAPE 0\n#define FLAT_LIT 1\n" + Shaders::MeshInstance +
                                             Shaders::MeshLighting + Shaders::MeshVertex,
                                         prefix + Shaders::MeshFlatFragment, "flat mesh ", error);
    if (!_flatMeshProgram) return false;
    for (int shape : {1, 2}) {
        const std::string define = prefix + "#define RAY_SHAPE " + std::to_string(shape) + "\n";
        GLuint& program = _rayCastPrograms[shape - 1];
        program = LinkShaderProgram(define + Shaders::MeshInstance + Shaders::RayCastVertex,
                                    define + Shaders::MeshLighting + Shaders::RayCastFragment,
                                    shape == 1 ? "ray-cast sphere " : "ray-cast capsule ", error);
        if (!program) return false;
    }
    _shadowProgram = LinkShaderProgram(prefix + Shaders::ShadowVertex, prefix + Shaders::ShadowFragment, "", error);
    if (!_shadowProgram) return false;

    auto names = Mesh::Names();
    if (names.size() * kSlotsPerMesh != _meshes.size() || Mesh::Details().size() != kMeshDetailCount) {
        error = "the renderer's mesh table does not match the meshes";
        return false;
    }
    for (size_t i = 0; i < _meshes.size(); ++i) {
        const std::string_view name = names[i / kSlotsPerMesh];
        const int detail = static_cast<int>(i % kSlotsPerMesh);
        GpuMesh& m = _meshes[i];
        if (detail == kMeshProxySlot) {
            // The quad a sphere or capsule is ray-cast on: four corners, which the vertex stage
            // takes from gl_VertexID and fits round the shape's outline (see _quadEbo).
            if (name != "sphere" && name != "capsule") continue;
            m.present = true;
            m.indexCount = 6;
            m.vertexCount = 4;
            m.bounds = _meshes[i - kMeshProxySlot].bounds;  // the finest detail's, uploaded above
            continue;
        }
        if (detail > 0 && !Mesh::IsRound(name)) continue;
        auto data = Mesh::Build(name, detail);
        m.present = true;
        m.bounds = data->bounds;
        m.indexCount = static_cast<GLsizei>(data->indices.size());
        m.vertexCount = static_cast<int>(data->vertices.size());
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->vertices.size() * sizeof(MeshVertex)),
                     data->vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m.ebo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->indices.size() * sizeof(uint32_t)),
                     data->indices.data(), GL_STATIC_DRAW);
    }

    glGenBuffers(1, &_quadEbo);
    for (size_t i = 0; i < _batches.size(); ++i) {
        GpuBatch& b = _batches[i];
        const int slot = MeshBatches::SlotOf(i);
        const GpuMesh& m = _meshes[static_cast<size_t>(slot)];
        if (!m.present) continue;
        glGenVertexArrays(1, &b.vao);
        glBindVertexArray(b.vao);
        // A ray-cast quad's four corners each carry its instance (see _quadEbo); a mesh's
        // vertices come from the mesh and its instances one by one.
        const bool quads = slot % kSlotsPerMesh == kMeshProxySlot;
        if (!quads) {
            glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
            // Locations as MeshVertex declares them (the instance's take 3 to 13).
            auto attribute = [](GLuint location, GLint floats, size_t offset) {
                glEnableVertexAttribArray(location);
                glVertexAttribPointer(location, floats, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                      reinterpret_cast<void*>(offset));
            };
            attribute(0, 3, offsetof(MeshVertex, position));
            attribute(1, 3, offsetof(MeshVertex, normal));
            attribute(2, 1, offsetof(MeshVertex, slot));
            attribute(14, 4, offsetof(MeshVertex, outline));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quads ? _quadEbo : m.ebo);
        glGenBuffers(1, &b.instanceVbo);
        glBindBuffer(GL_ARRAY_BUFFER, b.instanceVbo);
        for (GLuint k = 0; k < kMeshInstanceVec4s; ++k) {
            glEnableVertexAttribArray(3 + k);
            glVertexAttribPointer(3 + k, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(k * 4 * sizeof(float))));
            glVertexAttribDivisor(3 + k, quads ? 0 : 1);
        }
    }

    glGenVertexArrays(1, &_shadowVao);
    glBindVertexArray(_shadowVao);
    glGenBuffers(1, &_shadowVbo);
    glBindBuffer(GL_ARRAY_BUFFER, _shadowVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance), nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadEbo);
    glBindVertexArray(0);
    _initialized = true;
    return true;
}

template <typename T>
void MeshDrawer::DrawQuads(const std::vector<T>& items, std::vector<T>& corners, GLuint vao) {
    corners.clear();
    for (const T& item : items) corners.insert(corners.end(), 4, item);
    EnsureQuadIndices(static_cast<int>(items.size()), vao);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(T)), corners.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(items.size()) * 6, GL_UNSIGNED_INT, nullptr);
}

void MeshDrawer::EnsureQuadIndices(int quads, GLuint vao) {
    if (quads <= _quadEboQuads) return;
    // Grows in steps, so a growing board re-uploads rarely; bound through `vao`, which holds
    // the buffer already (binding it to another would change that one's).
    _quadEboQuads = std::max(quads, _quadEboQuads * 2);
    // Corners (-1, -1), (1, -1), (-1, 1), (1, 1) (the shaders' gl_VertexID & 3), split along
    // the same diagonal as the instanced quads were, so the pictures are the same to the bit.
    _quadIndices.resize(static_cast<size_t>(_quadEboQuads) * 6);
    for (int q = 0; q < _quadEboQuads; ++q) {
        const uint32_t b = static_cast<uint32_t>(q) * 4;
        const uint32_t pattern[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
        std::copy(std::begin(pattern), std::end(pattern), _quadIndices.begin() + static_cast<ptrdiff_t>(q) * 6);
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadEbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_quadIndices.size() * sizeof(uint32_t)),
                 _quadIndices.data(), GL_STATIC_DRAW);
}

void MeshDrawer::Draw(const MeshBatches& batches, const FrameView& view, const Lighting& lighting,
                      const MeshPass& pass, RenderStats& stats) {
    // The mesh programs by shape, the flat one, then the ray-cast sphere's and capsule's. They
    // take the same frame uniforms (each the ones it has; GL ignores the others), set on a
    // program when it is first used in this call: most draws use three or four of them.
    constexpr int kFlat = kOutlineShapes, kRayCast = kFlat + 1, kPrograms = kRayCast + 2;
    struct Uniforms {
        GLint unlit, pixelWorld;
    } uniforms[kPrograms];
    bool prepared[kPrograms] = {};
    GLuint programs[kPrograms];
    std::copy(std::begin(_meshPrograms), std::end(_meshPrograms), programs);
    programs[kFlat] = _flatMeshProgram;
    programs[kRayCast] = _rayCastPrograms[0];
    programs[kRayCast + 1] = _rayCastPrograms[1];
    const Lighting& l = lighting;
    const Vector3 d = Math::Normalized(l.directionToLight);
    const Matrix4& viewProjection = view.viewProjection;
    const Matrix4 inverseViewProjection = glm::inverse(viewProjection);
    const Vector3 cameraPos = view.cameraPosition;
    const float pixelWorld = 1.0f / view.pixelsPerUnit;
    auto use = [&](int i) {
        const GLuint program = programs[i];
        glUseProgram(program);
        if (prepared[i]) return;
        prepared[i] = true;
        glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE,
                           glm::value_ptr(viewProjection));
        glUniform3f(glGetUniformLocation(program, "uLightDirection"), d.x, d.y, d.z);
        glUniform3f(glGetUniformLocation(program, "uLightColor"), l.lightColor.r * l.lightIntensity,
                    l.lightColor.g * l.lightIntensity, l.lightColor.b * l.lightIntensity);
        glUniform3f(glGetUniformLocation(program, "uSky"), l.skyAmbient.r, l.skyAmbient.g, l.skyAmbient.b);
        glUniform3f(glGetUniformLocation(program, "uGround"), l.groundAmbient.r, l.groundAmbient.g,
                    l.groundAmbient.b);
        glUniform3f(glGetUniformLocation(program, "uCameraPosition"), cameraPos.x, cameraPos.y, cameraPos.z);
        glUniform1f(glGetUniformLocation(program, "uGrowPixels"), i >= kRayCast ? kProxyGrowPixels : kEdgeGrowPixels);
        glUniformMatrix4fv(glGetUniformLocation(program, "uInverseViewProjection"), 1, GL_FALSE,
                           glm::value_ptr(inverseViewProjection));
        glUniform2f(glGetUniformLocation(program, "uPixelNdc"), 2.0f / static_cast<float>(view.viewport.x),
                    2.0f / static_cast<float>(view.viewport.y));
        glUniform1f(glGetUniformLocation(program, "uSolidOnly"), pass.solidOnly ? 1.0f : 0.0f);
        uniforms[i] = {glGetUniformLocation(program, "uUnlit"), glGetUniformLocation(program, "uPixelWorld")};
    };
    int current = -1;
    // Closed meshes show only their outside: back faces are culled (half the triangles never
    // reach the rasteriser). The plane may be seen from either side.
    const auto names = Mesh::Names();
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glDepthMask(pass.seeThrough ? GL_FALSE : GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const int from = pass.meshes == MeshGroup::OnFloor ? 1 : 0;
    const int to = pass.meshes == MeshGroup::Floor ? 1 : kMeshKinds;
    for (size_t k = static_cast<size_t>(from) * kSlotsPerMesh; k < static_cast<size_t>(to) * kSlotsPerMesh; ++k) {
        const int slot = MeshOrder()[k / kSlotsPerMesh] * kSlotsPerMesh + static_cast<int>(k % kSlotsPerMesh);
        const GpuMesh& mesh = _meshes[static_cast<size_t>(slot)];
        if (!mesh.present) continue;
        bool drawn = false;
        for (int look = 0; look < kMeshLookCount; ++look)
            for (bool mirrored : {false, true})
                drawn = drawn || !batches.Batch(slot, look, pass.seeThrough, mirrored, pass.still).empty();
        if (!drawn) continue;
        const std::string_view name = names[static_cast<size_t>(slot / kSlotsPerMesh)];
        const bool proxy = slot % kSlotsPerMesh == kMeshProxySlot;
        const bool closed = name != "plane" && !proxy;
        if (closed)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        const int shape = OutlineShape(name, pass.multisampled);
        // The plane's normal is the same everywhere: its vertices are lit (a fine grid), which
        // spares the many pixels of a floor the per-pixel lighting.
        const int which = proxy ? kRayCast + (shape == 2 ? 1 : 0) : name == "plane" ? kFlat : shape;
        if (which != current) use(which);
        current = which;
        const Uniforms& u = uniforms[which];
        // Opaque meshes blend only where their outline is smoothed.
        if ((pass.seeThrough || shape != 0) && !pass.solidOnly)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        // Round and flat outlines grow by a pixel or so for their smoothed edge; a box's stay put.
        glUniform1f(u.pixelWorld, shape != 0 && shape != 3 ? pixelWorld : 0.0f);
        for (int look = 0; look < kMeshLookCount; ++look) {
            for (bool mirrored : {false, true}) {
                const size_t index = MeshBatches::Index(slot, look, pass.seeThrough, mirrored, pass.still);
                const std::vector<MeshInstance>& instances = batches.batches()[index];
                if (instances.empty()) continue;
                const GpuBatch& b = _batches[index];
                if (closed) glFrontFace(mirrored ? GL_CW : GL_CCW);
                glUniform1f(u.unlit, look == 1 ? 1.0f : 0.0f);
                glBindVertexArray(b.vao);
                glBindBuffer(GL_ARRAY_BUFFER, b.instanceVbo);
                if (proxy) {
                    DrawQuads(instances, _cornerInstances, b.vao);
                } else {
                    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(MeshInstance)),
                                 instances.data(), GL_STREAM_DRAW);
                    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                            static_cast<GLsizei>(instances.size()));
                }
                ++stats.drawCalls;
                ++stats.batches;
                stats.instances += static_cast<int>(instances.size());
                stats.vertices += static_cast<int>(instances.size()) * mesh.vertexCount;
                if (proxy) stats.rayCastInstances += static_cast<int>(instances.size());
            }
        }
    }
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
}

void MeshDrawer::DrawShadows(const MeshBatches& batches, const FrameView& view, RenderStats& stats) {
    const std::vector<ShadowInstance>& shadows = batches.shadows();
    if (shadows.empty()) return;
    glUseProgram(_shadowProgram);
    glUniformMatrix4fv(glGetUniformLocation(_shadowProgram, "uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(view.viewProjection));
    glUniform1f(glGetUniformLocation(_shadowProgram, "uFloorY"), kFloorShadowY);
    glBindVertexArray(_shadowVao);
    glBindBuffer(GL_ARRAY_BUFFER, _shadowVbo);
    DrawQuads(shadows, _shadowCorners, _shadowVao);
    ++stats.drawCalls;
    stats.shadows = static_cast<int>(shadows.size());
}

}  // namespace Orbel
