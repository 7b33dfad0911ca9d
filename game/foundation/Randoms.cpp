#include "foundation/Randoms.h"

namespace Orbel::Utilities {

float Randoms::Range(Random& random, float minimum, float maximum) {
    // A double just below 1 rounds to 1.0f, and the scaled sum may round onto maximum: both
    // would hand out the excluded bound, so the draw is kept strictly inside.
    float r = static_cast<float>(random.NextDouble());
    if (r >= 1.0f) r = std::nextafter(1.0f, 0.0f);
    float result = (maximum - minimum) * r + minimum;
    if (result == maximum && maximum != minimum) result = std::nextafter(maximum, minimum);
    return result;
}

bool Randoms::Bool() {
    return SharedRandom::Value() >= 0.5f;
}

bool Randoms::Bool(Random& random) {
    return random.Next(0, 2) == 0;
}

}  // namespace Orbel::Utilities
