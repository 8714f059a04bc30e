// What a fill layout remembers about one child: its size measured without
// hints (the "default" measurement) and its size for the last pair of hints.
#pragma once

#include "kit/graphics/Point.h"
#include "kit/kithelper/Object.h"
#include "kit/layout/MeasureCache.h"

namespace kit::layout {

class FillData : public Object, public MeasureCache {
public:
    virtual graphics::Point computeSize(LayoutChild& child, int wHint, int hHint, bool flushCache);
    virtual void flushCache();
};

}  // namespace kit::layout
