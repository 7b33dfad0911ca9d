#pragma once
// Which way a sliding page travels (only the horizontal axis is ever animated).
#include <cstdint>

namespace Orbel {

enum class Direction : int32_t {
    Right = 0,
    Down = 1,
    Left = 2,
    Up = 3,
};

}  // namespace Orbel
