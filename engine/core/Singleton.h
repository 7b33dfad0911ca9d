#pragma once
// Single-instance components (single-instance data assets: SingletonAsset.h).
//
// A SingletonComponent registers itself when it is created (Awake). A second live instance of
// the same type logs an error and destroys its own scene object; a destroyed registered
// instance counts as none. Subclasses that do more in Awake call SingletonComponent<T>::Awake()
// first and may check IsRegisteredInstance() afterwards.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace Orbel {

template <typename T>
class SingletonComponent : public Component {
public:
    // The registered live instance, or null (none made yet, or it was destroyed).
    static T* Instance() { return _instance.Get(); }

    // Whether this object is the registered instance (false for a duplicate being destroyed).
    bool IsRegisteredInstance() const { return _instance.Get() == static_cast<const T*>(this); }

    // Registers this instance, or destroys this object when another one is registered.
    void Awake() override {
        if (T* existing = _instance.Get(); existing && existing != static_cast<T*>(this)) {
            Log::Error("Singleton instance of {0} already exists, destroying this instance.", T::TypeName);
            scene().Destroy(gameObject());
            return;
        }
        _instance = static_cast<T*>(this);
    }

private:
    static inline WeakRef<T> _instance;
};

}  // namespace Orbel
