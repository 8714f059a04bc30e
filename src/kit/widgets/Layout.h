// Sizes and places the children of a composite.
//
// The composite calls computeSize only from its own computeSize, flushCache
// only from changed and layoutControls, and layout only when a layout
// request is run.
#pragma once

#include "kit/graphics/Point.h"
#include "kit/kithelper/Object.h"

namespace kit::widgets {

class Composite;
class Control;

class Layout : public Object {
public:
    // Preferred size of the composite's client area; a hint of KIT::DEFAULT
    // asks the layout to compute that dimension.
    virtual graphics::Point computeSize(Composite* composite, int wHint, int hHint, bool flushCache) = 0;
    // Drops what the layout cached about one child; true when it did.
    virtual bool flushCache(Control* control) { return false; }
    virtual void layout(Composite* composite, bool flushCache) = 0;
};

}  // namespace kit::widgets
