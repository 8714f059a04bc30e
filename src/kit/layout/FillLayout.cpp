#include "kit/layout/FillLayout.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/layout/FillData.h"
#include "kit/layout/LayoutText.h"

namespace kit::layout {

graphics::Point FillData::computeSize(LayoutChild& child, int wHint, int hHint, bool flushCache) {
    if (flushCache) flush();
    // Every request is answered afresh from the two cached measurements.
    cacheWidth = cacheHeight = -1;
    measure(child, KIT::DEFAULT, KIT::DEFAULT, wHint, hHint, flushCache);
    return {cacheWidth, cacheHeight};
}

void FillData::flushCache() { flush(); }

namespace {
FillData* fillDataOf(LayoutChild& child) { return dynamic_cast<FillData*>(child.getLayoutData().get()); }
}  // namespace

graphics::Point FillLayout::computeChildSize(LayoutChild& child, int wHint, int hHint, bool flushCache) {
    Ref<FillData> data(fillDataOf(child));
    if (!data) {
        data = make<FillData>();
        child.setLayoutData(data);
    }
    if (wHint == KIT::DEFAULT && hHint == KIT::DEFAULT) return data->computeSize(child, wHint, hHint, flushCache);
    graphics::Point trim = child.trim();
    int w = wHint == KIT::DEFAULT ? wHint : std::max(0, wHint - trim.x);
    int h = hHint == KIT::DEFAULT ? hHint : std::max(0, hHint - trim.y);
    return data->computeSize(child, w, h, flushCache);
}

void FillLayout::flushData(Object* data) {
    if (auto* fill = dynamic_cast<FillData*>(data)) fill->flushCache();
}

graphics::Point FillLayout::computeSize(LayoutHost& host, int wHint, int hHint, bool flushCache) {
    const auto& children = host.getChildren();
    int count = static_cast<int>(children.size());
    int maxWidth = 0, maxHeight = 0;
    for (LayoutChild* child : children) {
        int w = wHint, h = hHint;
        if (type == KIT::HORIZONTAL && wHint != KIT::DEFAULT) w = std::max(0, (wHint - (count - 1) * spacing) / count);
        if (type == KIT::VERTICAL && hHint != KIT::DEFAULT) h = std::max(0, (hHint - (count - 1) * spacing) / count);
        graphics::Point size = computeChildSize(*child, w, h, flushCache);
        maxWidth = std::max(maxWidth, size.x);
        maxHeight = std::max(maxHeight, size.y);
    }
    int width, height;
    int gaps = count > 0 ? (count - 1) * spacing : 0;
    if (type == KIT::HORIZONTAL) {
        width = count * maxWidth + gaps;
        height = maxHeight;
    } else {
        width = maxWidth;
        height = count * maxHeight + gaps;
    }
    return hinted({width + 2 * marginWidth, height + 2 * marginHeight}, wHint, hHint);
}

void FillLayout::layout(LayoutHost& host, bool) {
    graphics::Rectangle area = host.getClientArea();
    const auto& children = host.getChildren();
    int count = static_cast<int>(children.size());
    if (count == 0) return;
    int width = area.width - 2 * marginWidth, height = area.height - 2 * marginHeight;
    bool horizontal = type == KIT::HORIZONTAL;
    int& length = horizontal ? width : height;
    length -= (count - 1) * spacing;
    // The leftover pixels of the division go to the first and last cells,
    // the last one taking the larger half.
    int cell = length / count, extra = length % count;
    int x = area.x + marginWidth, y = area.y + marginHeight;
    for (int i = 0; i < count; ++i) {
        int size = cell;
        if (i == 0)
            size += extra / 2;
        else if (i == count - 1)
            size += (extra + 1) / 2;
        if (horizontal) {
            children[i]->setBounds(x, y, size, height);
            x += size + spacing;
        } else {
            children[i]->setBounds(x, y, width, size);
            y += size + spacing;
        }
    }
}

std::string FillLayout::toString() const {
    return LayoutText(getName())
        .field("type", type == KIT::VERTICAL ? "KIT.VERTICAL" : "KIT.HORIZONTAL")
        .fieldUnless("marginWidth", marginWidth, 0)
        .fieldUnless("marginHeight", marginHeight, 0)
        .fieldUnless("spacing", spacing, 0)
        .str();
}

}  // namespace kit::layout
