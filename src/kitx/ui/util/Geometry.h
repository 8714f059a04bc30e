// Point arithmetic for placing windows and tool tips.
#pragma once

#include <cstdint>

#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/kithelper/Saturating.h"

namespace kitx::ui::util {

class Geometry {
public:
    Geometry() = delete;

    // (dx² + dy²) in 32-bit arithmetic that wraps as the platform's integers do.
    static int distanceSquared(const kit::graphics::Point& p1, const kit::graphics::Point& p2) {
        const auto dx = static_cast<uint32_t>(p1.x) - static_cast<uint32_t>(p2.x);
        const auto dy = static_cast<uint32_t>(p1.y) - static_cast<uint32_t>(p2.y);
        return static_cast<int>(dx * dx + dy * dy);
    }
    static kit::graphics::Point max(const kit::graphics::Point& p1, const kit::graphics::Point& p2) {
        return kit::graphics::Point(p1.x > p2.x ? p1.x : p2.x, p1.y > p2.y ? p1.y : p2.y);
    }
    // Each half truncated towards zero: (0, 0, -3, 5) gives (-1, 2). A
    // centre beyond int stops at its end, where the rectangle lies.
    static kit::graphics::Point centerPoint(const kit::graphics::Rectangle& r) {
        return kit::graphics::Point(kit::kithelper::saturatingAdd(r.x, r.width / 2),
                                    kit::kithelper::saturatingAdd(r.y, r.height / 2));
    }
};

}  // namespace kitx::ui::util
