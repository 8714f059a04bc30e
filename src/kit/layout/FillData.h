// What a fill layout remembers about one child: its size measured without
// hints and its size for the last pair of hints.
#pragma once

#include "kit/graphics/Point.h"
#include "kit/kithelper/Object.h"

namespace kit::layout {

class LayoutChild;

class FillData : public Object {
public:
    virtual graphics::Point computeSize(LayoutChild& child, int wHint, int hHint, bool flushCache);
    virtual void flushCache();

    int defaultWidth = -1, defaultHeight = -1;
    int currentWhint = 0, currentHhint = 0, currentWidth = -1, currentHeight = -1;
};

}  // namespace kit::layout
