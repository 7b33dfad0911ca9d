#include "engine/core/FloatMath.h"

// No <cmath> here on purpose: this file defines the C library's names below and must not meet
// their declarations (glibc and musl declare them with different exception specifications).
#include <cstdint>
#include <limits>

namespace {

// std::bit_cast is missing from the web build's standard library; both compilers have this.
template <typename To, typename From>
To BitCast(const From& from) {
    return __builtin_bit_cast(To, from);
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in four pieces, the first three of 25 bits each, so k * piece is exact for |k| < 2^28.
constexpr double kHalfPi1 = 0x1.921fb5p+0;
constexpr double kHalfPi2 = 0x1.110b46p-26;
constexpr double kHalfPi3 = 0x1.1a6263p-54;
constexpr double kHalfPi4 = 0x1.8a2e03707344ap-81;
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
// ln 2 in two pieces, the first of 32 bits, so k * piece is exact for the exponents met here.
constexpr double kLn2High = 0x1.62e42ffp-1;
constexpr double kLn2Low = -0x1.718432a1b0e26p-35;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;

bool IsNaN(double v) {
    return v != v;
}
bool SignBit(double v) {
    return (BitCast<uint64_t>(v) >> 63) != 0;
}
double Abs(double v) {
    return BitCast<double>(BitCast<uint64_t>(v) & ~(uint64_t{1} << 63));
}
double CopySign(double magnitude, double sign) {
    return SignBit(sign) ? -Abs(magnitude) : Abs(magnitude);
}
// The nearest whole number (ties to even), for |v| < 2^51: adding and taking away 1.5 * 2^52
// leaves no fraction bits.
double RoundToWhole(double v) {
    constexpr double magic = 0x1.8p52;
    return (v + magic) - magic;
}
// The square root is one of the operations IEEE 754 rounds exactly, so the compiler's builtin
// (one instruction on x86-64 and in WebAssembly) gives the same bits everywhere.
double Sqrt(double v) {
    return __builtin_sqrt(v);
}
// v * 2^k, exactly (k within [-1074, 1023] after the split).
double Scale(double v, int k) {
    auto power = [](int e) { return BitCast<double>(static_cast<uint64_t>(e + 1023) << 52); };
    if (k > 1023) return v * power(1023) * power(k - 1023 > 1023 ? 1023 : k - 1023);
    if (k < -1022) return v * power(-1022) * power(k + 1022 < -1022 ? -1022 : k + 1022);
    return v * power(k);
}

// sin and cos on [-pi/4, pi/4]: Taylor series, the first term left out below 1e-17.
double SinKernel(double r) {
    const double z = r * r;
    return r + r * z *
                   (-1.0 / 6 +
                    z * (1.0 / 120 +
                         z * (-1.0 / 5040 +
                              z * (1.0 / 362880 +
                                   z * (-1.0 / 39916800 +
                                        z * (1.0 / 6227020800 +
                                             z * (-1.0 / 1307674368000 + z * (1.0 / 355687428096000))))))));
}
double CosKernel(double r) {
    const double z = r * r;
    return 1 + z * (-0.5 +
                    z * (1.0 / 24 +
                         z * (-1.0 / 720 +
                              z * (1.0 / 40320 +
                                   z * (-1.0 / 3628800 +
                                        z * (1.0 / 479001600 +
                                             z * (-1.0 / 87178291200 + z * (1.0 / 20922789888000))))))));
}

// x modulo the double nearest 2 pi, out of line: inlined, clang computes the remainder for
// every angle and then picks it or x (it takes the division for cheap), which made every sine of
// the web build pay for a remainder loop it almost never needs.
[[gnu::noinline]] double RemainderOfTurns(double x) {
    return __builtin_fmod(x, 4 * kHalfPi);
}

// x = k * pi/2 + r with |r| <= pi/4; returns k mod 4. Past 2^28 radians (where a float angle is
// a whole number of many radians and its sine means little) the angle is first taken modulo the
// double nearest 2 pi, exactly (the remainder is one of the operations IEEE 754 defines exactly).
int ReduceQuarterTurns(double x, double& r) {
    if (Abs(x) <= kQuarterPi) {
        r = x;
        return 0;
    }
    if (Abs(x) >= 0x1p28) x = RemainderOfTurns(x);
    const double k = RoundToWhole(x * kTwoOverPi);
    r = x - k * kHalfPi1;
    r -= k * kHalfPi2;
    r -= k * kHalfPi3;
    r -= k * kHalfPi4;
    return static_cast<int>(static_cast<int64_t>(k) & 3);
}

void SinCosDouble(double x, double& sine, double& cosine) {
    if (IsNaN(x) || Abs(x) == kInfinity) {
        sine = cosine = kNaN;
        return;
    }
    if (x == 0) {  // keeps the sign of a zero
        sine = x;
        cosine = 1;
        return;
    }
    double r = 0;
    const int quadrant = ReduceQuarterTurns(x, r);
    const double s = SinKernel(r), c = CosKernel(r);
    switch (quadrant) {
        case 0: sine = s, cosine = c; break;
        case 1: sine = c, cosine = -s; break;
        case 2: sine = -s, cosine = -c; break;
        default: sine = -c, cosine = s; break;
    }
}

// atan(t) for t in [0, 1]: halved twice (atan t = 2 atan(t / (1 + sqrt(1 + t^2)))) to below
// 0.2, then its Taylor series.
double AtanUnit(double t) {
    for (int i = 0; i < 2; ++i) t = t / (1 + Sqrt(1 + t * t));
    const double z = t * t;
    double sum = 0;
    for (int n = 23; n >= 1; n -= 2) sum = 1.0 / n - z * sum;
    return 4 * t * sum;
}

double Atan2Double(double y, double x) {
    if (IsNaN(x) || IsNaN(y)) return kNaN;
    const double ay = Abs(y), ax = Abs(x);
    double a;
    if (ay == 0) {
        a = SignBit(x) ? kPi : 0;
    } else if (ax == kInfinity && ay == kInfinity) {
        a = SignBit(x) ? 3 * kQuarterPi : kQuarterPi;
    } else if (ax == kInfinity) {
        a = SignBit(x) ? kPi : 0;
    } else if (ay == kInfinity || ax == 0) {
        a = kHalfPi;
    } else {
        a = ay <= ax ? AtanUnit(ay / ax) : kHalfPi - AtanUnit(ax / ay);
        if (SignBit(x)) a = kPi - a;
    }
    return CopySign(a, y);
}

// e^r for |r| <= ln2 / 2: Taylor series to r^13.
double ExpKernel(double r) {
    constexpr double inverseFactorials[] = {1.0,
                                            1.0,
                                            1.0 / 2,
                                            1.0 / 6,
                                            1.0 / 24,
                                            1.0 / 120,
                                            1.0 / 720,
                                            1.0 / 5040,
                                            1.0 / 40320,
                                            1.0 / 362880,
                                            1.0 / 3628800,
                                            1.0 / 39916800,
                                            1.0 / 479001600,
                                            1.0 / 6227020800};
    double sum = 0;
    for (int n = 13; n >= 0; --n) sum = inverseFactorials[n] + r * sum;
    return sum;
}

double ExpDouble(double v) {
    if (IsNaN(v)) return v;
    if (v > 710) return kInfinity;
    if (v < -746) return 0;
    const double k = RoundToWhole(v * kInvLn2);
    const double r = (v - k * kLn2High) - k * kLn2Low;
    return Scale(ExpKernel(r), static_cast<int>(k));
}

// ln v for a finite v > 0 (every float is a normal double).
double LogDouble(double v) {
    const uint64_t bits = BitCast<uint64_t>(v);
    int e = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    double m = BitCast<double>((bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52));
    if (m > kSqrt2) {
        m *= 0.5;
        ++e;
    }
    // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| <= 0.172.
    const double s = (m - 1) / (m + 1), z = s * s;
    double sum = 0;
    for (int n = 23; n >= 1; n -= 2) sum = 1.0 / n + z * sum;
    return e * kLn2High + (2 * s * sum + e * kLn2Low);
}

bool IsWhole(float v) {
    const double d = v;
    return Abs(d) >= 0x1p23 || RoundToWhole(d) == d;
}
bool IsOddWhole(float v) {
    const double d = v;
    if (Abs(d) >= 0x1p24 || RoundToWhole(d) != d) return false;
    return (static_cast<int64_t>(d) & 1) != 0;
}

#ifdef __EMSCRIPTEN__
// The physics library turns an angle into a rotation with sinf(a) and then cosf(a). GCC merges
// such a pair into one sincosf call; the web build's compiler has no sincosf to merge into and
// makes both calls, each computing sine and cosine (about a fifth of the web build's time in the
// headless catalogue run went there). So the web build keeps the last angle's pair and the second
// call of a pair takes it: the same bits, since both come from the same angle. The key is the
// angle's bits, not its value (sin(-0) is -0, sin(0) is 0). The page and node run one thread.
struct LastAngle {
    uint32_t bits = 0x7fc00000;  // a NaN's: no angle given yet
    double sine = kNaN, cosine = kNaN;
};
LastAngle lastAngle;

void SinCosOfFloat(float radians, double& s, double& c) {
    const uint32_t bits = BitCast<uint32_t>(radians);
    if (bits != lastAngle.bits) {
        SinCosDouble(radians, lastAngle.sine, lastAngle.cosine);
        lastAngle.bits = bits;
    }
    s = lastAngle.sine;
    c = lastAngle.cosine;
}
#else
void SinCosOfFloat(float radians, double& s, double& c) {
    SinCosDouble(radians, s, c);
}
#endif

}  // namespace

namespace Orbel::Math {

float Sin(float radians) {
    double s = 0, c = 0;
    SinCosOfFloat(radians, s, c);
    return static_cast<float>(s);
}

float Cos(float radians) {
    double s = 0, c = 0;
    SinCosOfFloat(radians, s, c);
    return static_cast<float>(c);
}

void SinCos(float radians, float& sine, float& cosine) {
    double s = 0, c = 0;
    SinCosDouble(radians, s, c);
    sine = static_cast<float>(s);
    cosine = static_cast<float>(c);
}

float Atan2(float y, float x) {
    return static_cast<float>(Atan2Double(y, x));
}

float Asin(float v) {
    const double d = v;
    if (!(Abs(d) <= 1)) return static_cast<float>(kNaN);
    return static_cast<float>(Atan2Double(d, Sqrt((1 - d) * (1 + d))));
}

float Acos(float v) {
    const double d = v;
    if (!(Abs(d) <= 1)) return static_cast<float>(kNaN);
    return static_cast<float>(Atan2Double(Sqrt((1 - d) * (1 + d)), d));
}

float Exp(float v) {
    return static_cast<float>(ExpDouble(v));
}

float Exp2(float v) {
    const double d = v;
    if (IsNaN(d)) return v;
    if (d > 1025) return std::numeric_limits<float>::infinity();
    if (d < -1080) return 0;
    const double k = RoundToWhole(d);
    return static_cast<float>(Scale(ExpKernel((d - k) * kLn2), static_cast<int>(k)));
}

float Log2(float v) {
    const double d = v;
    if (IsNaN(d) || d < 0) return static_cast<float>(kNaN);
    if (d == 0) return -std::numeric_limits<float>::infinity();
    if (d == kInfinity) return v;
    const uint64_t bits = BitCast<uint64_t>(d);
    if ((bits & ((uint64_t{1} << 52) - 1)) == 0)  // a power of two: exactly its exponent
        return static_cast<float>(static_cast<int>((bits >> 52) & 0x7ff) - 1023);
    return static_cast<float>(LogDouble(d) * kInvLn2);
}

float Pow(float base, float exponent) {
    const double x = base, y = exponent;
    constexpr float inf = std::numeric_limits<float>::infinity();
    if (y == 0 || x == 1) return 1;
    if (IsNaN(x) || IsNaN(y)) return static_cast<float>(kNaN);
    const bool odd = IsOddWhole(exponent);
    if (x == 0) {
        if (y < 0) return odd ? static_cast<float>(CopySign(inf, x)) : inf;
        return odd ? base : 0.0f;
    }
    const double ax = Abs(x);
    if (Abs(y) == kInfinity) {
        if (ax == 1) return 1;
        return (ax < 1) == (y < 0) ? inf : 0.0f;
    }
    if (ax == kInfinity) {
        const float magnitude = y < 0 ? 0.0f : inf;
        return SignBit(x) && odd ? -magnitude : magnitude;
    }
    if (x < 0 && !IsWhole(exponent)) return static_cast<float>(kNaN);
    const double result = ExpDouble(y * LogDouble(ax));
    return static_cast<float>(x < 0 && odd ? -result : result);
}

}  // namespace Orbel::Math

// The C library's names for the functions the physics library calls, answered by the code above
// so that its rotations and damping come out the same in every build. A definition here takes
// precedence over the C library's: the static web link finds it first, and on the desktop the
// program exports it, which the dynamic loader prefers to the C library's for every library.
extern "C" {
float sinf(float x) {
    return Orbel::Math::Sin(x);
}
float cosf(float x) {
    return Orbel::Math::Cos(x);
}
void sincosf(float x, float* sine, float* cosine) {
    Orbel::Math::SinCos(x, *sine, *cosine);
}
float atan2f(float y, float x) {
    return Orbel::Math::Atan2(y, x);
}
float expf(float x) {
    return Orbel::Math::Exp(x);
}
}
