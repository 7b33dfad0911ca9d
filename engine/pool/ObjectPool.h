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
    // After the instance has been placed and activated by Spawn.
    virtual void OnSpawn() {}
    // Before the instance is deactivated by Despawn.
    virtual void OnDespawn() {}
};

// The instances belong to the scene like any object; the pool only remembers which are its own
// and which are free. An instance destroyed by someone else is forgotten (a WeakRef tells).
class ObjectPool {
public:
    // A pool making its instances in `scene`.
    // Warning: the scene must outlive the pool.
    explicit ObjectPool(Scene& scene) : _scene(&scene) {}

    // An instance of `t` under `parent` at the template's local placement, or at a world
    // placement (second form).
    GameObject* Spawn(const Template& t, Transform* parent = nullptr);
    GameObject* Spawn(const Template& t, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
    // Despawning an object the pool did not make only deactivates it; despawning an
    // instance that is already despawned changes nothing and logs a warning.
    void Despawn(GameObject* instance);

    // Whether the pool made this (live) instance; whether it is out (spawned) right now.
    bool IsPooled(const GameObject* instance) const;
    bool IsSpawned(const GameObject* instance) const;
    // How many instances of `t` are out, and how many wait for reuse.
    int SpawnedCount(const Template& t) const;
    int DespawnedCount(const Template& t) const;
    // Pre-builds instances so the first spawns allocate nothing.
    void Prewarm(const Template& t, int count);
    // Destroys every instance waiting for reuse: the next spawns make new ones, in the scene's
    // order of making, as a new pool's would (a scene used again for a new game).
    void DestroyFree();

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
