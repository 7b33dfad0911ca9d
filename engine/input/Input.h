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

// The pointer state of a scene, read through the functions below: each scene keeps its own
// (in its InputSystem, made on first use); they act on the scene given, or on the current scene
// when none is. Without a scene, events are dropped and reads give nothing held. Main thread
// only.
class Input {
public:
    static constexpr int64_t MouseId = -1;  // pointer id of the mouse
    static constexpr int ButtonCount = 3;   // buttons tracked; others are ignored

    // Queued now, applied at the next frame's start (or by ProcessQueued).
    static void QueueEvent(const PointerEvent& e, Scene* scene = nullptr);
    // The events waiting for the next frame, in order.
    static const std::vector<PointerEvent>& Queued(Scene* scene = nullptr);
    // Applies the queued events in order at game time `now`: updates the state below and
    // lets the interface and TapInput see presses and releases.
    static void ProcessQueued(double now, Scene* scene = nullptr);
    // Forgets every pointer and queued event, and the presses the interface and the taps hold
    // (a lost focus); a new scene starts with none.
    static void Reset(Scene* scene = nullptr);

    // The primary pointer's position (the mouse, else the oldest finger down).
    static Vector2 mousePosition(Scene* scene = nullptr);
    // Held now; false for a button outside 0..ButtonCount-1.
    static bool GetMouseButton(int button, Scene* scene = nullptr);
    static bool GetMouseButtonDown(int button, Scene* scene = nullptr);  // pressed during this frame
    static bool GetMouseButtonUp(int button, Scene* scene = nullptr);    // released during this frame

    // Fingers down now, oldest first.
    static int touchCount(Scene* scene = nullptr);
    // Warning: throws std::out_of_range unless 0 <= index < touchCount(); the reference is
    // only good until the next ProcessQueued or Reset.
    static const Touch& GetTouch(int index, Scene* scene = nullptr);
};

// Hooks the input into a scene's frame loop (added by the platform's frame loop) and holds the
// scene's pointer state. It also keeps the interface's screen (size, tap distance) in step with
// the cameras' viewport before the frame's pointer events reach the interface.
class InputSystem : public SceneSystem {
public:
    // Warning: the scene must outlive the system (the scene owns it).
    explicit InputSystem(Scene& scene) : _scene(scene) {}
    // Syncs the interface's screen size and drag threshold, then applies the queued events.
    void OnBeginFrame(float) override;

private:
    friend class Input;
    void ProcessQueued(double now);
    void Apply(const PointerEvent& e, double now);
    void Reset();
    bool Is(const bool (&flags)[Input::ButtonCount], int button) const {
        return button >= 0 && button < Input::ButtonCount && flags[button];
    }

    Scene& _scene;
    std::vector<PointerEvent> _queue;
    std::vector<Touch> _touches;
    Vector2 _mousePosition{0};
    bool _held[Input::ButtonCount] = {};
    bool _down[Input::ButtonCount] = {};
    bool _up[Input::ButtonCount] = {};
    bool _mouseDown = false;  // the mouse's own button 0, apart from fingers
};

}  // namespace Orbel
