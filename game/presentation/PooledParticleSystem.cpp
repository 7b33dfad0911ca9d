/*
 * Hands an effect's object to the pool when its particle system reports a stop.
 */
#include "presentation/PooledParticleSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "presentation/EffectPool.h"

using namespace Orbel;

void PooledParticleSystem::Awake() {
    _particleSystem = GetComponent<Orbel::ParticleSystem>();
    if (_particleSystem) {
        _particleSystem->settings.stopAction = ParticleStopAction::Callback;
        _renderer = _particleSystem->renderer();
    }
}

void PooledParticleSystem::OnParticleSystemStopped() {
    if (!gameObject() || !gameObject()->activeInHierarchy()) return;
    ++GameSession::Of(scene()).particlesReturned;
    EffectPool::Of(scene()).Despawn(gameObject());
}

void PooledParticleSystem::OnDespawn() {
    // Lets go of the parent it played under, so that moving or hiding that object no longer
    // affects the idle effect.
    transform()->SetParent(nullptr);
}
