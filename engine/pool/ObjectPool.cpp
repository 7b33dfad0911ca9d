#include "engine/pool/ObjectPool.h"

#include "engine/core/Log.h"

namespace Orbel {

GameObject* ObjectPool::Make(const Template& t, Bucket& bucket, Transform* parent) {
    // Built inactive: the instance is awoken and enabled by the spawn that activates it, so a
    // prewarmed instance stays quiet until it is used and a spawned one hears OnEnable once.
    GameObject* go = _scene->Build([&]() -> GameObject* {
        GameObject* root = _scene->Instantiate(t, parent);
        if (root) root->SetActive(false);
        return root;
    });
    if (!go) return nullptr;
    if (!bucket.hasPlacement) {
        Transform* tr = go->transform();
        bucket.placement = {tr->localPosition(), tr->localRotation(), tr->localScale()};
        bucket.hasPlacement = true;
    }
    Record r;
    r.source = &t;
    r.object = go;
    _records[go] = std::move(r);
    return go;
}

void ObjectPool::Prewarm(const Template& t, int count) {
    Bucket& bucket = _buckets[&t];
    bucket.free.reserve(bucket.free.size() + static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        GameObject* go = Make(t, bucket, nullptr);
        if (!go) return;
        bucket.free.push_back(go);
    }
}

void ObjectPool::DestroyFree() {
    for (auto& [source, bucket] : _buckets) {
        for (GameObject* go : bucket.free) {
            auto it = _records.find(go);
            if (it == _records.end()) continue;
            if (GameObject* alive = it->second.object.Get(); alive == go && !it->second.spawned)
                _scene->Destroy(alive);
            _records.erase(it);
        }
        bucket.free.clear();
    }
}

void ObjectPool::Notify(GameObject* instance, bool spawned) {
    size_t base = _scratch.size();
    instance->GetComponentsInChildren<Component>(_scratch, true);
    // Index loop: a listener may spawn or despawn (growing the scratch list above `end`).
    size_t end = _scratch.size();
    for (size_t i = base; i < end; ++i) {
        Component* c = _scratch[i];
        if (c->IsDestroyed()) continue;
        if (auto* p = dynamic_cast<IPoolable*>(c)) {
            if (spawned)
                p->OnSpawn();
            else
                p->OnDespawn();
        }
    }
    _scratch.resize(base);
}

GameObject* ObjectPool::SpawnAt(const Template& t, Transform* parent, const Vector3* position,
                                const Quaternion* rotation) {
    Bucket& bucket = _buckets[&t];
    GameObject* go = nullptr;
    while (!bucket.free.empty() && !go) {
        GameObject* candidate = bucket.free.back();
        bucket.free.pop_back();
        // An instance destroyed while it waited (say, with the parent it was left under) is
        // forgotten.
        auto it = _records.find(candidate);
        if (it != _records.end() && it->second.object.Get() == candidate && !it->second.spawned)
            go = candidate;
        else if (it != _records.end() && !it->second.object)
            _records.erase(it);
    }
    if (!go) {
        go = Make(t, bucket, parent);
        if (!go) return nullptr;
    }
    Record& r = _records[go];
    Transform* tr = go->transform();
    if (tr->parent() != parent) tr->SetParent(parent, false);
    tr->SetLocalPosition(bucket.placement.position);
    tr->SetLocalRotation(bucket.placement.rotation);
    tr->SetLocalScale(bucket.placement.scale);
    if (position && rotation) tr->SetPositionAndRotation(*position, *rotation);
    r.spawned = true;
    go->SetActive(true);
    if (!go->IsDestroyed()) Notify(go, true);
    return go;
}

GameObject* ObjectPool::Spawn(const Template& t, Transform* parent) {
    return SpawnAt(t, parent, nullptr, nullptr);
}

GameObject* ObjectPool::Spawn(const Template& t, Vector3 position, Quaternion rotation, Transform* parent) {
    return SpawnAt(t, parent, &position, &rotation);
}

void ObjectPool::Despawn(GameObject* instance) {
    if (!instance || instance->IsDestroyed()) return;
    auto it = _records.find(instance);
    if (it != _records.end() && it->second.object.Get() != instance) {
        _records.erase(it);  // a destroyed instance whose address was reused
        it = _records.end();
    }
    if (it == _records.end()) {
        // Not one of ours (a level environment's own card, say): it is only switched off.
        instance->SetActive(false);
        return;
    }
    Record& r = it->second;
    if (!r.spawned) {
        Log::Warning("Cannot despawn '{0}': it is already despawned.", instance->name());
        return;
    }
    r.spawned = false;
    const Template* source = r.source;
    Notify(instance, false);
    instance->SetActive(false);
    if (!instance->IsDestroyed()) _buckets[source].free.push_back(instance);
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
    // Counted from the records, so instances destroyed while out of the pool drop out.
    int n = 0;
    for (auto& [go, r] : _records) n += (r.source == &t && r.spawned && r.object) ? 1 : 0;
    return n;
}

int ObjectPool::DespawnedCount(const Template& t) const {
    auto it = _buckets.find(&t);
    if (it == _buckets.end()) return 0;
    int n = 0;
    for (GameObject* go : it->second.free) n += IsPooled(go) ? 1 : 0;
    return n;
}

}  // namespace Orbel
