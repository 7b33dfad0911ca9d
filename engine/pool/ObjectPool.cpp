#include "engine/pool/ObjectPool.h"

#include "engine/core/Log.h"

namespace Orbel {

GameObject* ObjectPool::Make(const Template& t, Bucket& bucket) {
    GameObject* go = _scene->Instantiate(t, nullptr);
    if (!go) return nullptr;
    if (!bucket.hasPlacement) {
        Transform* tr = go->transform();
        bucket.placement = {tr->localPosition(), tr->localRotation(), tr->localScale()};
        bucket.hasPlacement = true;
    }
    Record r;
    r.source = &t;
    r.object = go;
    std::vector<Component*> comps;
    go->GetComponentsInChildren<Component>(comps, true);
    for (Component* c : comps)
        if (auto* p = dynamic_cast<IPoolable*>(c)) r.listeners.push_back(p);
    _records[go] = std::move(r);
    return go;
}

void ObjectPool::Prewarm(const Template& t, int count) {
    Bucket& bucket = _buckets[&t];
    for (int i = 0; i < count; ++i) {
        GameObject* go = Make(t, bucket);
        if (!go) return;
        go->SetActive(false);
        bucket.free.push_back(go);
    }
}

GameObject* ObjectPool::Spawn(const Template& t, Transform* parent) {
    Bucket& bucket = _buckets[&t];
    GameObject* go = nullptr;
    while (!bucket.free.empty() && !go) {
        GameObject* candidate = bucket.free.back();
        bucket.free.pop_back();
        auto it = _records.find(candidate);
        if (it != _records.end() && it->second.object) go = candidate;  // skip destroyed ones
        else if (it != _records.end()) _records.erase(it);
    }
    if (!go) {
        go = Make(t, bucket);
        if (!go) return nullptr;
    }
    Record& r = _records[go];
    Transform* tr = go->transform();
    if (tr->parent() != parent) tr->SetParent(parent, false);
    tr->SetLocalPosition(bucket.placement.position);
    tr->SetLocalRotation(bucket.placement.rotation);
    tr->SetLocalScale(bucket.placement.scale);
    r.spawned = true;
    ++bucket.spawned;
    go->SetActive(true);
    for (IPoolable* p : r.listeners) p->OnSpawn();
    return go;
}

GameObject* ObjectPool::Spawn(const Template& t, Vector3 position, Quaternion rotation, Transform* parent) {
    GameObject* go = Spawn(t, parent);
    if (go) go->transform()->SetPositionAndRotation(position, rotation);
    return go;
}

void ObjectPool::Despawn(GameObject* instance) {
    if (!instance || instance->IsDestroyed()) return;
    auto it = _records.find(instance);
    if (it != _records.end() && it->second.object.Get() != instance) {
        _records.erase(it);  // a destroyed instance whose address was reused
        it = _records.end();
    }
    if (it == _records.end()) {
        instance->SetActive(false);
        return;
    }
    Record& r = it->second;
    if (!r.spawned) {
        Log::Warning("Cannot despawn '{0}': it is already despawned.", instance->name());
        return;
    }
    r.spawned = false;
    for (IPoolable* p : r.listeners) p->OnDespawn();
    instance->SetActive(false);
    Bucket& bucket = _buckets[r.source];
    --bucket.spawned;
    bucket.free.push_back(instance);
}

bool ObjectPool::IsPooled(const GameObject* instance) const {
    auto it = _records.find(instance);
    return it != _records.end() && it->second.object.Get() == instance;
}

bool ObjectPool::IsSpawned(const GameObject* instance) const {
    auto it = _records.find(instance);
    return it != _records.end() && it->second.object.Get() == instance && it->second.spawned;
}

int ObjectPool::SpawnedCount(const Template& t) const {
    auto it = _buckets.find(&t);
    return it == _buckets.end() ? 0 : it->second.spawned;
}

int ObjectPool::DespawnedCount(const Template& t) const {
    auto it = _buckets.find(&t);
    return it == _buckets.end() ? 0 : static_cast<int>(it->second.free.size());
}

}  // namespace Orbel
