#pragma once
// Particle effects: bursts and streams of small camera-facing shapes (card pops, explosions,
// confetti, the win celebration).
//
// A `ParticleSystem` simulates its particles in one buffer made once for `maxParticles`, so
// playing, emitting and stopping allocate nothing. Its `ParticleSystemRenderer` (on the same
// object) says how they are drawn: the shape, blending, the layer (world, or interface pixels)
// and a material whose colour tints every particle. The GL backend draws all the particles of
// one material kind in a single instanced call.
//
// Life of a system:
//   - Play starts emitting (with its children, the particle systems below it); "play on
//     awake" plays it each time its object becomes active (a pooled effect plays on spawn).
//   - A system that does not loop stops emitting after `duration`; once its particles (and
//     those of its children) are all gone it is stopped and, with the stop action Callback,
//     tells every IParticleSystemStopListener on its object.
//   - Stop(withChildren, StopEmitting) lets the live particles finish; StopEmittingAndClear
//     removes them at once (and the stop notification comes at once).
//   - Deactivating the object clears the system without any notification.
// Simulation runs in every run, headless included, so effects count down and come back to
// their pool the same way when nothing is drawn.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleRegistry.h"

namespace Orbel {

// A value picked uniformly between two bounds for each new particle.
struct ParticleRange {
    float min = 0, max = 0;
    constexpr ParticleRange() = default;
    constexpr ParticleRange(float v) : min(v), max(v) {}
    constexpr ParticleRange(float lo, float hi) : min(lo), max(hi) {}
    // One value for a new particle.
    float Pick(Random& random) const { return min + (max - min) * static_cast<float>(random.NextDouble()); }
};

// Up to four colour keys over a particle's life (time 0 at birth, 1 at death); the particle's
// start colour is multiplied by it. No keys: white.
struct ParticleGradient {
    struct Key {
        float time = 0;
        Color color = Color::White();
    };
    std::array<Key, 4> keys{};
    int count = 0;

    // Keys must be added in order of time; a fifth and later are ignored.
    void Add(float time, Color color) {
        if (count < static_cast<int>(keys.size())) keys[static_cast<size_t>(count++)] = {time, color};
    }
    Color Evaluate(float t) const;  // the colour at share of life t
};

enum class ParticleEmitterShape { Sphere, Hemisphere, Cone, Line };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };
// What a system does once it has stopped: nothing, switch its object off, or tell its
// IParticleSystemStopListener components.
enum class ParticleStopAction { None, Disable, Callback };
// Particles move in the world (they stay behind a moving emitter), or with the object.
enum class ParticleSimulationSpace { World, Local };

// `count` particles at once, `time` seconds after Play.
struct ParticleBurst {
    float time = 0;
    int count = 0;
};

// Authored settings of one system.
struct ParticleSettings {
    // Main.
    float duration = 1;  // seconds of emission per loop
    bool looping = false;
    bool playOnAwake = true;
    ParticleRange startDelay{0};         // seconds from Play to the first emission
    ParticleRange startLifetime{1};      // seconds
    ParticleRange startSpeed{5};         // world units per second
    ParticleRange startSize{1};          // world units (pixels on the interface layer)
    ParticleRange startRotation{0};      // degrees, in the picture plane
    ParticleRange angularVelocity{0};    // degrees per second
    Color startColorA = Color::White();  // each particle's colour lies between A and B
    Color startColorB = Color::White();
    float gravityModifier = 0;  // times (0, -9.81, 0)
    float drag = 0;             // share of the speed lost per second
    int maxParticles = 100;     // the buffer's size; a change takes effect at the next Play
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::World;
    ParticleStopAction stopAction = ParticleStopAction::None;
    // Sizes, speeds and emitter sizes follow the object's scale (x of its world scale).
    bool scaleWithTransform = true;

    // Emission.
    float rateOverTime = 0;  // particles per second while emitting
    std::vector<ParticleBurst> bursts;

    // Shape: where particles are born and which way they fly. Sphere: anywhere in (or on, with
    // emitFromShell) a ball, outwards. Hemisphere: its upper half (+y). Cone: from a disc of
    // `radius` in the xz plane, upwards within `angle` degrees of +y. Line: along x over
    // `length`, upwards.
    ParticleEmitterShape shape = ParticleEmitterShape::Sphere;
    float radius = 0.5f;
    float angle = 25;
    float length = 1;
    bool emitFromShell = false;

    // Over life.
    ParticleGradient colorOverLifetime;
    float sizeOverLifetimeStart = 1;
    float sizeOverLifetimeEnd = 1;
    // Shape of the change: share of life to this power (1 even, 2 late, 0.5 early).
    float sizeOverLifetimePower = 1;
    // Confetti turning over: the width swings this many times a second (0: flat).
    float flutterPerSecond = 0;
};

// One live particle, in simulation space (see SimulationToWorld).
struct Particle {
    Vector3 position{0};
    Vector3 velocity{0};
    Color color = Color::White();
    float age = 0;
    float lifetime = 1;
    float size = 1;
    float rotation = 0;  // degrees
    float angularVelocity = 0;
    float phase = 0;  // own beat for the flutter
};

// Told when its object's particle system (with stop action Callback) has stopped: emission
// over and no particle left, or a stop that cleared.
class IParticleSystemStopListener {
public:
    virtual ~IParticleSystemStopListener() = default;
    virtual void OnParticleSystemStopped() = 0;
};

class ParticleSystemRenderer;

class ParticleSystem : public Component {
public:
    ParticleSystem() = default;
    // Bursts are kept in order of their time.
    explicit ParticleSystem(ParticleSettings s) : settings(std::move(s)) {}
    ~ParticleSystem() override;

    // Changed freely between plays; see maxParticles.
    ParticleSettings settings;

    // Starts emitting from time 0; nothing while already emitting or while its object is inactive.
    void Play(bool withChildren = true);
    // See "Life of a system" above.
    void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    // Removes every live particle; emission carries on if playing.
    void Clear(bool withChildren = true);
    // Emits `count` particles now (beyond the buffer's room they are dropped).
    void Emit(int count);
    // Keeps particles over a world rectangle of the ground plane (x from min.x to max.x, z from
    // min.y to max.y): none is born outside it and one that leaves it is gone, so an effect
    // stops at a wall instead of running past it. Until ClearClipArea; for the children too.
    void SetClipArea(Vector2 min, Vector2 max, bool withChildren = true);
    void ClearClipArea(bool withChildren = true);
    bool HasClipArea() const { return _clip; }

    // Playing: started and not stopped (its particles may still be finishing after its duration).
    bool IsPlaying(bool withChildren = true) const;
    // Playing and still making particles.
    bool IsEmitting() const { return _state == State::Playing && _emitting; }
    // Particles alive (or still to come), here or in the children.
    bool IsAlive(bool withChildren = true) const;
    bool IsStopped() const { return _state == State::Stopped; }
    int ParticleCount() const { return _count; }
    // The live particles, ParticleCount() of them.
    // Warning: the pointer dangles when a Play remakes the buffer for a new maxParticles.
    const Particle* Particles() const { return _particles.data(); }
    int Capacity() const { return static_cast<int>(_particles.size()); }
    // Seconds since Play within the current loop.
    float Time() const { return _time; }

    // A particle's colour and size at its age (over-life settings applied; material not).
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    // Advances the simulation (the scene does this every frame).
    void Simulate(float seconds);

    // The renderer on the same object (none when it has no renderer: its particles are not drawn).
    ParticleSystemRenderer* renderer() const;

    // Where particles live: world positions, or positions under the transform (Local).
    Matrix4 SimulationToWorld() const;

    // Enabling joins Active (and plays with playOnAwake); disabling clears without notice.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Simulates the frame's game time.
    void Update() override;
    unsigned FrameCallbacks() const override { return Frame; }

    // The enabled systems of every scene (see ParticleRegistry).
    static const std::vector<ParticleSystem*>& Active() { return ParticleRegistry<ParticleSystem>::Active(); }

private:
    friend class ParticleRegistry<ParticleSystem>;
    enum class State { Stopped, Playing, Stopping };

    void EnsureBuffer();
    void SpawnParticle(const Matrix4& toSimulation, float scale);
    bool InsideClip(const Matrix4& toWorld, Vector3 position) const;
    void Finish();
    template <typename F>
    void ForEachChild(F&& f) const;
    bool ChildrenAlive() const;

    std::vector<Particle> _particles;
    int _count = 0;
    bool _clip = false;
    Vector2 _clipMin{0}, _clipMax{0};
    State _state = State::Stopped;
    bool _emitting = false;
    float _time = 0;
    float _delay = 0;
    float _emitAccumulator = 0;
    size_t _nextBurst = 0;
    Random _random;
    int _registrySlot = -1;
    mutable ParticleSystemRenderer* _renderer = nullptr;
};

}  // namespace Orbel
