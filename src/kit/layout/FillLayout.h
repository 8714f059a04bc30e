// Lays all children out in one row (KIT::HORIZONTAL) or one column
// (KIT::VERTICAL) of equal cells that together fill the client area.
#pragma once

#include <string>

#include "kit/layout/HostedLayout.h"

namespace kit::layout {

class FillLayout : public HostedLayout {
public:
    using HostedLayout::computeSize;
    using HostedLayout::flushCache;
    using HostedLayout::layout;

    std::string toString() const override;
    graphics::Point computeSize(LayoutHost& host, int wHint, int hHint, bool flushCache) override;
    // Places the children without measuring them; flushCache is not used.
    void layout(LayoutHost& host, bool flushCache) override;
    virtual graphics::Point computeChildSize(LayoutChild& child, int wHint, int hHint, bool flushCache);
    virtual std::string getName() const { return "FillLayout"; }

    int type = 0x100;  // KIT::HORIZONTAL; KIT::VERTICAL stacks the cells
    int marginWidth = 0;
    int marginHeight = 0;
    int spacing = 0;

protected:
    void flushData(Object* data) override;
};

}  // namespace kit::layout
