#include "engine/input/TapInput.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"

namespace Orbel {

Event<const Finger&> TapInput::OnFingerTap;

bool Finger::TryGetRay(Ray& ray, const Camera* camera) const {
    if (!camera) return false;
    ray = camera->ScreenPointToRay(screenPosition);
    return true;
}

bool Finger::TryGetRay(Ray& ray) const {
    return TryGetRay(ray, Camera::Main());
}

bool TapInput::IsOverInterface(Vector2 screenPoint) {
    if (_overInterface) return _overInterface(screenPoint);
    return UI::EventSystem::IsPointerOverInterface(screenPoint);
}

float TapInput::MaxTapDistancePixels() {
    Vector2Int s = Camera::ScreenSize();
    return maxTapTravel * static_cast<float>(std::min(s.x, s.y));
}

void TapInput::InjectTap(Vector2 screenPoint) {
    RaiseTap(0, screenPoint, screenPoint, IsOverInterface(screenPoint), 0);
}

void TapInput::OnPointerDown(int64_t id, Vector2 position, double now) {
    OnPointerCancel(id);
    _presses.push_back({id, position, now, IsOverInterface(position), false});
}

void TapInput::OnPointerMove(int64_t id, Vector2 position) {
    for (Press& p : _presses)
        if (p.id == id && glm::length(position - p.start) > MaxTapDistancePixels()) p.strayed = true;
}

void TapInput::OnPointerUp(int64_t id, Vector2 position, double now) {
    auto it = std::find_if(_presses.begin(), _presses.end(), [id](const Press& p) { return p.id == id; });
    if (it == _presses.end()) return;
    Press press = *it;
    _presses.erase(it);
    auto age = static_cast<float>(now - press.time);
    bool strayed = press.strayed || glm::length(position - press.start) > MaxTapDistancePixels();
    if (strayed || age > maxTapSeconds) return;
    RaiseTap(id, press.start, position, press.startedOverGui, age);
}

void TapInput::OnPointerCancel(int64_t id) {
    std::erase_if(_presses, [id](const Press& p) { return p.id == id; });
}

void TapInput::Reset() {
    _presses.clear();
}

void TapInput::RaiseTap(int64_t id, Vector2 start, Vector2 end, bool startedOverGui, float age) {
    Finger finger;
    finger.index = id;
    finger.startScreenPosition = start;
    finger.screenPosition = end;
    finger.startedOverGui = startedOverGui;
    finger.isOverGui = IsOverInterface(end);
    finger.age = age;
    OnFingerTap.Raise(finger);
}

}  // namespace Orbel
