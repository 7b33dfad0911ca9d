#pragma once
// Pointer routing of the interface. The input layer hands every press, move and release of
// the mouse and of each finger to the EventSystem, which hit-tests the interface in drawing
// order (front first), honouring canvases, canvas groups (blocks raycasts), masks and raycast
// targets, and delivers the events to the handlers on the hit object or its ancestors:
//
// - a press goes to the nearest click handler (a Button) above the hit graphic;
// - once the pointer travels further than dragThreshold from where it went down, the press is
//   cancelled and the nearest drag handler (a scroll view) takes the drag;
// - a release over the same click handler that was pressed, with the press not cancelled,
//   is a click.
//
// The same hit test answers "is this screen point over the interface" for the tap input.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/ui/DrawList.h"

namespace Orbel::UI {

class Graphic;

// One pointer's state as handlers see it.
struct PointerData {
    int64_t id = 0;            // Input::MouseId for the mouse, else the finger's id
    Vector2 position{0};       // now, screen pixels
    Vector2 pressPosition{0};  // where it went down
    Vector2 delta{0};          // since the last event
    double pressTime = 0;      // game time it went down
    bool dragging = false;     // past dragThreshold: a drag handler has it
};

// Components that take presses and clicks (buttons).
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    // A press over it (it is the nearest click handler above the hit graphic).
    virtual void OnPointerDown(const PointerData&) {}
    // The press is over, once per press: released (anywhere, just before the click when it is
    // released over it), turned into a drag, or cancelled.
    virtual void OnPointerUp(const PointerData&) {}
    // Released over it after a press that was not cancelled.
    virtual void OnPointerClick(const PointerData&) = 0;
};

// Components that take drags (scroll views).
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    // A pointer went down over it (a drag may follow): a scroll view stops coasting.
    virtual void OnInitializePotentialDrag(const PointerData&) {}
    // The pointer passed dragThreshold; then every move; then the release or cancel.
    virtual void OnBeginDrag(const PointerData&) {}
    virtual void OnDrag(const PointerData&) = 0;
    virtual void OnEndDrag(const PointerData&) {}
};

// Pointer routing of a scene. Each scene keeps its own pointers (EventSystem::State, made on
// first use); the functions below act on the scene given, or on the current scene when none is.
// Main thread only. Handlers are held weakly: one destroyed mid-press gets no further events.
class EventSystem {
public:
    // The default of dragThreshold.
    static constexpr float DefaultDragThreshold = 29;
    // Furthest a pointer may travel and still press or click, in screen pixels (the input
    // layer keeps it equal to the tap distance).
    static float dragThreshold(Scene* scene = nullptr);
    static void SetDragThreshold(float pixels, Scene* scene = nullptr);

    // ---- Hit testing.
    // The front-most raycast target under the point, none when the point is over no element
    // that catches pointer hits.
    static Graphic* RaycastTop(Vector2 screenPoint, Scene* scene = nullptr);
    // Every raycast target under the point, front first.
    static void RaycastAll(Vector2 screenPoint, std::vector<Graphic*>& hits, Scene* scene = nullptr);
    // Whether any element that catches pointer hits is under the point.
    static bool IsPointerOverInterface(Vector2 screenPoint, Scene* scene = nullptr) {
        return RaycastTop(screenPoint, scene) != nullptr;
    }

    // ---- Pointer events, screen pixels from the bottom-left, game time in seconds.
    // Called by the input layer; a cancel ends the press and the drag with no click.
    static void PointerDown(int64_t id, Vector2 position, double now, Scene* scene = nullptr);
    static void PointerMove(int64_t id, Vector2 position, Scene* scene = nullptr);
    static void PointerUp(int64_t id, Vector2 position, Scene* scene = nullptr);
    static void PointerCancel(int64_t id, Scene* scene = nullptr);
    // Forgets every pointer of the scene (a lost focus); a new scene starts with none.
    static void Reset(Scene* scene = nullptr);
    // Whether a pointer is held down over the interface (pressing a button or dragging a list).
    static bool IsPointerCaptured(int64_t id, Scene* scene = nullptr);

    // The pointers of one scene and the list its last hit test used.
    class State : public SceneSystem {
    public:
        explicit State(Scene& scene) : _scene(scene) {}

    private:
        friend class EventSystem;
        struct Pointer {
            PointerData data;
            WeakRef<Component> press;  // the click handler pressed
            WeakRef<Component> drag;   // the drag handler under the press
            bool pressCancelled = false;
        };
        Pointer* Find(int64_t id);
        Graphic* RaycastTop(Vector2 screenPoint);
        void PointerDown(int64_t id, Vector2 position, double now);
        void PointerMove(int64_t id, Vector2 position);
        void PointerUp(int64_t id, Vector2 position);
        void PointerCancel(int64_t id);

        Scene& _scene;
        std::vector<Pointer> _pointers;
        DrawList _list;
        float _dragThreshold = DefaultDragThreshold;
    };

private:
    // The state of `scene`, else of the current scene; none without a scene.
    static State* StateOf(Scene* scene);
    static Component* FindClickHandler(Graphic* hit);
    static Component* FindDragHandler(Graphic* hit);
};

}  // namespace Orbel::UI
