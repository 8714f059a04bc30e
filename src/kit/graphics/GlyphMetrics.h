// Fixed glyph metrics that replace a font's in a text style: every glyph of
// the range is `width` wide and the range's line has this ascent and descent.
#pragma once

#include <string>

#include "kit/kithelper/Object.h"

namespace kit::graphics {

class GlyphMetrics : public Object {
public:
    GlyphMetrics(int ascent_, int descent_, int width_) : ascent(ascent_), descent(descent_), width(width_) {}

    std::string toString() const override {
        return "GlyphMetrics {" + std::to_string(ascent) + ", " + std::to_string(descent) + ", " +
               std::to_string(width) + "}";
    }

    int ascent = 0;
    int descent = 0;
    int width = 0;
};

}  // namespace kit::graphics
