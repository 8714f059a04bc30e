// Something a graphics context can draw on: it lends out a device context
// and takes it back.
#pragma once

#include "kit/graphics/Win32.h"

namespace kit::graphics {

class GCData;

class Drawable {
public:
    virtual ~Drawable() = default;
    // A device context to draw with; `data` (may be null) receives the
    // drawable's drawing defaults.
    virtual HDC internalNewGC(GCData* data) = 0;
    virtual void internalDisposeGC(HDC hdc, GCData* data) = 0;
};

}  // namespace kit::graphics
