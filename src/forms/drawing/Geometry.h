// The forms library's geometry values: a point, a size and a rectangle given
// by its top-left corner and its size.
#pragma once

#include <cstdint>

namespace forms::drawing {

struct Point {
    int32_t x = 0;
    int32_t y = 0;

    constexpr Point() = default;
    constexpr Point(int32_t x, int32_t y) : x(x), y(y) {}
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int32_t width = 0;
    int32_t height = 0;

    constexpr Size() = default;
    constexpr Size(int32_t width, int32_t height) : width(width), height(height) {}
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    constexpr Rect() = default;
    constexpr Rect(int32_t x, int32_t y, int32_t width, int32_t height) : x(x), y(y), width(width), height(height) {}
    constexpr Rect(Point location, Size size) : Rect(location.x, location.y, size.width, size.height) {}

    // From an edge record (the system's RECT: left, top, right, bottom).
    template <typename EdgeRecord>
    static constexpr Rect fromRECT(const EdgeRecord& r) {
        return {r.left, r.top, wrap(int64_t{r.right} - r.left), wrap(int64_t{r.bottom} - r.top)};
    }

    constexpr Point location() const { return {x, y}; }
    constexpr Size size() const { return {width, height}; }
    constexpr int32_t right() const { return wrap(int64_t{x} + width); }
    constexpr int32_t bottom() const { return wrap(int64_t{y} + height); }

    // Both far edges count as inside. Sums are taken in 64 bits so a rectangle
    // reaching past the 32-bit range never wraps around to contain nothing.
    constexpr bool contains(int32_t px, int32_t py) const {
        return x <= px && px <= int64_t{x} + width && y <= py && py <= int64_t{y} + height;
    }
    constexpr bool contains(Point p) const { return contains(p.x, p.y); }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;

private:
    // Results kept as 32-bit values wrap like the system's own arithmetic, without overflow.
    static constexpr int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
};

}  // namespace forms::drawing
