/*
 * Turns a Corner value and an up/down flag into a point of the box by handing over to one of the
 * eight named corner functions.
 */
#include "foundation/Geometry.h"

#include <stdexcept>
#include <string>

namespace Orbel::Utilities {

Vector3 BoundsExtensionMethods::FromCorner(const Bounds& bounds, Corner corner, bool zUp) {
    switch (corner) {
        case Corner::TopLeft:
            return zUp ? UpTopLeft(bounds) : DownTopLeft(bounds);
        case Corner::TopRight:
            return zUp ? UpTopRight(bounds) : DownTopRight(bounds);
        case Corner::BottomLeft:
            return zUp ? UpBottomLeft(bounds) : DownBottomLeft(bounds);
        case Corner::BottomRight:
            return zUp ? UpBottomRight(bounds) : DownBottomRight(bounds);
    }
    // A number cast to Corner, say 7, matches no case and lands here; the message prints it as an
    // integer.
    throw std::out_of_range("corner: " + std::to_string(static_cast<int32_t>(corner)) +
                            " is not a declared Corner");
}

}  // namespace Orbel::Utilities
