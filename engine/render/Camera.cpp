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
    std::erase(Enabled(), this);
}

void Camera::OnEnable() {
    auto& list = Enabled();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Camera::OnDisable() {
    std::erase(Enabled(), this);
}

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
    _screenSize = glm::max(pixels, Vector2Int(1, 1));
}

float Camera::aspect() const {
    return static_cast<float>(_screenSize.x) / static_cast<float>(std::max(_screenSize.y, 1));
}

void Camera::SetFramedArea(Vector2 min, Vector2 size) {
    // Never empty, so the projection stays invertible; it may reach past the viewport's edges.
    _framedSize = glm::clamp(size, Vector2(0.05f), Vector2(4));
    _framedMin = glm::clamp(min, Vector2(-4), Vector2(4));
}

float Camera::FramedAspect() const {
    return aspect() * _framedSize.x / _framedSize.y;
}

float Camera::effectiveFieldOfView() const {
    const float a = FramedAspect();
    if (_fitWidthAspect <= 0 || a >= _fitWidthAspect) return _fieldOfView;
    // Keep the horizontal half-angle the framed aspect gives: tan(h) = tan(v / 2) * aspect.
    const float tanHalf = std::tan(_fieldOfView * Math::Deg2Rad * 0.5f) * _fitWidthAspect / a;
    return std::min(2.0f * std::atan(tanHalf) * Math::Rad2Deg, 170.0f);
}

Matrix4 Camera::worldToCameraMatrix() const {
    // The camera's placement without scale, inverted: a scaled rig does not squash the view.
    const Transform* t = transform();
    Matrix4 m = Math::TRS(t->position(), t->rotation(), Vector3(1));
    return glm::inverse(m);
}

Matrix4 Camera::projectionMatrix() const {
    Matrix4 framed;
    if (_orthographic) {
        float h = _orthographicSize, w = h * FramedAspect();
        framed = glm::orthoLH_NO(-w, w, -h, h, _near, _far);
    } else {
        framed = glm::perspectiveLH_NO(effectiveFieldOfView() * Math::Deg2Rad, FramedAspect(), _near, _far);
    }
    if (_framedMin == Vector2(0) && _framedSize == Vector2(1)) return framed;
    // The framed part's clip space squeezed into its place on the viewport.
    Matrix4 place(1);
    place[0][0] = _framedSize.x;
    place[1][1] = _framedSize.y;
    place[3][0] = 2 * _framedMin.x + _framedSize.x - 1;
    place[3][1] = 2 * _framedMin.y + _framedSize.y - 1;
    return place * framed;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector4 view = worldToCameraMatrix() * Vector4(world, 1);
    Vector4 clip = projectionMatrix() * view;
    if (std::abs(clip.w) < 1e-12f) clip.w = 1e-12f;
    Vector3 ndc = Vector3(clip) / clip.w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, view.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const Vector2 inFramed = (Vector2(viewport) - _framedMin) / _framedSize;
    Vector2 ndc(inFramed.x * 2 - 1, inFramed.y * 2 - 1);
    Vector3 viewPoint;
    if (_orthographic) {
        float h = _orthographicSize, w = h * FramedAspect();
        viewPoint = Vector3(ndc.x * w, ndc.y * h, viewport.z);
    } else {
        float tanHalf = std::tan(effectiveFieldOfView() * Math::Deg2Rad * 0.5f);
        viewPoint =
            Vector3(ndc.x * tanHalf * FramedAspect() * viewport.z, ndc.y * tanHalf * viewport.z, viewport.z);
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
