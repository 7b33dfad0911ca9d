#pragma once
// The object pool that effects, floating texts and coins are spawned from and go back to: one
// per scene, reached from any component of it.
#include "engine/core/Scene.h"
#include "engine/pool/ObjectPool.h"

class EffectPool : public Orbel::SceneSystem {
public:
    explicit EffectPool(Orbel::Scene& scene) : _pool(scene) {}
    static Orbel::ObjectPool& Of(Orbel::Scene& scene) { return scene.GetOrAddSystem<EffectPool>()._pool; }

private:
    Orbel::ObjectPool _pool;
};
