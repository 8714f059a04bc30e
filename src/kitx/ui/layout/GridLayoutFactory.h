// Builds grid layouts in one chained expression: each setter changes the
// prototype and answers the same factory; create hands out copies.
#pragma once

#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/layout/GridLayout.h"

namespace kit::widgets {
class Composite;
}

namespace kitx::ui::layout {

using kit::Object;
using kit::Ref;
using kit::layout::GridLayout;

class GridLayoutFactory : public Object {
public:
    explicit GridLayoutFactory(Ref<GridLayout> prototype) : layout(std::move(prototype)) {}

    // No margins and the standard spacing of the dialog font (needs the
    // calling thread's display).
    [[nodiscard]] static Ref<GridLayoutFactory> fillDefaults();
    [[nodiscard]] static Ref<GridLayout> copyLayout(const GridLayout& source);

    Ref<GridLayoutFactory> equalWidth(bool equal);
    Ref<GridLayoutFactory> spacing(int hSpacing, int vSpacing);
    Ref<GridLayoutFactory> spacing(const kit::graphics::Point& gaps) { return spacing(gaps.x, gaps.y); }
    Ref<GridLayoutFactory> margins(int width, int height);
    Ref<GridLayoutFactory> margins(const kit::graphics::Point& size) { return margins(size.x, size.y); }
    Ref<GridLayoutFactory> extendedMargins(int left, int right, int top, int bottom);
    // The trim a rectangle around (0, 0, 0, 0) describes: left = -x,
    // top = -y, right = x + width, bottom = y + height, each kept within the
    // int range.
    Ref<GridLayoutFactory> extendedMargins(const kit::graphics::Rectangle& trim);
    Ref<GridLayoutFactory> numColumns(int columns);

    [[nodiscard]] Ref<GridLayout> create() const { return copyLayout(*layout); }
    [[nodiscard]] Ref<GridLayoutFactory> copy() const { return kit::make<GridLayoutFactory>(create()); }
    void applyTo(kit::widgets::Composite* composite) const;
    // Applies the layout, then gives every child without layout data the
    // grid data its kind calls for.
    void generateLayout(kit::widgets::Composite* composite) const;

    Ref<GridLayout> layout;
};

}  // namespace kitx::ui::layout
