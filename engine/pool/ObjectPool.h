#pragma once
// Object pool of templates. Spawn gives a despawned instance of the same template when there
// is one, else a new one; either way it is placed under the given parent, reset to the
// template's local position, rotation and scale (or put at the given world placement),
// activated and notified. Despawn notifies, deactivates at once and keeps the instance for
// reuse. Steady-state spawn/despawn allocates nothing.
//
// Templates are told apart by address: a template handed to Spawn must outlive the pool (the
// game keeps them in its template tables). Notifications go to every IPoolable component of
// the instance and its children at that moment, inactive ones included.
#include <unordered_map>
#include <vector>

#include "engine/core/Scene.h"

namespace Orbel {

// Implemented by components that want to hear about spawns and despawns.
class IPoolable {
public:
    virtual ~IPoolable() = default;
    virtual void OnSpawn() {}
    virtual void OnDespawn() {}
};

class ObjectPool {
public:
    explicit ObjectPool(Scene& scene) : _scene(&scene) {}

    GameObject* Spawn(const Template& t, Transform* parent = nullptr);
    GameObject* Spawn(const Template& t, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
    // Despawning an object the pool did not make only deactivates it; despawning an
    // instance that is already despawned changes nothing and logs a warning.
    void Despawn(GameObject* instance);

    bool IsPooled(const GameObject* instance) const;
    bool IsSpawned(const GameObject* instance) const;
    int SpawnedCount(const Template& t) const;
    int DespawnedCount(const Template& t) const;
    // Pre-builds instances so the first spawns allocate nothing.
    void Prewarm(const Template& t, int count);

private:
    struct Placement {
        Vector3 position{0};
        Quaternion rotation{1, 0, 0, 0};
        Vector3 scale{1};
    };
    struct Record {
        const Template* source = nullptr;
        bool spawned = false;
        WeakRef<GameObject> object;
    };
    struct Bucket {
        Placement placement;
        bool hasPlacement = false;
        std::vector<GameObject*> free;
    };
    GameObject* Make(const Template& t, Bucket& bucket, Transform* parent);
    GameObject* SpawnAt(const Template& t, Transform* parent, const Vector3* position,
                        const Quaternion* rotation);
    void Notify(GameObject* instance, bool spawned);

    Scene* _scene;
    std::unordered_map<const Template*, Bucket> _buckets;
    std::unordered_map<const GameObject*, Record> _records;
    // Scratch list of the instance's listeners; kept to reuse its storage (and shared by
    // nested spawns, each working above the part its caller uses).
    std::vector<Component*> _scratch;
};

}  // namespace Orbel
