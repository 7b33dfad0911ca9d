// The game's own float functions: rounded to nearest against the double-precision reference
// over the ranges the game meets, the C library's answers at the special values, and a few
// results pinned to their bits (the desktop and web builds must print these same values).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/core/FloatMath.h"

using namespace Orbel;

namespace {

// Distance in units of the last place; NaN against NaN counts as equal.
int64_t Ulps(float a, float b) {
    // NaN has to be settled before the bits are compared, because its bit pattern would give a
    // meaningless distance. A NaN on one side only gives the largest distance, which fails every
    // tolerance.
    if (std::isnan(a) && std::isnan(b)) return 0;
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<int64_t>::max();
    auto ordered = [](float f) {
        int32_t i;
        std::memcpy(&i, &f, sizeof i);
        // Bit patterns of positive floats rise with their values, so subtracting them counts the
        // steps between two floats. Negative ones are mirrored below zero: both zeros become 0,
        // and the smallest denormals on either side become 1 and -1, two steps apart.
        return i < 0 ? -static_cast<int64_t>(i & 0x7fffffff) : static_cast<int64_t>(i);
    };
    // Across signs the difference can pass the 32-bit range, hence the 64-bit values.
    return std::llabs(ordered(a) - ordered(b));
}

struct Sweep {
    const char* name;
    std::function<float(float)> ours;
    std::function<double(double)> reference;
    float from, to;
};

TEST(FloatMath, RoundsToTheNearestFloatOverTheGamesRanges) {
    // Constants such as double{0.7f} widen the float that our function receives; a plain 0.7 would
    // ask the reference about a slightly different input. Exp stops at 88 because floats overflow
    // shortly after, and Exp2 goes below -126 to cover denormal results.
    const Sweep sweeps[] = {
        {"Sin", Math::Sin, [](double x) { return std::sin(x); }, -1000, 1000},
        {"Cos", Math::Cos, [](double x) { return std::cos(x); }, -1000, 1000},
        {"Atan2(x, 0.7)", [](float x) { return Math::Atan2(x, 0.7f); }, [](double x) { return std::atan2(x, double{0.7f}); },
         -50, 50},
        {"Atan2(1.3, x)", [](float x) { return Math::Atan2(1.3f, x); }, [](double x) { return std::atan2(double{1.3f}, x); },
         -50, 50},
        {"Asin", Math::Asin, [](double x) { return std::asin(x); }, -1, 1},
        {"Acos", Math::Acos, [](double x) { return std::acos(x); }, -1, 1},
        {"Exp", Math::Exp, [](double x) { return std::exp(x); }, -100, 88},
        {"Exp2", Math::Exp2, [](double x) { return std::exp2(x); }, -140, 127},
        {"Log2", Math::Log2, [](double x) { return std::log2(x); }, 1e-6f, 1e6f},
        {"Pow(0.135, x)", [](float x) { return Math::Pow(0.135f, x); }, [](double x) { return std::pow(double{0.135f}, x); },
         -40, 40},
        {"Pow(x, 2.2)", [](float x) { return Math::Pow(x, 2.2f); }, [](double x) { return std::pow(x, double{2.2f}); }, 0, 1e3f},
    };
    constexpr int samples = 200000;
    for (const Sweep& s : sweeps) {
        int off = 0;
        int64_t worst = 0;
        for (int i = 0; i <= samples; ++i) {
            // Every i is exact as a float, and the fraction is exactly 0 and 1 at the two ends, so
            // both limits are sampled.
            const float x = s.from + (s.to - s.from) * (static_cast<float>(i) / samples);
            // The reference works in double and is rounded to float once, at the end.
            const int64_t u = Ulps(s.ours(x), static_cast<float>(s.reference(x)));
            worst = std::max(worst, u);
            off += u != 0;
        }
        EXPECT_LE(worst, 1) << s.name;
        // At most 20 of the 200001 samples may miss the nearest float, and the check above holds
        // those to one step.
        EXPECT_LE(off, samples / 10000) << s.name << " is not rounded to nearest in " << off << " samples";
    }
}

TEST(FloatMath, SpecialValuesAreTheCLibrarys) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Every ordered pair is tried, which covers cases such as a negative base with a fractional
    // power (NaN), a NaN base with power zero (1) and zeros of either sign.
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -2.5f, 2.0f, 3.0f, -3.0f, 1e-40f, 1e30f, inf, -inf, nan};
    for (float a : values) {
        for (float b : values) {
            const float pow = Math::Pow(a, b), atan2 = Math::Atan2(a, b);
            const float powRef = std::pow(a, b), atan2Ref = std::atan2(a, b);
            EXPECT_LE(Ulps(pow, powRef), 1) << "Pow(" << a << ", " << b << ") = " << pow << ", not " << powRef;
            // Ulps sees no difference between 0 and -0, so the sign needs its own check. It is
            // skipped for NaN, whose sign carries no meaning.
            if (!std::isnan(powRef)) {
                EXPECT_EQ(std::signbit(pow), std::signbit(powRef)) << "Pow(" << a << ", " << b << ")";
            }
            EXPECT_LE(Ulps(atan2, atan2Ref), 1) << "Atan2(" << a << ", " << b << ") = " << atan2;
            if (!std::isnan(atan2Ref)) {
                EXPECT_EQ(std::signbit(atan2), std::signbit(atan2Ref)) << "Atan2(" << a << ", " << b << ")";
            }
        }
        // This skips 1e30 and both infinities for all the one-argument functions below; NaN
        // compares false and goes on.
        if (std::fabs(a) >= 1e30f) continue;  // past 2^28 radians only the range of sine is promised
        EXPECT_LE(Ulps(Math::Sin(a), std::sin(a)), 1) << "Sin(" << a << ")";
        EXPECT_EQ(std::signbit(Math::Sin(a)), std::signbit(std::sin(a))) << "Sin(" << a << ")";
        EXPECT_LE(Ulps(Math::Cos(a), std::cos(a)), 1) << "Cos(" << a << ")";
        EXPECT_LE(Ulps(Math::Exp(a), std::exp(a)), 1) << "Exp(" << a << ")";
        EXPECT_LE(Ulps(Math::Exp2(a), std::exp2(a)), 1) << "Exp2(" << a << ")";
        EXPECT_LE(Ulps(Math::Log2(a), std::log2(a)), 1) << "Log2(" << a << ")";
    }
    EXPECT_TRUE(std::isnan(Math::Asin(1.5f)));
    EXPECT_TRUE(std::isnan(Math::Acos(-1.0001f)));
    const float huge = 1e30f;
    EXPECT_LE(std::fabs(Math::Sin(huge)), 1);
    EXPECT_LE(std::fabs(Math::Cos(-huge)), 1);
    // Whole powers come out exact.
    EXPECT_EQ(Math::Pow(2, 10), 1024);
    // A negative base keeps its sign under an odd whole power.
    EXPECT_EQ(Math::Pow(-2, 3), -8);
    EXPECT_EQ(Math::Exp2(-3), 0.125f);
    EXPECT_EQ(Math::Log2(1024), 10);
}

TEST(FloatMath, ResultsArePinnedToTheirBits) {
    float s = 0, c = 0;
    // Hexadecimal literals spell out the exact bits, so plain equality is meant here. The angle is
    // about 340.63 radians, some 54 full turns, so the result also depends on how the angle is
    // reduced.
    Math::SinCos(0x1.54a148p+8f, s, c);
    EXPECT_EQ(s, 0x1.f2304ap-1f);
    EXPECT_EQ(c, 0x1.d879cp-3f);
    EXPECT_EQ(Math::Sin(1), 0x1.aed548p-1f);
    EXPECT_EQ(Math::Cos(2), -0x1.aa2266p-2f);
    EXPECT_EQ(Math::Atan2(2, 1), 0x1.1b6e1ap+0f);
    EXPECT_EQ(Math::Exp(0.2f), 0x1.38addap+0f);
    EXPECT_EQ(Math::Log2(3), 0x1.95c01ap+0f);
    EXPECT_EQ(Math::Pow(3, 1.5f), 0x1.4c8dc2p+2f);
}

}  // namespace
