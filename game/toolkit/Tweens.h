#pragma once
// A jump-shaped path tween: up from the start, over a (possibly flattened) top point halfway
// along, and down onto the target.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace Orbel::Utilities {

class Tweens {
public:
    Tweens() = delete;

    struct JumpTweenSettings {
        float Height = 0;                   // how far the top point rises above the straight line
        float TopPointFlatness = 0;         // the top's control points, as a share of the distance
        float StartControlPointPullUp = 0;  // how far the start's control point is lifted
        float EndControlPointPullUp = 0;    // how far the target's control point is lifted
    };

    // A path tween of the transform's world position over `time` seconds, to be played or put
    // in a sequence by the caller. A missing transform logs an error and gives an inactive
    // handle.
    static Tween DOCustomJump(Transform* transform, Vector3 targetPosition, float time,
                              const JumpTweenSettings& jumpTweenSettings);

    // The path's cubic Bézier points in groups of three (segment end, then its two control
    // points): top point, start lifted, top − flatness; target, top + flatness, target lifted.
    static std::vector<Vector3> CustomJumpPoints(Vector3 start, Vector3 up, Vector3 targetPosition,
                                                 const JumpTweenSettings& jumpTweenSettings);
};

}  // namespace Orbel::Utilities
