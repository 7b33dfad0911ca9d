#pragma once
// The game's own sine, cosine, arc tangent, exponential, logarithm and power, computed with
// nothing but IEEE additions, multiplications, divisions and square roots (in double, rounded
// once to float at the end). Those operations give the same bits under every compiler, standard
// library and CPU we ship on, so unlike the C library's functions (whose last bit differs between
// C libraries) these give the same result on the desktop and in the browser build. Results are
// within one unit in the last place of the exact value (almost always the correctly rounded one).
//
// Everything on the simulation path (physics, tweens that move bodies, the bot, spawns, interface
// layout that taps are cast through) uses these. The physics library's own calls to sinf, cosf,
// sincosf, atan2f and expf are answered by the same code (FloatMath.cpp defines those symbols,
// and every program that links the engine takes them ahead of the C library's).
namespace Orbel::Math {

float Sin(float radians);
float Cos(float radians);
// Both at once, the same bits as Sin and Cos.
void SinCos(float radians, float& sine, float& cosine);
// Angle of (x, y) in (-pi, pi], with the C library's signs for zeros and infinities.
float Atan2(float y, float x);
float Asin(float v);  // NaN outside [-1, 1]
float Acos(float v);  // NaN outside [-1, 1]
float Exp(float v);
float Exp2(float v);
float Log2(float v);  // NaN below zero, -infinity at zero
// `base` to the power `exponent`, with the C library's special cases (a negative base only to a
// whole exponent, 0 to a negative power is infinity, anything to the power 0 is 1).
float Pow(float base, float exponent);

}  // namespace Orbel::Math
