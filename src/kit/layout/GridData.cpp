/*
 * Sets up a grid child's layout data from style bits or from explicit alignments, grabs and spans.
 * It measures the child through the shared measure cache with widthHint and heightHint, and it
 * prints the data. Spans are stored as given: the grid layout clamps them to at least 1 and at
 * most the column count and 1024 when it places cells.
 */
#include "kit/layout/GridData.h"

#include "kit/KIT.h"
#include "kit/layout/LayoutHost.h"
#include "kit/layout/LayoutText.h"

namespace kit::layout {

// Bits left clear keep the defaults, vertical CENTER and horizontal BEGINNING;
// VERTICAL_ALIGN_CENTER | VERTICAL_ALIGN_END gives END, and FILL_BOTH gives FILL and a grab in
// both directions.
GridData::GridData(int style) {
    // Later bits win, in this order.
    if (style & VERTICAL_ALIGN_BEGINNING) verticalAlignment = BEGINNING;
    if (style & VERTICAL_ALIGN_CENTER) verticalAlignment = CENTER;
    if (style & VERTICAL_ALIGN_FILL) verticalAlignment = FILL;
    if (style & VERTICAL_ALIGN_END) verticalAlignment = END;
    if (style & HORIZONTAL_ALIGN_BEGINNING) horizontalAlignment = BEGINNING;
    if (style & HORIZONTAL_ALIGN_CENTER) horizontalAlignment = CENTER;
    if (style & HORIZONTAL_ALIGN_FILL) horizontalAlignment = FILL;
    if (style & HORIZONTAL_ALIGN_END) horizontalAlignment = END;
    grabExcessHorizontalSpace = (style & GRAB_HORIZONTAL) != 0;
    grabExcessVerticalSpace = (style & GRAB_VERTICAL) != 0;
}

// Spans of 1 in both directions.
GridData::GridData(int hAlign, int vAlign, Grab grabH, Grab grabV) : GridData(hAlign, vAlign, grabH, grabV, 1, 1) {}

GridData::GridData(int hAlign, int vAlign, Grab grabH, Grab grabV, int hSpan, int vSpan)
    : verticalAlignment(vAlign),
      horizontalAlignment(hAlign),
      horizontalSpan(hSpan),
      verticalSpan(vSpan),
      grabExcessHorizontalSpace(grabH == Grab::excess),
      grabExcessVerticalSpace(grabV == Grab::excess) {}

void GridData::computeSize(LayoutChild& child, int wHint, int hHint, bool flushCache) {
    measure(child, widthHint, heightHint, wHint, hHint, flushCache);
}

void GridData::flushCache() { flush(); }

namespace {

std::string alignmentName(int alignment) {
    // Case labels must be distinct, so the KIT values here differ from the grid's 1 to 4.
    // BEGINNING and FILL print under KIT names, and any other value prints as Undefined with its
    // number.
    switch (alignment) {
    case GridData::BEGINNING: return "KIT.BEGINNING";
    case GridData::CENTER: return "GridData.CENTER";
    case GridData::END: return "GridData.END";
    case GridData::FILL: return "KIT.FILL";
    case KIT::LEFT: return "KIT.LEFT";
    case KIT::RIGHT: return "KIT.RIGHT";
    case KIT::TOP: return "KIT.TOP";
    case KIT::BOTTOM: return "KIT.BOTTOM";
    case KIT::CENTER: return "KIT.CENTER";
    case KIT::END: return "KIT.END";
    default: return "Undefined " + std::to_string(alignment);
    }
}

}  // namespace

std::string GridData::toString() const {
    // Alignments are always listed; the number fields appear only when they differ from their
    // defaults.
    return LayoutText(getName())
        .field("horizontalAlignment", alignmentName(horizontalAlignment))
        .fieldUnless("horizontalIndent", horizontalIndent, 0)
        .fieldUnless("horizontalSpan", horizontalSpan, 1)
        .flag("grabExcessHorizontalSpace", grabExcessHorizontalSpace)
        .fieldUnless("widthHint", widthHint, -1)
        .fieldUnless("minimumWidth", minimumWidth, 0)
        .field("verticalAlignment", alignmentName(verticalAlignment))
        .fieldUnless("verticalIndent", verticalIndent, 0)
        .fieldUnless("verticalSpan", verticalSpan, 1)
        .flag("grabExcessVerticalSpace", grabExcessVerticalSpace)
        .fieldUnless("heightHint", heightHint, -1)
        .fieldUnless("minimumHeight", minimumHeight, 0)
        .flag("exclude", exclude)
        .str();
}

}  // namespace kit::layout
