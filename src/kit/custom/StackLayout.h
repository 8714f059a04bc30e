// Stacks all children of a composite on top of each other, each filling the
// client area less the margins, and shows only the top control.
#pragma once

#include <string>

#include "kit/layout/LayoutHost.h"
#include "kit/widgets/Layout.h"

namespace kit::custom {

class StackLayout : public widgets::Layout {
public:
    std::string toString() const override;
    graphics::Point computeSize(widgets::Composite* composite, int wHint, int hHint, bool flushCache) override;
    bool flushCache(widgets::Control*) override { return true; }
    void layout(widgets::Composite* composite, bool flushCache) override;
    virtual std::string getName() const { return "StackLayout"; }

    // The window-free operations the protocol runs on.
    graphics::Point computeSize(layout::LayoutHost& host, int wHint, int hHint, bool flushCache);
    void layout(layout::LayoutHost& host);

    int marginWidth = 0;
    int marginHeight = 0;
    Ref<Object> topControl;  // the one child shown; none hides them all
};

}  // namespace kit::custom
