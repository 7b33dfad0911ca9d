#include "engine/input/Input.h"

#include <algorithm>

#include "engine/input/TapInput.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"

namespace Orbel {

void InputSystem::OnBeginFrame(float) {
    UI::Screen::Of(_scene).SetSize(Camera::ScreenSize());
    UI::EventSystem::SetDragThreshold(TapInput::MaxTapDistancePixels(), &_scene);
    Input::ProcessQueued(_scene.time().time);
}

void Input::QueueEvent(const PointerEvent& e) {
    _queue.push_back(e);
}

void Input::ProcessQueued(double now) {
    std::fill(std::begin(_down), std::end(_down), false);
    std::fill(std::begin(_up), std::end(_up), false);
    // Swap out first: a tap handler may queue further events, which wait for the next frame.
    std::vector<PointerEvent> events;
    events.swap(_queue);
    for (const PointerEvent& e : events) Apply(e, now);
}

void Input::Reset() {
    _queue.clear();
    _touches.clear();
    std::fill(std::begin(_held), std::end(_held), false);
    std::fill(std::begin(_down), std::end(_down), false);
    std::fill(std::begin(_up), std::end(_up), false);
    _mouseDown = false;
    TapInput::Reset();
    UI::EventSystem::Reset();
}

bool Input::GetMouseButton(int button) {
    return button >= 0 && button < ButtonCount && _held[button];
}
bool Input::GetMouseButtonDown(int button) {
    return button >= 0 && button < ButtonCount && _down[button];
}
bool Input::GetMouseButtonUp(int button) {
    return button >= 0 && button < ButtonCount && _up[button];
}

void Input::Apply(const PointerEvent& e, double now) {
    const bool isMouse = e.id == MouseId;
    if (isMouse && (e.button < 0 || e.button >= ButtonCount)) return;

    auto touch = std::find_if(_touches.begin(), _touches.end(), [&](const Touch& t) { return t.id == e.id; });
    auto primaryHeld = [] { return _mouseDown || !_touches.empty(); };

    switch (e.phase) {
        case PointerPhase::Began:
            if (isMouse) {
                _mousePosition = e.position;
                if (e.button != 0) {
                    _held[e.button] = _down[e.button] = true;
                    return;
                }
                if (_mouseDown) return;  // a repeated press without release
                _mouseDown = true;
            } else {
                if (touch != _touches.end()) return;
                _touches.push_back({e.id, e.position, e.position, now});
                if (!_mouseDown && _touches.size() == 1) _mousePosition = e.position;
            }
            if (!_held[0]) _down[0] = true;
            _held[0] = true;
            // The interface sees the press first: a button under the finger takes it.
            UI::EventSystem::PointerDown(e.id, e.position, now);
            TapInput::OnPointerDown(e.id, e.position, now);
            break;
        case PointerPhase::Moved:
            if (isMouse) {
                _mousePosition = e.position;
            } else if (touch != _touches.end()) {
                touch->position = e.position;
                if (!_mouseDown && touch == _touches.begin()) _mousePosition = e.position;
            }
            UI::EventSystem::PointerMove(e.id, e.position);
            TapInput::OnPointerMove(e.id, e.position);
            break;
        case PointerPhase::Ended:
        case PointerPhase::Canceled:
            if (isMouse) {
                _mousePosition = e.position;
                if (e.button != 0) {
                    if (_held[e.button]) _up[e.button] = true;
                    _held[e.button] = false;
                    return;
                }
                if (!_mouseDown) return;
                _mouseDown = false;
            } else {
                if (touch == _touches.end()) return;
                bool wasPrimary = touch == _touches.begin();
                _touches.erase(touch);
                if (!_mouseDown && wasPrimary) _mousePosition = e.position;
            }
            if (!primaryHeld()) {
                _held[0] = false;
                _up[0] = true;
            }
            if (e.phase == PointerPhase::Ended) {
                UI::EventSystem::PointerUp(e.id, e.position);
                TapInput::OnPointerUp(e.id, e.position, now);
            } else {
                UI::EventSystem::PointerCancel(e.id);
                TapInput::OnPointerCancel(e.id);
            }
            break;
    }
}

}  // namespace Orbel
