// Lays all children out in one row (KIT::HORIZONTAL) or one column
// (KIT::VERTICAL) of equal cells that together fill the client area.
#pragma once

#include <string>

#include "kit/layout/LayoutHost.h"
#include "kit/widgets/Layout.h"

namespace kit::layout {

class FillLayout : public widgets::Layout {
public:
    std::string toString() const override;
    graphics::Point computeSize(widgets::Composite* composite, int wHint, int hHint, bool flushCache) override;
    bool flushCache(widgets::Control* control) override;
    void layout(widgets::Composite* composite, bool flushCache) override;
    virtual graphics::Point computeChildSize(LayoutChild& child, int wHint, int hHint, bool flushCache);
    virtual std::string getName() const { return "FillLayout"; }

    // The window-free operations the protocol runs on.
    graphics::Point computeSize(LayoutHost& host, int wHint, int hHint, bool flushCache);
    void layout(LayoutHost& host);
    bool flushCache(LayoutChild& child);

    int type = 0x100;  // KIT::HORIZONTAL; KIT::VERTICAL stacks the cells
    int marginWidth = 0;
    int marginHeight = 0;
    int spacing = 0;
};

}  // namespace kit::layout
