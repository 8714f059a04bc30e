// Stacks all children of a composite on top of each other, each filling the
// client area less the margins, and shows only the top control.
#pragma once

#include <string>

#include "kit/layout/HostedLayout.h"

namespace kit::custom {

class StackLayout : public layout::HostedLayout {
public:
    using HostedLayout::computeSize;
    using HostedLayout::layout;

    std::string toString() const override;
    graphics::Point computeSize(layout::LayoutHost& host, int wHint, int hHint, bool flushCache) override;
    void layout(layout::LayoutHost& host, bool flushCache) override;
    virtual std::string getName() const { return "StackLayout"; }

    int marginWidth = 0;
    int marginHeight = 0;
    Ref<Object> topControl;  // the one child shown; none hides them all
};

}  // namespace kit::custom
