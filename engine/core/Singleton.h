#pragma once
// Single-instance components (single-instance data assets: SingletonAsset.h).
//
// A SingletonComponent registers itself with its scene when it is created (Awake): each scene
// has its own single instance, and the static Instance() is the current scene's (none when no
// scene is current). A second live instance of the same type in one scene logs an error and
// destroys its own scene object; a destroyed registered instance counts as none. Subclasses that do more in
// Awake call SingletonComponent<T>::Awake() first and may check IsRegisteredInstance() afterwards.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace Orbel {

template <typename T>
class SingletonComponent : public Component {
public:
    // The registered live instance, or null (none made yet, or it was destroyed).
    static T* Instance() {
        Scene* scene = Scene::Current();
        return scene ? static_cast<T*>(scene->SingleInstanceOf<T>().Get()) : nullptr;
    }
    // The registered instance of `scene`, or null.
    static T* InstanceIn(Scene& scene) { return static_cast<T*>(scene.SingleInstanceOf<T>().Get()); }

    // Whether this object is the registered instance (false for a duplicate being destroyed).
    bool IsRegisteredInstance() const {
        return scene().template SingleInstanceOf<T>().Get() == static_cast<const Component*>(this);
    }

    // Registers this instance, or destroys this object when another one is registered.
    void Awake() override {
        WeakRef<Component>& registered = scene().template SingleInstanceOf<T>();
        if (Component* existing = registered.Get(); existing && existing != this) {
            Log::Error("Singleton instance of {0} already exists, destroying this instance.", T::TypeName);
            scene().Destroy(gameObject());
            return;
        }
        registered = this;
    }
};

}  // namespace Orbel
