/*
 * Places every child of a layout host on one shared rectangle, the client area less the margins on
 * each side, and shows only the child whose target is topControl. computeSize takes the largest
 * preferred width and height among the children, adds twice each margin, and passes the result
 * through hinted with the caller's hints. toString names each margin only when it is not 0, and
 * the top control only when one is set.
 */
#include "kit/custom/StackLayout.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/layout/IntRange.h"
#include "kit/layout/LayoutText.h"

namespace kit::custom {

graphics::Point StackLayout::computeSize(layout::LayoutHost& host, int wHint, int hHint, bool flushCache) {
    int maxWidth = 0, maxHeight = 0;
    // Every child is asked with the same hints. The widest and the tallest may be different
    // children, so the result can be larger than any one child's size.
    for (layout::LayoutChild* child : host.getChildren()) {
        graphics::Point size = child->computeSize(wHint, hHint, flushCache);
        maxWidth = std::max(size.x, maxWidth);
        maxHeight = std::max(size.y, maxHeight);
    }
    // In 64 bits: a margin near the end of int passes it.
    return hinted({layout::clampToInt(maxWidth + 2 * int64_t{marginWidth}),
                   layout::clampToInt(maxHeight + 2 * int64_t{marginHeight})},
                  wHint, hHint);
}

void StackLayout::layout(layout::LayoutHost& host, bool) {
    const graphics::Rectangle client = host.getClientArea();
    // For example, a client area of (0, 0, 100, 50) with marginWidth 5 and marginHeight 3 gives
    // (5, 3, 90, 44) to every child.
    const graphics::Rectangle area(layout::clampToInt(int64_t{client.x} + marginWidth),
                                   layout::clampToInt(int64_t{client.y} + marginHeight),
                                   layout::clampToInt(client.width - 2 * int64_t{marginWidth}),
                                   layout::clampToInt(client.height - 2 * int64_t{marginHeight}));
    for (layout::LayoutChild* child : host.getChildren()) {
        child->setBounds(area.x, area.y, area.width, area.height);
        // A child is shown when its target is the same object as topControl. With no topControl,
        // every child is hidden.
        child->setVisible(topControl && child->target() == topControl.get());
    }
}

std::string StackLayout::toString() const {
    layout::LayoutText text(getName());
    text.fieldUnless("marginWidth", marginWidth, 0).fieldUnless("marginHeight", marginHeight, 0);
    if (topControl) text.field("topControl", topControl->toString());
    return text.str();
}

}  // namespace kit::custom
