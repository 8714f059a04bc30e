// Arithmetic on sizes and positions a caller may set to anything (a margin
// or spacing of INT_MAX, a child a billion pixels wide): sums and products
// are worked out in 64 bits and brought back into int's range at the end,
// so a layout answers the nearest size there is instead of overflowing.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

namespace kit::layout {

[[nodiscard]] constexpr int clampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace kit::layout
