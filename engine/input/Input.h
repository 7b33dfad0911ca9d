#pragma once
// Pointer and touch state, read by the game each frame.
//
// The platform queues raw pointer events as they arrive (mouse button 0 and every touch
// finger); the InputSystem applies them at the start of the next frame, before any component
// runs, so a frame sees one consistent state. Positions are screen pixels with the origin at
// the bottom-left (see Camera.h). Touches count as mouse button 0, as on a phone, and the
// primary pointer is the mouse or else the oldest finger down.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace Orbel {

enum class PointerPhase { Began, Moved, Ended, Canceled };

struct PointerEvent {
    int64_t id = 0;  // Input::MouseId for the mouse, else the finger's id
    PointerPhase phase = PointerPhase::Began;
    Vector2 position{0};
    int button = 0;  // mouse button (0 left, 1 right, 2 middle); 0 for fingers
};

// A finger on the screen now.
struct Touch {
    int64_t id = 0;
    Vector2 position{0};
    Vector2 startPosition{0};  // where it went down
    double startTime = 0;      // game time it went down
};

// Static state, one per process; only the main thread touches it.
class Input {
public:
    static constexpr int64_t MouseId = -1;  // pointer id of the mouse
    static constexpr int ButtonCount = 3;   // buttons tracked; others are ignored

    // Queued now, applied at the next frame's start (or by ProcessQueued).
    static void QueueEvent(const PointerEvent& e);
    // The events waiting for the next frame, in order.
    static const std::vector<PointerEvent>& Queued() { return _queue; }
    // Applies the queued events in order at game time `now`: updates the state below and
    // lets TapInput see presses and releases.
    static void ProcessQueued(double now);
    // Forgets every pointer and queued event (a lost focus, a new scene, a test's set-up).
    static void Reset();

    // The primary pointer's position (the mouse, else the oldest finger down).
    static Vector2 mousePosition() { return _mousePosition; }
    // Held now; false for a button outside 0..ButtonCount-1.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);  // pressed during this frame
    static bool GetMouseButtonUp(int button);    // released during this frame

    // Fingers down now, oldest first.
    static int touchCount() { return static_cast<int>(_touches.size()); }
    // Warning: throws std::out_of_range unless 0 <= index < touchCount(); the reference is
    // only good until the next ProcessQueued or Reset.
    static const Touch& GetTouch(int index) { return _touches.at(static_cast<size_t>(index)); }

private:
    static void Apply(const PointerEvent& e, double now);

    static inline std::vector<PointerEvent> _queue;
    static inline std::vector<Touch> _touches;
    static inline Vector2 _mousePosition{0};
    static inline bool _held[ButtonCount] = {};
    static inline bool _down[ButtonCount] = {};
    static inline bool _up[ButtonCount] = {};
    static inline bool _mouseDown = false;  // the mouse's own button 0, apart from fingers
};

// Hooks the input into a scene's frame loop (added by the platform's frame loop).
// It also keeps the interface's screen (size, tap distance) in step with the cameras' viewport
// before the frame's pointer events reach the interface.
class InputSystem : public SceneSystem {
public:
    // Warning: the scene must outlive the system (the scene owns it).
    explicit InputSystem(Scene& scene) : _scene(scene) {}
    // Syncs the interface's screen size and drag threshold, then applies the queued events.
    void OnBeginFrame(float) override;

private:
    Scene& _scene;
};

}  // namespace Orbel
