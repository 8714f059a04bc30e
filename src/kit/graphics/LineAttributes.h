// All line attributes of a graphics context in one value: width, style, cap,
// join, dash pattern with its offset, and miter limit.
#pragma once

#include <utility>
#include <vector>

#include "kit/kithelper/Object.h"

namespace kit::graphics {

class LineAttributes : public Object {
public:
    // Note the order: cap and join come before style. An empty dash pattern
    // stands for none.
    LineAttributes(float width, int cap, int join, int style, std::vector<float> dash, float dashOffset,
                   float miterLimit)
        : width(width),
          style(style),
          cap(cap),
          join(join),
          dash(std::move(dash)),
          dashOffset(dashOffset),
          miterLimit(miterLimit) {}

    float width;
    int style;
    int cap;
    int join;
    std::vector<float> dash;
    float dashOffset;
    float miterLimit;
};

}  // namespace kit::graphics
