// The only place of the game that talks to OpenGL (with Shaders.h and the text cache below).
#include "engine/render/Renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include "engine/render/Gl.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Backdrop.h"
#include "engine/render/Camera.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleDrawer.h"
#include "engine/render/Shaders.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/UIAtlas.h"
#include "engine/render/UIBatch.h"
#include "engine/render/UIPainter.h"
#include "engine/render/UIRenderer.h"

namespace Orbel {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kLookCount = 2;    // lit, unlit
constexpr int kDetailCount = 4;  // Mesh::Details()
// Each mesh's slots: its details, then the quad a sphere or capsule is ray-cast on (the others
// leave it empty).
constexpr int kProxySlot = kDetailCount;
constexpr int kSlotsPerMesh = kDetailCount + 1;
constexpr int kMeshKinds = 10;   // Mesh::Names()
constexpr int kOutlineShapes = 7;  // the true shapes edges are smoothed against (OutlineShape)
constexpr float kFloorShadowY = 0.01f;
// Round meshes are drawn at the coarsest detail whose polygon falls short of the true outline
// by at most this many pixels: the outline itself is measured on the true shape in the shader,
// so the polygon only has to hold it, and the shading's interpolated normals stay smooth.
constexpr float kDetailTolerancePixels = 1.0f;
// How far round shapes grow on screen so their smoothed edge has fragments outside the true
// outline: half a pixel of ramp plus the polygon's shortfall.
constexpr float kEdgeGrowPixels = 0.5f + kDetailTolerancePixels;
// How far a ray-cast shape's quad reaches past its outline: the half pixel of ramp outside it,
// and a half pixel more so no pixel centre of the ramp falls off the quad.
constexpr float kProxyGrowPixels = 1.0f;

struct Instance {
    float model[16];
    float color0[4];
    float color1[4];
    float emission[4];
    float normal[12];  // inverse-transpose of the model's 3 × 3 part, as three padded columns
    // The camera in the mesh's own units, and 1 (0 when the model cannot be inverted: the edge
    // is left hard): the fragment shader measures how far its ray passes from the true shape.
    float cameraLocal[4];
};
constexpr GLuint kInstanceVec4s = 11;
static_assert(sizeof(Instance) == kInstanceVec4s * 4 * sizeof(float));

struct ShadowInstance {
    float x, z, radius, alpha;
};

void CopyColor(float* out, Color c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}  // namespace

struct Renderer::Impl {
    struct GpuMesh {
        bool present = false;  // the slot has something to draw
        GLuint vbo = 0, ebo = 0;  // none for a ray-cast quad, whose corners come from its instances
        GLsizei indexCount = 0;
        int vertexCount = 0;
        Bounds bounds;
    };
    // One batch slot per (mesh, look, see-through): its own VAO and instance buffer.
    struct Batch {
        GLuint vao = 0, instanceVbo = 0;
        std::vector<Instance> instances;
        std::vector<std::pair<float, uint32_t>> order;  // depth from the camera, instance
        std::vector<Instance> sorted;
    };
    struct TextTexture {
        GLuint texture = 0;
        Vector2Int size{0};
        bool usedThisFrame = false;
    };
    struct TextItem {
        std::string text;
        Vector2 position;
        float pixelHeight;
        Color color;
    };

    bool initialized = false;
    // By mesh × slot (details, then the ray-cast quad); a mesh that is not round has detail 0
    // only, and only spheres and capsules have the quad (the others are left empty).
    std::array<GpuMesh, kMeshKinds * kSlotsPerMesh> meshes{};
    // By mesh × detail × look × see-through × mirrored (a negative scale turns the winding) ×
    // still (drawn into the kept picture).
    std::vector<Batch> batches;
    GLuint meshPrograms[kOutlineShapes] = {};  // by the shape their outline is measured against (OutlineShape)
    GLuint flatMeshProgram = 0;
    GLuint rayCastPrograms[2] = {0, 0};  // spheres, capsules
    GLuint backdropProgram = 0, shadowProgram = 0, textProgram = 0;
    GLuint referenceProgram = 0, referenceTexture = 0;
    Vector2Int referenceSize{0};
    GLuint emptyVao = 0, shadowVao = 0, shadowVbo = 0;
    // The kept picture of the still renderers (colour and depth) and what it was drawn from:
    // the frame's camera, light and viewport, then every still instance, as bytes. A frame
    // whose key matches copies the picture instead of drawing them.
    bool keepStillLayer = [] {
        const char* v = std::getenv("HUDDLE_KEEP_STILL_LAYER");
        return !(v && v[0] == '0');
    }();
    GLuint stillProgram = 0, stillFbo = 0, stillColor = 0, stillDepth = 0;
    Vector2Int stillSize{0};
    bool stillFailed = false;
    // The kept picture is drawn with this many samples a pixel where GL offers them, into its
    // own buffers, then resolved into the picture: it is drawn again only when the camera or a
    // still renderer changes, so the slanted edges of the walls, the joints where walls meet the
    // floor and the props around the board come out smooth for the price of one resolve, and
    // the frames that copy it pay nothing. HUDDLE_STILL_SAMPLES=N decides it for comparisons
    // (1: one sample, smoothed in the shaders as the moving renderers are).
    int stillSamples = [] {
        const char* v = std::getenv("HUDDLE_STILL_SAMPLES");
        return v && *v ? std::max(1, std::atoi(v)) : 4;
    }();
    GLuint stillSampledFbo = 0, stillSampledColor = 0, stillSampledDepth = 0;
    int stillSampledCount = 0;  // the samples those buffers have
    bool multisampled = false;  // DrawBatches draws into multisampled buffers: GL smooths the edges
    // Spheres and capsules ray-cast on a quad each instead of drawn as meshes: a few vertices
    // an instance instead of dozens, where a software GL's vertex work and triangle set-up run
    // on the calling thread (on by default, off from the start with HUDDLE_RAY_CAST_SHAPES=0).
    bool rayCastShapes = [] {
        const char* v = std::getenv("HUDDLE_RAY_CAST_SHAPES");
        return !(v && v[0] == '0');
    }();
    Vector2Int viewportSize{1};
    bool flushBetweenPasses = false;  // see FlushToRasteriser
    std::vector<uint8_t> stillKey, keptStillKey;
    int stillCount = 0;
    bool solidOnly = false;  // DrawBatches draws only the pixels each shape covers whole
    std::vector<ShadowInstance> shadows;
    // Ray-cast shapes and shadows are quads drawn without instancing: each quad's four corners
    // carry a copy of its instance, and one index buffer (the quad pattern) serves them all. A
    // software GL runs its whole vertex pipeline once for each instance of an instanced draw
    // (measured in the browser's: 900 eyes' quads cost 14.7 ms a frame, whatever their pixels
    // cost), while four plain vertices a quad cost it nothing extra.
    GLuint quadEbo = 0;
    int quadEboQuads = 0;
    std::vector<uint32_t> quadIndices;
    std::vector<Instance> cornerInstances;
    std::vector<ShadowInstance> shadowCorners;
    RenderStats stats;
    Lighting lighting;
    std::set<std::string> reported;  // problems already logged once

    bool ttfReady = false, ttfFailed = false;
    std::map<int, TTF_Font*> fonts;  // by pixel height
    std::unordered_map<std::string, TextTexture> textCache;
    std::vector<TextItem> texts;
    ParticleDrawer particles;

    UIAtlas uiAtlas;
    UIBatch uiBatch;
    UIPainter uiPainter;
    UIRenderer uiRenderer;
    bool drawInterface = true;
    bool profilePasses = [] {
        const char* v = std::getenv("HUDDLE_PROFILE_PASSES");
        return v && v[0] == '1';
    }();
    std::chrono::steady_clock::time_point passStart;
    std::clock_t passCpuStart = 0;
    // Pass profiling: finishes GL and charges the time since the last mark to `pass`.
    void EndPass(RenderPass pass) {
        if (!profilePasses) return;
        glFinish();
        auto now = std::chrono::steady_clock::now();
        std::clock_t cpu = std::clock();
        stats.passMs[static_cast<int>(pass)] += std::chrono::duration<double, std::milli>(now - passStart).count();
        stats.passCpuMs[static_cast<int>(pass)] += 1000.0 * static_cast<double>(cpu - passCpuStart) / CLOCKS_PER_SEC;
        passStart = now;
        passCpuStart = cpu;
    }

    // The interface painted into its batch (no GL but the atlas's uploads), then drawn.
    void PaintInterface(Scene& scene, Vector2Int viewport);
    void DrawInterface();
    // What the frame gathered, as one number: equal keys draw the same picture. `worldHidden`:
    // a page covers the screen, so only the interface counts.
    uint64_t FrameKey(bool withCamera, bool worldHidden, Color top) const;
    // Whether the painted interface has an opaque, untextured quad over the whole screen.
    bool InterfaceHidesEverythingBehind() const;
    uint64_t lastFrameKey = 0;
    bool lastFrameKeyValid = false;

    ~Impl() {
        if (!initialized) return;
        for (auto& m : meshes) {
            if (m.vbo) glDeleteBuffers(1, &m.vbo);
            if (m.ebo) glDeleteBuffers(1, &m.ebo);
        }
        for (auto& b : batches) {
            if (b.vao) glDeleteVertexArrays(1, &b.vao);
            if (b.instanceVbo) glDeleteBuffers(1, &b.instanceVbo);
        }
        for (auto& [key, t] : textCache) glDeleteTextures(1, &t.texture);
        for (auto& [size, font] : fonts) TTF_CloseFont(font);
        if (ttfReady) TTF_Quit();
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteVertexArrays(1, &shadowVao);
        glDeleteBuffers(1, &shadowVbo);
        glDeleteBuffers(1, &quadEbo);
        for (GLuint program : meshPrograms) glDeleteProgram(program);
        glDeleteProgram(flatMeshProgram);
        for (GLuint program : rayCastPrograms) glDeleteProgram(program);
        glDeleteProgram(backdropProgram);
        glDeleteProgram(shadowProgram);
        glDeleteProgram(textProgram);
        glDeleteProgram(referenceProgram);
        glDeleteTextures(1, &referenceTexture);
        glDeleteProgram(stillProgram);
        DeleteStillTarget();
    }
    void DeleteStillTarget() {
        if (stillFbo) glDeleteFramebuffers(1, &stillFbo);
        if (stillColor) glDeleteTextures(1, &stillColor);
        if (stillDepth) glDeleteTextures(1, &stillDepth);
        stillFbo = stillColor = stillDepth = 0;
        FreeSampledStill();
        stillSize = Vector2Int(0);
        keptStillKey.clear();
    }
    // The kept picture's framebuffer at `size`, made or remade; false (once logged) when GL
    // cannot make one, and frames then draw every renderer.
    bool EnsureStillTarget(Vector2Int size);
    // The multisampled buffers the kept picture is drawn into before it is resolved, at its
    // size; false when there are to be none (one sample asked for, or GL gives none: logged
    // once, and the picture is drawn with one sample from then on). At four samples they hold
    // eight times the picture's bytes (about 95 MB at a phone's 1170 x 2532), so they are
    // freed once the picture has stood unchanged for kSampledStillFrames frames; kept while
    // it is redrawn now and then (camera shakes), since making them again costs a software GL
    // more than drawing the picture (measured: 30 ms against 4 at 720 x 1280).
    bool EnsureSampledStill();
    void FreeSampledStill();
    static constexpr int kSampledStillFrames = 600;
    int framesSinceStillDrawn = 0;
    template <typename T>
    void AddToStillKey(const T& value) {
        const size_t at = stillKey.size();
        stillKey.resize(at + sizeof(T));
        std::memcpy(stillKey.data() + at, &value, sizeof(T));
    }

    // The true shape a mesh's edges are smoothed against in the shader (MESH_SHAPE, see
    // MeshFragment): spheres, capsules, cylinders and tori grow by a pixel or so on screen so
    // the outer half of the edge has fragments too; boxes smooth their outline edges and mix
    // the light of two faces in sight where they meet; flat shapes their faces' outline.
    // Drawn multisampled, the meshes whose polygons are the shape, or hold it within a pixel,
    // take their edges from the samples; spheres, capsules and tori, whose polygons only
    // approach their outline, are still measured.
    static int OutlineShape(std::string_view name, bool multisampled) {
        if (name == "sphere") return 1;
        if (name == "capsule") return 2;
        if (name == "torus") return 5;
        if (multisampled) return 0;
        if (name == "box") return 3;
        if (name == "cylinder") return 4;
        if (name == "triangle" || name == "diamond" || name == "star" || name == "heart") return 6;
        return 0;
    }
    // Whether the mesh has a ray-cast stand-in (shape 1 or 2 of the mesh shaders).
    static bool RayCast(std::string_view name) { return name == "sphere" || name == "capsule"; }
    static int MeshIndex(std::string_view name) {
        auto names = Mesh::Names();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
    // The order batches are drawn in: the floor first (then the backdrop around it), the walls,
    // then what stands on them, which blends its outline over them.
    inline static const std::array<int, kMeshKinds> kMeshOrder = {
        MeshIndex("plane"),    MeshIndex("box"),   MeshIndex("capsule"), MeshIndex("sphere"), MeshIndex("cylinder"),
        MeshIndex("torus"),    MeshIndex("triangle"), MeshIndex("diamond"), MeshIndex("star"), MeshIndex("heart")};
    static constexpr size_t kBatchesPerMesh = kLookCount * 2 * 2 * 2;
    static size_t BatchIndex(int meshSlot, int look, bool seeThrough, bool mirrored, bool still) {
        return static_cast<size_t>(
            (((meshSlot * kLookCount + look) * 2 + (seeThrough ? 1 : 0)) * 2 + (mirrored ? 1 : 0)) * 2 +
            (still ? 1 : 0));
    }
    Batch& BatchFor(int meshSlot, int look, bool seeThrough, bool mirrored, bool still) {
        return batches[BatchIndex(meshSlot, look, seeThrough, mirrored, still)];
    }
    void ReportOnce(const std::string& key, const std::string& message) {
        if (reported.insert(key).second) Log::Error("{0}", message);
    }

    bool Initialize(std::string& error);
    // `depthRange`: the camera's near and far planes, for a perspective camera (none for an
    // orthographic one, whose spheres and capsules are then drawn as meshes).
    void Gather(Scene& scene, const Matrix4& viewProjection, float pixelsPerUnit, Vector3 cameraPosition,
                std::optional<Vector2> depthRange);
    // Draws the batches of the meshes kMeshOrder[from, to) in that order, the still ones or the
    // others.
    void DrawBatches(const Matrix4& viewProjection, Vector3 cameraPos, float pixelWorld, bool seeThrough,
                     bool still, int from = 0, int to = kMeshKinds);
    void DrawShadows(const Matrix4& viewProjection);
    // Makes the quad index buffer hold at least `quads` quads; `vao` (which binds it) is bound.
    void EnsureQuadIndices(int quads, GLuint vao);
    // Draws one quad for each of `items` through `vao` (bound, with its vertex buffer): each
    // item copied to the quad's four corners in `corners`, which is kept from frame to frame.
    template <typename T>
    void DrawQuads(const std::vector<T>& items, std::vector<T>& corners, GLuint vao) {
        corners.clear();
        for (const T& item : items) corners.insert(corners.end(), 4, item);
        EnsureQuadIndices(static_cast<int>(items.size()), vao);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(T)), corners.data(),
                     GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(items.size()) * 6, GL_UNSIGNED_INT, nullptr);
    }
    // Copies the kept picture of the still renderers, colour and depth, onto the whole screen.
    void DrawStillLayer();
    // A software GL bins the triangles on the calling thread and rasterises them on its own
    // threads only once the commands are flushed: flushed between passes, the raster threads
    // draw one pass while this thread sets up the next and paints the interface. A GPU gains
    // nothing from it (a tiling one may even store and reload the screen), so only there.
    void FlushToRasteriser() {
        if (flushBetweenPasses) glFlush();
    }
    // Instead of clearing a screen that is about to be written whole: a tiling GPU then loads
    // nothing of the last picture, and a software GL spends nothing on it.
    void DiscardScreen();
    // `behind`: only where nothing opaque was drawn yet (the depth test against the far plane).
    void DrawBackdrop(Color top, bool behind);
    void DrawTexts(Vector2Int viewport);
    void GatherWorldTexts(Scene& scene, const Camera* camera, Vector2Int viewport);
    TTF_Font* Font(int pixelHeight);
    TextTexture* TextureFor(const std::string& text, int pixelHeight);
};

bool Renderer::Impl::Initialize(std::string& error) {
    const std::string prefix = Gl::ShaderVersionLine();
    for (int shape = 0; shape < kOutlineShapes; ++shape) {
        const std::string define = prefix + "#define MESH_SHAPE " + std::to_string(shape) + "\n";
        meshPrograms[shape] =
            LinkShaderProgram(define + Shaders::MeshInstance + Shaders::MeshLighting + Shaders::MeshVertex,
                              define + Shaders::MeshLighting + Shaders::MeshFragment, "", error);
        if (!meshPrograms[shape]) return false;
    }
    flatMeshProgram =
        LinkShaderProgram(prefix + "#define MESH_SHAPE 0\n#define FLAT_LIT 1\n" + Shaders::MeshInstance +
                              Shaders::MeshLighting + Shaders::MeshVertex,
                          prefix + Shaders::MeshFlatFragment, "flat mesh ", error);
    if (!flatMeshProgram) return false;
    for (int shape : {1, 2}) {
        const std::string define = prefix + "#define RAY_SHAPE " + std::to_string(shape) + "\n";
        GLuint& program = rayCastPrograms[shape - 1];
        program = LinkShaderProgram(define + Shaders::MeshInstance + Shaders::RayCastVertex,
                                    define + Shaders::MeshLighting + Shaders::RayCastFragment,
                                    shape == 1 ? "ray-cast sphere " : "ray-cast capsule ", error);
        if (!program) return false;
    }
    backdropProgram =
        LinkShaderProgram(prefix + Shaders::BackdropVertex, prefix + Shaders::BackdropFragment, "", error);
    if (!backdropProgram) return false;
    shadowProgram =
        LinkShaderProgram(prefix + Shaders::ShadowVertex, prefix + Shaders::ShadowFragment, "", error);
    if (!shadowProgram) return false;
    textProgram = LinkShaderProgram(prefix + Shaders::TextVertex, prefix + Shaders::TextFragment, "", error);
    if (!textProgram) return false;
    if (!particles.Initialize(prefix, error)) return false;

    // HUDDLE_FLUSH_PASSES=0 or 1 decides it for comparisons.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string_view rendererName = renderer ? renderer : "";
    flushBetweenPasses = rendererName.find("llvmpipe") != std::string_view::npos ||
                         rendererName.find("softpipe") != std::string_view::npos ||
                         rendererName.find("SwiftShader") != std::string_view::npos;
    if (const char* v = std::getenv("HUDDLE_FLUSH_PASSES"); v && *v) flushBetweenPasses = v[0] == '1';

    auto names = Mesh::Names();
    if (names.size() * kSlotsPerMesh != meshes.size() || Mesh::Details().size() != kDetailCount) {
        error = "the renderer's mesh table does not match the meshes";
        return false;
    }
    for (size_t i = 0; i < meshes.size(); ++i) {
        const std::string_view name = names[i / kSlotsPerMesh];
        const int detail = static_cast<int>(i % kSlotsPerMesh);
        GpuMesh& m = meshes[i];
        if (detail == kProxySlot) {
            // The quad a sphere or capsule is ray-cast on: four corners, which the vertex stage
            // takes from gl_VertexID and fits round the shape's outline (see quadEbo).
            if (!RayCast(name)) continue;
            m.present = true;
            m.indexCount = 6;
            m.vertexCount = 4;
            m.bounds = meshes[i - kProxySlot].bounds;  // the finest detail's, uploaded above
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
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data->indices.size() * sizeof(uint32_t)), data->indices.data(),
                     GL_STATIC_DRAW);
    }

    glGenBuffers(1, &quadEbo);
    batches.resize(meshes.size() * kBatchesPerMesh);
    for (size_t i = 0; i < batches.size(); ++i) {
        Batch& b = batches[i];
        const GpuMesh& m = meshes[i / kBatchesPerMesh];
        if (!m.present) continue;
        glGenVertexArrays(1, &b.vao);
        glBindVertexArray(b.vao);
        // A ray-cast quad's four corners each carry its instance (see quadEbo); a mesh's
        // vertices come from the mesh and its instances one by one.
        const bool quads = i / kBatchesPerMesh % kSlotsPerMesh == kProxySlot;
        if (!quads) {
            glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, slot)));
            glEnableVertexAttribArray(14);
            glVertexAttribPointer(14, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, outline)));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quads ? quadEbo : m.ebo);
        glGenBuffers(1, &b.instanceVbo);
        glBindBuffer(GL_ARRAY_BUFFER, b.instanceVbo);
        for (GLuint k = 0; k < kInstanceVec4s; ++k) {
            glEnableVertexAttribArray(3 + k);
            glVertexAttribPointer(3 + k, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(k * 4 * sizeof(float))));
            glVertexAttribDivisor(3 + k, quads ? 0 : 1);
        }
    }

    glGenVertexArrays(1, &emptyVao);
    glGenVertexArrays(1, &shadowVao);
    glBindVertexArray(shadowVao);
    glGenBuffers(1, &shadowVbo);
    glBindBuffer(GL_ARRAY_BUFFER, shadowVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance), nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadEbo);
    glBindVertexArray(0);

    GLenum glError = glGetError();
    if (glError != GL_NO_ERROR) {
        error = "GL error " + std::to_string(glError) + " while preparing meshes";
        return false;
    }
    // Without its interface pass the game still shows its board: one error, no pages drawn.
    std::string uiError;
    if (!uiRenderer.Initialize(uiError)) Log::Error("The interface is not drawn: {0}", uiError);
    initialized = true;
    return true;
}

void Renderer::Impl::Gather(Scene& scene, const Matrix4& viewProjection, float pixelsPerUnit,
                            Vector3 cameraPosition, std::optional<Vector2> depthRange) {
    for (Batch& b : batches) {
        b.instances.clear();
        b.order.clear();
    }
    shadows.clear();
    stillCount = 0;
    for (MeshRenderer* r : MeshRenderer::Active()) {
        GameObject* go = r->gameObject();
        if (!go || &go->scene() != &scene || r->IsDestroyed()) continue;
        int mesh = MeshIndex(r->mesh());
        if (mesh < 0) {
            ReportOnce("mesh:" + r->mesh(),
                       fmt::format("Unknown mesh '{}' on '{}'; it is not drawn.", r->mesh(), go->name()));
            continue;
        }
        const auto& mats = r->materials();
        Material fallback;
        const Material& m0 = mats.empty() ? fallback : mats[0];
        const Material& m1 = mats.size() > 1 ? mats[1] : m0;
        int look = 0;
        if (m0.look() == Material::Unlit) {
            look = 1;
        } else if (m0.look() != Material::Lit) {
            ReportOnce("look:" + m0.look(),
                       fmt::format("Unknown look '{}' on '{}'; it is drawn lit.", m0.look(), go->name()));
        }
        bool seeThrough = m0.color().a < 0.999f || m1.color().a < 0.999f;
        if (m0.color().a <= 0.001f && m1.color().a <= 0.001f) continue;  // fully faded out

        const Transform* t = go->transform();
        Matrix4 model = t->localToWorldMatrix();
        Instance inst;
        std::memcpy(inst.model, glm::value_ptr(model), sizeof(inst.model));
        CopyColor(inst.color0, m0.color());
        CopyColor(inst.color1, m1.color());
        CopyColor(inst.emission, m0.emission());
        // Normals of squashed and stretched cards stay right; a card scaled to nothing keeps
        // its plain rotation (the inverse does not exist).
        glm::mat3 m3(model);
        glm::mat3 nm = std::abs(glm::determinant(m3)) > 1e-12f ? glm::transpose(glm::inverse(m3)) : m3;
        for (int c = 0; c < 3; ++c) {
            inst.normal[c * 4 + 0] = nm[c].x;
            inst.normal[c * 4 + 1] = nm[c].y;
            inst.normal[c * 4 + 2] = nm[c].z;
            inst.normal[c * 4 + 3] = 0;
        }
        const bool invertible = std::abs(glm::determinant(m3)) > 1e-12f;
        const Vector3 cameraLocal =
            invertible ? glm::transpose(nm) * (cameraPosition - Vector3(model[3])) : Vector3(0);
        inst.cameraLocal[0] = cameraLocal.x;
        inst.cameraLocal[1] = cameraLocal.y;
        inst.cameraLocal[2] = cameraLocal.z;
        inst.cameraLocal[3] = invertible ? 1.0f : 0.0f;
        // Round meshes at the detail their size on screen needs. Every batch is drawn far to
        // near (by clip w), so smoothed outlines and see-through objects blend over what lies
        // behind them.
        const Vector4 clip = viewProjection * model[3];
        int detail = 0;
        if (Mesh::IsRound(r->mesh()) && clip.w > 1e-3f) {
            const float radius = 0.5f * std::max(glm::length(Vector3(model[0])), glm::length(Vector3(model[2])));
            detail = Mesh::DetailFor(radius * pixelsPerUnit / clip.w, kDetailTolerancePixels);
        }
        // Spheres and capsules are ray-cast on a quad when they can be: through a perspective
        // camera, not scaled flat, and wholly between the near and far planes (the quad's fit
        // assumes it); the others keep their meshes.
        if (rayCastShapes && depthRange && invertible && RayCast(r->mesh())) {
            const float reach = 0.5f * (glm::length(Vector3(model[0])) + glm::length(Vector3(model[2]))) +
                                (r->mesh() == "capsule" ? 1.0f : 0.5f) * glm::length(Vector3(model[1]));
            if (clip.w - reach > depthRange->x && clip.w + reach < depthRange->y) detail = kProxySlot;
        }
        // A quad has no winding to turn.
        const bool mirrored = glm::determinant(m3) < 0 && detail != kProxySlot;
        const bool still = r->still() && !seeThrough;
        const int meshSlot = mesh * kSlotsPerMesh + detail;
        Batch& batch = BatchFor(meshSlot, look, seeThrough, mirrored, still);
        if (still) {
            AddToStillKey(meshSlot * 4 + look * 2 + (mirrored ? 1 : 0));
            AddToStillKey(inst);
            ++stillCount;
        }
        batch.order.emplace_back(-clip.w, static_cast<uint32_t>(batch.instances.size()));
        batch.instances.push_back(inst);

        if (r->castShadows() && r->mesh() != "plane") {
            // A soft disc under the object, fading as it rises off the floor.
            const Bounds& b = meshes[static_cast<size_t>(mesh * kSlotsPerMesh)].bounds;
            Vector3 centre = Vector3(model * Vector4(b.center, 1));
            Vector3 ex = glm::abs(Vector3(model[0])) * b.extents.x +
                         glm::abs(Vector3(model[1])) * b.extents.y +
                         glm::abs(Vector3(model[2])) * b.extents.z;
            float bottom = centre.y - ex.y, top = centre.y + ex.y;
            if (top > 0) {  // anything standing on or above the floor
                float fade =
                    Math::Clamp01(1.0f - std::max(bottom, 0.0f) / 3.0f) * std::min(m0.color().a, 1.0f);
                float radius = std::max(ex.x, ex.z) * 1.15f;
                // Nudged away from the light, so a shadow peeks out from under its object the
                // way a real one falls.
                Vector3 l = Math::Normalized(lighting.directionToLight);
                Vector2 offset(0);
                if (l.y > 0.2f) offset = -Vector2(l.x, l.z) / l.y * std::max(centre.y, 0.0f) * 0.8f;
                if (fade > 0.01f && radius > 0.01f)
                    shadows.push_back(
                        {centre.x + offset.x, centre.z + offset.y, radius, lighting.shadowStrength * fade});
            }
        }
    }
}

bool Renderer::Impl::EnsureStillTarget(Vector2Int size) {
    if (stillFailed) return false;
    if (stillFbo && stillSize == size) return true;
    DeleteStillTarget();
    if (!stillProgram) {
        const std::string prefix = Gl::ShaderVersionLine();
        std::string error;
        stillProgram = LinkShaderProgram(prefix + Shaders::BackdropVertex, prefix + Shaders::StillLayerFragment,
                                         "still layer ", error);
        if (!stillProgram) {
            stillFailed = true;
            Log::Error("The floor and walls are drawn every frame: {0}", error);
            return false;
        }
        glUseProgram(stillProgram);
        glUniform1i(glGetUniformLocation(stillProgram, "uColor"), 0);
        glUniform1i(glGetUniformLocation(stillProgram, "uDepth"), 1);
    }
    GLint screen = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screen);
    auto makeTexture = [&](GLuint& texture, GLenum internalFormat, GLenum format, GLenum type) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), size.x, size.y, 0, format, type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    makeTexture(stillColor, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    makeTexture(stillDepth, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    glGenFramebuffers(1, &stillFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, stillFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, stillColor, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, stillDepth, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
    if (status != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
        DeleteStillTarget();
        stillFailed = true;
        Log::Error("The floor and walls are drawn every frame: GL gives no framebuffer to keep them in "
                   "(status {0}).",
                   status);
        return false;
    }
    stillSize = size;
    return true;
}

bool Renderer::Impl::EnsureSampledStill() {
    if (stillSampledFbo) return true;
    if (stillSamples <= 1) return false;
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    const int samples = std::min(stillSamples, static_cast<int>(most));
    if (samples <= 1) {
        stillSamples = 1;
        return false;
    }
    GLint screen = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screen);
    auto makeBuffer = [&](GLuint& buffer, GLenum format) {
        glGenRenderbuffers(1, &buffer);
        glBindRenderbuffer(GL_RENDERBUFFER, buffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, stillSize.x, stillSize.y);
    };
    makeBuffer(stillSampledColor, GL_RGBA8);
    makeBuffer(stillSampledDepth, GL_DEPTH_COMPONENT24);
    glGenFramebuffers(1, &stillSampledFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, stillSampledFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, stillSampledColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, stillSampledDepth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
    stillSampledCount = samples;
    if (status == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR) return true;
    FreeSampledStill();
    stillSamples = 1;
    Log::Info("The floor and walls are kept with one sample a pixel: GL gives no {0}-sample framebuffer "
              "(status {1}).",
              samples, status);
    return false;
}

void Renderer::Impl::FreeSampledStill() {
    if (stillSampledFbo) glDeleteFramebuffers(1, &stillSampledFbo);
    if (stillSampledColor) glDeleteRenderbuffers(1, &stillSampledColor);
    if (stillSampledDepth) glDeleteRenderbuffers(1, &stillSampledDepth);
    stillSampledFbo = stillSampledColor = stillSampledDepth = 0;
}

void Renderer::Impl::DiscardScreen() {
    if (!Gl::CanInvalidateFramebuffer()) return;
    GLint screen = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screen);
    const GLenum window[] = {GL_COLOR, GL_DEPTH}, framebuffer[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, 2, screen == 0 ? window : framebuffer);
}

void Renderer::Impl::DrawStillLayer() {
    // Every pixel's colour and depth replaced (the depth test passes everything), no blending.
    // Drawn rather than blitted: on the software rasteriser a blit costs as much and leaves the
    // passes after it a quarter slower (measured: opaque 54 ms of processor time against 42).
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glUseProgram(stillProgram);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, stillDepth);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, stillColor);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthFunc(GL_LEQUAL);
    ++stats.drawCalls;
}

void Renderer::Impl::DrawBackdrop(Color top, bool behind) {
    if (behind) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(backdropProgram);
    glUniform3f(glGetUniformLocation(backdropProgram, "uTop"), top.r, top.g, top.b);
    Color b = lighting.backgroundBottom;
    glUniform3f(glGetUniformLocation(backdropProgram, "uBottom"), b.r, b.g, b.b);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
}

void Renderer::Impl::DrawBatches(const Matrix4& viewProjection, Vector3 cameraPos, float pixelWorld,
                                 bool seeThrough, bool still, int from, int to) {
    // The mesh programs by shape, the flat one, then the ray-cast sphere's and capsule's. They
    // take the same frame uniforms (each the ones it has; GL ignores the others), set on a
    // program when it is first used in this call: most draws use three or four of them.
    constexpr int kFlat = 7, kRayCast = 8, kPrograms = 10;
    struct Uniforms {
        GLint unlit, pixelWorld;
    } uniforms[kPrograms];
    bool prepared[kPrograms] = {};
    const GLuint programs[kPrograms] = {meshPrograms[0], meshPrograms[1], meshPrograms[2],    meshPrograms[3],
                                        meshPrograms[4], meshPrograms[5], meshPrograms[6],    flatMeshProgram,
                                        rayCastPrograms[0], rayCastPrograms[1]};
    const Lighting& l = lighting;
    const Vector3 d = Math::Normalized(l.directionToLight);
    const Matrix4 inverseViewProjection = glm::inverse(viewProjection);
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
        glUniform2f(glGetUniformLocation(program, "uPixelNdc"), 2.0f / static_cast<float>(viewportSize.x),
                    2.0f / static_cast<float>(viewportSize.y));
        glUniform1f(glGetUniformLocation(program, "uSolidOnly"), solidOnly ? 1.0f : 0.0f);
        uniforms[i] = {glGetUniformLocation(program, "uUnlit"), glGetUniformLocation(program, "uPixelWorld")};
    };
    int current = -1;
    // Closed meshes show only their outside: back faces are culled (half the triangles never
    // reach the rasteriser). The plane may be seen from either side.
    const auto names = Mesh::Names();
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glDepthMask(seeThrough ? GL_FALSE : GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    for (size_t k = static_cast<size_t>(from) * kSlotsPerMesh; k < static_cast<size_t>(to) * kSlotsPerMesh; ++k) {
        const size_t slot = static_cast<size_t>(kMeshOrder[k / kSlotsPerMesh]) * kSlotsPerMesh + k % kSlotsPerMesh;
        if (!meshes[slot].present) continue;
        bool drawn = false;
        for (int look = 0; look < kLookCount; ++look)
            for (bool mirrored : {false, true})
                drawn = drawn || !BatchFor(static_cast<int>(slot), look, seeThrough, mirrored, still).instances.empty();
        if (!drawn) continue;
        const std::string_view name = names[slot / kSlotsPerMesh];
        const bool proxy = slot % kSlotsPerMesh == kProxySlot;
        const bool closed = name != "plane" && !proxy;
        if (closed)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        const int shape = OutlineShape(name, multisampled);
        // The plane's normal is the same everywhere: its vertices are lit (a fine grid), which
        // spares the many pixels of a floor the per-pixel lighting.
        const int which = proxy ? kRayCast + (shape == 2 ? 1 : 0) : name == "plane" ? kFlat : shape;
        if (which != current) use(which);
        current = which;
        const Uniforms& u = uniforms[which];
        // Opaque meshes blend only where their outline is smoothed.
        if ((seeThrough || shape != 0) && !solidOnly)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        // Round outlines grow by a pixel or so for their smoothed edge; a box's stay put.
        glUniform1f(u.pixelWorld, shape != 0 && shape != 3 ? pixelWorld : 0.0f);
        for (int look = 0; look < kLookCount; ++look) {
            for (bool mirrored : {false, true}) {
                Batch& b = BatchFor(static_cast<int>(slot), look, seeThrough, mirrored, still);
                if (b.instances.empty()) continue;
                std::sort(b.order.begin(), b.order.end());
                b.sorted.clear();
                for (const auto& [depth, index] : b.order) b.sorted.push_back(b.instances[index]);
                if (closed) glFrontFace(mirrored ? GL_CW : GL_CCW);
                glUniform1f(u.unlit, look == 1 ? 1.0f : 0.0f);
                glBindVertexArray(b.vao);
                glBindBuffer(GL_ARRAY_BUFFER, b.instanceVbo);
                if (proxy) {
                    DrawQuads(b.sorted, cornerInstances, b.vao);
                } else {
                    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.sorted.size() * sizeof(Instance)),
                                 b.sorted.data(), GL_STREAM_DRAW);
                    glDrawElementsInstanced(GL_TRIANGLES, meshes[slot].indexCount, GL_UNSIGNED_INT, nullptr,
                                            static_cast<GLsizei>(b.sorted.size()));
                }
                ++stats.drawCalls;
                ++stats.batches;
                stats.instances += static_cast<int>(b.sorted.size());
                stats.vertices += static_cast<int>(b.sorted.size()) * meshes[slot].vertexCount;
                if (proxy) stats.rayCastInstances += static_cast<int>(b.sorted.size());
            }
        }
    }
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
}

void Renderer::Impl::DrawShadows(const Matrix4& viewProjection) {
    if (shadows.empty()) return;
    glUseProgram(shadowProgram);
    glUniformMatrix4fv(glGetUniformLocation(shadowProgram, "uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(viewProjection));
    glUniform1f(glGetUniformLocation(shadowProgram, "uFloorY"), kFloorShadowY);
    glBindVertexArray(shadowVao);
    glBindBuffer(GL_ARRAY_BUFFER, shadowVbo);
    DrawQuads(shadows, shadowCorners, shadowVao);
    ++stats.drawCalls;
    stats.shadows = static_cast<int>(shadows.size());
}

void Renderer::Impl::EnsureQuadIndices(int quads, GLuint vao) {
    if (quads <= quadEboQuads) return;
    // Grows in steps, so a growing board re-uploads rarely; bound through `vao`, which holds
    // the buffer already (binding it to another would change that one's).
    quadEboQuads = std::max(quads, quadEboQuads * 2);
    // Corners (-1, -1), (1, -1), (-1, 1), (1, 1) (the shaders' gl_VertexID & 3), split along
    // the same diagonal as the instanced quads were, so the pictures are the same to the bit.
    quadIndices.resize(static_cast<size_t>(quadEboQuads) * 6);
    for (int q = 0; q < quadEboQuads; ++q) {
        const uint32_t b = static_cast<uint32_t>(q) * 4;
        const uint32_t pattern[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
        std::copy(std::begin(pattern), std::end(pattern), quadIndices.begin() + static_cast<ptrdiff_t>(q) * 6);
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadEbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * sizeof(uint32_t)),
                 quadIndices.data(), GL_STATIC_DRAW);
}

TTF_Font* Renderer::Impl::Font(int pixelHeight) {
    if (ttfFailed) return nullptr;
    if (!ttfReady) {
        if (TTF_Init() != 0) {
            ttfFailed = true;
            Log::Error("Text is not drawn: the font library failed to start ({0}).", TTF_GetError());
            return nullptr;
        }
        ttfReady = true;
    }
    auto it = fonts.find(pixelHeight);
    if (it != fonts.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(kFontPath, pixelHeight);
    if (!font) {
        ttfFailed = true;
        Log::Error("Text is not drawn: could not open the font {0} ({1}).", kFontPath, TTF_GetError());
        return nullptr;
    }
    fonts[pixelHeight] = font;
    return font;
}

Renderer::Impl::TextTexture* Renderer::Impl::TextureFor(const std::string& text, int pixelHeight) {
    std::string key = std::to_string(pixelHeight) + "|" + text;
    auto it = textCache.find(key);
    if (it != textCache.end()) {
        it->second.usedThisFrame = true;
        return &it->second;
    }
    TTF_Font* font = Font(pixelHeight);
    if (!font) return nullptr;
    // White glyphs; the colour is applied when drawn, so one texture serves every tint.
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return nullptr;
    TextTexture t;
    t.size = {rgba->w, rgba->h};
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SDL_FreeSurface(rgba);
    t.usedThisFrame = true;
    return &(textCache[key] = t);
}

void Renderer::Impl::DrawTexts(Vector2Int viewport) {
    for (auto& [key, t] : textCache) t.usedThisFrame = false;
    if (!texts.empty()) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(textProgram);
        glUniform1i(glGetUniformLocation(textProgram, "uGlyphs"), 0);
        GLint rect = glGetUniformLocation(textProgram, "uRect");
        GLint color = glGetUniformLocation(textProgram, "uColor");
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(emptyVao);
        for (const TextItem& item : texts) {
            if (item.text.empty()) continue;
            TextTexture* t =
                TextureFor(item.text, std::max(1, static_cast<int>(std::lround(item.pixelHeight))));
            if (!t) continue;
            float x0 = item.position.x / viewport.x * 2 - 1, y0 = item.position.y / viewport.y * 2 - 1;
            float w = static_cast<float>(t->size.x) / viewport.x * 2,
                  h = static_cast<float>(t->size.y) / viewport.y * 2;
            glUniform4f(rect, x0, y0, w, h);
            glUniform4f(color, item.color.r, item.color.g, item.color.b, item.color.a);
            glBindTexture(GL_TEXTURE_2D, t->texture);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            ++stats.drawCalls;
        }
        texts.clear();
    }
    // Labels that changed (a moves counter) leave their old textures behind: free them.
    for (auto it = textCache.begin(); it != textCache.end();) {
        if (!it->second.usedThisFrame) {
            glDeleteTextures(1, &it->second.texture);
            it = textCache.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::Impl::GatherWorldTexts(Scene& scene, const Camera* camera, Vector2Int viewport) {
    const Vector3 up = camera->transform()->rotation() * Vector3(0, 1, 0);
    for (const WorldText* label : WorldText::Active()) {
        if (!label->isVisible() || label->text.empty() || &label->gameObject()->scene() != &scene) continue;
        const Transform* t = label->transform();
        const float scale = t->lossyScale().y;
        Vector2 at;
        float pixels = 0;
        if (label->layer == ParticleLayer::World) {
            Vector3 s = camera->WorldToScreenPoint(t->position());
            if (s.z <= 0) continue;
            Vector3 top = camera->WorldToScreenPoint(t->position() + up * (label->height * scale));
            at = {s.x, s.y};
            pixels = glm::length(Vector2(top.x - s.x, top.y - s.y));
        } else {
            at = {t->position().x, t->position().y};
            pixels = label->height * scale;
        }
        // Sizes in steps, so a growing label re-uses a few glyph textures instead of one a frame.
        const float step = pixels < 40 ? 2.0f : 4.0f;
        pixels = std::round(pixels / step) * step;
        if (pixels < 4 || pixels > static_cast<float>(viewport.y)) continue;
        TextTexture* tex = TextureFor(label->text, static_cast<int>(pixels));
        if (!tex) continue;
        Vector2 corner = at - Vector2(tex->size) * 0.5f;
        const float o = std::max(1.0f, pixels * 0.06f);
        if (label->outlineColor.a > 0)
            texts.push_back({label->text, corner + Vector2(o, -o), pixels, label->outlineColor});
        texts.push_back({label->text, corner, pixels, label->color});
    }
}

void Renderer::Impl::PaintInterface(Scene& scene, Vector2Int viewport) {
    auto start = std::chrono::steady_clock::now();
    uiPainter.Paint(&scene, viewport, uiAtlas, uiBatch);
    stats.interfaceMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    stats.interfaceQuads = uiBatch.quadCount();
}

void Renderer::Impl::DrawInterface() {
    stats.interfaceDrawCalls = uiRenderer.Draw(uiBatch, uiAtlas);
    stats.drawCalls += stats.interfaceDrawCalls;
}

namespace {

// A 64-bit hash of a frame's gathered data, eight bytes at a time.
class FrameHash {
public:
    void Add(const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        while (bytes >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            Mix(word);
            p += 8;
            bytes -= 8;
        }
        uint64_t tail = bytes;
        for (size_t i = 0; i < bytes; ++i) tail = (tail << 8) | p[i];
        Mix(tail ^ 0xA5A5A5A5A5A5A5A5ull);
    }
    template <typename T>
    void AddAll(const std::vector<T>& items) {
        Add(items.data(), items.size() * sizeof(T));
        Mix(items.size());
    }
    uint64_t value() const { return _h; }

private:
    void Mix(uint64_t word) {
        _h ^= word + 0x9E3779B97F4A7C15ull + (_h << 6) + (_h >> 2);
        _h *= 0xFF51AFD7ED558CCDull;
        _h ^= _h >> 33;
    }
    uint64_t _h = 0xCBF29CE484222325ull;
};

}  // namespace

bool Renderer::Impl::InterfaceHidesEverythingBehind() const {
    const Vector2Int size = uiBatch.viewport();
    const std::vector<UIVertex>& v = uiBatch.vertices();
    for (const UIDrawCommand& c : uiBatch.commands()) {
        if (c.clipped) continue;
        const Vector2 white = uiAtlas.WhiteUv(c.page);
        for (int q = c.firstIndex / 6; q < (c.firstIndex + c.indexCount) / 6; ++q) {
            // Corners bottom-left, top-left, top-right, bottom-right.
            const UIVertex* k = &v[static_cast<size_t>(q) * 4];
            bool opaque = k[0].shape == 0 && k[0].fill == 0 && k[0].border == 0 && k[0].softness == 0;
            for (int i = 0; i < 4 && opaque; ++i)
                opaque = k[i].color[3] == 255 && k[i].u == white.x && k[i].v == white.y;
            if (!opaque) continue;
            // An upright rectangle reaching past every edge of the screen.
            if (k[0].x == k[1].x && k[2].x == k[3].x && k[0].y == k[3].y && k[1].y == k[2].y && k[0].x <= 0 &&
                k[0].y <= 0 && k[2].x >= static_cast<float>(size.x) && k[2].y >= static_cast<float>(size.y))
                return true;
        }
    }
    return false;
}

uint64_t Renderer::Impl::FrameKey(bool withCamera, bool worldHidden, Color top) const {
    FrameHash h;
    h.Add(&viewportSize, sizeof(viewportSize));
    h.Add(&top, sizeof(top));
    const int flags = (withCamera ? 1 : 0) | (drawInterface ? 2 : 0) | (worldHidden ? 4 : 0);
    h.Add(&flags, sizeof(flags));
    if (!worldHidden) {
        if (withCamera) {
            h.AddAll(stillKey);  // the camera, the light, the viewport and every still renderer
            for (const Batch& b : batches) h.AddAll(b.instances);
            h.AddAll(shadows);
            for (int layer = 0; layer < ParticleBatches::LayerCount; ++layer)
                for (int blend = 0; blend < ParticleBatches::BlendCount; ++blend)
                    h.AddAll(particles.batches().Quads(static_cast<ParticleLayer>(layer),
                                                       static_cast<ParticleBlend>(blend)));
        }
        for (const TextItem& t : texts) {
            h.Add(t.text.data(), t.text.size());
            h.Add(&t.position, sizeof(t.position));
            h.Add(&t.pixelHeight, sizeof(t.pixelHeight));
            h.Add(&t.color, sizeof(t.color));
        }
    }
    if (drawInterface) {
        h.AddAll(uiBatch.vertices());
        for (const UIDrawCommand& c : uiBatch.commands()) {  // field by field: the struct has padding
            const int fields[] = {c.page,    c.clipped ? 1 : 0, c.clip[0],    c.clip[1],
                                  c.clip[2], c.clip[3],         c.firstIndex, c.indexCount};
            h.Add(fields, sizeof(fields));
        }
    }
    return h.value();
}

Renderer::Renderer() : _impl(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Initialize(std::string& error) {
    if (_impl->initialized) return true;
    return _impl->Initialize(error);
}
bool Renderer::IsInitialized() const {
    return _impl->initialized;
}
const RenderStats& Renderer::lastFrameStats() const {
    return _impl->stats;
}
Lighting& Renderer::lighting() {
    return _impl->lighting;
}

void Renderer::Render(Scene& scene, const Camera* camera, Vector2Int viewport) {
    Draw(scene, camera, viewport, false);
}

bool Renderer::RenderIfChanged(Scene& scene, const Camera* camera, Vector2Int viewport) {
    return Draw(scene, camera, viewport, true);
}

void Renderer::ForgetLastFrame() {
    _impl->lastFrameKeyValid = false;
}

bool Renderer::Draw(Scene& scene, const Camera* camera, Vector2Int viewport, bool skipUnchanged) {
    Impl& d = *_impl;
    d.stats = {};
    if (!d.initialized) return false;
    if (!camera) camera = Camera::Main();
    viewport = glm::max(viewport, Vector2Int(1, 1));
    d.viewportSize = viewport;

    Color top = camera ? camera->backgroundColor() : Color(0.58f, 0.80f, 0.93f);
    if (const Backdrop* backdrop = Backdrop::Current();
        backdrop && &backdrop->gameObject()->scene() == &scene) {
        d.lighting.backgroundBottom = backdrop->bottom;
        top = backdrop->top;
    }
    Matrix4 viewProjection(1);
    Vector3 cameraPos(0);
    float pixelsPerUnit = 1;
    // Whether the kept picture of the still renderers is copied over the whole screen, colour
    // and depth: then nothing needs clearing first.
    bool copyStillLayer = false;
    if (camera) {
        Matrix4 projection = camera->projectionMatrix();
        viewProjection = projection * camera->worldToCameraMatrix();
        cameraPos = camera->transform()->position();
        pixelsPerUnit = std::abs(projection[1][1]) * 0.5f * static_cast<float>(viewport.y);
        auto gatherStart = std::chrono::steady_clock::now();
        // What the still renderers' picture depends on besides themselves (Gather adds them).
        d.stillKey.clear();
        d.AddToStillKey(viewProjection);
        d.AddToStillKey(cameraPos);
        d.AddToStillKey(viewport);
        const Lighting& l = d.lighting;
        for (float v : {l.directionToLight.x, l.directionToLight.y, l.directionToLight.z, l.lightColor.r,
                        l.lightColor.g, l.lightColor.b, l.lightIntensity, l.skyAmbient.r, l.skyAmbient.g,
                        l.skyAmbient.b, l.groundAmbient.r, l.groundAmbient.g, l.groundAmbient.b,
                        l.backgroundBottom.r, l.backgroundBottom.g, l.backgroundBottom.b, top.r, top.g, top.b})
            d.AddToStillKey(v);
        d.Gather(scene, viewProjection, pixelsPerUnit, cameraPos,
                 camera->orthographic()
                     ? std::nullopt
                     : std::optional<Vector2>(Vector2(camera->nearClipPlane(), camera->farClipPlane())));
        d.stats.gatherMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gatherStart).count();
        d.stats.stillInstances = d.stillCount;
        copyStillLayer = d.keepStillLayer && d.stillCount > 0 && d.EnsureStillTarget(viewport);
    }

    if (camera) {
        // Particles, trails and sprites, and the labels placed in the world.
        auto particleStart = std::chrono::steady_clock::now();
        d.particles.batches().Gather(scene, camera->transform()->rotation(), scene.time().time);
        d.stats.particleMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - particleStart)
                .count();
        d.stats.particles = d.particles.batches().TotalQuads();
        d.GatherWorldTexts(scene, camera, viewport);
    }
    if (d.drawInterface) d.PaintInterface(scene, viewport);
    // A page that paints the whole screen in an opaque colour (the home page's backdrop) hides
    // the board behind it: its characters may go on breathing, but nothing of them shows.
    const bool worldHidden = d.drawInterface && d.InterfaceHidesEverythingBehind();

    // Everything the frame will draw is gathered now: a frame that would draw exactly what the
    // last drawn one did draws nothing, when the caller allows it.
    if (skipUnchanged) {
        const uint64_t key = d.FrameKey(camera != nullptr, worldHidden, top);
        if (d.lastFrameKeyValid && key == d.lastFrameKey) {
            d.texts.clear();
            d.stats.skipped = true;
            return false;
        }
        d.lastFrameKey = key;
        d.lastFrameKeyValid = true;
    } else {
        d.lastFrameKeyValid = false;
    }

    if (d.profilePasses) {
        glFinish();
        d.passStart = std::chrono::steady_clock::now();
        d.passCpuStart = std::clock();
    }
    glViewport(0, 0, viewport.x, viewport.y);
    if (worldHidden) {
        d.DiscardScreen();
        d.EndPass(RenderPass::Clear);
        d.texts.clear();
        d.DrawTexts(viewport);  // frees the label textures no longer in use
        d.DrawInterface();
        d.EndPass(RenderPass::Interface);
        glBindVertexArray(0);
        return true;
    }
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    if (copyStillLayer)
        d.DiscardScreen();
    else
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    d.EndPass(RenderPass::Clear);

    if (!camera) {
        d.DrawBackdrop(top, false);
        d.EndPass(RenderPass::Backdrop);
    }
    if (camera) {

        // Opaque meshes write depth and blend only at their smoothed outlines. The floor goes
        // first, then the backdrop only where the floor left the screen uncovered, then what
        // stands on the floor blends its outlines over both. The still renderers among them
        // (floor, walls) come first in each step, so when they are kept in a picture of their
        // own, copying it gives the screen what drawing them would have.
        const float pixelWorld = 1.0f / pixelsPerUnit;
        // The still renderers' shapes (walls that meet at the corners, the floor between them)
        // are drawn hard first, only where each covers a pixel whole, then again with their
        // smoothed outlines: an outline where two walls join blends over the other wall instead
        // of letting the ground show through along the joint.
        // Multisampled, a joint takes both walls' samples: one pass does.
        auto drawStill = [&] {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            d.DrawBatches(viewProjection, cameraPos, pixelWorld, false, true, 0, 1);
            d.DrawBackdrop(top, true);
            if (!d.multisampled) {
                d.solidOnly = true;
                d.DrawBatches(viewProjection, cameraPos, pixelWorld, false, true, 1, kMeshKinds);
                d.solidOnly = false;
            }
            d.DrawBatches(viewProjection, cameraPos, pixelWorld, false, true, 1, kMeshKinds);
        };
        if (copyStillLayer) {
            if (d.stillKey != d.keptStillKey) {
                GLint screen = 0;
                glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screen);
                d.multisampled = d.EnsureSampledStill();
                glBindFramebuffer(GL_FRAMEBUFFER, d.multisampled ? d.stillSampledFbo : d.stillFbo);
                glDepthMask(GL_TRUE);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                drawStill();
                if (d.multisampled) {
                    // Resolved into the picture, depth too (one sample's: what is drawn over
                    // the picture later is tested against it a pixel at a time anyway).
                    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.stillFbo);
                    glBlitFramebuffer(0, 0, viewport.x, viewport.y, 0, 0, viewport.x, viewport.y,
                                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
                    d.multisampled = false;
                }
                glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
                d.keptStillKey = d.stillKey;
                d.stats.stillLayerRedrawn = true;
                d.stats.stillLayerSamples = d.stillSampledFbo ? d.stillSampledCount : 1;
                d.framesSinceStillDrawn = 0;
            } else if (++d.framesSinceStillDrawn >= Impl::kSampledStillFrames) {
                d.FreeSampledStill();
            }
            d.DrawStillLayer();
            d.FlushToRasteriser();
            d.EndPass(RenderPass::StillLayer);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            d.DrawBatches(viewProjection, cameraPos, pixelWorld, false, false, 0, kMeshKinds);
            d.FlushToRasteriser();
            d.EndPass(RenderPass::Opaque);
        } else {
            drawStill();
            d.EndPass(RenderPass::StillLayer);
            d.DrawBatches(viewProjection, cameraPos, pixelWorld, false, false, 0, kMeshKinds);
            d.FlushToRasteriser();
            d.EndPass(RenderPass::Opaque);
        }

        // Shadows and see-through objects blend over what is there and write no depth.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1, -1);
        d.DrawShadows(viewProjection);
        glDisable(GL_POLYGON_OFFSET_FILL);
        d.EndPass(RenderPass::Shadows);
        d.DrawBatches(viewProjection, cameraPos, pixelWorld, true, false);
        d.EndPass(RenderPass::SeeThrough);
        // Particles, trails and sprites: over the board, under the interface. Effects burst
        // above the board: cards never hide them.
        glDisable(GL_DEPTH_TEST);
        d.stats.drawCalls += d.particles.Draw(ParticleLayer::World, viewProjection);
        d.stats.drawCalls += d.particles.Draw(ParticleLayer::Interface,
                                              glm::ortho(0.0f, static_cast<float>(viewport.x), 0.0f,
                                                         static_cast<float>(viewport.y), -1000.0f, 1000.0f));
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        d.FlushToRasteriser();
        d.EndPass(RenderPass::Effects);
    }
    d.DrawTexts(viewport);
    d.EndPass(RenderPass::Text);
    if (d.drawInterface) d.DrawInterface();
    d.EndPass(RenderPass::Interface);
    glBindVertexArray(0);
    return true;
}

void Renderer::SetKeepStillLayer(bool on) {
    _impl->keepStillLayer = on;
    if (!on) _impl->keptStillKey.clear();
}

void Renderer::SetStillSamples(int samples) {
    _impl->stillSamples = std::max(1, samples);
    _impl->FreeSampledStill();
    _impl->keptStillKey.clear();
}

void Renderer::SetRayCastShapes(bool on) {
    _impl->rayCastShapes = on;
}

void Renderer::SetInterfaceOneProgram(bool on) {
    _impl->uiRenderer.SetOneProgram(on);
}

void Renderer::SetProfilePasses(bool on) {
    _impl->profilePasses = on;
}
bool Renderer::profilePasses() const {
    return _impl->profilePasses;
}

const char* RenderPassName(RenderPass pass) {
    switch (pass) {
        case RenderPass::Clear:
            return "clear";
        case RenderPass::StillLayer:
            return "still_layer";
        case RenderPass::Backdrop:
            return "backdrop";
        case RenderPass::Opaque:
            return "opaque";
        case RenderPass::Shadows:
            return "shadows";
        case RenderPass::SeeThrough:
            return "see_through";
        case RenderPass::Effects:
            return "effects";
        case RenderPass::Text:
            return "text";
        case RenderPass::Interface:
            return "interface";
        case RenderPass::Count:
            break;
    }
    return "?";
}

UIAtlas& Renderer::interfaceAtlas() {
    return _impl->uiAtlas;
}
const UIBatch& Renderer::interfaceBatch() const {
    return _impl->uiBatch;
}
void Renderer::SetDrawInterface(bool on) {
    _impl->drawInterface = on;
}

void Renderer::DrawText(std::string_view text, Vector2 position, float pixelHeight, Color color) {
    _impl->texts.push_back({std::string(text), position, pixelHeight, color});
}

Vector2 Renderer::MeasureText(std::string_view text, float pixelHeight) {
    TTF_Font* font = _impl->Font(std::max(1, static_cast<int>(std::lround(pixelHeight))));
    int w = 0, h = 0;
    if (!font || TTF_SizeUTF8(font, std::string(text).c_str(), &w, &h) != 0) return {0, 0};
    return {static_cast<float>(w), static_cast<float>(h)};
}

void Renderer::DrawReferencePass(Vector2Int viewport) {
    Impl& d = *_impl;
    if (!d.initialized) return;
    viewport = glm::max(viewport, Vector2Int(1, 1));
    if (!d.referenceProgram) {
        const std::string prefix = Gl::ShaderVersionLine();
        std::string error;
        d.referenceProgram = LinkShaderProgram(prefix + Shaders::BackdropVertex, prefix + Shaders::ReferenceFragment,
                                               "reference ", error);
        if (!d.referenceProgram) {
            d.ReportOnce("reference", "The reference pass is not drawn: " + error);
            return;
        }
    }
    if (d.referenceSize != viewport) {
        // A texture with something in every texel, so no sampler can take a short cut.
        std::vector<uint8_t> texels(static_cast<size_t>(viewport.x) * static_cast<size_t>(viewport.y) * 4);
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        if (!d.referenceTexture) glGenTextures(1, &d.referenceTexture);
        glBindTexture(GL_TEXTURE_2D, d.referenceTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, viewport.x, viewport.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        d.referenceSize = viewport;
    }
    glViewport(0, 0, viewport.x, viewport.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(d.referenceProgram);
    glUniform1i(glGetUniformLocation(d.referenceProgram, "uPicture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, d.referenceTexture);
    glBindVertexArray(d.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void Renderer::Finish() const {
    if (_impl->initialized) glFinish();
}

bool Renderer::ReadPixels(Vector2Int size, std::vector<uint8_t>& rgba) const {
    if (!_impl->initialized || size.x <= 0 || size.y <= 0) return false;
    const size_t row = static_cast<size_t>(size.x) * 4;
    std::vector<uint8_t> raw(row * static_cast<size_t>(size.y));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL rows run bottom-up; pictures run top-down.
    rgba.resize(raw.size());
    for (int y = 0; y < size.y; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(size.y - 1 - y) * row],
                    row);
    return true;
}

}  // namespace Orbel
