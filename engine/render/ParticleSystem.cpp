/*
 * Simulates particles on the CPU in a fixed-size buffer whose first _count entries are the live
 * ones. Play resets the clocks and sets the state to Playing; each Update then passes the frame
 * time to Simulate, which ages and moves the live particles, releases due bursts and the steady
 * stream through Emit and SpawnParticle, and calls Finish once emission is over and nothing is
 * left here or in the child systems. Drawing code reads the result through ColorOf, SizeOf and
 * SimulationToWorld. The random draws come from a generator seeded in Awake, so Awake has to run
 * before the first Play or Emit.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystemRenderer.h"

namespace Orbel {

namespace {

// How many particle systems a scene has woken, to seed each one's own generator.
struct ParticleSeedCount : SceneSystem {
    explicit ParticleSeedCount(Scene&) {}
    int32_t systems = 0;
};

const Vector3 Gravity{0, -9.81f, 0};

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

Color LerpColor(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Each call advances the generator, so adding, removing or reordering calls changes all later
// particles of the system.
float Unit(Random& random) {
    return static_cast<float>(random.NextDouble());
}

// A direction spread evenly over the unit sphere.
Vector3 OnSphere(Random& random) {
    // Equal slices of a sphere's height have equal surface, so an even height and an even angle
    // give an even spread without bunching at the poles. The height ends up in y, which lets
    // Hemisphere simply flip that component.
    float z = Unit(random) * 2 - 1;
    float a = Unit(random) * Math::TwoPi;
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return {r * std::cos(a), z, r * std::sin(a)};
}

}  // namespace

Color ParticleGradient::Evaluate(float t) const {
    if (count <= 0) return Color::White();
    if (t <= keys[0].time) return keys[0].color;
    for (int i = 1; i < count; ++i) {
        const Key& b = keys[static_cast<size_t>(i)];
        if (t <= b.time) {
            const Key& a = keys[static_cast<size_t>(i - 1)];
            float span = b.time - a.time;
            // Keys at almost the same time make a hard step to the later colour instead of a
            // division by nearly zero.
            return LerpColor(a.color, b.color, span > 1e-6f ? (t - a.time) / span : 1.0f);
        }
    }
    return keys[static_cast<size_t>(count - 1)].color;
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    Color c = p.color;
    if (settings.colorOverLifetime.count > 0)
        c = Multiply(c, settings.colorOverLifetime.Evaluate(p.age / p.lifetime));
    return c;
}

// Raises the share of life to the power, then blends start to end by it. With start 1, end 0 and
// power 2, a particle at half its life has k = 0.25 and is drawn at 0.75 of its size. The floor of
// 0.01 keeps a zero or negative power from reaching pow.
float ParticleSystem::SizeOf(const Particle& p) const {
    float t = Math::Clamp01(p.age / p.lifetime);
    float k = settings.sizeOverLifetimePower == 1
                  ? t
                  : std::pow(t, std::max(0.01f, settings.sizeOverLifetimePower));
    return p.size * (settings.sizeOverLifetimeStart +
                     (settings.sizeOverLifetimeEnd - settings.sizeOverLifetimeStart) * k);
}

ParticleSystem::~ParticleSystem() {
    ParticleRegistry<ParticleSystem>::Remove(_registrySlot);
}

void ParticleSystem::EnsureBuffer() {
    size_t want = static_cast<size_t>(std::max(0, settings.maxParticles));
    if (_particles.size() != want) {
        _particles.assign(want, Particle{});
        _count = std::min(_count, static_cast<int>(want));
    }
}

void ParticleSystem::Awake() {
    EnsureBuffer();
    // Simulate walks the bursts with one cursor and stops at the first that is not due, so they
    // must be in order of time; the stable sort keeps bursts of equal time as authored.
    std::stable_sort(settings.bursts.begin(), settings.bursts.end(),
                     [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    // A generator of its own, seeded from the scene's count of systems: effects never draw from
    // the shared source, so turning an effect on or off cannot change how a level plays, and a
    // scene's effects look the same whatever scenes came before it in the process.
    _random.Seed(0x5eed + 7919 * ++scene().GetOrAddSystem<ParticleSeedCount>().systems);
}

void ParticleSystem::OnEnable() {
    ParticleRegistry<ParticleSystem>::Add(this, _registrySlot);
    if (settings.playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    ParticleRegistry<ParticleSystem>::Remove(_registrySlot);
    // Switched off: everything goes, quietly (no stop notification).
    _count = 0;
    _state = State::Stopped;
    _emitting = false;
}

void ParticleSystem::Update() {
    Simulate(Orbel::Time::deltaTime());
}

ParticleSystemRenderer* ParticleSystem::renderer() const {
    // While no renderer is found the search is repeated on each call, so one added later is still
    // picked up.
    if (!_renderer || _renderer->IsDestroyed()) _renderer = GetComponent<ParticleSystemRenderer>();
    return _renderer;
}

// Visits the systems on all objects below this one, at any depth, parents before their children.
// Callers therefore pass withChildren = false to the visited systems; passing true would visit the
// deeper ones again and again.
template <typename F>
void ParticleSystem::ForEachChild(F&& f) const {
    if (!gameObject()) return;
    auto visit = [&](auto&& self, const Transform* t) -> void {
        for (Transform* child : t->children()) {
            if (auto* ps = child->gameObject()->GetComponent<ParticleSystem>()) f(*ps);
            self(self, child);
        }
    };
    visit(visit, gameObject()->transform());
}

bool ParticleSystem::ChildrenAlive() const {
    bool alive = false;
    ForEachChild([&](const ParticleSystem& child) { alive = alive || child.IsAlive(false); });
    return alive;
}

void ParticleSystem::Play(bool withChildren) {
    if (withChildren) ForEachChild([](ParticleSystem& child) { child.Play(false); });
    if (!gameObject() || !gameObject()->activeInHierarchy()) return;
    // A system whose emission has ended but whose particles are still flying gets past this check
    // and starts again, without dropping those particles.
    if (_state == State::Playing && _emitting) return;
    EnsureBuffer();
    _state = State::Playing;
    _emitting = true;
    _time = 0;
    _nextBurst = 0;
    _emitAccumulator = 0;
    _delay = std::max(0.0f, settings.startDelay.Pick(_random));
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    if (withChildren) ForEachChild([behavior](ParticleSystem& child) { child.Stop(false, behavior); });
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) {
        _count = 0;
        _emitting = false;
        // The check keeps a second clearing stop from running the stop action again. Children were
        // stopped before this point, so their stop actions run first.
        if (_state != State::Stopped) Finish();
        return;
    }
    if (_state == State::Playing) {
        // Live particles stay; Simulate keeps running in this state and calls Finish when the last
        // one is gone.
        _state = State::Stopping;
        _emitting = false;
    }
}

void ParticleSystem::Clear(bool withChildren) {
    if (withChildren) ForEachChild([](ParticleSystem& child) { child.Clear(false); });
    _count = 0;
}

bool ParticleSystem::IsPlaying(bool withChildren) const {
    if (_state == State::Playing) return true;
    if (!withChildren) return false;
    bool playing = false;
    ForEachChild([&](const ParticleSystem& child) { playing = playing || child.IsPlaying(false); });
    return playing;
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    // A system waiting out its start delay counts as alive, because Play sets _emitting before the
    // delay has passed.
    if (_count > 0 || (_state == State::Playing && _emitting)) return true;
    return withChildren && ChildrenAlive();
}

Matrix4 ParticleSystem::SimulationToWorld() const {
    if (settings.simulationSpace == ParticleSimulationSpace::World || !gameObject()) return Matrix4(1);
    const Transform* t = gameObject()->transform();
    // The scale is left at 1 because SpawnParticle has already multiplied it into positions,
    // speeds and sizes; using it here would apply it twice.
    return Math::TRS(t->position(), t->rotation(), Vector3(1));
}

void ParticleSystem::SetClipArea(Vector2 min, Vector2 max, bool withChildren) {
    _clip = true;
    // Corners may come in either order. The y of both holds a world z.
    _clipMin = glm::min(min, max);
    _clipMax = glm::max(min, max);
    if (withChildren) ForEachChild([&](ParticleSystem& c) { c.SetClipArea(min, max, false); });
}

void ParticleSystem::ClearClipArea(bool withChildren) {
    _clip = false;
    if (withChildren) ForEachChild([](ParticleSystem& c) { c.ClearClipArea(false); });
}

bool ParticleSystem::InsideClip(const Matrix4& toWorld, Vector3 position) const {
    const Vector3 w = settings.simulationSpace == ParticleSimulationSpace::World ? position
                                                                                : Vector3(toWorld * Vector4(position, 1));
    return w.x >= _clipMin.x && w.x <= _clipMax.x && w.z >= _clipMin.y && w.z <= _clipMax.y;
}

void ParticleSystem::Emit(int count) {
    if (count <= 0 || !gameObject()) return;
    EnsureBuffer();
    const Transform* t = gameObject()->transform();
    const float scale = settings.scaleWithTransform ? std::abs(t->lossyScale().x) : 1.0f;
    // Birth places are worked out in the emitter's frame, then carried to where particles live.
    Matrix4 toSimulation = settings.simulationSpace == ParticleSimulationSpace::World
                               ? Math::TRS(t->position(), t->rotation(), Vector3(1))
                               : Matrix4(1);
    // Counts attempts, not survivors: a particle refused by the clip area still uses up one of
    // `count`. The room check is what keeps SpawnParticle's write inside the buffer.
    for (int i = 0; i < count && _count < static_cast<int>(_particles.size()); ++i)
        SpawnParticle(toSimulation, scale);
}

void ParticleSystem::SpawnParticle(const Matrix4& toSimulation, float scale) {
    const ParticleSettings& s = settings;
    Vector3 position(0), direction(0, 1, 0);
    const float radius = s.radius * scale;
    switch (s.shape) {
        case ParticleEmitterShape::Sphere:
        case ParticleEmitterShape::Hemisphere: {
            direction = OnSphere(_random);
            if (s.shape == ParticleEmitterShape::Hemisphere) direction.y = std::abs(direction.y);
            // The cube root fills the ball evenly by volume: a draw of 0.125 lands at half the
            // radius, and the inner half holds an eighth of the volume.
            float r = s.emitFromShell ? radius : radius * std::cbrt(Unit(_random));
            position = direction * r;
            break;
        }
        case ParticleEmitterShape::Cone: {
            float a = Unit(_random) * Math::TwoPi;
            // The square root spreads spots evenly over the disc's area; a draw of 0.25 lands
            // halfway out.
            float d = s.emitFromShell ? 1.0f : std::sqrt(Unit(_random));
            Vector3 spot(std::cos(a) * d, 0, std::sin(a) * d);
            position = spot * radius;
            // Particles from the rim lean out the most, the way a cone opens.
            float tilt = std::tan(Math::Clamp01(s.angle / 89.0f) * 89.0f * Math::Deg2Rad);
            // The lean uses the spot on the unit disc, not the scaled position, so a zero radius
            // still gives a full cone. With an angle of 25 the rim leans 25 degrees and a spot
            // halfway out about 13.
            direction = Math::Normalized(Vector3(spot.x * tilt, 1, spot.z * tilt));
            break;
        }
        case ParticleEmitterShape::Line: {
            position = Vector3((Unit(_random) - 0.5f) * s.length * scale, 0, 0);
            direction = Vector3(0, 1, 0);
            break;
        }
    }
    Particle& p = _particles[static_cast<size_t>(_count++)];
    p.position = Vector3(toSimulation * Vector4(position, 1));
    // The 0 in the fourth component makes the matrix turn the direction without moving it, unlike
    // the position above.
    p.velocity = Vector3(toSimulation * Vector4(direction, 0)) * (s.startSpeed.Pick(_random) * scale);
    // The lower bound keeps age / lifetime free of a division by zero.
    p.lifetime = std::max(0.001f, s.startLifetime.Pick(_random));
    p.age = 0;
    p.size = s.startSize.Pick(_random) * scale;
    p.rotation = s.startRotation.Pick(_random);
    p.angularVelocity = s.angularVelocity.Pick(_random);
    p.color = LerpColor(s.startColorA, s.startColorB, Unit(_random));
    p.phase = Unit(_random);
    // Born past the clip area's edge: never shown (the draws above keep the random sequence).
    if (_clip && !InsideClip(SimulationToWorld(), p.position)) --_count;
}

void ParticleSystem::Simulate(float seconds) {
    if (_state == State::Stopped || seconds <= 0) return;
    if (_delay > 0) {
        _delay -= seconds;
        if (_delay > 0) return;
        // The part of the step past the delay is still simulated: with 0.1 s to wait and a step of
        // 0.25 s, 0.15 s remain.
        seconds = -_delay;
        _delay = 0;
    }

    // Gravity is in the emitter's units too: a scaled-up effect (or one in interface pixels) falls alike.
    float scale = 1;
    if (settings.scaleWithTransform && settings.gravityModifier != 0 && gameObject())
        scale = std::abs(gameObject()->transform()->lossyScale().x);
    const Vector3 pull = Gravity * (settings.gravityModifier * scale);
    // Clamped so that strong drag or a long step stops a particle instead of reversing it: drag 2
    // over 0.1 s keeps 0.8 of the speed, drag 20 keeps none.
    const float keep = std::max(0.0f, 1.0f - settings.drag * seconds);
    const Matrix4 toWorld = _clip ? SimulationToWorld() : Matrix4(1);
    for (int i = 0; i < _count;) {
        Particle& p = _particles[static_cast<size_t>(i)];
        p.age += seconds;
        if (p.age >= p.lifetime) {
            // The last live particle fills the gap and i stays put, so the moved one gets its own
            // update in this step. Order in the buffer is not kept.
            p = _particles[static_cast<size_t>(--_count)];
            continue;
        }
        p.velocity = (p.velocity + pull * seconds) * keep;
        p.position += p.velocity * seconds;
        p.rotation += p.angularVelocity * seconds;
        if (_clip && !InsideClip(toWorld, p.position)) {
            p = _particles[static_cast<size_t>(--_count)];
            continue;
        }
        ++i;
    }

    // Emission comes after the movement loop, so new particles are first shown at their birth
    // place with age 0.
    if (_state == State::Playing && _emitting) {
        _time += seconds;
        const auto& bursts = settings.bursts;
        while (_nextBurst < bursts.size() && bursts[_nextBurst].time <= _time)
            Emit(bursts[_nextBurst++].count);
        if (settings.rateOverTime > 0) {
            _emitAccumulator += settings.rateOverTime * seconds;
            int n = static_cast<int>(_emitAccumulator);
            // The fraction is carried over: 30 a second at 60 frames a second adds 0.5 a frame and
            // emits one particle every second frame.
            _emitAccumulator -= static_cast<float>(n);
            Emit(n);
        }
        if (_time >= settings.duration) {
            if (settings.looping && settings.duration > 0) {
                // Keeps the overshoot so loops do not drift: with a duration of 1, a time of 1.1
                // becomes 0.1, and bursts due by 0.1 in the new loop go out in this same step.
                _time = std::fmod(_time, settings.duration);
                _nextBurst = 0;
                while (_nextBurst < bursts.size() && bursts[_nextBurst].time <= _time)
                    Emit(bursts[_nextBurst++].count);
            } else {
                _emitting = false;
            }
        }
    }

    if (!_emitting && _count == 0 && !ChildrenAlive()) Finish();
}

void ParticleSystem::Finish() {
    // The state is settled before the stop action runs, so a listener that calls Play starts a
    // fresh run which nothing here overwrites.
    _state = State::Stopped;
    _emitting = false;
    GameObject* go = gameObject();
    if (!go) return;
    switch (settings.stopAction) {
        case ParticleStopAction::None:
            break;
        case ParticleStopAction::Disable:
            go->SetActive(false);
            break;
        case ParticleStopAction::Callback:
            // Index loop: a listener may despawn the object (its components stay in place).
            for (size_t i = 0; i < go->components().size(); ++i) {
                Component* c = go->components()[i].get();
                if (c->IsDestroyed()) continue;
                if (auto* listener = dynamic_cast<IParticleSystemStopListener*>(c))
                    listener->OnParticleSystemStopped();
            }
            break;
    }
}

}  // namespace Orbel
