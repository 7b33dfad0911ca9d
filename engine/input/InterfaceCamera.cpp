/*
 * Keeps an orthographic camera matched to the screen so that one interface unit covers one pixel,
 * and converts points between the world and the interface. The conversions are static and go
 * through screen pixels: one camera projects the point to the screen, then a RectTransform or the
 * other camera takes it from there.
 */
#include "engine/input/InterfaceCamera.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace Orbel {

void InterfaceCamera::Awake() {
    Sync();
}

void InterfaceCamera::Sync() {
    auto* camera = GetComponent<Camera>();
    if (!camera) return;
    Vector2 screen(Camera::ScreenSize());
    camera->SetOrthographic(true);
    // The orthographic size is half the visible height: a screen 1280 pixels high gives 640.
    camera->SetOrthographicSize(screen.y * 0.5f);
    camera->SetNearClipPlane(0.1f);
    // With planeDistance 100 the far plane is at 200, which puts the interface plane midway in
    // depth.
    camera->SetFarClipPlane(planeDistance * 2);
    Vector3 at(screen.x * 0.5f, screen.y * 0.5f, -planeDistance);
    // Compared first, so a camera already in place does not count as a changed transform every
    // frame.
    if (transform()->position() != at) transform()->SetPosition(at);
    if (transform()->rotation() != Math::Identity()) transform()->SetRotation(Math::Identity());
}

bool InterfaceCamera::WorldToInterfacePoint(const Camera* worldCamera, Vector3 world,
                                            const UI::RectTransform* parent, Vector2& local) {
    if (!worldCamera || !parent) return false;
    Vector3 screen = worldCamera->WorldToScreenPoint(world);
    // screen.z is the depth in front of the camera; on this return `local` is left untouched.
    if (screen.z <= 0) return false;
    return parent->ScreenPointToLocalPoint({screen.x, screen.y}, local);
}

bool InterfaceCamera::PlaceOverWorldPoint(UI::RectTransform* element, const Camera* worldCamera,
                                          Vector3 world) {
    if (!element || !worldCamera) return false;
    Vector3 screen = worldCamera->WorldToScreenPoint(world);
    if (screen.z <= 0) return false;
    Vector2 local;
    if (!element->ScreenPointToParentPoint({screen.x, screen.y}, local)) return false;
    element->SetLocalPosition(local);
    return true;
}

Vector3 InterfaceCamera::InterfaceToWorldPoint(const UI::RectTransform* element,
                                               const Camera* interfaceCamera, const Camera* worldCamera,
                                               float depth) {
    if (!element || !worldCamera) return Vector3(0);
    Vector3 p = element->position();
    // Without an interface camera the element's world position already is its screen pixel
    // position.
    Vector3 screen = interfaceCamera ? interfaceCamera->WorldToScreenPoint(p) : p;
    return worldCamera->ScreenToWorldPoint({screen.x, screen.y, depth});
}

}  // namespace Orbel
