// The segments of a path: one toolkit segment type per segment
// (KIT::PATH_MOVE_TO .. KIT::PATH_CLOSE) and the x, y pairs they take, in
// order (one pair for a move or line, two for a quadratic, three for a
// cubic curve, none for a close).
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kithelper/Object.h"

namespace kit::graphics {

class PathData : public Object {
public:
    std::vector<int8_t> types;
    std::vector<float> points;
};

}  // namespace kit::graphics
