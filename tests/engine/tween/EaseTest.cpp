/*
 * Checks the easing curves as plain functions of time: their end points, names that parse back to
 * the same curve, a few exact values, and how far the back curves swing past 0 and 1. The list of
 * curves below feeds only the first test; the others name the curves they need. The tests share no
 * changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/tween/Ease.h"

using namespace Orbel;

namespace {
// Kept by hand: a new curve gets the end point and name checks only once it is added here.
// Ease::Unset is absent and is covered by KnownValues.
constexpr Ease kAll[] = {
    Ease::Linear,       Ease::InSine,  Ease::OutSine,  Ease::InOutSine,  Ease::InQuad,    Ease::OutQuad,
    Ease::InOutQuad,    Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, Ease::InQuart,   Ease::OutQuart,
    Ease::InOutQuart,   Ease::InQuint, Ease::OutQuint, Ease::InOutQuint, Ease::InExpo,    Ease::OutExpo,
    Ease::InOutExpo,    Ease::InCirc,  Ease::OutCirc,  Ease::InOutCirc,  Ease::InElastic, Ease::OutElastic,
    Ease::InOutElastic, Ease::InBack,  Ease::OutBack,  Ease::InOutBack,  Ease::InBounce,  Ease::OutBounce,
    Ease::InOutBounce,
};
}

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (Ease e : kAll) {
        SCOPED_TRACE(Easing::Name(e));
        EXPECT_NEAR(Easing::Evaluate(e, 0), 0, 1e-3);
        EXPECT_NEAR(Easing::Evaluate(e, 1), 1, 1e-3);
        Ease parsed;
        ASSERT_TRUE(Easing::TryParse(Easing::Name(e), parsed));
        EXPECT_EQ(parsed, e);
    }
    // In-out curves pass through the middle.
    for (Ease e : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutBack, Ease::Linear})
        EXPECT_NEAR(Easing::Evaluate(e, 0.5f), 0.5f, 1e-5) << Easing::Name(e);
}

TEST(Easing, KnownValues) {
    // Values follow the usual formulas: out-quad at 0.5 is 1 - 0.5 * 0.5 = 0.75, and in-out-quad
    // at 0.25 is 2 * 0.25 * 0.25 = 0.125.
    struct Case {
        Ease ease;
        float t, expected;
    } cases[] = {
        {Ease::Linear, 0.25f, 0.25f},       {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InQuad, 0.5f, 0.25f},        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::OutSine, 0.5f, 0.70710678f}, {Ease::InOutSine, 0.25f, 0.14644661f},
        {Ease::Unset, 0.5f, 0.75f},  // the library default is out-quad
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Easing::Evaluate(c.ease, c.t), c.expected, 1e-5) << Easing::Name(c.ease);
}

TEST(Easing, BackCurvesOvershoot) {
    // Each minimum starts at 1 and each maximum at 0, so the 1001 samples have to produce the
    // extremes themselves.
    float inBackMin = 1, outBackMax = 0, inOutMin = 1, inOutMax = 0;
    for (int i = 0; i <= 1000; ++i) {
        float t = i / 1000.0f;
        inBackMin = std::min(inBackMin, Easing::Evaluate(Ease::InBack, t));
        outBackMax = std::max(outBackMax, Easing::Evaluate(Ease::OutBack, t));
        inOutMin = std::min(inOutMin, Easing::Evaluate(Ease::InOutBack, t));
        inOutMax = std::max(inOutMax, Easing::Evaluate(Ease::InOutBack, t));
    }
    // The classic swing of about 10 % past each end.
    EXPECT_NEAR(inBackMin, -0.1f, 0.005f);
    EXPECT_NEAR(outBackMax, 1.1f, 0.005f);
    EXPECT_LT(inOutMin, -0.05f);
    EXPECT_GT(inOutMax, 1.05f);
    // A larger overshoot swings further.
    EXPECT_GT(Easing::Evaluate(Ease::OutBack, 0.6f, 3.0f), Easing::Evaluate(Ease::OutBack, 0.6f));
}

TEST(Easing, UnknownNameIsRefused) {
    Ease e = Ease::Linear;
    EXPECT_FALSE(Easing::TryParse("OutWobble", e));
    EXPECT_FALSE(Easing::TryParse(nullptr, e));
    // Neither refusal may overwrite the caller's value.
    EXPECT_EQ(e, Ease::Linear);
}
