#pragma once
// A particle effect that goes back to the effect pool by itself once its particles are gone.
// At creation it takes the particle system on its object (and sets its stop action to tell
// this component) and that system's renderer. An effect switched off before its particles
// stopped is not despawned by the notification (the pool keeps its record, so the next spawn
// of that template can still take it once it is despawned).
#include "engine/core/Component.h"
#include "engine/pool/ObjectPool.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "session/GameSession.h"

class PooledParticleSystem : public Orbel::Component,
                             public Orbel::IPoolable,
                             public Orbel::IParticleSystemStopListener {
public:
    static constexpr const char* TypeName = "PooledParticleSystem";

    Orbel::ParticleSystem* ParticleSystem() const { return _particleSystem; }
    Orbel::ParticleSystemRenderer* Renderer() const { return _renderer; }

    void Play() {
        if (_particleSystem) _particleSystem->Play(true);
    }
    void Stop(bool withChildren, Orbel::ParticleStopBehavior stopBehavior) {
        if (_particleSystem) _particleSystem->Stop(withChildren, stopBehavior);
    }

    void Awake() override;
    void OnParticleSystemStopped() override;
    void OnSpawn() override {}
    void OnDespawn() override;
    bool WantsFrameCallbacks() const override { return false; }

    // Despawns made by stop notifications since the start (soak figures).
    static int ReturnedCount() { return GameSession::Current().particlesReturned; }

private:
    Orbel::ParticleSystem* _particleSystem = nullptr;
    Orbel::ParticleSystemRenderer* _renderer = nullptr;
};
