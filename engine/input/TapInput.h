#pragma once
// Finger taps: a press and release of the same pointer within maxTapSeconds that never
// strayed further than the tap distance from where it went down. A tap carries where it
// happened, whether the finger went down over the interface and whether it is over the
// interface now, and gives the world ray through it.
//
// Real pointers (mouse and touch, through Input) and injected taps take the same path: both
// end in RaiseTap, which asks the interface query and raises OnFingerTap.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/render/Ray.h"

namespace Orbel {

class Camera;

struct Finger {
    int64_t index = 0;               // pointer id (Input::MouseId for the mouse)
    Vector2 screenPosition{0};       // where it was released, pixels from bottom-left
    Vector2 startScreenPosition{0};  // where it went down
    bool startedOverGui = false;     // went down over the interface
    bool isOverGui = false;          // released over the interface
    float age = 0;                   // seconds between press and release

    // The ray from `camera` through the finger; false without a camera.
    bool TryGetRay(Ray& ray, const Camera* camera) const;
    // As above with Camera::Main().
    bool TryGetRay(Ray& ray) const;
};

// Taps of one scene: each scene keeps its presses, its limits, its over-interface answer and its
// tap event (TapInput::State, made on first use). The functions below act on the scene given,
// or on the current scene when none is; without a scene they do nothing.
class TapInput {
public:
    // Raised once per tap in `scene`, on the main thread, while the frame's input is applied.
    static Event<const Finger&>& OnFingerTap(Scene& scene);

    // A tap at once at `screenPoint` (tests, scripted runs): pressed and released there.
    static void InjectTap(Vector2 screenPoint, Scene* scene = nullptr);

    // Answers whether a screen point is over the interface: by default the interface's own hit
    // test (an element that catches pointer hits is under the point); a test may install
    // another answer (none restores the default).
    using OverInterfaceQuery = std::function<bool(Vector2 screenPoint)>;
    static void SetOverInterfaceQuery(OverInterfaceQuery query, Scene* scene = nullptr);
    // Asks the installed query, else the interface's hit test.
    static bool IsOverInterface(Vector2 screenPoint, Scene* scene = nullptr);

    // The scene's maxTapTravel in pixels for the current screen size.
    static float MaxTapDistancePixels(Scene* scene = nullptr);

    // Called by Input as pointers go down and up; a game does not call these itself. A new
    // press of an id already down replaces the old one; cancel drops a press with no tap.
    static void OnPointerDown(int64_t id, Vector2 position, double now, Scene* scene = nullptr);
    static void OnPointerMove(int64_t id, Vector2 position, Scene* scene = nullptr);
    static void OnPointerUp(int64_t id, Vector2 position, double now, Scene* scene = nullptr);
    static void OnPointerCancel(int64_t id, Scene* scene = nullptr);
    // Drops every press in progress (the query and the handlers stay).
    static void Reset(Scene* scene = nullptr);

    class State : public SceneSystem {
    public:
        explicit State(Scene& scene) : _scene(scene) {}
        // The state of `scene`, made on first use.
        static State& Of(Scene& scene) { return scene.GetOrAddSystem<State>(); }

        // Longest press that still counts as a tap.
        float maxTapSeconds = 0.5f;
        // Furthest a finger may travel and still tap, as a share of the screen's shorter side
        // (0.04 is about 29 pixels on a 720-pixel-wide phone), so it means the same at every DPI.
        float maxTapTravel = 0.04f;

    private:
        friend class TapInput;
        struct Press {
            int64_t id;
            Vector2 start;
            double time;
            bool startedOverGui;
            bool strayed;
        };
        bool IsOverInterface(Vector2 screenPoint) const;
        float MaxTapDistancePixels() const;
        void RaiseTap(int64_t id, Vector2 start, Vector2 end, bool startedOverGui, float age);
        void OnPointerCancel(int64_t id);

        Scene& _scene;
        Event<const Finger&> _onFingerTap;
        std::vector<Press> _presses;
        OverInterfaceQuery _overInterface;
    };

private:
    // The state of `scene`, else of the current scene; none without a scene.
    static State* StateOf(Scene* scene);
};

}  // namespace Orbel
