/*
 * Averages the world positions of two components, checking both pointers first because each is
 * dereferenced for its transform.
 */
#include "foundation/Helpers.h"

namespace Orbel::Utilities {

Vector3 Helpers::MiddlePosition(const Component* left, const Component* right) {
    if (!left || !right) {
        Log::Error("MiddlePosition: a component is null.");
        return Vector3(0);
    }
    return (left->transform()->position() + right->transform()->position()) * 0.5f;
}

}  // namespace Orbel::Utilities
