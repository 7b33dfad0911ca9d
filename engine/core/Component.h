#pragma once
// Components live on game objects and receive the engine's lifecycle callbacks, in this order:
// Awake (once, when the object is first active), OnEnable, Start (once, before the
// component's first frame), then each physics step FixedUpdate, each frame Update, then
// tweens and routines, then LateUpdate; OnDisable when it stops being active and enabled;
// OnDestroy when it is freed (only if it was awoken); OnApplicationFocus on focus changes.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

namespace Orbel {

class GameObject;
class Transform;
class Scene;
class Routine;

//
// A component is owned by its game object (GameObject::AddComponent makes it, Scene::Destroy
// frees it at the end of the frame). A component that listens to events keeps its handles in
// one `Orbel::Subscriptions` member, filled in OnEnable and cleared in OnDisable (Event.h).
class Component : public Object {
public:
    ~Component() override = default;

    // The object this component is on.
    GameObject* gameObject() const { return _gameObject; }
    // The object's transform.
    Transform* transform() const;
    // The scene of the object.
    // Warning: only valid once the component has been added to an object.
    Scene& scene() const;

    // The component's own enabled flag; turning it off on an active object calls OnDisable at
    // once, turning it back on OnEnable.
    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // True between OnEnable and OnDisable.
    bool isActiveAndEnabled() const { return _enabledState; }

    // A live component of type T on the same object, or null.
    template <typename T>
    T* GetComponent() const;

    // Runs a routine owned by this component: it stops when the component is disabled or
    // destroyed. It can be started from Awake on; a disabled component or an inactive object
    // cannot start one (an error line, nothing runs). Returns a handle for StopRoutine (0 when
    // the routine ended at once or could not start).
    uint64_t StartRoutine(Routine routine);
    void StopRoutine(uint64_t handle);
    void StopAllRoutines();

    // Lifecycle callbacks, in the order at the top of this file.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}

    // Engine hooks: the component was just put on its object (first of all its callbacks; from
    // here on gameObject() and scene() are known); the object's layer changed; the transform
    // was re-parented.
    virtual void OnAttached() {}
    virtual void OnLayerChanged() {}
    virtual void OnTransformParentChanged() {}
    // Called on the transform's change listener (see Transform::SetChangeListener).
    virtual void OnTransformChanged() {}

    // Whether the scene should call FixedUpdate/Update/LateUpdate (components that only hold
    // state return false and stay out of the per-frame walk).
    virtual bool WantsFrameCallbacks() const { return true; }

    // Which of the three the scene calls: all of them when WantsFrameCallbacks, by default. A
    // class that overrides only one of them says so and is left out of the other walks (a
    // board of cards is walked once per step instead of three times a frame).
    // Warning: a subclass that overrides another of the three must widen this again.
    enum FrameCallback : unsigned { FixedStep = 1, Frame = 2, LateFrame = 4, AllFrameCallbacks = 7 };
    virtual unsigned FrameCallbacks() const { return WantsFrameCallbacks() ? AllFrameCallbacks : 0u; }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enabledState = false;
    bool _startQueued = false;
    int _behaviourSlot[3] = {-1, -1, -1};  // place in each of the scene's callback walks
};

}  // namespace Orbel
