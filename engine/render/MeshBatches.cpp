#include "engine/render/MeshBatches.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

namespace Orbel {

namespace {

void CopyColor(float* out, Color c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Whether the mesh has a ray-cast stand-in.
bool RayCast(std::string_view name) {
    return name == "sphere" || name == "capsule";
}

}  // namespace

int MeshKindIndex(std::string_view name) {
    auto names = Mesh::Names();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

MeshBatches::MeshBatches() {
    // Spheres and capsules ray-cast on a quad each instead of drawn as meshes: a few vertices
    // an instance instead of dozens, where a software GL's vertex work and triangle set-up run
    // on the calling thread (on by default, off from the start with HUDDLE_RAY_CAST_SHAPES=0).
    const char* v = std::getenv("HUDDLE_RAY_CAST_SHAPES");
    _rayCastShapes = !(v && v[0] == '0');
}

void MeshBatches::SetMeshBounds(int mesh, const Bounds& bounds) {
    if (mesh >= 0 && mesh < kMeshKinds) _bounds[static_cast<size_t>(mesh)] = bounds;
}

void MeshBatches::ReportOnce(const std::string& key, const std::string& message) {
    if (_reported.insert(key).second) Log::Error("{0}", message);
}

void MeshBatches::Gather(const Scene& scene, const FrameView& view, const Lighting& lighting, Color top) {
    for (auto& b : _batches) b.clear();
    for (auto& o : _order) o.clear();
    _shadows.clear();
    _stillCount = 0;
    // What the still renderers' picture depends on besides themselves (added below).
    _stillKey.clear();
    AddToStillKey(view.viewProjection);
    AddToStillKey(view.cameraPosition);
    AddToStillKey(view.viewport);
    const Lighting& l = lighting;
    for (float v : {l.directionToLight.x, l.directionToLight.y, l.directionToLight.z, l.lightColor.r,
                    l.lightColor.g, l.lightColor.b, l.lightIntensity, l.skyAmbient.r, l.skyAmbient.g,
                    l.skyAmbient.b, l.groundAmbient.r, l.groundAmbient.g, l.groundAmbient.b, l.backgroundBottom.r,
                    l.backgroundBottom.g, l.backgroundBottom.b, top.r, top.g, top.b})
        AddToStillKey(v);

    const Matrix4& viewProjection = view.viewProjection;
    for (MeshRenderer* r : MeshRenderer::Active()) {
        GameObject* go = r->gameObject();
        if (!go || &go->scene() != &scene || r->IsDestroyed()) continue;
        int mesh = MeshKindIndex(r->mesh());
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
        MeshInstance inst;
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
            invertible ? glm::transpose(nm) * (view.cameraPosition - Vector3(model[3])) : Vector3(0);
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
            detail = Mesh::DetailFor(radius * view.pixelsPerUnit / clip.w, kDetailTolerancePixels);
        }
        // Spheres and capsules are ray-cast on a quad when they can be: through a perspective
        // camera, not scaled flat, and wholly between the near and far planes (the quad's fit
        // assumes it); the others keep their meshes.
        if (_rayCastShapes && view.depthRange && invertible && RayCast(r->mesh())) {
            const float reach = 0.5f * (glm::length(Vector3(model[0])) + glm::length(Vector3(model[2]))) +
                                (r->mesh() == "capsule" ? 1.0f : 0.5f) * glm::length(Vector3(model[1]));
            if (clip.w - reach > view.depthRange->x && clip.w + reach < view.depthRange->y) detail = kMeshProxySlot;
        }
        // A quad has no winding to turn.
        const bool mirrored = glm::determinant(m3) < 0 && detail != kMeshProxySlot;
        const bool still = r->still() && !seeThrough;
        const int meshSlot = mesh * kSlotsPerMesh + detail;
        const size_t batch = Index(meshSlot, look, seeThrough, mirrored, still);
        if (still) {
            AddToStillKey(meshSlot * 4 + look * 2 + (mirrored ? 1 : 0));
            AddToStillKey(inst);
            ++_stillCount;
        }
        _order[batch].emplace_back(-clip.w, static_cast<uint32_t>(_batches[batch].size()));
        _batches[batch].push_back(inst);

        if (r->castShadows() && r->mesh() != "plane") {
            // A soft disc under the object, fading as it rises off the floor.
            const Bounds& b = _bounds[static_cast<size_t>(mesh)];
            Vector3 centre = Vector3(model * Vector4(b.center, 1));
            Vector3 ex = glm::abs(Vector3(model[0])) * b.extents.x + glm::abs(Vector3(model[1])) * b.extents.y +
                         glm::abs(Vector3(model[2])) * b.extents.z;
            float bottom = centre.y - ex.y, top = centre.y + ex.y;
            if (top > 0) {  // anything standing on or above the floor
                float fade = Math::Clamp01(1.0f - std::max(bottom, 0.0f) / 3.0f) * std::min(m0.color().a, 1.0f);
                float radius = std::max(ex.x, ex.z) * 1.15f;
                // Nudged away from the light, so a shadow peeks out from under its object the
                // way a real one falls.
                Vector3 toLight = Math::Normalized(lighting.directionToLight);
                Vector2 offset(0);
                if (toLight.y > 0.2f)
                    offset = -Vector2(toLight.x, toLight.z) / toLight.y * std::max(centre.y, 0.0f) * 0.8f;
                if (fade > 0.01f && radius > 0.01f)
                    _shadows.push_back(
                        {centre.x + offset.x, centre.z + offset.y, radius, lighting.shadowStrength * fade});
            }
        }
    }

    // Far to near within each batch, the earlier gathered first among equals.
    for (size_t i = 0; i < kBatchCount; ++i) {
        auto& order = _order[i];
        if (order.size() < 2) continue;
        std::sort(order.begin(), order.end());
        _sorted.clear();
        for (const auto& [depth, index] : order) _sorted.push_back(_batches[i][index]);
        _batches[i].swap(_sorted);
    }
}

}  // namespace Orbel
