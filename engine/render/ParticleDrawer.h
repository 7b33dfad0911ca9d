#pragma once
// Collects every visible particle, trail point and camera-facing sprite of a scene into
// instance lists, one per (layer, blend): each list is one instanced draw call. Gathering is
// plain CPU work (no GL here), so benchmarks and tests can run it without a window; the GL
// side lives in ParticleDrawer.cpp and is driven by the Renderer.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/ParticleSystemRenderer.h"

namespace Orbel {

class Scene;

// One camera-facing quad: centre and the two half-axes in the layer's units, shape, colour.
struct ParticleQuad {
    float center[3];
    float shape;  // a ParticleShape as a float
    float axisX[4];
    float axisY[4];
    float color[4];
};
static_assert(sizeof(ParticleQuad) == 16 * sizeof(float));

class ParticleBatches {
public:
    static constexpr int LayerCount = 2;  // of ParticleLayer
    static constexpr int BlendCount = 2;  // of ParticleBlend

    ParticleBatches();
    // Fills the lists from the scene's enabled systems, trails and sprites. World quads face a
    // camera whose rotation is `cameraRotation`; interface quads face the screen.
    void Gather(const Scene& scene, Quaternion cameraRotation, double now);
    // One list as the last Gather left it.
    const std::vector<ParticleQuad>& Quads(ParticleLayer layer, ParticleBlend blend) const {
        return _lists[Index(layer, blend)];
    }
    int TotalQuads() const;  // over every list

private:
    static size_t Index(ParticleLayer layer, ParticleBlend blend) {
        return static_cast<size_t>(layer) * BlendCount + static_cast<size_t>(blend);
    }
    std::array<std::vector<ParticleQuad>, LayerCount * BlendCount> _lists;
};

// The GL half: one program, one VAO and instance buffer per list.
class ParticleDrawer {
public:
    // Owned by the Renderer. Warning: the destructor deletes GL objects, so the context must
    // still be current.
    ParticleDrawer();
    ~ParticleDrawer();
    ParticleDrawer(const ParticleDrawer&) = delete;
    ParticleDrawer& operator=(const ParticleDrawer&) = delete;

    // `versionLine` is the GLSL version line the renderer uses.
    // Warning: needs a current GL context; Draw is valid only after it succeeded.
    bool Initialize(const std::string& versionLine, std::string& error);
    // Filled by Gather before each Draw.
    ParticleBatches& batches() { return _batches; }
    const ParticleBatches& batches() const { return _batches; }
    // Draws one layer's lists (alpha first, then additive); returns the draw calls made.
    int Draw(ParticleLayer layer, const Matrix4& viewProjection);

private:
    struct Gl;
    std::unique_ptr<Gl> _gl;
    ParticleBatches _batches;
};

}  // namespace Orbel
