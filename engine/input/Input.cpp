/*
 * Turns raw pointer events into the button, finger and position state that a scene's components
 * read during a frame. The static Input functions find the scene's InputSystem and fill its queue
 * or read its state. At the frame's start OnBeginFrame syncs the screen, then ProcessQueued drains
 * the queue through Apply, which updates the state and passes primary presses, moves and releases
 * first to the interface and then to TapInput. The pressed and released flags last until the next
 * ProcessQueued.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/input/TapInput.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"

namespace Orbel {

namespace {
// The input of `scene`, else of the current scene; none without a scene. Reads do not add the
// system (it syncs the screen every frame once it is there): a scene without one holds nothing.
InputSystem* InputOf(Scene* scene, bool make = false) {
    if (!scene) scene = Scene::Current();
    if (!scene) return nullptr;
    return make ? &scene->GetOrAddSystem<InputSystem>() : scene->GetSystem<InputSystem>();
}
}  // namespace

void Input::QueueEvent(const PointerEvent& e, Scene* scene) {
    if (InputSystem* input = InputOf(scene, true)) input->_queue.push_back(e);
}

const std::vector<PointerEvent>& Input::Queued(Scene* scene) {
    // A shared empty list gives the returned reference something to point at when there is no
    // system.
    static const std::vector<PointerEvent> none;
    InputSystem* input = InputOf(scene);
    return input ? input->_queue : none;
}

void Input::ProcessQueued(double now, Scene* scene) {
    if (InputSystem* input = InputOf(scene, true)) input->ProcessQueued(now);
}

void Input::Reset(Scene* scene) {
    // The scene is resolved once here so that the pointers, the taps and the interface are all
    // reset for the same one.
    if (!scene) scene = Scene::Current();
    if (!scene) return;
    if (InputSystem* input = InputOf(scene)) input->Reset();
    TapInput::Reset(scene);
    UI::EventSystem::Reset(scene);
}

Vector2 Input::mousePosition(Scene* scene) {
    InputSystem* input = InputOf(scene);
    return input ? input->_mousePosition : Vector2(0);
}
bool Input::GetMouseButton(int button, Scene* scene) {
    InputSystem* input = InputOf(scene);
    return input && input->Is(input->_held, button);
}
bool Input::GetMouseButtonDown(int button, Scene* scene) {
    InputSystem* input = InputOf(scene);
    return input && input->Is(input->_down, button);
}
bool Input::GetMouseButtonUp(int button, Scene* scene) {
    InputSystem* input = InputOf(scene);
    return input && input->Is(input->_up, button);
}

int Input::touchCount(Scene* scene) {
    InputSystem* input = InputOf(scene);
    return input ? static_cast<int>(input->_touches.size()) : 0;
}
const Touch& Input::GetTouch(int index, Scene* scene) {
    static const std::vector<Touch> none;
    InputSystem* input = InputOf(scene);
    // A negative index becomes a huge size_t, so at() throws for it just as for one past the end.
    return (input ? input->_touches : none).at(static_cast<size_t>(index));
}

// ---------------------------------------------------------------- one scene's input

void InputSystem::OnBeginFrame(float) {
    UI::Screen::Of(_scene).SetSize(Camera::ScreenSize());
    // The interface's drag threshold is the tap distance, so both judge a pointer's travel by the
    // same number of pixels.
    UI::EventSystem::SetDragThreshold(TapInput::MaxTapDistancePixels(&_scene), &_scene);
    ProcessQueued(_scene.time().time);
}

void InputSystem::ProcessQueued(double now) {
    // Only the one-frame flags are cleared; _held carries over. A press and release drained
    // together leave _down and _up both true with _held false.
    std::fill(std::begin(_down), std::end(_down), false);
    std::fill(std::begin(_up), std::end(_up), false);
    // Swap out first: a tap handler may queue further events, which wait for the next frame.
    std::vector<PointerEvent> events;
    events.swap(_queue);
    // Every event of the batch gets the same `now`, so a press and release queued within one frame
    // make a tap of age 0.
    for (const PointerEvent& e : events) Apply(e, now);
}

// _mousePosition is kept, so mousePosition() still reports the last known point after a reset.
void InputSystem::Reset() {
    _queue.clear();
    _touches.clear();
    std::fill(std::begin(_held), std::end(_held), false);
    std::fill(std::begin(_down), std::end(_down), false);
    std::fill(std::begin(_up), std::end(_up), false);
    _mouseDown = false;
}

void InputSystem::Apply(const PointerEvent& e, double now) {
    const bool isMouse = e.id == Input::MouseId;
    // The button indexes the flag arrays below, so it is range-checked first. Fingers skip the
    // check because their button is never read.
    if (isMouse && (e.button < 0 || e.button >= Input::ButtonCount)) return;

    // This iterator is good only until _touches grows or shrinks, so no branch uses it after its
    // push_back or erase.
    auto touch = std::find_if(_touches.begin(), _touches.end(), [&](const Touch& t) { return t.id == e.id; });
    auto primaryHeld = [this] { return _mouseDown || !_touches.empty(); };
    switch (e.phase) {
        case PointerPhase::Began:
            if (isMouse) {
                _mousePosition = e.position;
                // The other mouse buttons only set flags; their presses and releases never reach
                // the interface or the taps.
                if (e.button != 0) {
                    _held[e.button] = _down[e.button] = true;
                    return;
                }
                if (_mouseDown) return;  // a repeated press without release
                _mouseDown = true;
            } else {
                // A repeated press of a finger already down is dropped, which keeps its first
                // start position and time.
                if (touch != _touches.end()) return;
                _touches.push_back({e.id, e.position, e.position, now});
                if (!_mouseDown && _touches.size() == 1) _mousePosition = e.position;
            }
            // Button 0 is shared by the mouse and all fingers, so a second finger landing while
            // the first is down raises no new press.
            if (!_held[0]) _down[0] = true;
            _held[0] = true;
            // The interface sees the press first: a button under the finger takes it.
            UI::EventSystem::PointerDown(e.id, e.position, now, &_scene);
            TapInput::OnPointerDown(e.id, e.position, now, &_scene);
            break;
        case PointerPhase::Moved:
            if (isMouse) {
                _mousePosition = e.position;
            } else if (touch != _touches.end()) {
                touch->position = e.position;
                if (!_mouseDown && touch == _touches.begin()) _mousePosition = e.position;
            }
            UI::EventSystem::PointerMove(e.id, e.position, &_scene);
            TapInput::OnPointerMove(e.id, e.position, &_scene);
            break;
        case PointerPhase::Ended:
        case PointerPhase::Canceled:
            if (isMouse) {
                _mousePosition = e.position;
                if (e.button != 0) {
                    // A release with no press before it, for example after a Reset, must not
                    // report a button going up.
                    if (_held[e.button]) _up[e.button] = true;
                    _held[e.button] = false;
                    return;
                }
                if (!_mouseDown) return;
                _mouseDown = false;
            } else {
                if (touch == _touches.end()) return;
                // Read before the erase, which invalidates the iterator and makes the next finger
                // the first.
                bool wasPrimary = touch == _touches.begin();
                _touches.erase(touch);
                if (!_mouseDown && wasPrimary) _mousePosition = e.position;
            }
            // Tested after this pointer is removed: with two fingers down, lifting one leaves
            // button 0 held, and lifting the second releases it. A cancel sets _up as well.
            if (!primaryHeld()) {
                _held[0] = false;
                _up[0] = true;
            }
            if (e.phase == PointerPhase::Ended) {
                UI::EventSystem::PointerUp(e.id, e.position, &_scene);
                TapInput::OnPointerUp(e.id, e.position, now, &_scene);
            } else {
                UI::EventSystem::PointerCancel(e.id, &_scene);
                TapInput::OnPointerCancel(e.id, &_scene);
            }
            break;
    }
}

}  // namespace Orbel
