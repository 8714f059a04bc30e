/*
 * Setters of the grid layout factory, each writing straight into the shared prototype and
 * returning the same factory, plus the field-by-field copy that create relies on.
 */
#include "kitx/ui/layout/GridLayoutFactory.h"

#include "kit/kithelper/Saturating.h"

namespace kitx::ui::layout {

// Builds a fresh layout field by field, so the prototype and every layout handed out never share
// state; a field not listed here keeps the new layout's default.
Ref<GridLayout> GridLayoutFactory::copyLayout(const GridLayout& source) {
    auto copy = kit::make<GridLayout>(source.numColumns, source.makeColumnsEqualWidth);
    copy->horizontalSpacing = source.horizontalSpacing;
    copy->verticalSpacing = source.verticalSpacing;
    copy->marginWidth = source.marginWidth;
    copy->marginHeight = source.marginHeight;
    copy->marginLeft = source.marginLeft;
    copy->marginRight = source.marginRight;
    copy->marginTop = source.marginTop;
    copy->marginBottom = source.marginBottom;
    return copy;
}

Ref<GridLayoutFactory> GridLayoutFactory::equalWidth(bool equal) {
    layout->makeColumnsEqualWidth = equal;
    // A new Ref to this same factory keeps the chain going; layouts created earlier are copies and
    // keep their old values.
    return Ref<GridLayoutFactory>(this);
}

Ref<GridLayoutFactory> GridLayoutFactory::spacing(int hSpacing, int vSpacing) {
    layout->horizontalSpacing = hSpacing;
    layout->verticalSpacing = vSpacing;
    return Ref<GridLayoutFactory>(this);
}

Ref<GridLayoutFactory> GridLayoutFactory::margins(int width, int height) {
    layout->marginWidth = width;
    layout->marginHeight = height;
    return Ref<GridLayoutFactory>(this);
}

Ref<GridLayoutFactory> GridLayoutFactory::extendedMargins(int left, int right, int top, int bottom) {
    layout->marginLeft = left;
    layout->marginRight = right;
    layout->marginTop = top;
    layout->marginBottom = bottom;
    return Ref<GridLayoutFactory>(this);
}

Ref<GridLayoutFactory> GridLayoutFactory::extendedMargins(const kit::graphics::Rectangle& trim) {
    // Caller values: the sums stay at the int limits rather than overflow.
    using kit::kithelper::saturatingAdd;
    using kit::kithelper::saturatingSub;
    // For trim (-5, -3, 10, 6): left 5, right -5 + 10 = 5, top 3, bottom -3 + 6 = 3; an x of the
    // int minimum gives left the int maximum.
    return extendedMargins(saturatingSub(0, trim.x), saturatingAdd(trim.x, trim.width), saturatingSub(0, trim.y),
                           saturatingAdd(trim.y, trim.height));
}

Ref<GridLayoutFactory> GridLayoutFactory::numColumns(int columns) {
    layout->numColumns = columns;
    return Ref<GridLayoutFactory>(this);
}

}  // namespace kitx::ui::layout
