#pragma once
// Base of everything a scene owns. An object is "destroyed" from the moment Destroy is
// called: every WeakRef to it reads as none from then on, even though the memory is only
// freed at the end of the frame.
#include <memory>
#include <string>

namespace Orbel {

class Object;

// Shared life record: points at the object until it is destroyed.
struct ObjectLife {
    Object* object = nullptr;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // True from the moment the scene's Destroy marks the object (the memory lives to the frame's end).
    bool IsDestroyed() const { return _life->object == nullptr; }
    // The shared life record WeakRef holds; it outlives the object.
    const std::shared_ptr<ObjectLife>& Life() const { return _life; }

protected:
    // Called by the scene when Destroy marks the object.
    void MarkDestroyed() { _life->object = nullptr; }
    friend class Scene;
    friend class GameObject;

private:
    std::shared_ptr<ObjectLife> _life;
};

// A reference that reads as none once its object is destroyed. It does not own the object (the
// scene does) and keeps only the small life record alive.
template <typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    WeakRef(T* object) { Reset(object); }

    // Points at `object` (none by default).
    void Reset(T* object = nullptr) {
        _ptr = object;
        _life = object ? static_cast<const Object*>(object)->Life() : nullptr;
    }
    WeakRef& operator=(T* object) {
        Reset(object);
        return *this;
    }

    // The object, or nullptr once it has been destroyed.
    // Warning: `->` and `*` do not check; test the reference (or Get()) first.
    T* Get() const { return (_life && _life->object) ? _ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const WeakRef& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

private:
    T* _ptr = nullptr;
    std::shared_ptr<ObjectLife> _life;
};

}  // namespace Orbel
