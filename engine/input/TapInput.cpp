/*
 * Turns pointer presses into finger taps, separately for each scene. A pointer going down stores a
 * press in the scene's state, moves can mark it as strayed, and the release removes it and raises
 * the tap event if it was short and stayed close. The static functions work on the scene given or
 * else the current one, and do nothing or return a neutral value when there is neither.
 */
#include "engine/input/TapInput.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"

namespace Orbel {

// On false `ray` is left as it was, so callers must check the result before using it.
bool Finger::TryGetRay(Ray& ray, const Camera* camera) const {
    if (!camera) return false;
    ray = camera->ScreenPointToRay(screenPosition);
    return true;
}

bool Finger::TryGetRay(Ray& ray) const {
    return TryGetRay(ray, Camera::Main());
}

TapInput::State* TapInput::StateOf(Scene* scene) {
    if (!scene) scene = Scene::Current();
    return scene ? &State::Of(*scene) : nullptr;
}

Event<const Finger&>& TapInput::OnFingerTap(Scene& scene) {
    return State::Of(scene)._onFingerTap;
}

// An empty query brings back the event system's own test, which IsOverInterface falls back to.
void TapInput::SetOverInterfaceQuery(OverInterfaceQuery query, Scene* scene) {
    if (State* state = StateOf(scene)) state->_overInterface = std::move(query);
}

bool TapInput::IsOverInterface(Vector2 screenPoint, Scene* scene) {
    State* state = StateOf(scene);
    return state && state->IsOverInterface(screenPoint);
}

float TapInput::MaxTapDistancePixels(Scene* scene) {
    State* state = StateOf(scene);
    return state ? state->MaxTapDistancePixels() : 0;
}

// Skips the press list and the distance and time limits: start equals end and the age is 0, so the
// tap is raised at once.
void TapInput::InjectTap(Vector2 screenPoint, Scene* scene) {
    if (State* state = StateOf(scene))
        state->RaiseTap(0, screenPoint, screenPoint, state->IsOverInterface(screenPoint), 0);
}

void TapInput::OnPointerDown(int64_t id, Vector2 position, double now, Scene* scene) {
    State* state = StateOf(scene);
    if (!state) return;
    // A repeated down with the same id replaces the earlier press, so an id has at most one entry.
    state->OnPointerCancel(id);
    state->_presses.push_back({id, position, now, state->IsOverInterface(position), false});
}

void TapInput::OnPointerMove(int64_t id, Vector2 position, Scene* scene) {
    State* state = StateOf(scene);
    if (!state) return;
    // The mark is never cleared, so a finger that wanders off and comes back still makes no tap.
    for (State::Press& p : state->_presses)
        if (p.id == id && glm::length(position - p.start) > state->MaxTapDistancePixels()) p.strayed = true;
}

void TapInput::OnPointerUp(int64_t id, Vector2 position, double now, Scene* scene) {
    State* state = StateOf(scene);
    if (!state) return;
    auto& presses = state->_presses;
    auto it = std::find_if(presses.begin(), presses.end(), [id](const State::Press& p) { return p.id == id; });
    if (it == presses.end()) return;
    // Copied first because erase invalidates the iterator, and erased before the tap is raised so
    // listeners no longer find this press.
    State::Press press = *it;
    presses.erase(it);
    auto age = static_cast<float>(now - press.time);
    // The release point is measured too, since it may lie beyond the last reported move.
    bool strayed = press.strayed || glm::length(position - press.start) > state->MaxTapDistancePixels();
    if (strayed || age > state->maxTapSeconds) return;
    state->RaiseTap(id, press.start, position, press.startedOverGui, age);
}

void TapInput::OnPointerCancel(int64_t id, Scene* scene) {
    if (State* state = StateOf(scene)) state->OnPointerCancel(id);
}

void TapInput::Reset(Scene* scene) {
    if (State* state = StateOf(scene)) state->_presses.clear();
}

// ---------------------------------------------------------------- one scene's taps

bool TapInput::State::IsOverInterface(Vector2 screenPoint) const {
    if (_overInterface) return _overInterface(screenPoint);
    return UI::EventSystem::IsPointerOverInterface(screenPoint, &_scene);
}

float TapInput::State::MaxTapDistancePixels() const {
    Vector2Int s = Camera::ScreenSize();
    // Scales with the shorter side: a maxTapTravel of 0.05 on a 1920 by 1080 screen would give 54
    // pixels.
    return maxTapTravel * static_cast<float>(std::min(s.x, s.y));
}

void TapInput::State::OnPointerCancel(int64_t id) {
    std::erase_if(_presses, [id](const Press& p) { return p.id == id; });
}

void TapInput::State::RaiseTap(int64_t id, Vector2 start, Vector2 end, bool startedOverGui, float age) {
    // An injected tap may come while another scene is current: the listeners meet their own.
    Scene::CurrentScope current(_scene);
    Finger finger;
    finger.index = id;
    finger.startScreenPosition = start;
    finger.screenPosition = end;
    finger.startedOverGui = startedOverGui;
    // Tested at the release point, so it can differ from startedOverGui after a small slide across
    // an element's edge.
    finger.isOverGui = IsOverInterface(end);
    finger.age = age;
    _onFingerTap.Raise(finger);
}

}  // namespace Orbel
