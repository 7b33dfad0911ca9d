/*
 * Checks single tweens against values worked out by hand: when the start value is recorded, what
 * easing, delay, loops and relative targets do to it, and how punches, shakes and paths move and
 * end. A test makes a tween on an object in the fixture's scene, steps that scene and reads the
 * object back, since values move on with the scene's frames. Eighth-second frames are used where a
 * position on the curve must be exact, and ticks of 1/60 s where a swing needs finer sampling.
 * Finished tweens are discarded unless they were told to stay.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TweenFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/InterfaceTweens.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace Orbel;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

using TweenTest = TweenSceneTest;

}  // namespace

TEST_F(TweenTest, DefaultEaseIsOutQuadAndValueReachesTheEnd) {
    Transform* t = MakeTransform();
    Tween tween = Tween::LocalPosition(t, {4, 0, 0}, 1.0f);
    Frames(4);  // half way: out-quad has covered three quarters
    // Out-quad at half time gives 1 - 0.5 * 0.5 = 0.75, and 0.75 of 4 is 3.
    EXPECT_FLOAT_EQ(t->localPosition().x, 3.0f);
    EXPECT_TRUE(tween.IsPlaying());
    Frames(4);
    EXPECT_FLOAT_EQ(t->localPosition().x, 4.0f);
    EXPECT_FALSE(tween.IsActive());  // discarded on completion
}

TEST_F(TweenTest, StartValueIsTakenWhenTheDelayEnds) {
    auto* group = scene.CreateGameObject("page")->AddComponent<UI::CanvasGroup>();
    group->SetAlpha(0);
    Orbel::UI::Tweens::Alpha(group, 1, 0.5f).SetEase(Ease::Linear).SetDelay(0.25f);
    Frames(1);
    group->SetAlpha(0.5f);  // changed while the tween waits
    Frames(1);              // the delay ends: the tween starts from 0.5
    EXPECT_FLOAT_EQ(group->alpha(), 0.5f);
    Frames(2);
    // Half of the tween's 0.5 s covers half of the way from 0.5 to 1. A start recorded at
    // creation, when alpha was 0, would read 0.5 here.
    EXPECT_FLOAT_EQ(group->alpha(), 0.75f);
}

TEST_F(TweenTest, ZeroLengthTweenCompletesOnItsFirstUpdate) {
    Transform* t = MakeTransform();
    int completions = 0;
    Tween tween = Tween::LocalScale(t, 3.0f, 0).OnComplete([&] { ++completions; });
    // Completion waits for an update, so a handler chained after the factory call is in place in
    // time even when the tween has no length.
    EXPECT_EQ(completions, 0);
    Frames(1);
    EXPECT_EQ(completions, 1);
    ExpectNear(t->localScale(), Vector3(3));
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, TypedHelpersDriveTheirValues) {
    GameObject* go = scene.CreateGameObject("ui");
    auto* rect = go->AddComponent<UI::RectTransform>();
    auto* group = go->AddComponent<UI::CanvasGroup>();
    auto* image = go->AddComponent<UI::Image>();
    Transform* parent = MakeTransform("parent");
    parent->SetLocalPosition({10, 0, 0});
    Transform* child = MakeTransform("child");
    child->SetParent(parent, false);

    Orbel::UI::Tweens::AnchoredPosition(rect, {100, -700}, 0.5f);
    Orbel::UI::Tweens::SizeDelta(rect, {300, 120}, 0.5f);
    Orbel::UI::Tweens::Alpha(group, 0.25f, 0.5f);
    Orbel::UI::Tweens::Alpha(image, 0, 0.5f);
    Tween::Position(child, {12, 3, 0}, 0.5f);  // world position
    Tween::Rotation(child, Vector3(0, 90, 0), 0.5f);
    Frames(4);

    EXPECT_EQ(rect->anchoredPosition(), Vector2(100, -700));
    EXPECT_EQ(rect->sizeDelta(), Vector2(300, 120));
    EXPECT_FLOAT_EQ(group->alpha(), 0.25f);
    EXPECT_FLOAT_EQ(image->alpha(), 0);
    // The parent stands at x = 10, so the world target of 12 shows up as a local 2.
    ExpectNear(child->position(), {12, 3, 0});
    ExpectNear(child->localPosition(), {2, 3, 0});
    EXPECT_LT(Math::Angle(child->rotation(), Math::Euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, SnappingAndRelative) {
    Transform* a = MakeTransform("a");
    Transform* b = MakeTransform("b");
    b->SetLocalPosition({1, 1, 1});
    Tween::LocalPosition(a, {10, 0, 0}, 1, /*snapping*/ true).SetEase(Ease::Linear);
    Tween::LocalPosition(b, {2, 0, 0}, 1).SetRelative().SetEase(Ease::Linear);
    Frames(3);
    EXPECT_FLOAT_EQ(a->localPosition().x, 4.0f);  // 3.75 snapped to a whole unit
    Frames(5);
    // The given vector is added to the start: (1, 1, 1) plus (2, 0, 0). An absolute target would
    // have taken y and z to 0.
    ExpectNear(b->localPosition(), {3, 1, 1});
}

TEST_F(TweenTest, EndlessYoyoPulsesBetweenRestAndPeak) {
    // A pulse of a scale-2 object by 1.25, a quarter second each way, kept and paused until restarted.
    Transform* t = MakeTransform();
    t->SetLocalScale(Vector3(2));
    Tween pulse = Tween::LocalScale(t, t->localScale() * 1.25f, 0.25f)
                      .SetLoops(-1, LoopType::Yoyo)
                      .SetAutoKill(false)
                      .Pause();
    Frames(4);
    ExpectNear(t->localScale(), Vector3(2));
    pulse.Restart();
    std::vector<float> seen;
    for (int i = 0; i < 8; ++i) {
        Frames(1);
        seen.push_back(t->localScale().x);
    }
    // One frame is half a leg, where out-quad gives 0.75: 2 + 0.5 * 0.75 = 2.375. The way back
    // plays the same curve in reverse and so passes 2.375 again; easing it afresh from the peak
    // would give 2.125.
    const std::vector<float> expected = {2.375f, 2.5f, 2.375f, 2.0f, 2.375f, 2.5f, 2.375f, 2.0f};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-5) << i;
    // Each leg counts as a loop, so the eight frames, 1 s, hold four legs of 0.25 s. Without an
    // end there is no total length, which is reported as -1.
    EXPECT_EQ(pulse.CompletedLoops(), 4);
    EXPECT_EQ(pulse.Duration(), -1.0f);
    pulse.Complete();  // endless: nothing to complete
    EXPECT_TRUE(pulse.IsPlaying());
}

// Both tweens turn the same object at once, so each must add its own turn; writing an absolute
// rotation would wipe out the other's. The 720 degrees must also be kept as an angle, because as
// an orientation they equal no turn at all.
TEST_F(TweenTest, BlendableRotateByAddsUpAndMayExceedAFullTurn) {
    Transform* t = MakeTransform();
    Tween::LocalRotateBy(t, {0, 720, 0}, 1).SetEase(Ease::Linear);
    Tween::LocalRotateBy(t, {0, 45, 0}, 1).SetEase(Ease::Linear);
    Frames(1);  // 90 + 5.625 degrees
    EXPECT_NEAR(Math::Angle(t->localRotation(), Math::Euler(0, 95.625f, 0)), 0, 0.01f);
    Frames(7);  // two full turns and 45 degrees
    EXPECT_NEAR(Math::Angle(t->localRotation(), Math::Euler(0, 45, 0)), 0, 0.01f);
}

TEST_F(TweenTest, PunchesSwingAndEndExactlyAtTheStartValue) {
    Transform* t = MakeTransform();
    t->SetLocalScale(Vector3(1.5f));
    t->SetLocalPosition({1, 2, 3});
    t->SetLocalEulerAngles({0, 30, 0});
    const Quaternion rest = t->localRotation();
    Tween::PunchScale(t, Vector3(0.25f), 0.25f, 10, 1);
    Tween::PunchPosition(t, {0, 1, 0}, 0.25f, 10, 0.5f);
    Tween::PunchRotation(t, {0, 0, 20}, 0.25f, 10, 1);
    float biggest = 0, smallest = 10;
    for (int i = 0; i < 15; ++i) {
        scene.Tick(1.0f / 60);
        biggest = std::max(biggest, t->localScale().x);
        smallest = std::min(smallest, t->localScale().x);
    }
    EXPECT_GT(biggest, 1.6f);    // swings towards 1.5 + 0.25
    EXPECT_LT(smallest, 1.45f);  // and back past the start (elasticity 1)
    EXPECT_LE(biggest, 1.75f);
    // Fifteen ticks of 1/60 s make 0.25 s on paper, but rounding may leave the tweens a hair short
    // of their end, so one more tick carries them past it. Scale and position must then match the
    // start exactly, without a remainder of the swing.
    scene.Tick(1.0f / 60);
    EXPECT_EQ(t->localScale(), Vector3(1.5f));
    EXPECT_EQ(t->localPosition(), Vector3(1, 2, 3));
    EXPECT_NEAR(Math::Angle(t->localRotation(), rest), 0, 1e-3f);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, KeptPunchRestartsFromItsRestValueAnyNumberOfTimes) {
    // The card wobble: built once, kept, paused, restarted on every failed tap (also mid-swing).
    Transform* t = MakeTransform();
    Tween wobble = Tween::PunchScale(t, Vector3(0.25f), 0.25f, 10, 1).SetAutoKill(false).Pause();
    // Five ticks are a third of the 0.25 s, so the second and third restarts interrupt a swing. If
    // a restart took the current scale as its start, the rest value would drift and the later
    // check against 1 would fail.
    for (int tap = 0; tap < 3; ++tap) {
        wobble.Restart();
        for (int i = 0; i < 5; ++i) scene.Tick(1.0f / 60);
        EXPECT_NE(t->localScale(), Vector3(1)) << tap;  // mid-swing when tapped again
    }
    scene.Advance(0.5);
    EXPECT_EQ(t->localScale(), Vector3(1));
    // Completion stops a kept tween but leaves its handle usable, which the restart below relies
    // on.
    EXPECT_TRUE(wobble.IsActive());
    EXPECT_TRUE(wobble.IsComplete());
    EXPECT_FALSE(wobble.IsPlaying());
    wobble.Restart();
    scene.Tick(1.0f / 60);
    EXPECT_TRUE(wobble.IsPlaying());
    EXPECT_GT(t->localScale().x, 1.0f);
}

TEST_F(TweenTest, ShakesMoveAroundAndEndAtTheStartValue) {
    // A fixed seed makes the random shakes repeat from run to run, so the lower bounds checked
    // below do not depend on luck.
    SharedRandom::Seed(7);
    struct Case {
        const char* name;
        bool fadeOut;
    };
    for (Case c : {Case{"fading", true}, Case{"steady", false}}) {
        SCOPED_TRACE(c.name);
        Transform* t = MakeTransform();
        t->SetLocalPosition({5, 0, 5});
        t->SetLocalScale(Vector3(2));
        const Quaternion rest = Math::Euler(10, 20, 30);
        t->SetLocalRotation(rest);
        Tween::ShakePosition(t, 0.7f, 3, 20, 90, false, c.fadeOut);
        Tween::ShakeRotation(t, 0.7f, 15, 20, 90, c.fadeOut);
        Tween::ShakeScale(t, 0.7f, 0.5f, 20, 20, c.fadeOut);
        float farthest = 0, farthestScale = 0, farthestTurn = 0;
        // 41 ticks are about 0.683 s, just short of the 0.7 s length, so the samples are taken
        // while the shakes still run. The 0.1 s after the loop carries them past their end.
        for (int i = 0; i < 41; ++i) {
            scene.Tick(1.0f / 60);
            Vector3 off = t->localPosition() - Vector3(5, 0, 5);
            // The strength of 3 limits each axis by itself; the length of the offset may be
            // greater.
            EXPECT_LE(std::max({std::abs(off.x), std::abs(off.y), std::abs(off.z)}), 3.0f + 1e-4f);
            farthest = std::max(farthest, glm::length(off));
            farthestScale = std::max(farthestScale, glm::length(t->localScale() - Vector3(2)));
            farthestTurn = std::max(farthestTurn, Math::Angle(t->localRotation(), rest));
        }
        EXPECT_GT(farthest, 1.0f);
        EXPECT_GT(farthestScale, 0.1f);
        EXPECT_GT(farthestTurn, 3.0f);
        scene.Advance(0.1);
        EXPECT_EQ(t->localPosition(), Vector3(5, 0, 5));
        EXPECT_EQ(t->localScale(), Vector3(2));
        EXPECT_NEAR(Math::Angle(t->localRotation(), rest), 0, 1e-3f);
    }
}

namespace {
// The cubic formula with s running from 0 at p0 to 1 at p1. At s = 0.5 the weights are 1/8, 3/8,
// 3/8 and 1/8.
Vector3 Bezier(Vector3 p0, Vector3 c1, Vector3 c2, Vector3 p1, float s) {
    float u = 1 - s;
    return u * u * u * p0 + 3 * u * u * s * c1 + 3 * u * s * s * c2 + s * s * s * p1;
}
// Takes the smallest distance to 20001 evenly spaced values of the curve parameter, so the result
// can only be too large, never too small. For the coin's curves the longest control leg is about
// 4.12, which keeps neighbouring samples within 3 * 4.12 / 20000, about 0.0006, and the error
// below the 1e-3 the test allows.
float DistanceToCurve(Vector3 p, Vector3 p0, Vector3 c1, Vector3 c2, Vector3 p1) {
    float best = 1e9f;
    for (int i = 0; i <= 20000; ++i)
        best = std::min(best, glm::length(p - Bezier(p0, c1, c2, p1, i / 20000.0f)));
    return best;
}
}  // namespace

TEST_F(TweenTest, BezierPathFollowsTheStatedControlPointsAndPassesItsEndPoints) {
    // The coin flight: S to C with controls S and C - d, then C to T with controls C + d and T.
    Transform* coin = MakeTransform();
    const Vector3 S(0, 1, 0), T(10, 1, 0), d(1, 0, 0), C(5, 1, 1);
    coin->SetPosition(S);
    bool started = false;
    // Points come in groups of three: end, first control, second control. The start is not listed,
    // as the path begins where the coin stands, hence the move to S beforehand.
    Tween path = Tween::Path(coin, {C, S, C - d, T, C + d, T}, 1.0f, PathType::CubicBezier, 5)
                     .SetEase(Ease::Linear)
                     .OnStart([&] { started = true; });
    float worst = 0;
    for (int i = 0; i < 4; ++i) {
        Frames(1);
        EXPECT_TRUE(started);
        worst = std::max(worst, DistanceToCurve(coin->position(), S, S, C - d, C));
    }
    ExpectNear(coin->position(), C, 1e-3f);  // half way along a symmetric flight
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        worst = std::max(worst, DistanceToCurve(coin->position(), C, C + d, T, T));
    }
    EXPECT_LT(worst, 1e-3f);  // on the curves themselves, not on a polyline between samples
    Frames(1);
    EXPECT_EQ(coin->position(), T);
    EXPECT_FALSE(path.IsActive());
}

TEST_F(TweenTest, BezierPathTravelsAtConstantSpeed) {
    // One lopsided segment: equal time steps cover (nearly) equal lengths of curve.
    Transform* t = MakeTransform();
    const Vector3 end(10, 0, 0), c1(0, 0, 8), c2(9, 0, 0);
    // The control legs are 8 long at the start and 1 at the end, and a cubic's speed there is
    // three times the leg. Stepping the curve parameter evenly would start eight times as fast as
    // it ends, far beyond the ratio allowed below.
    Tween::Path(t, {end, c1, c2}, 1.0f, PathType::CubicBezier, 10).SetEase(Ease::Linear);
    std::vector<Vector3> seen{t->position()};
    for (int i = 0; i < 8; ++i) {
        Frames(1);
        seen.push_back(t->position());
    }
    float shortest = 1e9f, longest = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        float step = glm::length(seen[i] - seen[i - 1]);
        shortest = std::min(shortest, step);
        longest = std::max(longest, step);
    }
    EXPECT_LT(longest / shortest, 1.1f);
}

TEST_F(TweenTest, MalformedPathPointsAreReportedAndTheWholeGroupsKept) {
    LogCapture log;
    Transform* t = MakeTransform();
    // Four points make one full group ending at (1, 0, 0) and one left over. The path still runs
    // on the full group, so the object stops there and not at (9, 9, 9).
    Tween::Path(t, {{1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {9, 9, 9}}, 0.25f);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("got 4: the last 1 are ignored"));
    scene.Advance(0.5);
    ExpectNear(t->position(), {1, 0, 0});
}

TEST_F(TweenTest, GetterSetterTweensAndMissingTargets) {
    LogCapture log;
    float value = 2;
    Tween::To([&] { return value; }, [&](float v) { value = v; }, 6.0f, 0.5f).SetEase(Ease::Linear);
    Frames(2);
    EXPECT_FLOAT_EQ(value, 4);
    Frames(2);
    EXPECT_FLOAT_EQ(value, 6);

    // A null target gives a handle that is not active and an error naming the function, so a
    // caller may go on chaining without testing the result.
    Tween none = Tween::LocalScale(nullptr, 1.0f, 1);
    EXPECT_FALSE(none.IsActive());
    none.SetEase(Ease::OutBack).Restart().Kill();  // harmless on an empty handle
    EXPECT_EQ(log.Count(LogLevel::Error, "Tween::LocalScale was given no target: no tween is made."), 1);
}
