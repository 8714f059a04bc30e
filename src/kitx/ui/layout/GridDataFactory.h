// Builds grid data in one chained expression: each setter changes the
// prototype and answers the same factory; create hands out copies.
#pragma once

#include "kit/graphics/Point.h"
#include "kit/layout/GridData.h"

namespace kit::widgets {
class Control;
}

namespace kitx::ui::layout {

using kit::Object;
using kit::Ref;
using kit::layout::GridData;

class GridDataFactory : public Object {
public:
    explicit GridDataFactory(Ref<GridData> prototype) : data(std::move(prototype)) {}

    // Fill both ways, minimum size 1 x 1, everything else as a new GridData.
    [[nodiscard]] static Ref<GridDataFactory> fillDefaults();
    [[nodiscard]] static Ref<GridData> copyData(const GridData& source);

    Ref<GridDataFactory> span(int hSpan, int vSpan);
    Ref<GridDataFactory> span(const kit::graphics::Point& spans) { return span(spans.x, spans.y); }
    Ref<GridDataFactory> hint(int xHint, int yHint);
    Ref<GridDataFactory> hint(const kit::graphics::Point& hints) { return hint(hints.x, hints.y); }
    // Raises IllegalArgumentException for an alignment the direction does
    // not know (the horizontal one is checked first).
    Ref<GridDataFactory> align(int hAlign, int vAlign);
    Ref<GridDataFactory> indent(int hIndent, int vIndent);
    Ref<GridDataFactory> indent(const kit::graphics::Point& indents) { return indent(indents.x, indents.y); }
    Ref<GridDataFactory> grab(GridData::Grab horizontal, GridData::Grab vertical);
    Ref<GridDataFactory> minSize(int minX, int minY);
    Ref<GridDataFactory> minSize(const kit::graphics::Point& min) { return minSize(min.x, min.y); }
    Ref<GridDataFactory> exclude(bool excluded);

    [[nodiscard]] Ref<GridData> create() const { return copyData(*data); }
    [[nodiscard]] Ref<GridDataFactory> copy() const { return kit::make<GridDataFactory>(create()); }
    // Gives the control a copy of the prototype as its layout data.
    void applyTo(kit::widgets::Control* control) const;

    Ref<GridData> data;
};

}  // namespace kitx::ui::layout
