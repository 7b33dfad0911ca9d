#pragma once
// A half-line in the world: taps become rays through the finger, physics casts them.
#include "engine/core/Math.h"

namespace Orbel {

struct Ray {
    Vector3 origin{0};
    Vector3 direction{0, 0, 1};  // unit length

    Ray() = default;
    // The direction is normalised; a zero direction keeps +z so a ray always points somewhere.
    Ray(Vector3 origin_, Vector3 direction_) : origin(origin_) {
        float l = glm::length(direction_);
        direction = l > Math::Epsilon ? direction_ / l : Vector3(0, 0, 1);
    }

    // The point `distance` world units along the ray.
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace Orbel
