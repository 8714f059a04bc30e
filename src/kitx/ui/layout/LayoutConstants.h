// The standard margins, spacing and least button size, in pixels of the
// dialog font, computed together on first use.
#pragma once

#include "kit/graphics/Point.h"

namespace kitx::ui::layout {

class LayoutConstants {
public:
    LayoutConstants() = delete;
    // The shared points, not copies. The first call needs the calling
    // thread's display.
    static const kit::graphics::Point& getMargins();
    static const kit::graphics::Point& getSpacing();
    static const kit::graphics::Point& getMinButtonSize();
};

}  // namespace kitx::ui::layout
