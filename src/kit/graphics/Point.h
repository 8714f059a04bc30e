// Stand-in until the imagedata branch lands.
#pragma once

namespace kit::graphics {

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace kit::graphics
