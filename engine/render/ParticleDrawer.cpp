/*
 * Turns the live particles, trails and sprites of one scene into flat quads on the CPU, then draws
 * them with a single shader program. Gather empties and refills the lists, reducing each source to
 * a centre, two half-axes, a shape number and a tinted colour. Draw uploads a layer's lists and
 * lets the vertex shader spread each entry into four corners, while the fragment shader computes
 * the shape from the position within the quad, with no texture. Initialize has to succeed once
 * before Draw does anything, and Gather has to run before Draw for the lists to show the current
 * frame.
 */
#include "engine/render/ParticleDrawer.h"

#include "engine/render/Gl.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/GlProgram.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"

namespace Orbel {

namespace {

// Quads reserved per list, at 64 bytes each: 256 KiB for each of the lists.
constexpr size_t InitialRoom = 4096;

Color Times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Appends one quad unless it is practically transparent. The cut-off of 0.002 lies below the
// fragment shader's discard at 0.003, and the shape's own coverage never exceeds 1, so a quad
// dropped here would not have produced a pixel.
void Put(std::vector<ParticleQuad>& list, Vector3 center, ParticleShape shape, Vector3 ax, Vector3 ay,
         Color c) {
    if (c.a <= 0.002f) return;
    ParticleQuad q;
    q.center[0] = center.x;
    q.center[1] = center.y;
    q.center[2] = center.z;
    q.shape = static_cast<float>(shape);
    q.axisX[0] = ax.x;
    q.axisX[1] = ax.y;
    q.axisX[2] = ax.z;
    // The fourth component of both axes is padding that keeps every attribute a vec4; the shader
    // reads only xyz.
    q.axisX[3] = 0;
    q.axisY[0] = ay.x;
    q.axisY[1] = ay.y;
    q.axisY[2] = ay.z;
    q.axisY[3] = 0;
    q.color[0] = c.r;
    q.color[1] = c.g;
    q.color[2] = c.b;
    q.color[3] = c.a;
    list.push_back(q);
}

// The corners come from gl_VertexID alone, so no vertex buffer holds them: ids 0, 1, 2, 3 give
// (-1,-1), (1,-1), (-1,1), (1,1), the order a triangle strip needs. The shape number travels as a
// float in iCenter.w; adding 0.5 before truncating guards against rounding. The source has no
// version line because Initialize puts it in front.
constexpr const char* QuadVertex = R"(
precision highp float;
layout(location = 0) in vec4 iCenter;
layout(location = 1) in vec4 iAxisX;
layout(location = 2) in vec4 iAxisY;
layout(location = 3) in vec4 iColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
flat out int vShape;
void main() {
    vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    vUv = c;
    vColor = iColor;
    vShape = int(iCenter.w + 0.5);
    vec3 world = iCenter.xyz + iAxisX.xyz * c.x + iAxisY.xyz * c.y;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Shapes: 0 circle, 1 square, 2 ring, 3 star, 4 glow, 5 coin (ParticleShape's order).
constexpr const char* QuadFragment = R"(
precision highp float;
in vec2 vUv;
in vec4 vColor;
flat in int vShape;
out vec4 fragColor;
void main() {
    float r = length(vUv);
    float aa = max(fwidth(r) * 1.2, 0.02);
    vec3 col = vColor.rgb;
    float a = 0.0;
    if (vShape == 0) {
        a = 1.0 - smoothstep(0.6, 1.0, r);
    } else if (vShape == 1) {
        vec2 q = abs(vUv);
        float m = max(q.x, q.y);
        a = 1.0 - smoothstep(1.0 - aa, 1.0, m);
        col *= 0.9 + 0.12 * vUv.y;
    } else if (vShape == 2) {
        a = 1.0 - smoothstep(0.0, 0.16 + aa, abs(r - 0.8));
    } else if (vShape == 3) {
        float th = atan(vUv.y, vUv.x) - 1.5707963;
        float k = 0.5 + 0.5 * cos(5.0 * th);
        float edge = 0.42 + 0.58 * k * k;
        a = 1.0 - smoothstep(edge - aa, edge + aa, r);
        col *= 1.0 + 0.25 * (1.0 - r);
    } else if (vShape == 4) {
        float g = max(0.0, 1.0 - r);
        a = g * g;
    } else {
        a = 1.0 - smoothstep(1.0 - aa, 1.0, r);
        float rim = smoothstep(0.74, 0.8, r);
        float inner = 1.0 - smoothstep(0.0, 0.08, abs(r - 0.55));
        col *= mix(1.08 + 0.22 * vUv.y, 0.72, rim);
        col *= 1.0 - 0.18 * inner;
        float shine = 1.0 - smoothstep(0.0, 0.22, length(vUv - vec2(-0.3, 0.35)));
        col += vec3(0.35) * shine * (1.0 - rim);
    }
    a *= vColor.a;
    if (a < 0.003) discard;
    fragColor = vec4(col, a);
}
)";

}  // namespace

ParticleBatches::ParticleBatches() {
    for (auto& l : _lists) l.reserve(InitialRoom);
}

int ParticleBatches::TotalQuads() const {
    int n = 0;
    for (auto& l : _lists) n += static_cast<int>(l.size());
    return n;
}

// `now` must be on the same clock as the times stored in the trail points, since their age is the
// difference. Clearing the lists keeps their capacity, so a steady scene stops allocating. Nothing
// is sorted by depth: quads stay in the order systems, trails, sprites.
void ParticleBatches::Gather(const Scene& scene, Quaternion cameraRotation, double now) {
    for (auto& l : _lists) l.clear();
    const Vector3 camRight = cameraRotation * Vector3(1, 0, 0);
    const Vector3 camUp = cameraRotation * Vector3(0, 1, 0);

    for (const ParticleSystem* ps : ParticleSystem::Active()) {
        if (ps->ParticleCount() == 0 || !ps->gameObject() || &ps->gameObject()->scene() != &scene) continue;
        const ParticleSystemRenderer* r = ps->renderer();
        if (!r || !r->isVisible()) continue;
        const ParticleLook& look = r->look();
        const Color tint = look.material.color();
        if (tint.a <= 0.002f) continue;
        const bool world = look.layer == ParticleLayer::World;
        const Vector3 right = world ? camRight : Vector3(1, 0, 0);
        const Vector3 up = world ? camUp : Vector3(0, 1, 0);
        const bool local = ps->settings.simulationSpace == ParticleSimulationSpace::Local;
        // Only a particle's centre goes through this matrix. The quad's axes are built from the
        // camera or screen directions, so rotating the object moves local particles around without
        // tilting them.
        const Matrix4 toWorld = local ? ps->SimulationToWorld() : Matrix4(1);
        const float flutter = ps->settings.flutterPerSecond;
        auto& list = _lists[Index(look.layer, look.blend)];
        const Particle* particles = ps->Particles();
        for (int i = 0; i < ps->ParticleCount(); ++i) {
            const Particle& p = particles[i];
            const Vector3 at = local ? Vector3(toWorld * Vector4(p.position, 1)) : p.position;
            const float half = ps->SizeOf(p) * 0.5f;
            const float a = p.rotation * Math::Deg2Rad;
            const float cs = std::cos(a), sn = std::sin(a);
            // Fluttering narrows the quad like a card spinning about its own vertical axis. With
            // flutter 2, phase 0 and age 0.125 the angle is a quarter turn and the width 0; past
            // that the cosine is negative and the quad shows mirrored.
            const float width = flutter > 0 ? std::cos(Math::TwoPi * (p.age * flutter + p.phase)) : 1.0f;
            // Turns both axes by the same angle within the facing plane: at 90 degrees the x axis
            // becomes up and the y axis becomes minus right. The flutter width scales the x axis
            // only.
            Put(list, at, look.shape, (right * cs + up * sn) * (half * width), (up * cs - right * sn) * half,
                Times(ps->ColorOf(p), tint));
        }
    }

    for (const TrailRenderer* trail : TrailRenderer::Active()) {
        const int n = trail->PointCount();
        if (n == 0 || !trail->gameObject() || &trail->gameObject()->scene() != &scene) continue;
        if (!trail->gameObject()->activeInHierarchy()) continue;
        const ParticleLook& look = trail->look;
        const bool world = look.layer == ParticleLayer::World;
        const Vector3 right = world ? camRight : Vector3(1, 0, 0);
        const Vector3 up = world ? camUp : Vector3(0, 1, 0);
        const float scale = std::abs(trail->transform()->lossyScale().x);
        auto& list = _lists[Index(look.layer, look.blend)];
        const Color tint = look.material.color();
        // The floor keeps the division in `dot` valid for a trail whose time is zero.
        const float life = std::max(trail->time, 0.001f);
        // Adds one blob of the ribbon, its width and colour set by its age. With a life of 0.5, a
        // point born 0.25 ago has share 0.5, so widths 0.2 to 0 give 0.1, or a half-size of 0.05
        // before scale. The share is clamped, so a point older than the life keeps the end width
        // and colour.
        auto dot = [&](Vector3 at, double born) {
            const float share = Math::Clamp01(static_cast<float>((now - born) / life));
            const float half = 0.5f * Math::LerpUnclamped(trail->startWidth, trail->endWidth, share) *
                               std::max(scale, 0.0001f);
            const Color& s = trail->startColor;
            const Color& e = trail->endColor;
            Color c{s.r + (e.r - s.r) * share, s.g + (e.g - s.g) * share, s.b + (e.b - s.b) * share,
                    s.a + (e.a - s.a) * share};
            Put(list, at, look.shape, right * half, up * half, Times(c, tint));
        };
        // The newest point is where the object is now; the ribbon runs back from it, filled in
        // between points so that it reads as one stroke.
        Vector3 head = trail->transform()->position();
        dot(head, now);
        Vector3 prevPos = head;
        double prevTime = now;
        for (int i = 0; i < n; ++i) {
            const auto& p = trail->PointAt(i);
            const float gap = Math::Distance(prevPos, p.position);
            // Blobs are spaced at about 30% of the start width so that they overlap. Width 0.2 at
            // scale 1 gives a step of 0.06; a gap of 0.25 then gets 4 fillers, at t = 0.2, 0.4,
            // 0.6 and 0.8. The cap of 12 bounds the cost of a long jump, whose blobs end up
            // further apart.
            const float step = std::max(0.02f, trail->startWidth * std::max(scale, 0.0001f) * 0.3f);
            const int fill = std::min(12, static_cast<int>(gap / step));
            for (int k = 1; k <= fill; ++k) {
                const float t = static_cast<float>(k) / static_cast<float>(fill + 1);
                // The birth time is interpolated along with the position, so width and colour
                // change smoothly between two points.
                dot(prevPos + (p.position - prevPos) * t, prevTime + (p.time - prevTime) * t);
            }
            dot(p.position, p.time);
            prevPos = p.position;
            prevTime = p.time;
        }
    }

    for (const SpriteRenderer* sprite : SpriteRenderer::Active()) {
        if (!sprite->isVisible() || &sprite->gameObject()->scene() != &scene) continue;
        const ParticleLook& look = sprite->look;
        const Transform* t = sprite->transform();
        const Vector3 scale = t->lossyScale();
        const Vector2 half = sprite->size * 0.5f * Vector2(scale.x, scale.y);
        // Skips a sprite flattened to nothing. Testing the absolute value lets a negative scale
        // through, which mirrors the sprite.
        if (std::abs(half.x) < 1e-5f || std::abs(half.y) < 1e-5f) continue;
        const bool world = look.layer == ParticleLayer::World;
        // A sprite facing the camera applies its local rotation on top of the camera's, so a turn
        // about local z spins it within the view plane; its parent's rotation plays no part. Other
        // sprites use their full world rotation.
        const Quaternion facing = sprite->faceCamera
                                      ? (world ? cameraRotation : Quaternion(1, 0, 0, 0)) * t->localRotation()
                                      : t->rotation();
        Put(_lists[Index(look.layer, look.blend)], t->position(), look.shape, facing * Vector3(half.x, 0, 0),
            facing * Vector3(0, half.y, 0), Times(sprite->color, look.material.color()));
    }
}

// Owns the GL objects. Initialize sets `program` before it generates the rest, so a zero program
// means there is nothing to delete. `room` is the allocated size of each buffer in bytes, not
// quads.
struct ParticleDrawer::Gl {
    GLuint program = 0;
    GLint viewProjection = -1;
    std::array<GLuint, ParticleBatches::LayerCount * ParticleBatches::BlendCount> vao{}, vbo{};
    std::array<size_t, ParticleBatches::LayerCount * ParticleBatches::BlendCount> room{};
    ~Gl() {
        if (!program) return;
        glDeleteProgram(program);
        glDeleteVertexArrays(static_cast<GLsizei>(vao.size()), vao.data());
        glDeleteBuffers(static_cast<GLsizei>(vbo.size()), vbo.data());
    }
};

// Both are defined here because the unique_ptr can only destroy Gl where its definition is
// complete.
ParticleDrawer::ParticleDrawer() = default;
ParticleDrawer::~ParticleDrawer() = default;

// Calling it again after success does nothing. If linking fails, `_gl` stays null, so Draw returns
// 0 and a later call can try again.
bool ParticleDrawer::Initialize(const std::string& versionLine, std::string& error) {
    if (_gl) return true;
    GLuint program =
        LinkShaderProgram(versionLine + QuadVertex, versionLine + QuadFragment, "particle ", error);
    if (!program) return false;
    auto gl = std::make_unique<Gl>();
    gl->program = program;
    gl->viewProjection = glGetUniformLocation(gl->program, "uViewProjection");
    glGenVertexArrays(static_cast<GLsizei>(gl->vao.size()), gl->vao.data());
    glGenBuffers(static_cast<GLsizei>(gl->vbo.size()), gl->vbo.data());
    for (size_t i = 0; i < gl->vao.size(); ++i) {
        glBindVertexArray(gl->vao[i]);
        glBindBuffer(GL_ARRAY_BUFFER, gl->vbo[i]);
        // The four attributes sit at byte offsets 0, 16, 32 and 48 of the 64-byte ParticleQuad, so
        // a change to that struct's layout must be matched here and in the shader inputs.
        for (GLuint k = 0; k < 4; ++k) {
            glEnableVertexAttribArray(k);
            glVertexAttribPointer(k, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleQuad),
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(k * 4 * sizeof(float))));
            // Advances the attribute once per instance; without it the four corners of a quad
            // would read four different entries.
            glVertexAttribDivisor(k, 1);
        }
    }
    glBindVertexArray(0);
    _gl = std::move(gl);
    return true;
}

int ParticleDrawer::Draw(ParticleLayer layer, const Matrix4& viewProjection) {
    if (!_gl) return 0;
    int calls = 0;
    for (ParticleBlend blend : {ParticleBlend::Alpha, ParticleBlend::Additive}) {
        const auto& quads = _batches.Quads(layer, blend);
        if (quads.empty()) continue;
        // Same formula as ParticleBatches::Index, which is private: layer value 1 with blend value
        // 0 gives 2.
        const size_t i =
            static_cast<size_t>(layer) * ParticleBatches::BlendCount + static_cast<size_t>(blend);
        if (calls == 0) {
            glUseProgram(_gl->program);
            glUniformMatrix4fv(_gl->viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        }
        glEnable(GL_BLEND);
        // Additive quads give the same sum in any order; alpha quads blend in list order. The
        // separate alpha factors accumulate coverage in the target: 0.5 over 0.5 gives 0.75, where
        // the colour factors would give 0.5.
        if (blend == ParticleBlend::Additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindVertexArray(_gl->vao[i]);
        glBindBuffer(GL_ARRAY_BUFFER, _gl->vbo[i]);
        const size_t bytes = quads.size() * sizeof(ParticleQuad);
        // The buffer only grows: a steady stream of particles re-uses its storage.
        if (bytes > _gl->room[i]) {
            // Doubling keeps reallocations rare: at 64000 bytes of room, a need for 70400
            // allocates 128000.
            _gl->room[i] = std::max(bytes, _gl->room[i] * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_gl->room[i]), nullptr, GL_STREAM_DRAW);
        }
        // Only the used front of the buffer is rewritten; the instance count keeps the draw away
        // from what lies behind it.
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), quads.data());
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(quads.size()));
        ++calls;
    }
    // Leaves the ordinary alpha blend function set, even when nothing was drawn. After a draw,
    // blending stays enabled and the program and VAO stay bound.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return calls;
}

}  // namespace Orbel
