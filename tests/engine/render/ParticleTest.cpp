// Particle systems, trails and sprites as play code relies on them, headless: bursts and
// emission, lifetimes counting down, stop behaviours and the stop notification, children, and
// the quads the drawing pass gathers (one list per layer and blend).
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/ParticleDrawer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"

using namespace Orbel;

namespace {

// Sits on the same object as the system and counts its stop notifications, so a test can tell
// none, one and a repeat apart. It has no work of its own per frame, so it opts out of frame
// callbacks.
struct StopCounter : Component, IParticleSystemStopListener {
    int stops = 0;
    void OnParticleSystemStopped() override { ++stops; }
    bool WantsFrameCallbacks() const override { return false; }
};

// One burst at time 0 that asks for the stop callback. The buffer holds 50, so a test that expects
// an exact particle count must ask for 50 or fewer.
ParticleSettings Burst(int count, float lifetime) {
    ParticleSettings s;
    s.duration = 0.1f;
    s.startLifetime = lifetime;
    s.startSpeed = 2;
    s.maxParticles = 50;
    s.bursts = {{0, count}};
    s.stopAction = ParticleStopAction::Callback;
    return s;
}

// Plain pointers into the scene: a copy refers to the same objects, and none may be used once the
// scene or the object is gone.
struct Effect {
    GameObject* go;
    ParticleSystem* ps;
    StopCounter* stops;
};

// Unless playOnAwake is switched off, the system is already playing when this returns, before any
// tick. The particles themselves appear with the first tick.
Effect MakeEffect(Scene& scene, ParticleSettings s, Transform* parent = nullptr) {
    GameObject* go = scene.CreateGameObject("fx", parent);
    auto* ps = go->AddComponent<ParticleSystem>(std::move(s));
    go->AddComponent<ParticleSystemRenderer>();
    auto* stops = go->AddComponent<StopCounter>();
    return {go, ps, stops};
}

}  // namespace

TEST(ParticleSystem, BurstPlaysOnActivationCountsDownAndNotifiesOnce) {
    Scene scene;
    Effect fx = MakeEffect(scene, Burst(30, 0.5f));
    EXPECT_TRUE(fx.ps->IsPlaying());
    scene.Tick(1 / 60.0f);
    EXPECT_EQ(fx.ps->ParticleCount(), 30);
    EXPECT_EQ(fx.ps->Capacity(), 50);
    // Now at about 0.32 s: past the 0.1 s of emission but short of the 0.5 s lifetime, so only the
    // live particles keep the system playing.
    scene.Advance(0.3);
    EXPECT_EQ(fx.ps->ParticleCount(), 30) << "still alive at 0.3 s of 0.5";
    EXPECT_TRUE(fx.ps->IsPlaying()) << "emission is over but particles are finishing";
    EXPECT_EQ(fx.stops->stops, 0);
    scene.Advance(0.3);
    EXPECT_EQ(fx.ps->ParticleCount(), 0);
    EXPECT_FALSE(fx.ps->IsPlaying());
    EXPECT_EQ(fx.stops->stops, 1);
    // Idle time after the end, so that a notification repeated on later frames would show up in
    // the count.
    scene.Advance(0.5);
    EXPECT_EQ(fx.stops->stops, 1) << "a stopped system says so once";
}

TEST(ParticleSystem, BufferIsBoundedAndRateEmitsOverTime) {
    Scene scene;
    ParticleSettings s;
    s.looping = true;
    s.rateOverTime = 100;
    s.startLifetime = 10;
    s.maxParticles = 40;
    s.bursts = {{0, 25}};
    Effect fx = MakeEffect(scene, s);
    scene.Tick(0.05f);
    EXPECT_EQ(fx.ps->ParticleCount(), 30) << "25 from the burst, 5 from 0.05 s at 100 per second";
    // Two more seconds at 100 per second would add 200, and with a lifetime of 10 s none has died,
    // so only the cap can hold the count at 40.
    scene.Advance(2);
    EXPECT_EQ(fx.ps->ParticleCount(), 40) << "the buffer never grows past maxParticles";
}

TEST(ParticleSystem, StopBehaviours) {
    Scene scene;
    ParticleSettings s = Burst(10, 1);
    // A looping system does not end by itself, so each stop seen below comes from the call being
    // tested.
    s.looping = true;
    s.duration = 0.5f;
    {
        Effect fx = MakeEffect(scene, s);
        scene.Tick(1 / 60.0f);
        fx.ps->Stop(true, ParticleStopBehavior::StopEmitting);
        // Unlike a system whose emission ran out by itself, one stopped by hand reports not
        // playing at once, even with 10 particles alive. The notification still waits for the last
        // of them.
        EXPECT_FALSE(fx.ps->IsPlaying());
        EXPECT_FALSE(fx.ps->IsEmitting());
        EXPECT_EQ(fx.ps->ParticleCount(), 10) << "live particles finish";
        EXPECT_EQ(fx.stops->stops, 0);
        scene.Advance(1.1);
        EXPECT_EQ(fx.ps->ParticleCount(), 0);
        EXPECT_EQ(fx.stops->stops, 1);
    }
    {
        Effect fx = MakeEffect(scene, s);
        scene.Tick(1 / 60.0f);
        fx.ps->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
        EXPECT_EQ(fx.ps->ParticleCount(), 0);
        EXPECT_EQ(fx.stops->stops, 1) << "a stop that clears notifies at once";
    }
    {
        // Switched off before its particles died: cleared without a notification.
        Effect fx = MakeEffect(scene, s);
        scene.Tick(1 / 60.0f);
        fx.go->SetActive(false);
        EXPECT_EQ(fx.ps->ParticleCount(), 0);
        EXPECT_EQ(fx.stops->stops, 0);
        fx.go->SetActive(true);
        EXPECT_TRUE(fx.ps->IsPlaying()) << "play on awake plays again on the next activation";
    }
}

// The parent's particles live 0.2 s and the child's 1 s, so between those times only the child can
// be holding back the parent's notification.
TEST(ParticleSystem, ChildrenPlayStopAndKeepTheParentAlive) {
    Scene scene;
    ParticleSettings parentSettings = Burst(5, 0.2f);
    parentSettings.playOnAwake = false;
    Effect parent = MakeEffect(scene, parentSettings);
    ParticleSettings childSettings = Burst(5, 1.0f);
    // Neither system starts by itself, so the child can only be playing because Play(true) on the
    // parent reached it.
    childSettings.playOnAwake = false;
    childSettings.stopAction = ParticleStopAction::None;
    Effect child = MakeEffect(scene, childSettings, parent.go->transform());

    parent.ps->Play(true);
    EXPECT_TRUE(child.ps->IsPlaying());
    scene.Advance(0.5);
    EXPECT_EQ(parent.ps->ParticleCount(), 0);
    EXPECT_EQ(parent.stops->stops, 0) << "the child's particles still live";
    // About 1.1 s in total, past the child's lifetime of 1 s: the whole family is finished and the
    // parent notifies.
    scene.Advance(0.6);
    EXPECT_EQ(parent.stops->stops, 1);

    parent.ps->Play(true);
    scene.Tick(1 / 60.0f);
    parent.ps->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(child.ps->ParticleCount(), 0);
    // The argument includes the children, so this also fails if the child was left playing.
    EXPECT_FALSE(parent.ps->IsPlaying(true));
}

TEST(ParticleSystem, ShapesAndGravityPlaceParticles) {
    Scene scene;
    struct Case {
        ParticleEmitterShape shape;
        bool upward;  // every particle flies up
    };
    for (Case c : {Case{ParticleEmitterShape::Sphere, false}, Case{ParticleEmitterShape::Hemisphere, true},
                   Case{ParticleEmitterShape::Cone, true}, Case{ParticleEmitterShape::Line, true}}) {
        // A lifetime of 5 s outlasts both ticks, so all 50 particles are there to be checked.
        ParticleSettings s = Burst(50, 5);
        s.shape = c.shape;
        s.radius = 1;
        s.length = 4;
        Effect fx = MakeEffect(scene, s);
        fx.go->transform()->SetPosition({10, 0, 0});
        scene.Tick(1 / 60.0f);
        scene.Tick(0.1f);
        int below = 0;
        for (int i = 0; i < fx.ps->ParticleCount(); ++i) {
            const Particle& p = fx.ps->Particles()[i];
            // A line of length 4 centred on the emitter reaches 2 units, and about 0.12 s at speed
            // 2 adds at most 0.24, so 2.5 covers it.
            EXPECT_NEAR(p.position.x, 10, 2.5f) << "born around the emitter";
            // The small margin keeps a level flight with rounding noise from counting as downward.
            below += p.velocity.y < -1e-4f ? 1 : 0;
        }
        if (c.upward)
            EXPECT_EQ(below, 0) << static_cast<int>(c.shape);
        else
            EXPECT_GT(below, 0);
        scene.Destroy(fx.go);
    }
    ParticleSettings s = Burst(1, 5);
    // With no starting speed the velocity is gravity's alone: 9.81 after one second. The extra
    // first tick adds about 0.16, which the tolerance allows for.
    s.startSpeed = 0;
    s.gravityModifier = 1;
    Effect fx = MakeEffect(scene, s);
    scene.Tick(1 / 60.0f);
    scene.Advance(1);
    EXPECT_NEAR(fx.ps->Particles()[0].velocity.y, -9.81f, 0.3f);
}

TEST(ParticleSystem, OverLifeColourSizeAndTheGatheredQuads) {
    Scene scene;
    ParticleSettings s = Burst(4, 1);
    s.colorOverLifetime.Add(0, {1, 1, 1, 1});
    s.colorOverLifetime.Add(1, {1, 1, 1, 0});
    s.sizeOverLifetimeStart = 1;
    s.sizeOverLifetimeEnd = 0;
    // Equal start colours leave no spread between particles, so the gathered colour can be checked
    // exactly: red 0.5 times 1, green 1 times 0.
    s.startColorA = s.startColorB = {0.5f, 1, 1, 1};
    Effect fx = MakeEffect(scene, s);
    fx.go->GetComponent<ParticleSystemRenderer>()->material().SetColor({1, 0, 0, 1});

    GameObject* ui = scene.CreateGameObject("confetti");
    ParticleSettings flat = Burst(3, 1);
    ui->AddComponent<ParticleSystem>(flat);
    ParticleLook look;
    look.layer = ParticleLayer::Interface;
    look.blend = ParticleBlend::Additive;
    ui->AddComponent<ParticleSystemRenderer>(look);

    scene.Tick(1 / 60.0f);
    scene.Advance(0.5);
    const Particle& p = fx.ps->Particles()[0];
    // About 0.52 s into a 1 s life, so both the alpha and the size, running from 1 to 0, are near
    // one half.
    EXPECT_NEAR(fx.ps->ColorOf(p).a, 0.5f, 0.03f);
    EXPECT_NEAR(fx.ps->SizeOf(p), 0.5f, 0.03f);

    ParticleBatches batches;
    batches.Gather(scene, Quaternion(1, 0, 0, 0), scene.time().time);
    const auto& world = batches.Quads(ParticleLayer::World, ParticleBlend::Alpha);
    ASSERT_EQ(world.size(), 4u);
    EXPECT_NEAR(world[0].color[0], 0.5f, 1e-4f) << "particle colour times the material's";
    EXPECT_NEAR(world[0].color[1], 0, 1e-4f);
    EXPECT_EQ(batches.Quads(ParticleLayer::Interface, ParticleBlend::Additive).size(), 3u);

    fx.go->SetActive(false);
    // Gathering again must replace the earlier lists; if it appended, the four quads from the
    // first pass would still be here.
    batches.Gather(scene, Quaternion(1, 0, 0, 0), scene.time().time);
    EXPECT_TRUE(batches.Quads(ParticleLayer::World, ParticleBlend::Alpha).empty());
}

TEST(TrailRenderer, RecordsWhileMovingForgetsOldPointsAndClears) {
    Scene scene;
    GameObject* coin = scene.CreateGameObject("coin");
    auto* trail = coin->AddComponent<TrailRenderer>();
    trail->time = 0.2f;
    for (int i = 0; i < 10; ++i) {
        coin->transform()->SetPosition({static_cast<float>(i), 0, 0});
        scene.Tick(1 / 60.0f);
    }
    // Ten ticks take about 0.17 s, less than the trail's 0.2 s, so no point has expired yet. Index
    // 0 is the newest point.
    EXPECT_EQ(trail->PointCount(), 10);
    EXPECT_EQ(trail->PointAt(0).position.x, 9);
    scene.Advance(0.5);
    EXPECT_LE(trail->PointCount(), 1) << "a resting object's trail shrinks to nothing";
    trail->Clear();
    EXPECT_EQ(trail->PointCount(), 0);
    trail->SetEnabled(false);
    coin->transform()->SetPosition({50, 0, 0});
    scene.Tick(1 / 60.0f);
    EXPECT_EQ(trail->PointCount(), 0) << "a disabled trail records nothing";
}

// Each system draws from a generator seeded by its scene's count of systems, so a scene's
// effects come out the same whatever scenes were played before it in the process.
TEST(ParticleSystem, AScenesEffectsComeOutTheSameWhateverScenesCameBefore) {
    // Returns velocities by value because the particles go away with the local scene. Entries 0 to
    // 4 belong to the first system and 5 to 9 to the second.
    auto directions = [] {
        Scene scene;
        Effect fx = MakeEffect(scene, Burst(5, 1.0f));
        Effect second = MakeEffect(scene, Burst(5, 1.0f));
        scene.Tick(1.0f / 60);
        std::vector<Vector3> out;
        for (const Effect& e : {fx, second})
            for (int i = 0; i < e.ps->ParticleCount(); ++i) out.push_back(e.ps->Particles()[i].velocity);
        return out;
    };
    const std::vector<Vector3> first = directions();
    ASSERT_EQ(first.size(), 10u);
    EXPECT_NE(first[0], first[5]) << "two systems of one scene draw their own streams";
    // The comparison is exact, with no tolerance: the same seeds must give the same floats.
    EXPECT_EQ(directions(), first) << "a later scene starts its count afresh";
}

TEST(ParticleSystem, AClipAreaKeepsBirthsAndFlightsInsideItForTheChildrenToo) {
    // A beam 20 long across a board 6 wide, with a child spraying sideways: nothing past the
    // walls, and a clip set once is gone once cleared.
    Scene scene;
    ParticleSettings beam = Burst(50, 2);
    beam.shape = ParticleEmitterShape::Line;
    beam.length = 20;
    // The beam's particles do not move, so its count depends only on which births the clip area
    // let through.
    beam.startSpeed = 0;
    Effect fx = MakeEffect(scene, beam);
    fx.go->transform()->SetPosition({1, 0.5f, 10});
    ParticleSettings spray = Burst(40, 2);
    // All are born at x = 1. One flying straight towards the wall at x = 3 covers the 2 units in
    // 0.25 s, well within the 30 frames below.
    spray.startSpeed = 8;
    spray.radius = 0;
    Effect child = MakeEffect(scene, spray, fx.go->transform());
    // The corners are x and z, smallest first. Set on the parent before the first tick, so the
    // very first births are already clipped, the child's included.
    fx.ps->SetClipArea({-3, 2}, {3, 20});
    scene.Tick(1 / 60.0f);
    ASSERT_GT(fx.ps->ParticleCount(), 0);
    // The line spans x from -9 to 11 and the board covers 6 of those 20 units, so about 15 of the
    // 50 births survive. The limit of 30 leaves room for chance.
    EXPECT_LT(fx.ps->ParticleCount(), 30) << "about 6 of the beam's 20 are over the board";
    int seen = 0;
    for (int frame = 0; frame < 30; ++frame) {
        for (const Effect* e : {&fx, &child})
            for (int i = 0; i < e->ps->ParticleCount(); ++i) {
                const Vector3 p = e->ps->Particles()[i].position;
                EXPECT_TRUE(p.x >= -3 && p.x <= 3 && p.z >= 2 && p.z <= 20) << p.x << ", " << p.z;
                ++seen;
            }
        scene.Tick(1 / 60.0f);
    }
    // Without this the position checks would also pass if there had been no particles to look at.
    EXPECT_GT(seen, 0);
    EXPECT_LT(child.ps->ParticleCount(), 40) << "the spray that reached a wall is gone";

    fx.ps->ClearClipArea();
    EXPECT_FALSE(child.ps->HasClipArea());
    fx.ps->Play();
    scene.Tick(1 / 60.0f);
    // With the clip still in force, about 15 survivors and 15 new births would make some 30 at
    // most, so a full buffer shows that it is gone.
    EXPECT_EQ(fx.ps->ParticleCount(), 50);
}
