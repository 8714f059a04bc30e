#include "kit/custom/StackLayout.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/layout/LayoutText.h"

namespace kit::custom {

graphics::Point StackLayout::computeSize(layout::LayoutHost& host, int wHint, int hHint, bool flushCache) {
    int maxWidth = 0, maxHeight = 0;
    for (layout::LayoutChild* child : host.getChildren()) {
        graphics::Point size = child->computeSize(wHint, hHint, flushCache);
        maxWidth = std::max(size.x, maxWidth);
        maxHeight = std::max(size.y, maxHeight);
    }
    return hinted({maxWidth + 2 * marginWidth, maxHeight + 2 * marginHeight}, wHint, hHint);
}

void StackLayout::layout(layout::LayoutHost& host, bool) {
    graphics::Rectangle area = host.getClientArea();
    area.x += marginWidth;
    area.y += marginHeight;
    area.width -= 2 * marginWidth;
    area.height -= 2 * marginHeight;
    for (layout::LayoutChild* child : host.getChildren()) {
        child->setBounds(area.x, area.y, area.width, area.height);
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
