// Layout data of one child of a grid layout: its alignment inside its cell,
// indents, spans, share of surplus space, size hints and minimum sizes.
//
// It also caches the child's measurements: the size of the current pass, the
// last size measured with the data's own hints and the last one measured
// with other hints (a wrap width), so repeated passes do not ask the control
// again.
#pragma once

#include <string>

#include "kit/graphics/Point.h"
#include "kit/kithelper/Object.h"
#include "kit/layout/MeasureCache.h"

namespace kit::layout {

class GridData : public Object, public MeasureCache {
public:
    // Alignments of the grid's own (KIT::BEGINNING and KIT::FILL, the
    // direction-specific KIT::LEFT, RIGHT, TOP, BOTTOM, CENTER and END are
    // accepted as well).
    static constexpr int BEGINNING = 1;
    static constexpr int CENTER = 2;
    static constexpr int END = 3;
    static constexpr int FILL = 4;

    // Style bits of the one-argument constructor.
    static constexpr int VERTICAL_ALIGN_BEGINNING = 0x2;
    static constexpr int VERTICAL_ALIGN_CENTER = 0x4;
    static constexpr int VERTICAL_ALIGN_END = 0x8;
    static constexpr int VERTICAL_ALIGN_FILL = 0x10;
    static constexpr int HORIZONTAL_ALIGN_BEGINNING = 0x20;
    static constexpr int HORIZONTAL_ALIGN_CENTER = 0x40;
    static constexpr int HORIZONTAL_ALIGN_END = 0x80;
    static constexpr int HORIZONTAL_ALIGN_FILL = 0x100;
    static constexpr int GRAB_HORIZONTAL = 0x200;
    static constexpr int GRAB_VERTICAL = 0x400;
    static constexpr int FILL_VERTICAL = VERTICAL_ALIGN_FILL | GRAB_VERTICAL;
    static constexpr int FILL_HORIZONTAL = HORIZONTAL_ALIGN_FILL | GRAB_HORIZONTAL;
    static constexpr int FILL_BOTH = FILL_VERTICAL | FILL_HORIZONTAL;

    // Whether a direction takes a share of surplus space.
    enum class Grab : bool { none = false, excess = true };

    GridData() = default;
    explicit GridData(int style);
    GridData(int hAlign, int vAlign, Grab grabH, Grab grabV);
    GridData(int hAlign, int vAlign, Grab grabH, Grab grabV, int hSpan, int vSpan);

    std::string toString() const override;
    // Fills cacheWidth and cacheHeight, measuring the child only when neither
    // cached measurement was made with these hints.
    virtual void computeSize(LayoutChild& child, int wHint, int hHint, bool flushCache);
    virtual void flushCache();
    virtual std::string getName() const { return "GridData"; }

    int verticalAlignment = CENTER;
    int horizontalAlignment = BEGINNING;
    int widthHint = -1;
    int heightHint = -1;
    int horizontalIndent = 0;
    int verticalIndent = 0;
    int horizontalSpan = 1;
    int verticalSpan = 1;
    bool grabExcessHorizontalSpace = false;
    bool grabExcessVerticalSpace = false;
    int minimumWidth = 0;  // 0: none; -1: the measured width
    int minimumHeight = 0;
    bool exclude = false;
};

}  // namespace kit::layout
