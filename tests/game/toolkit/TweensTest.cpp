/*
 * Checks the custom jump first as a bare list of path points, against values worked out by hand,
 * and then as a tween that moves a transform while a scene is ticked. The points come in threes: a
 * place on the path, then the two handles of the curve leading to it.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "toolkit/Tweens.h"

namespace {

using namespace Orbel;
using Orbel::Utilities::Tweens;

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(CustomJump, PathPointsRiseAlongTheUpPerpendicularToTheTravel) {
    // Over a travel of 4 the top is lifted 2 at the midpoint, its handles lie 0.25 * 4 = 1 to
    // either side, and the outer handles stand 1 above the start and 0.5 above the target.
    const Tweens::JumpTweenSettings settings{2, 0.25f, 1, 0.5f};
    auto points = Tweens::CustomJumpPoints({0, 0, 0}, {0, 1, 0}, {4, 0, 0}, settings);
    const std::vector<Vector3> expected = {{2, 2, 0}, {0, 1, 0}, {1, 2, 0},
                                           {4, 0, 0}, {3, 2, 0}, {4, 0.5f, 0}};
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i) ExpectNear(points[i], expected[i]);

    // Jumping up a slope: the top rises along the part of up that is perpendicular to the travel.
    points = Tweens::CustomJumpPoints({0, 0, 0}, {0, 1, 0}, {0, 3, 3}, {1, 0, 0, 0});
    // Up less its part along the travel is (0, 0.5, -0.5), which has the direction (0, 1, -1) /
    // sqrt(2).
    ExpectNear(points[0], Vector3(0, 1.5f, 1.5f) + Vector3(0, 1, -1) / std::sqrt(2.0f));

    // Up along the travel gives no lift; no travel gives neither lift nor flattening. Nothing is NaN.
    points = Tweens::CustomJumpPoints({0, 0, 0}, {0, 1, 0}, {0, 5, 0}, settings);
    ExpectNear(points[0], Vector3(0, 2.5f, 0));
    // The handle lies 0.25 * 5 = 1.25 before the midpoint at 2.5.
    ExpectNear(points[2], Vector3(0, 1.25f, 0));
    points = Tweens::CustomJumpPoints({1, 2, 3}, {0, 1, 0}, {1, 2, 3}, settings);
    // The top and its two handles collapse onto the start. A NaN would fail here, as it is never
    // within the tolerance.
    for (Vector3 p : {points[0], points[2], points[4]}) ExpectNear(p, Vector3(1, 2, 3));
}

TEST(CustomJump, TweenArcsOverTheTopAndLandsOnTheTarget) {
    Scene scene;
    Transform* t = scene.CreateGameObject("jumper")->transform();
    t->SetPosition({1, 0, 1});
    Tween jump = Tweens::DOCustomJump(t, {5, 0, 1}, 1.0f, {2, 0.1f, 1, 1});
    jump.SetEase(Ease::Linear);
    float highest = 0;
    // Thirty ticks are half of the one-second jump. With linear easing that is the top: x halfway
    // between 1 and 5, y at the height of 2.
    for (int i = 0; i < 30; ++i) {
        scene.Tick(1.0f / 60.0f);
        highest = std::max(highest, t->position().y);
    }
    ExpectNear(t->position(), Vector3(3, 2, 1), 0.1f);
    EXPECT_NEAR(highest, 2, 0.1f);
    scene.Advance(1.0);
    ExpectNear(t->position(), Vector3(5, 0, 1));
    EXPECT_FALSE(jump.IsActive()) << "played once and discarded";

    // Capturing starts only now, so the count covers the null call alone.
    LogCapture log;
    EXPECT_FALSE(Tweens::DOCustomJump(nullptr, {0, 0, 0}, 1, {}).IsActive());
    EXPECT_EQ(log.Count(LogLevel::Error, "DOCustomJump: transform is null."), 1);
}

}  // namespace
