/*
 * Converts points between world, viewport and screen space and picks the main camera from a
 * per-thread list of enabled ones. Screen conversions go through the viewport ones, which combine
 * the transform's position and rotation with the projection settings. Both projection and
 * unprojection take their angle from effectiveFieldOfView, so picking agrees with drawing on
 * narrow screens. Results depend on the shared screen size, so set it before converting.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace Orbel {

std::vector<Camera*>& Camera::Enabled() {
    thread_local std::vector<Camera*> cameras;  // of this thread's scenes
    return cameras;
}

Camera::~Camera() {
    // Keeps a dangling pointer out of the list even if OnDisable has not run; erasing an absent
    // entry does nothing.
    std::erase(Enabled(), this);
}

void Camera::OnEnable() {
    auto& list = Enabled();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Camera::OnDisable() {
    std::erase(Enabled(), this);
}

// The list is in order of enabling, so a camera disabled and enabled again goes behind the others.
Camera* Camera::Main() {
    Scene* current = Scene::Current();
    if (!current) return nullptr;
    for (Camera* c : Enabled()) {
        GameObject* go = c->gameObject();
        if (!go || c->IsDestroyed() || &go->scene() != current) continue;
        if (c->isActiveAndEnabled() && go->tag() == MainCameraTag) return c;
    }
    return nullptr;
}

void Camera::SetScreenSize(Vector2Int pixels) {
    // At least 1 in each direction, since the screen conversions divide by both.
    _screenSize = glm::max(pixels, Vector2Int(1, 1));
}

float Camera::aspect() const {
    return static_cast<float>(_screenSize.x) / static_cast<float>(std::max(_screenSize.y, 1));
}

float Camera::effectiveFieldOfView() const {
    const float a = aspect();
    // With 60 degrees framed for aspect 0.5625, a screen of aspect 0.45 gives tan(30°) * 1.25 =
    // 0.722, so about 71.6 degrees.
    if (_fitWidthAspect <= 0 || a >= _fitWidthAspect) return _fieldOfView;
    // Keep the horizontal half-angle the framed aspect gives: tan(h) = tan(v / 2) * aspect.
    const float tanHalf = std::tan(_fieldOfView * Math::Deg2Rad * 0.5f) * _fitWidthAspect / a;
    // The cap stays short of 180 degrees, where the tangent in the projection blows up.
    return std::min(2.0f * std::atan(tanHalf) * Math::Rad2Deg, 170.0f);
}

Matrix4 Camera::worldToCameraMatrix() const {
    // The camera's placement without scale, inverted: a scaled rig does not squash the view.
    const Transform* t = transform();
    Matrix4 m = Math::TRS(t->position(), t->rotation(), Vector3(1));
    return glm::inverse(m);
}

Matrix4 Camera::projectionMatrix() const {
    if (_orthographic) {
        float h = _orthographicSize, w = h * aspect();
        return glm::orthoLH_NO(-w, w, -h, h, _near, _far);
    }
    return glm::perspectiveLH_NO(effectiveFieldOfView() * Math::Deg2Rad, aspect(), _near, _far);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector4 view = worldToCameraMatrix() * Vector4(world, 1);
    Vector4 clip = projectionMatrix() * view;
    // In perspective w is the depth, zero for a point level with the camera; this avoids dividing
    // by it.
    if (std::abs(clip.w) < 1e-12f) clip.w = 1e-12f;
    Vector3 ndc = Vector3(clip) / clip.w;
    // Returns view depth, not normalised depth, because ViewportToWorldPoint scales by it.
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, view.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    Vector2 ndc(viewport.x * 2 - 1, viewport.y * 2 - 1);
    Vector3 viewPoint;
    if (_orthographic) {
        float h = _orthographicSize, w = h * aspect();
        viewPoint = Vector3(ndc.x * w, ndc.y * h, viewport.z);
    } else {
        float tanHalf = std::tan(effectiveFieldOfView() * Math::Deg2Rad * 0.5f);
        viewPoint =
            Vector3(ndc.x * tanHalf * aspect() * viewport.z, ndc.y * tanHalf * viewport.z, viewport.z);
    }
    const Transform* t = transform();
    return t->position() + t->rotation() * viewPoint;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * _screenSize.x, v.y * _screenSize.y, v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(Vector3(screen.x / _screenSize.x, screen.y / _screenSize.y, screen.z));
}

Ray Camera::ScreenPointToRay(Vector2 pixel) const {
    // Depth 1 serves only to give the perspective ray a direction.
    Vector3 viewport(pixel.x / _screenSize.x, pixel.y / _screenSize.y, 1);
    if (_orthographic) {
        viewport.z = _near;
        Vector3 origin = ViewportToWorldPoint(viewport);
        return Ray(origin, transform()->forward());
    }
    Vector3 origin = transform()->position();
    return Ray(origin, ViewportToWorldPoint(viewport) - origin);
}

}  // namespace Orbel
