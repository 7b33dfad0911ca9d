/*
 * Two Maths functions that log bad input and return a fallback value.
 */
#include "foundation/Maths.h"

#include "engine/core/Log.h"

namespace Orbel::Utilities {

float Maths::ZeroOneToMinusOneOne(float value01) {
    // The range test is negated so that NaN, which fails both comparisons, is rejected too.
    if (!(value01 >= 0.0f && value01 <= 1.0f)) {
        Log::Error("Value {0} should be between 0 and 1.", value01);
        return 0.0f;
    }
    // For example, 0.25 gives -0.5.
    return 2.0f * value01 - 1.0f;
}

Transform* Maths::ReplacePositionXZ(Transform* transform, Vector2 xz) {
    if (!transform) {
        Log::Error("ReplacePositionXZ: transform is null.");
        return nullptr;
    }
    transform->SetPosition({xz.x, transform->position().y, xz.y});
    return transform;
}

}  // namespace Orbel::Utilities
