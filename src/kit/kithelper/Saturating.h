// Sums and differences of caller-given coordinates and extents that stop at
// the ends of int instead of wrapping: a rectangle at INT_MAX keeps its place
// at the far edge, where the system clips it anyway.
#pragma once

#include <climits>
#include <cstdint>

namespace kit::kithelper {

[[nodiscard]] constexpr int clampToInt(int64_t value) {
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}
[[nodiscard]] constexpr int saturatingAdd(int a, int b) { return clampToInt(int64_t{a} + b); }
[[nodiscard]] constexpr int saturatingAdd(int a, int b, int c) { return clampToInt(int64_t{a} + b + c); }
[[nodiscard]] constexpr int saturatingSub(int a, int b) { return clampToInt(int64_t{a} - b); }
// A real number with its fraction dropped, held within int; a not-a-number
// is 0. (Converting one outside int is undefined, and on x86 gives INT_MIN.)
[[nodiscard]] constexpr int truncateToInt(double value) {
    if (value != value) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}
// A rectangle given with a negative extent, turned to start at its other
// edge with the extent made positive (INT_MIN's negation stops at INT_MAX).
constexpr void flipNegative(int& start, int& extent) {
    if (extent >= 0) return;
    start = saturatingAdd(start, extent);
    extent = extent == INT_MIN ? INT_MAX : -extent;
}

}  // namespace kit::kithelper
