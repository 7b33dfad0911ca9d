/*
 * Builds the arc of a jump as two cubic Bézier segments and hands it to a path tween. The start
 * and the `up` vector are read from the transform when the tween is made, so later movement of the
 * transform does not reshape the path.
 */
#include "toolkit/Tweens.h"

#include "engine/core/Log.h"

namespace Orbel::Utilities {

namespace {
constexpr float kTiny = 0.00001f;

Vector3 NormalizedOrZero(Vector3 v) {
    const float length = glm::length(v);
    return length > kTiny ? v / length : Vector3(0);
}
}  // namespace

std::vector<Vector3> Tweens::CustomJumpPoints(Vector3 start, Vector3 up, Vector3 targetPosition,
                                              const JumpTweenSettings& settings) {
    const Vector3 travel = targetPosition - start;
    const float length = glm::length(travel);
    const Vector3 direction = length > kTiny ? travel / length : Vector3(0);
    // The part of `up` perpendicular to the travel direction.
    const Vector3 side = NormalizedOrZero(glm::cross(direction, up));
    // Crossing twice leaves the part of `up` at right angles to the travel. When the travel is
    // zero or parallel to `up`, this is zero and Height has no effect.
    const Vector3 lift = NormalizedOrZero(glm::cross(side, direction));

    const Vector3 top = start + travel * 0.5f + settings.Height * lift;
    // Going from (0,0,0) to (4,0,0) with `up` along y, Height 2 and flatness 0.25 gives top
    // (2,2,0) and flat (1,0,0), so the top's control points are (1,2,0) and (3,2,0).
    const Vector3 flat = settings.TopPointFlatness * length * direction;
    return {
        top,        start + Vector3(0, settings.StartControlPointPullUp, 0),
        top - flat, targetPosition,
        top + flat, targetPosition + Vector3(0, settings.EndControlPointPullUp, 0),
    };
}

Tween Tweens::DOCustomJump(Transform* transform, Vector3 targetPosition, float time,
                           const JumpTweenSettings& jumpTweenSettings) {
    if (!transform) {
        Log::Error("DOCustomJump: transform is null.");
        return Tween();
    }
    return Tween::Path(
        transform,
        CustomJumpPoints(transform->position(), transform->up(), targetPosition, jumpTweenSettings), time,
        PathType::CubicBezier, 5);
}

}  // namespace Orbel::Utilities
