// Gives every child of a composite default grid data chosen from the
// child's kind and style.
#pragma once

#include "kit/graphics/Point.h"
#include "kitx/ui/layout/GridDataFactory.h"

namespace kit::widgets {
class Composite;
class Control;
}  // namespace kit::widgets

namespace kitx::ui::layout {

class LayoutGenerator {
public:
    LayoutGenerator() = delete;

    static inline const kit::graphics::Point defaultSize{150, 150};
    static constexpr int wrapSize = 350;
    // Left and vertically centred, grabbing nothing.
    static Ref<GridDataFactory> nonWrappingLabelData();

    // Applies defaultsFor to each child, in order, that has no layout data.
    static void generate(kit::widgets::Composite* composite);
    // Raises RuntimeException for a control class it does not know.
    static Ref<GridDataFactory> defaultsFor(kit::widgets::Control* control);
};

}  // namespace kitx::ui::layout
