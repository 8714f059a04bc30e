/*
 * Builds GridData values through chained setters. Each setter writes into the factory's own data
 * and returns a reference to the same factory, so calls can be strung together. fillDefaults
 * starts from data that fills its cell both ways, grabs no space and has a minimum size of 1 by 1.
 * copyData makes a fresh GridData from an existing one.
 */
#include "kitx/ui/layout/GridDataFactory.h"

#include <initializer_list>

#include "kit/KIT.h"
#include "kit/kithelper/exceptions.h"

namespace kitx::ui::layout {

using kit::KIT;

Ref<GridDataFactory> GridDataFactory::fillDefaults() {
    auto prototype = kit::make<GridData>(KIT::FILL, KIT::FILL, GridData::Grab::none, GridData::Grab::none);
    prototype->minimumWidth = 1;
    prototype->minimumHeight = 1;
    return kit::make<GridDataFactory>(prototype);
}

// The constructor takes alignment, grab and span; the exclude flag, hints, indents and minimum
// sizes are copied one by one afterwards.
Ref<GridData> GridDataFactory::copyData(const GridData& source) {
    auto copy = kit::make<GridData>(
        source.horizontalAlignment, source.verticalAlignment, GridData::Grab{source.grabExcessHorizontalSpace},
        GridData::Grab{source.grabExcessVerticalSpace}, source.horizontalSpan, source.verticalSpan);
    copy->exclude = source.exclude;
    copy->heightHint = source.heightHint;
    copy->horizontalIndent = source.horizontalIndent;
    copy->minimumHeight = source.minimumHeight;
    copy->minimumWidth = source.minimumWidth;
    copy->verticalIndent = source.verticalIndent;
    copy->widthHint = source.widthHint;
    return copy;
}

Ref<GridDataFactory> GridDataFactory::span(int hSpan, int vSpan) {
    data->horizontalSpan = hSpan;
    data->verticalSpan = vSpan;
    return Ref<GridDataFactory>(this);
}

Ref<GridDataFactory> GridDataFactory::hint(int xHint, int yHint) {
    data->widthHint = xHint;
    data->heightHint = yHint;
    return Ref<GridDataFactory>(this);
}

namespace {

// A linear scan of the accepted values; an empty list accepts nothing.
bool oneOf(int value, std::initializer_list<int> accepted) {
    for (int a : accepted)
        if (value == a) return true;
    return false;
}

}  // namespace

// Both values are checked before either is written, so a rejected call leaves the data unchanged.
// Horizontal also accepts LEFT and RIGHT, and vertical also accepts TOP and BOTTOM; both take the
// KIT and GridData forms of CENTER and END.
Ref<GridDataFactory> GridDataFactory::align(int hAlign, int vAlign) {
    if (!oneOf(hAlign, {KIT::BEGINNING, KIT::CENTER, GridData::CENTER, KIT::END, GridData::END, KIT::FILL, KIT::LEFT,
                        KIT::RIGHT}))
        throw kit::kithelper::IllegalArgumentException();
    if (!oneOf(vAlign, {KIT::BEGINNING, KIT::CENTER, GridData::CENTER, KIT::END, GridData::END, KIT::FILL, KIT::TOP,
                        KIT::BOTTOM}))
        throw kit::kithelper::IllegalArgumentException();
    data->horizontalAlignment = hAlign;
    data->verticalAlignment = vAlign;
    return Ref<GridDataFactory>(this);
}

Ref<GridDataFactory> GridDataFactory::indent(int hIndent, int vIndent) {
    data->horizontalIndent = hIndent;
    data->verticalIndent = vIndent;
    return Ref<GridDataFactory>(this);
}

Ref<GridDataFactory> GridDataFactory::grab(GridData::Grab horizontal, GridData::Grab vertical) {
    // Only Grab::excess turns grabbing on; any other value turns it off.
    data->grabExcessHorizontalSpace = horizontal == GridData::Grab::excess;
    data->grabExcessVerticalSpace = vertical == GridData::Grab::excess;
    return Ref<GridDataFactory>(this);
}

Ref<GridDataFactory> GridDataFactory::minSize(int minX, int minY) {
    data->minimumWidth = minX;
    data->minimumHeight = minY;
    return Ref<GridDataFactory>(this);
}

Ref<GridDataFactory> GridDataFactory::exclude(bool excluded) {
    data->exclude = excluded;
    return Ref<GridDataFactory>(this);
}

}  // namespace kitx::ui::layout
