// An integer position.
#pragma once

#include <string>

#include "kit/kithelper/Object.h"

namespace kit::graphics {

class Point : public Object {
public:
    Point(int x, int y) : x(x), y(y) {}

    std::string toString() const override;
    // Swapped coordinates hash alike: (3, 5) and (5, 3) both give 6, and equality still tells them
    // apart.
    uint32_t toHash() const override { return static_cast<uint32_t>(x ^ y); }
    bool opEquals(const Object* other) const override;

    friend bool operator==(const Point& a, const Point& b) noexcept { return a.x == b.x && a.y == b.y; }

    int x;
    int y;
};

}  // namespace kit::graphics
