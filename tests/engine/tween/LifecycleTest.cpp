#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TweenFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenManager.h"

using namespace Orbel;

namespace {

using LifecycleTest = TweenSceneTest;

// Starts a tween in its Update and reads the value in LateUpdate of the same frame.
class Grower : public Component {
public:
    void Update() override {
        if (!made) tween = Tween::LocalScale(transform(), 2.0f, 0.25f).SetEase(Ease::Linear);
        made = true;
    }
    void LateUpdate() override { seen.push_back(transform()->localScale().x); }
    bool made = false;
    Tween tween;
    std::vector<float> seen;
};

}  // namespace

TEST_F(LifecycleTest, TweensRunAfterUpdateAndBeforeLateUpdateInGameTime) {
    auto* grower = scene.CreateGameObject("grower")->AddComponent<Grower>();
    Frames(2);
    EXPECT_EQ(grower->seen, (std::vector<float>{1.5f, 2.0f}));
    EXPECT_NE(scene.GetSystem<TweenManager>(), nullptr);
}

TEST_F(LifecycleTest, DestroyedTargetStopsTheTweenSafely) {
    GameObject* card = scene.CreateGameObject("card");
    GameObject* other = scene.CreateGameObject("other");
    int completions = 0, kills = 0, sequenceDone = 0;
    Tween alone = Tween::LocalPosition(card->transform(), {5, 0, 0}, 0.5f)
                      .OnComplete([&] { ++completions; })
                      .OnKill([&] { ++kills; });
    // The merge: both cards move in one sequence; the sequence still finishes on time.
    Sequence merge = Tween::Sequence();
    merge.Append(Tween::LocalPosition(card->transform(), {1, 0, 0}, 0.5f))
        .Join(Tween::LocalPosition(other->transform(), {1, 0, 0}, 0.5f))
        .OnComplete([&] { ++sequenceDone; });
    Tween kept = Tween::PunchScale(card->transform(), Vector3(0.2f), 0.25f).SetAutoKill(false).Pause();
    Frames(1);
    scene.Destroy(card);
    Frames(1);  // the card is freed at the end of this frame; the tweens let go at once
    EXPECT_FALSE(alone.IsActive());
    EXPECT_FALSE(kept.IsActive());
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(kills, 1);
    kept.Restart();  // harmless
    Frames(2);
    EXPECT_EQ(sequenceDone, 1);
    EXPECT_EQ(other->transform()->localPosition(), Vector3(1, 0, 0));
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(LifecycleTest, KeptSequenceOfDestroyedObjectsIsDiscarded) {
    GameObject* icon = scene.CreateGameObject("icon");
    Sequence bump = Tween::Sequence();
    bump.Append(Tween::LocalScale(icon->transform(), 1.1f, 0))
        .Append(Tween::LocalScale(icon->transform(), 1.0f, 0.2f))
        .SetAutoKill(false)
        .Pause();
    Frames(1);
    EXPECT_TRUE(bump.IsActive());
    scene.Destroy(icon);
    Frames(1);
    EXPECT_FALSE(bump.IsActive());
}

TEST_F(LifecycleTest, KillByTargetAndByOwner) {
    GameObject* go = scene.CreateGameObject("card");
    Transform* t = go->transform();
    Transform* bystander = MakeTransform("bystander");
    int completions = 0;
    int owner = 0;  // any address works as an owner tag
    Tween::LocalPosition(t, {1, 0, 0}, 1);
    Tween scale = Tween::LocalScale(t, 3.0f, 1).OnComplete([&] { ++completions; });
    Tween::LocalScale(bystander, 2.0f, 1);
    Sequence owned = Tween::Sequence();
    owned.Append(Tween::LocalRotateBy(bystander, {0, 90, 0}, 1)).SetOwner(&owner);
    Sequence holding = Tween::Sequence();
    holding.Append(Tween::LocalPosition(t, {9, 9, 9}, 0.25f)).AppendCallback([&] { ++completions; });
    Frames(1);

    EXPECT_EQ(Tween::KillTarget(t), 2);  // the two top-level tweens of the transform
    EXPECT_FALSE(scale.IsActive());
    EXPECT_EQ(completions, 0);
    Vector3 stopped = t->localPosition();
    Frames(2);
    EXPECT_EQ(t->localPosition(), stopped);  // the sequence's tween of it no longer writes
    EXPECT_EQ(completions, 1);               // but the sequence kept its callback

    Tween::LocalScale(t, 4.0f, 1).OnComplete([&] { ++completions; });
    EXPECT_EQ(Tween::KillTarget(go, /*complete*/ true), 1);  // by the game object: its components' tweens
    EXPECT_EQ(t->localScale(), Vector3(4));
    EXPECT_EQ(completions, 2);

    EXPECT_EQ(Tween::KillOwner(&owner), 1);
    EXPECT_FALSE(owned.IsActive());
    EXPECT_EQ(Tween::KillOwner(&owner), 0);
    EXPECT_EQ(Tween::ActiveCount(), 1);  // the bystander's own scale
    EXPECT_EQ(Tween::KillAll(), 1);
}

// KillOwner answers from the owners of the moment: a finished owner's slot goes back for reuse
// and an animation given another owner belongs to that one only.
TEST_F(LifecycleTest, KillOwnerFollowsOwnersThroughReusedSlotsAndNewOwners) {
    Transform* t = MakeTransform();
    int first = 0, second = 0;
    Sequence done = Tween::Sequence();
    done.AppendInterval(0.05f).SetOwner(&first);
    Frames(10);
    EXPECT_FALSE(done.IsActive());
    EXPECT_EQ(Tween::KillOwner(&first), 0);

    Sequence moved = Tween::Sequence();
    moved.Append(Tween::LocalScale(t, 2.0f, 1)).SetOwner(&first).SetOwner(&second);
    Sequence kept = Tween::Sequence();
    kept.Append(Tween::LocalPosition(t, {1, 0, 0}, 1)).SetOwner(&first);
    EXPECT_EQ(Tween::KillOwner(&second), 1);
    EXPECT_FALSE(moved.IsActive());
    EXPECT_TRUE(kept.IsActive());
    EXPECT_EQ(Tween::KillOwner(&first), 1);
    EXPECT_EQ(Tween::KillOwner(&first), 0);
}

TEST_F(LifecycleTest, CallbacksMayKillStartAndRestartTweens) {
    Transform* t = MakeTransform();
    std::vector<std::string> log;
    Tween victim;
    Tween keptLoop;
    int keptRuns = 0;

    // Completes first, kills a tween still waiting for its update this frame, starts a new one.
    Tween::LocalScale(t, 2.0f, 0.25f).OnComplete([&] {
        log.push_back("first");
        victim.Kill();
        Tween::LocalPosition(t, {0, 1, 0}, 0.25f).OnStart([&] { log.push_back("started by first"); });
    });
    victim = Tween::LocalRotateBy(t, {0, 10, 0}, 0.25f).OnComplete([&] { log.push_back("victim"); });
    // Kills itself while completing, although kept.
    Tween suicidal = Tween::To([] { return 0.0f; }, [](float) {}, 1.0f, 0.25f).SetAutoKill(false);
    suicidal.OnComplete([&] {
        log.push_back("suicidal");
        suicidal.Kill();
    });
    // Restarts itself from its completion: plays again and again.
    keptLoop = Tween::To([] { return 0.0f; }, [](float) {}, 1.0f, 0.25f).SetAutoKill(false).OnComplete([&] {
        ++keptRuns;
        keptLoop.Restart();
    });
    Frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "suicidal"}));
    EXPECT_FALSE(victim.IsActive());
    EXPECT_FALSE(suicidal.IsActive());
    Frames(1);
    EXPECT_EQ(log.back(), "started by first");
    Frames(5);
    EXPECT_EQ(keptRuns, 4);
    EXPECT_TRUE(keptLoop.IsPlaying());

    // A sequence killed by one of its own items stops there.
    int after = 0;
    Sequence s = Tween::Sequence();
    s.AppendCallback([&] { s.Kill(); }).AppendCallback([&] { ++after; }).OnComplete([&] { ++after; });
    Sequence parent = Tween::Sequence();
    parent.Append(Tween::LocalScale(t, 1.0f, 0.125f).OnComplete([&] { parent.Kill(); })).AppendCallback([&] {
        ++after;
    });
    Frames(2);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(parent.IsActive());
}

TEST_F(LifecycleTest, OldHandlesNeverReachAReusedSlot) {
    Transform* t = MakeTransform();
    Tween old = Tween::LocalScale(t, 2.0f, 1);
    old.Kill();
    Tween fresh = Tween::LocalScale(t, 3.0f, 0.25f);  // takes the freed slot
    old.Kill();
    old.Pause();
    old.Complete();
    EXPECT_FALSE(old.IsActive());
    EXPECT_FALSE(old == fresh);
    EXPECT_TRUE(fresh.IsPlaying());
    Frames(2);
    EXPECT_EQ(t->localScale(), Vector3(3));

    Tween orphan;
    {
        Scene gone;
        orphan = Tween::LocalScale(gone.CreateGameObject("x")->transform(), 2.0f, 1).SetAutoKill(false);
        EXPECT_TRUE(orphan.IsActive());
    }
    EXPECT_FALSE(orphan.IsActive());  // its scene and manager are gone
    orphan.Restart();
}

TEST_F(LifecycleTest, CapacityGrowsWithOneWarning) {
    LogCapture log;
    Tween::SetCapacity(4, 2);
    Transform* t = MakeTransform();
    std::vector<Tween> tweens;
    for (int i = 0; i < 8; ++i) tweens.push_back(Tween::LocalScale(t, 2.0f, 0.25f));
    EXPECT_EQ(log.Count(LogLevel::Warning, "Tween capacity of 4 tweens reached, growing to 8."), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    for (int i = 0; i < 3; ++i) Tween::Sequence().AppendInterval(0.25f);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Tween capacity of 2 sequences reached, growing to 4."), 1);
    EXPECT_EQ(Tween::ActiveCount(), 11);
    Frames(2);
    EXPECT_EQ(t->localScale(), Vector3(2));
    EXPECT_EQ(Tween::ActiveCount(), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
}

TEST_F(LifecycleTest, PauseHoldsAndPlayResumes) {
    Transform* t = MakeTransform();
    Tween tween = Tween::LocalPosition(t, {4, 0, 0}, 0.5f).SetEase(Ease::Linear);
    Frames(1);
    tween.Pause();
    Frames(3);
    EXPECT_FLOAT_EQ(t->localPosition().x, 1);
    EXPECT_FALSE(tween.IsPlaying());
    tween.Play();
    Frames(1);
    EXPECT_FLOAT_EQ(t->localPosition().x, 2);
    EXPECT_FLOAT_EQ(tween.Elapsed(), 0.25f);
    tween.Complete();
    EXPECT_FLOAT_EQ(t->localPosition().x, 4);
    EXPECT_FALSE(tween.IsActive());
}
