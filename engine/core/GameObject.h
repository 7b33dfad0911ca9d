#pragma once
// A named object in the scene with a transform, a layer, an active flag and its components.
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
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    int layer() const { return _layer; }
    void SetLayer(int layer);

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    Transform* transform() { return &_transform; }
    const Transform* transform() const { return &_transform; }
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
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = &_transform; t; t = t->parent())
            if (auto* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }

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
