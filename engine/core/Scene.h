#pragma once
// The scene owns every game object and runs the frame loop:
//   begin-frame systems (input) → Start for new components → fixed steps from an accumulator
//   (each: FixedUpdate, then systems' fixed step: physics) → Update → systems' after-update
//   (tweens) → routines → LateUpdate → destroy queue → end-frame systems.
// One scene is current at a time on each thread; the static engine services (Time, Physics
// queries, tweens) and the game's static accessors act on the current scene. While a scene runs
// anything of its own (a frame, a build, a component's enable, disable or destruction) it is
// the current one, so a component always meets its own scene. A scene belongs to the thread
// that made it: it is ticked, built and freed there.
//
// Ownership: the scene owns its game objects (and through them their components) and its
// systems; Destroy marks, the end of the frame frees. Everything else holds raw pointers for
// the moment or WeakRef across frames.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace Orbel {

// A part of the engine that hooks into the frame loop (physics, tweens, input, rendering).
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    // First thing in a frame (input is read here).
    virtual void OnBeginFrame(float /*frameSeconds*/) {}
    // After the components' FixedUpdate of each fixed step (physics steps here).
    virtual void OnFixedStep(float /*fixedSeconds*/) {}
    // After the components' Update (tweens step here).
    virtual void OnAfterUpdate(float /*frameSeconds*/) {}
    // Last thing in a frame, after the destroy queue.
    virtual void OnEndFrame() {}
};

// A template: a builder that makes a fresh instance (root object returned, already under
// `parent`). Card, effect, page and environment templates are these, fed by asset data.
struct Template {
    std::string name;
    std::function<GameObject*(Scene&, Transform* parent)> build;
};

struct TimeState {
    double time = 0;       // game seconds since the scene started
    double fixedTime = 0;  // game seconds of physics steps done
    float deltaTime = 0;   // this frame's duration
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  // longer frames are cut to this
    int frameCount = 0;
    bool inFixedStep = false;
    double accumulator = 0;
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // This thread's scene made last (or made current by hand, or ticked last); when it is
    // freed, the most recently made scene of this thread still alive.
    static Scene* Current();
    void MakeCurrent();
    // Makes `scene` current while it lives, then the one current before again.
    class CurrentScope {
    public:
        explicit CurrentScope(Scene& scene);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        Scene* _previous;
    };

    // A new active object under `parent` (a root when none), owned by the scene.
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    // Builds a template. The objects built together get Awake and OnEnable per object in
    // hierarchy order once the outermost build ends, then Start before the next frame.
    // Objects that already existed keep their usual callbacks while a build runs.
    GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
    // Runs `build` as one template build (for assembly code).
    GameObject* Build(const std::function<GameObject*()>& build);
    bool IsBuilding() const { return _buildDepth > 0; }

    // Marks the object (and its children) destroyed at once; it is freed at the end of the frame.
    void Destroy(GameObject* object);
    void Destroy(Component* component);

    // The transforms without a parent, in creation order.
    const std::vector<Transform*>& RootTransforms() const { return _roots; }

    // The first component of type T in the scene, roots in order, depth first.
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Transform* r : _roots)
            if (auto* c = r->gameObject()->GetComponentInChildren<T>(includeInactive)) return c;
        return nullptr;
    }
    // Every component of type T in the scene, in the same order.
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Transform* r : _roots) r->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    // The first active object with this name, or null.
    GameObject* Find(std::string_view name) const;

    // One frame of the loop.
    void Tick(float frameSeconds);
    // Runs whole frames of `frameSeconds` until `seconds` of game time have passed.
    void Advance(double seconds, float frameSeconds = 1.0f / 60.0f);

    // The scene's clock: game time, frame count, the fixed step and its accumulator.
    // Warning: the writable form hands out the clock itself; changing its fields by hand (other
    // than fixedDeltaTime and maximumDeltaTime before the first frame) desynchronises the frame
    // loop. Read through the const form.
    TimeState& time() { return _time; }
    const TimeState& time() const { return _time; }
    // The physics step (0.02 s by default).
    void SetFixedDeltaTime(float seconds) { _time.fixedDeltaTime = seconds; }
    // Drops the part of a fixed step the accumulator holds: the next step falls a whole step of
    // frame time from now, so what starts here steps at the same moments of its frames
    // whatever the frames before it were.
    void RestartFixedSteps() { _time.accumulator = 0; }
    // Puts the clock back to the scene's start (no time, no frames, no steps), its step and its
    // longest frame kept: a scene used again starts its frames and waits as a new one would.
    void RestartClock() {
        const TimeState kept = _time;
        _time = TimeState{};
        _time.fixedDeltaTime = kept.fixedDeltaTime;
        _time.maximumDeltaTime = kept.maximumDeltaTime;
    }
    // At most this many fixed steps in one frame; a longer frame drops the rest (8 by default).
    void SetMaxFixedStepsPerFrame(int steps) { _maxFixedSteps = steps; }

    // The scene's system of type S, made (with the scene as its argument) on first use; the
    // scene owns it. Systems run in the order they were added. The look-up is one index, so
    // components may ask for their scene's systems on every call.
    template <typename S>
    S& GetOrAddSystem() {
        const size_t slot = SystemSlot<S>();
        if (slot < _systemSlots.size() && _systemSlots[slot]) return *static_cast<S*>(_systemSlots[slot]);
        auto made = std::make_unique<S>(*this);
        S* raw = made.get();
        _systems.push_back(std::move(made));
        if (slot >= _systemSlots.size()) _systemSlots.resize(slot + 1, nullptr);
        _systemSlots[slot] = raw;
        return *raw;
    }
    // The system of type S, or null when none was added.
    template <typename S>
    S* GetSystem() const {
        const size_t slot = SystemSlot<S>();
        return slot < _systemSlots.size() ? static_cast<S*>(_systemSlots[slot]) : nullptr;
    }

    // The registered single instance of T in this scene (SingletonComponent<T>), none at first.
    template <typename T>
    WeakRef<Component>& SingleInstanceOf() {
        const size_t slot = SingleInstanceSlot<T>();
        if (slot >= _singleInstances.size()) _singleInstances.resize(slot + 1);
        return _singleInstances[slot];
    }

    // Routines (see Routine.h). Owner may be null for scene-wide routines.
    // Starts (runs to its first wait) and returns its handle; 0 when it ended at once or its
    // owner cannot run one.
    uint64_t StartRoutine(Routine routine, Component* owner = nullptr);
    // Stops one routine, or every routine of `owner`.
    void StopRoutine(uint64_t handle);
    void StopRoutinesOf(const Component* owner);
    // Whether the routine is still going; how many are.
    bool IsRoutineRunning(uint64_t handle) const;
    int RoutineCount() const;

    // Raised to every active component's OnApplicationFocus.
    void BroadcastApplicationFocus(bool hasFocus);

    // Game objects alive (destroyed ones count until they are freed).
    int ObjectCount() const { return static_cast<int>(_objects.size()); }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    void AwakenHierarchy(GameObject* root);
    GameObject* RunBuild(const std::function<GameObject*()>& build);
    void EndBuild();
    void ActivateComponent(Component* c);  // Awake if needed, then OnEnable if enabled
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void RunPendingStarts();
    // Calls `callback` on the started components of walk `list` (0 FixedUpdate, 1 Update,
    // 2 LateUpdate), in the order they were enabled.
    void ForEachBehaviour(int list, void (Component::*callback)());
    void RunRoutines();
    void FlushDestroyed();
    void FreeObject(GameObject* object);
    void MarkTreeDestroyed(GameObject* object);
    void AddRoot(Transform* t);
    void RemoveRoot(Transform* t);
    void CompactBehaviours();

    struct RoutineEntry {
        uint64_t id = 0;
        Routine::Handle handle;  // the innermost running routine of the chain
        WeakRef<Component> owner;
        const Component* ownerPtr = nullptr;  // matches the owner even once it is destroyed
        bool hasOwner = false;
        bool running = false;
        bool stopRequested = false;
        int startFrame = 0;
    };
    bool StepRoutine(RoutineEntry& e);  // resumes; false when finished
    void StepAndSettle(RoutineEntry& e);
    void DestroyRoutine(RoutineEntry& e);

    std::vector<std::unique_ptr<GameObject>> _objects;
    std::vector<Transform*> _roots;
    std::vector<Component*> _behaviours[3];
    int _behaviourHoles[3] = {0, 0, 0};
    std::vector<Component*> _pendingStart;
    std::vector<GameObject*> _built;  // objects of the running template build
    std::vector<GameObject*> _destroyQueue;
    std::vector<Component*> _componentDestroyQueue;
    // Each system type's place in _systemSlots, handed out in the order types are first used.
    static size_t NextSystemSlot();
    template <typename S>
    static size_t SystemSlot() {
        static const size_t slot = NextSystemSlot();
        return slot;
    }
    static size_t NextSingleInstanceSlot();
    template <typename T>
    static size_t SingleInstanceSlot() {
        static const size_t slot = NextSingleInstanceSlot();
        return slot;
    }
    std::vector<WeakRef<Component>> _singleInstances;    // by SingleInstanceSlot<T>()
    std::vector<std::unique_ptr<SceneSystem>> _systems;  // in the order they were added
    std::vector<SceneSystem*> _systemSlots;              // by SystemSlot<S>(), null where none
    std::vector<std::unique_ptr<RoutineEntry>> _routines;
    uint64_t _nextRoutineId = 1;
    int _buildDepth = 0;
    int _maxFixedSteps = 8;
    TimeState _time;
    bool _tearingDown = false;
    std::vector<Scene*>* _liveScenes;  // the list of the thread that made this scene
};

// Time of the current scene.
struct Time {
    static float deltaTime();  // the fixed step inside FixedUpdate, else the frame's duration
    // The physics step.
    static float fixedDeltaTime();
    // Game seconds since the scene started (the fixed-step time inside FixedUpdate).
    static double time();
    // Game seconds of physics steps done.
    static double fixedTime();
    // Frames ticked so far.
    static int frameCount();
};

}  // namespace Orbel
