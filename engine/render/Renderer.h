#pragma once
// The GL backend: draws every visible MeshRenderer of a scene through a camera.
//
// Renderers are batched by (mesh, detail, look, opaque or see-through, mirrored) and each batch
// is one instanced draw, so the number of draw calls follows the kinds of mesh on screen and the
// details they are drawn at, never the number of cards. A frame is: the floor (planes, lit at
// their vertices), the backdrop gradient where the floor left the screen uncovered, the other
// opaque batches, soft round shadows on the floor (y = 0) under every shadow-casting renderer
// (one draw for all), see-through batches, screen-space text, then the interface: every drawn
// canvas in sort order as one batched pass (draws grow with atlas pages and masks, not with
// elements).
//
// Made for GPUs that are slow or absent (phones at a high pixel density, software GL): one
// sample a pixel, with the outlines of spheres, capsules, cylinders, tori and boxes smoothed in
// the shader against the true shape (and where two faces in sight meet, their colours mixed);
// the kept picture of the floor and walls alone multisampled, since it is drawn only when the
// camera or a still renderer changes; spheres and capsules ray-cast on one quad each (four vertices
// where a mesh has dozens: a software GL does the vertex work and triangle set-up on the
// calling thread, before any of its raster threads start); other round meshes at the coarsest
// detail that holds their outline; back faces of closed meshes culled; every batch far to
// near, so outlines blend over what lies behind; no clear when the kept picture of the still
// renderers covers the screen; under a software GL, a flush between passes so its raster
// threads draw one while the next is set up. SetProfilePasses says what each pass costs.
//
// Needs a current OpenGL 3.3 core (or GLES 3.0) context; this header includes no GL so the
// platform and tools can hold a Renderer without GL headers.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Orbel {

class Scene;
class Camera;
class UIAtlas;
class UIBatch;

// The passes of a frame, in drawing order (for RenderStats::passMs).
enum class RenderPass { Clear, StillLayer, Backdrop, Opaque, Shadows, SeeThrough, Effects, Text, Interface, Count };
// The pass's name as benchmarks and profiles print it ("opaque", "interface").
const char* RenderPassName(RenderPass pass);

// What the last frame cost, for the statistics overlay and benchmarks.
struct RenderStats {
    int drawCalls = 0;           // GL draw calls issued for the frame (the interface's included)
    int batches = 0;             // instanced mesh batches among them
    int instances = 0;           // mesh renderers drawn
    int vertices = 0;            // mesh vertices drawn (instances times their mesh's vertices)
    int rayCastInstances = 0;    // spheres and capsules among the instances ray-cast on a quad
    int shadows = 0;             // floor shadows drawn
    double gatherMs = 0;         // CPU time spent collecting the frame's renderers into batches
    int particles = 0;           // particle, trail and sprite quads drawn
    double particleMs = 0;       // CPU time spent collecting them
    int interfaceDrawCalls = 0;  // draws of the interface pass among them
    int interfaceQuads = 0;      // quads the interface drew (glyphs, pictures, shapes)
    double interfaceMs = 0;      // CPU time spent painting the interface into its batch
    int stillInstances = 0;      // still renderers in the kept picture (see MeshRenderer::still)
    bool stillLayerRedrawn = false;  // whether this frame had to redraw that picture
    int stillLayerSamples = 0;       // samples a pixel it was redrawn with (0: not redrawn)
    bool skipped = false;  // RenderIfChanged found the frame the same as the last one and drew nothing
    // The share of the screen's pixels, each way, the 3D scene was drawn at (see SetRenderScale).
    float renderScale = 1;
    // Wall milliseconds from the end of the pass before to GL having finished this one, by
    // RenderPass; only filled while pass profiling is on (zero otherwise).
    double passMs[static_cast<int>(RenderPass::Count)] = {};
    // The processor time the whole process (a software GL's drawing threads too) spent in each
    // pass, by RenderPass, while pass profiling is on: on a busy machine a steadier measure.
    double passCpuMs[static_cast<int>(RenderPass::Count)] = {};
};

// The scene's one light, its ambient and its floor shadows.
struct Lighting {
    Vector3 directionToLight = Math::Normalized(Vector3(-0.55f, 1.0f, -0.2f));
    Color lightColor{1.0f, 0.97f, 0.92f};
    float lightIntensity = 0.55f;
    Color skyAmbient{0.46f, 0.50f, 0.60f};     // ambient from above
    Color groundAmbient{0.36f, 0.32f, 0.32f};  // bounce from the floor
    float shadowStrength = 0.40f;              // darkness at a shadow's centre
    // The backdrop runs from the camera's background colour at the top to this at the bottom.
    Color backgroundBottom{0.99f, 0.89f, 0.80f};
};

// Owned by the platform (one per window); it owns every GL object it makes.
class Renderer {
public:
    // Makes no GL call; Initialize does the GL work.
    Renderer();
    // Warning: deletes GL objects, so the context must still be current (the platform resets
    // the renderer before it deletes the context).
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders and uploads the meshes; false with the reason when GL refuses.
    // Warning: needs a current GL context, and every call below that draws, reads pixels or
    // touches the atlas is valid only after it succeeded, on the context's thread.
    bool Initialize(std::string& error);
    bool IsInitialized() const;

    // Draws the scene's visible renderers through `camera` (Camera::Main() when null; only the
    // backdrop without a camera) into a viewport of `viewport` pixels.
    void Render(Scene& scene, const Camera* camera, Vector2Int viewport);
    // The same, but a frame that would draw exactly what the last frame drawn this way did
    // (every renderer, shadow, particle, label and interface quad as before, at the same size)
    // makes no GL call at all and returns false: the picture on screen is still right. A
    // window that shows only what it drew last can then leave its buffers as they are.
    bool RenderIfChanged(Scene& scene, const Camera* camera, Vector2Int viewport);
    // The next RenderIfChanged draws whatever it finds (the window's picture was lost, say).
    void ForgetLastFrame();
    const RenderStats& lastFrameStats() const;

    // Changed in place; takes effect from the next Render.
    Lighting& lighting();

    // The interface's atlas of icons and glyphs, and the batch the last frame drew.
    UIAtlas& interfaceAtlas();
    const UIBatch& interfaceBatch() const;
    // Whether frames draw the scene's interface canvases after the 3D scene (on by default).
    void SetDrawInterface(bool on);

    // Text drawn over the next rendered frame only, in screen pixels from the bottom-left
    // (`position` is the text's bottom-left corner), `pixelHeight` tall.
    void DrawText(std::string_view text, Vector2 position, float pixelHeight, Color color);
    // Size in pixels DrawText would give (0 × 0 when no font could be loaded).
    Vector2 MeasureText(std::string_view text, float pixelHeight);

    // Pass profiling: GL is made to finish after every pass so lastFrameStats().passMs says
    // what each cost. It stalls the pipeline (a slower frame), so it is for profiles and
    // benchmarks only; off by default, and on from the start when HUDDLE_PROFILE_PASSES=1.
    void SetProfilePasses(bool on);
    bool profilePasses() const;

    // The share of the screen's pixels in each direction the 3D scene is drawn at, from the
    // next frame on (1 by default, clamped to [kMinimumRenderScale, 1]): below 1 the scene is
    // drawn into a smaller picture that is stretched over the screen, and the interface, the
    // labels and the particles placed on it are drawn over that at the screen's own pixels.
    // Costs the GL a full-screen copy a frame and saves it the scene's pixels left out; a
    // window sets it from the frame time (RenderScaleChooser).
    void SetRenderScale(float scale);
    float renderScale() const;
    static constexpr float kMinimumRenderScale = 0.25f;

    // Whether still renderers are drawn once into a kept picture, which each frame then copies
    // (on by default, off from the start with HUDDLE_KEEP_STILL_LAYER=0; off, every renderer
    // is drawn every frame: the same picture, slower).
    void SetKeepStillLayer(bool on);
    // Samples a pixel the kept picture is drawn with where GL offers them (4 by default, from
    // the start HUDDLE_STILL_SAMPLES=N; 1 draws it as the moving renderers are, smoothed in the
    // shaders). Set, the picture is drawn again on the next frame.
    void SetStillSamples(int samples);

    // Whether spheres and capsules are ray-cast on one quad each, against their true shape,
    // rather than drawn as meshes (on by default, off from the start with
    // HUDDLE_RAY_CAST_SHAPES=0). Either way the picture is the same but for the outlines'
    // polygons; off costs a software GL far more vertex work. Orthographic cameras, and shapes
    // that reach the near or far plane, draw meshes either way.
    void SetRayCastShapes(bool on);

    // Whether the interface draws every quad with its program that has every part (off by
    // default, on from the start with HUDDLE_UI_ONE_PROGRAM=1) rather than pictures and glyphs,
    // shapes, and clockwise fills each with a program of their own. Either way the picture is
    // the same to the bit; on costs a software GL more work per pixel.
    void SetInterfaceOneProgram(bool on);

    // Draws one full-screen pass of a screen-sized texture (no blending, no depth) over
    // `viewport`: the least any frame of that size can cost, the yardstick benchmarks hold a
    // game frame's drawing against. Leaves the picture garbled; draw a frame after it.
    void DrawReferencePass(Vector2Int viewport);

    // Waits until GL has finished every command given so far (benchmarks time the CPU side of
    // a frame apart from the drawing itself).
    void Finish() const;

    // Reads the pixels last drawn (before the frame is presented) as RGBA rows, top row first;
    // false when not initialized.
    bool ReadPixels(Vector2Int size, std::vector<uint8_t>& rgba) const;

private:
    bool Draw(Scene& scene, const Camera* camera, Vector2Int viewport, bool skipUnchanged);
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Orbel
