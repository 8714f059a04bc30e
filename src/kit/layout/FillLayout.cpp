/*
 * Measures and places the children of a fill layout and keeps one FillData per child as its layout
 * data. computeSize splits a hint evenly among the children, measures each one through
 * computeChildSize, and multiplies the largest size along the axis by the count, adding spacing
 * and margins. layout divides the client area without measuring. Sums are kept in 64 bits and
 * brought back into int at the end.
 */
#include "kit/layout/FillLayout.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/layout/FillData.h"
#include "kit/layout/IntRange.h"
#include "kit/layout/LayoutText.h"

namespace kit::layout {

graphics::Point FillData::computeSize(LayoutChild& child, int wHint, int hHint, bool flushCache) {
    if (flushCache) flush();
    // Every request is answered afresh from the two cached measurements.
    cacheWidth = cacheHeight = -1;
    measure(child, KIT::DEFAULT, KIT::DEFAULT, wHint, hHint, flushCache);
    return {cacheWidth, cacheHeight};
}

void FillData::flushCache() { flush(); }

namespace {
FillData* fillDataOf(LayoutChild& child) { return dynamic_cast<FillData*>(child.getLayoutData().get()); }
}  // namespace

graphics::Point FillLayout::computeChildSize(LayoutChild& child, int wHint, int hHint, bool flushCache) {
    // A child whose layout data is null, or of another type, gets a new FillData, which replaces
    // that data.
    Ref<FillData> data(fillDataOf(child));
    if (!data) {
        data = make<FillData>();
        child.setLayoutData(data);
    }
    // With no hints there is nothing to trim. Otherwise a given hint loses the child's trim,
    // floored at 0, and a DEFAULT hint stays DEFAULT: wHint 100 with a trim of 4 asks for 96, and
    // wHint 3 asks for 0.
    if (wHint == KIT::DEFAULT && hHint == KIT::DEFAULT) return data->computeSize(child, wHint, hHint, flushCache);
    graphics::Point trim = child.trim();
    int w = wHint == KIT::DEFAULT ? wHint : std::max(0, wHint - trim.x);
    int h = hHint == KIT::DEFAULT ? hHint : std::max(0, hHint - trim.y);
    return data->computeSize(child, w, h, flushCache);
}

void FillLayout::flushData(Object* data) {
    // Layout data of any other type is left as it is.
    if (auto* fill = dynamic_cast<FillData*>(data)) fill->flushCache();
}

graphics::Point FillLayout::computeSize(LayoutHost& host, int wHint, int hHint, bool flushCache) {
    const auto& children = host.getChildren();
    int count = static_cast<int>(children.size());
    int maxWidth = 0, maxHeight = 0;
    // In 64 bits: a spacing, margin or child size near the end of int passes it.
    const int64_t gaps = count > 0 ? int64_t{count - 1} * spacing : 0;
    for (LayoutChild* child : children) {
        int w = wHint, h = hHint;
        // Along the axis, each child is offered an equal share of the hint minus the gaps: wHint
        // 100, three children and spacing 5 give gaps of 10 and 30 each. With no children the loop
        // never runs, so count is never zero in the division.
        if (type == KIT::HORIZONTAL && wHint != KIT::DEFAULT)
            w = clampToInt(std::max<int64_t>(0, (wHint - gaps) / count));
        if (type == KIT::VERTICAL && hHint != KIT::DEFAULT)
            h = clampToInt(std::max<int64_t>(0, (hHint - gaps) / count));
        graphics::Point size = computeChildSize(*child, w, h, flushCache);
        maxWidth = std::max(maxWidth, size.x);
        maxHeight = std::max(maxHeight, size.y);
    }
    int64_t width, height;
    if (type == KIT::HORIZONTAL) {
        // Every cell is as wide as the widest child, so three children at most 30 wide, with
        // spacing 5, need 100.
        width = int64_t{count} * maxWidth + gaps;
        height = maxHeight;
    } else {
        width = maxWidth;
        height = int64_t{count} * maxHeight + gaps;
    }
    return hinted({clampToInt(width + 2 * int64_t{marginWidth}), clampToInt(height + 2 * int64_t{marginHeight})}, wHint,
                  hHint);
}

void FillLayout::layout(LayoutHost& host, bool) {
    graphics::Rectangle area = host.getClientArea();
    const auto& children = host.getChildren();
    int count = static_cast<int>(children.size());
    // Returning here keeps count from being zero in the division below.
    if (count == 0) return;
    // In 64 bits, as in computeSize; each bound is brought back into int.
    int64_t width = area.width - 2 * int64_t{marginWidth}, height = area.height - 2 * int64_t{marginHeight};
    bool horizontal = type == KIT::HORIZONTAL;
    // length is a reference to the axis dimension, so removing the gaps changes width or height in
    // place.
    int64_t& length = horizontal ? width : height;
    length -= int64_t{count - 1} * spacing;
    // The leftover pixels of the division go to the first and last cells,
    // the last one taking the larger half.
    int64_t cell = length / count, extra = length % count;
    int64_t x = int64_t{area.x} + marginWidth, y = int64_t{area.y} + marginHeight;
    // For example, 92 pixels over three cells give cell 30 and extra 2: the first cell gets 31,
    // the middle 30 and the last 31. With extra 1, only the last cell grows.
    for (int i = 0; i < count; ++i) {
        int64_t size = cell;
        if (i == 0)
            size += extra / 2;
        else if (i == count - 1)
            size += (extra + 1) / 2;
        if (horizontal) {
            // Across the axis, each cell spans the whole area minus the margins.
            children[i]->setBounds(clampToInt(x), clampToInt(y), clampToInt(size), clampToInt(height));
            x += size + spacing;
        } else {
            children[i]->setBounds(clampToInt(x), clampToInt(y), clampToInt(width), clampToInt(size));
            y += size + spacing;
        }
    }
}

std::string FillLayout::toString() const {
    // Any type other than KIT::VERTICAL prints as KIT.HORIZONTAL.
    return LayoutText(getName())
        .field("type", type == KIT::VERTICAL ? "KIT.VERTICAL" : "KIT.HORIZONTAL")
        .fieldUnless("marginWidth", marginWidth, 0)
        .fieldUnless("marginHeight", marginHeight, 0)
        .fieldUnless("spacing", spacing, 0)
        .str();
}

}  // namespace kit::layout
