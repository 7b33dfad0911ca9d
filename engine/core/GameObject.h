#pragma once
// A named object in the scene with a transform, a layer, an active flag and its components.
// The scene owns every game object (make them with Scene::CreateGameObject, free them with
// Scene::Destroy); a game object owns its components and its transform. Hold a WeakRef, not a
// raw pointer, across frames where the object may be destroyed.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace Orbel {

class Scene;

class GameObject : public Object {
public:
    // Made by the scene (Scene::CreateGameObject); not meant to be constructed elsewhere.
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    // The object's name (Scene::Find looks it up).
    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    // The physics and rendering layer (0..31); a change tells the components (OnLayerChanged).
    int layer() const { return _layer; }
    void SetLayer(int layer);

    // The object's own active flag.
    bool activeSelf() const { return _activeSelf; }
    // Active itself and under active parents: only then do its components get callbacks.
    bool activeInHierarchy() const { return _activeInHierarchy; }
    // Sets the own flag; components of the subtree that become active or inactive get
    // OnEnable / OnDisable (and Awake the first time) at once.
    void SetActive(bool active);

    // The object's transform (part of the object; never null).
    Transform* transform() { return &_transform; }
    const Transform* transform() const { return &_transform; }
    // The scene that owns the object.
    Scene& scene() const { return *_scene; }

    // Adds a component; it is awoken and enabled at once when the object is active (for an
    // object made by a template build that is still running, when the build ends).
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* c = owned.get();
        Attach(std::move(owned));
        return c;
    }

    // Destroyed components (and the components of a destroyed object) count as none, even
    // before they are freed at the end of the frame.
    template <typename T>
    T* GetComponent() const {
        if (IsDestroyed()) return nullptr;
        if constexpr (std::is_base_of_v<T, Transform>) {
            if (auto* t = dynamic_cast<T*>(const_cast<Transform*>(&_transform))) return t;
        }
        for (auto& c : _components)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // Appends every live component of type T on this object to `out`.
    template <typename T>
    void GetComponents(std::vector<T*>& out) const {
        if (IsDestroyed()) return;
        for (auto& c : _components)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // Depth first, this object first; inactive objects are skipped unless asked for.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (IsDestroyed() || (!includeInactive && !_activeInHierarchy)) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : _transform.children())
            if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Appends every live component of type T in the subtree, depth first, to `out`.
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (IsDestroyed() || (!includeInactive && !_activeInHierarchy)) return;
        GetComponents<T>(out);
        for (Transform* child : _transform.children())
            child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    // The first component of type T on this object or its parents, nearest first.
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = &_transform; t; t = t->parent())
            if (auto* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }

    // Every component in the order added, destroyed ones included until they are freed.
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    // Free-form tag for content (e.g. "MainCamera").
    const std::string& tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    void Attach(std::unique_ptr<Component> component);
    void UpdateActiveInHierarchy(bool parentActive);

    Scene* _scene;
    std::string _name;
    std::string _tag;
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _building = false;  // made by a template build that has not ended yet
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
    size_t _sceneIndex = 0;
};

template <typename T>
T* Component::GetComponent() const {
    return _gameObject ? _gameObject->GetComponent<T>() : nullptr;
}

}  // namespace Orbel
