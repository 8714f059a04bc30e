// The two-entry measurement cache that grid and form data share: the size
// measured with the data's own hints and the last size measured with any
// other hints (a wrap width), so repeated passes do not ask the control.
#pragma once

#include "kit/layout/LayoutHost.h"

namespace kit::layout {

struct MeasureCache {
    int cacheWidth = -1, cacheHeight = -1;  // size used by the current pass
    int defaultWhint = 0, defaultHhint = 0, defaultWidth = -1, defaultHeight = -1;
    int currentWhint = 0, currentHhint = 0, currentWidth = -1, currentHeight = -1;

    // Fills cacheWidth and cacheHeight unless the pass already measured.
    void measure(LayoutChild& child, int ownWidth, int ownHeight, int wHint, int hHint, bool flushCache) {
        if (cacheWidth != -1 && cacheHeight != -1) return;
        bool own = wHint == ownWidth && hHint == ownHeight;
        int& whint = own ? defaultWhint : currentWhint;
        int& hhint = own ? defaultHhint : currentHhint;
        int& width = own ? defaultWidth : currentWidth;
        int& height = own ? defaultHeight : currentHeight;
        if (width == -1 || height == -1 || wHint != whint || hHint != hhint) {
            graphics::Point size = child.computeSize(wHint, hHint, flushCache);
            whint = wHint;
            hhint = hHint;
            width = size.x;
            height = size.y;
        }
        cacheWidth = width;
        cacheHeight = height;
    }
    void flush() { cacheWidth = cacheHeight = defaultWidth = defaultHeight = currentWidth = currentHeight = -1; }
};

}  // namespace kit::layout
