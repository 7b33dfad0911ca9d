/*
 * Computes easing curves as closed formulas and translates curve ids to and from text. A curve is
 * chosen by one switch, and the bounce and elastic families each rest on a single "out" helper:
 * the "in" form is that helper run backwards and flipped, 1 - f(1 - t), and the "in-out" form
 * joins both at half size. One table serves both directions of the name lookup. Nothing here keeps
 * state, so calls may come in any order.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/FloatMath.h"

namespace Orbel::Easing {

namespace {

constexpr float Pi = 3.14159265358979f;

// Four parabolas of the same steepness, each moved to its own centre and raised so that neighbours
// meet at 1. Since 7.5625 is 2.75 squared, the first arc reaches 1 at t = 1/2.75; the later arcs
// dip to 0.75, 0.9375 and 0.984375. For t = 0.5 the second arc gives 0.765625.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// A sine around 1 that fades as 2^(-10t). The phase s makes the curve leave from 0, and amplitude
// must be at least 1 or the arcsine has no value. Amplitude 1 gives s = 0.075.
float OutElastic(float t, float amplitude) {
    // The ends are returned exactly because the fade never reaches zero: at t = 1 with amplitude 1
    // the formula would give about 1.0005.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr float period = 0.3f;
    float s = period / (2 * Pi) * Math::Asin(1 / amplitude);
    return amplitude * Math::Pow(2.0f, -10 * t) * Math::Sin((t - s) * (2 * Pi) / period) + 1;
}

struct Named {
    Ease ease;
    const char* name;
};
// A new curve needs a row here as well as a case in Evaluate; without the row it can be played but
// neither named nor parsed. Row order does not matter.
constexpr Named kNames[] = {
    {Ease::Unset, "Unset"},           {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"},         {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"},   {Ease::InQuad, "InQuad"},
    {Ease::OutQuad, "OutQuad"},       {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},       {Ease::OutCubic, "OutCubic"},
    {Ease::InOutCubic, "InOutCubic"}, {Ease::InQuart, "InQuart"},
    {Ease::OutQuart, "OutQuart"},     {Ease::InOutQuart, "InOutQuart"},
    {Ease::InQuint, "InQuint"},       {Ease::OutQuint, "OutQuint"},
    {Ease::InOutQuint, "InOutQuint"}, {Ease::InExpo, "InExpo"},
    {Ease::OutExpo, "OutExpo"},       {Ease::InOutExpo, "InOutExpo"},
    {Ease::InCirc, "InCirc"},         {Ease::OutCirc, "OutCirc"},
    {Ease::InOutCirc, "InOutCirc"},   {Ease::InElastic, "InElastic"},
    {Ease::OutElastic, "OutElastic"}, {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBack, "InBack"},         {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},   {Ease::InBounce, "InBounce"},
    {Ease::OutBounce, "OutBounce"},   {Ease::InOutBounce, "InOutBounce"},
};

}  // namespace

float Evaluate(Ease ease, float t, float overshoot) {
    const float s = overshoot;
    // Back curves take the raw overshoot, so 0 turns them into plain cubics. The default 1.70158
    // is above the floor, so elastic curves use it as their amplitude too.
    const float amplitude = overshoot < 1 ? 1 : overshoot;
    switch (ease) {
        // Unset is a fixed out-quad here; a default chosen at run time has to be put in place
        // before the call.
        case Ease::Unset:
        case Ease::OutQuad:
            return -t * (t - 2);
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - Math::Cos(t * Pi / 2);
        case Ease::OutSine:
            return Math::Sin(t * Pi / 2);
        case Ease::InOutSine:
            return -0.5f * (Math::Cos(Pi * t) - 1);
        case Ease::InQuad:
            return t * t;
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4 * t * t * t;
            // On the second half u runs from -1 to 0 and the odd power keeps its sign: t = 0.75
            // gives u = -0.5 and 0.9375.
            float u = 2 * t - 2;
            return 0.5f * u * u * u + 1;
        }
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart: {
            float u = t - 1;
            // An even power loses the sign of u, so it is subtracted from 1 where the cubic and
            // quintic add.
            return 1 - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8 * t * t * t * t;
            float u = t - 1;
            return 1 - 8 * u * u * u * u;
        }
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint: {
            float u = t - 1;
            return 1 + u * u * u * u * u;
        }
        case Ease::InOutQuint: {
            if (t < 0.5f) return 16 * t * t * t * t * t;
            float u = 2 * t - 2;
            return 0.5f * u * u * u * u * u + 1;
        }
        case Ease::InExpo:
            // At t = 0 the power is still 2^-10, so the start is pinned to 0.
            return t <= 0 ? 0 : Math::Pow(2.0f, 10 * (t - 1));
        case Ease::OutExpo:
            return t >= 1 ? 1 : 1 - Math::Pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return t < 0.5f ? 0.5f * Math::Pow(2.0f, 20 * t - 10) : 1 - 0.5f * Math::Pow(2.0f, -20 * t + 10);
        case Ease::InCirc:
            // The floor at 0 keeps the root from turning into NaN when t strays past 1.
            return 1 - std::sqrt(std::max(0.0f, 1 - t * t));
        case Ease::OutCirc: {
            float u = t - 1;
            return std::sqrt(std::max(0.0f, 1 - u * u));
        }
        case Ease::InOutCirc: {
            if (t < 0.5f) return 0.5f * (1 - std::sqrt(std::max(0.0f, 1 - 4 * t * t)));
            float u = 2 * t - 2;
            return 0.5f * (std::sqrt(std::max(0.0f, 1 - u * u)) + 1);
        }
        case Ease::InElastic:
            return 1 - OutElastic(1 - t, amplitude);
        case Ease::OutElastic:
            return OutElastic(t, amplitude);
        case Ease::InOutElastic:
            return t < 0.5f ? 0.5f * (1 - OutElastic(1 - 2 * t, amplitude))
                            : 0.5f * OutElastic(2 * t - 1, amplitude) + 0.5f;
        case Ease::InBack:
            // Stays below 0 until t = s / (s + 1), about 0.63 with the default overshoot.
            return t * t * ((s + 1) * t - s);
        case Ease::OutBack: {
            float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::InOutBack: {
            // Each half is drawn at half size, so the overshoot is enlarged to keep the swing near
            // 10 % of the whole change.
            float s2 = s * 1.525f;
            if (t < 0.5f) {
                float u = 2 * t;
                return 0.5f * (u * u * ((s2 + 1) * u - s2));
            }
            float u = 2 * t - 2;
            return 0.5f * (u * u * ((s2 + 1) * u + s2) + 2);
        }
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            // For t = 0.25 this is 0.5 * (1 - OutBounce(0.5)), about 0.117.
            return t < 0.5f ? 0.5f * (1 - OutBounce(1 - 2 * t)) : 0.5f * OutBounce(2 * t - 1) + 0.5f;
    }
    // Reached only by a value that is no enumerator; it then plays as linear.
    return t;
}

// Returns a string literal that the caller must not free; an id without a row reads as "Unset".
const char* Name(Ease ease) {
    for (const Named& n : kNames)
        if (n.ease == ease) return n.name;
    return "Unset";
}

// The match is exact, case included. On failure `ease` keeps its value, so a caller can preset a
// fallback.
bool TryParse(const char* name, Ease& ease) {
    if (!name) return false;
    for (const Named& n : kNames)
        if (std::strcmp(n.name, name) == 0) {
            ease = n.ease;
            return true;
        }
    return false;
}

}  // namespace Orbel::Easing
