#include "kit/layout/FillLayout.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/layout/FillData.h"
#include "kit/layout/LayoutText.h"

namespace kit::layout {

graphics::Point FillData::computeSize(LayoutChild& child, int wHint, int hHint, bool flushCache) {
    if (flushCache) this->flushCache();
    if (wHint == KIT::DEFAULT && hHint == KIT::DEFAULT) {
        if (defaultWidth == -1 || defaultHeight == -1) {
            graphics::Point size = child.computeSize(wHint, hHint, flushCache);
            defaultWidth = size.x;
            defaultHeight = size.y;
        }
        return {defaultWidth, defaultHeight};
    }
    if (currentWidth == -1 || currentHeight == -1 || wHint != currentWhint || hHint != currentHhint) {
        graphics::Point size = child.computeSize(wHint, hHint, flushCache);
        currentWhint = wHint;
        currentHhint = hHint;
        currentWidth = size.x;
        currentHeight = size.y;
    }
    return {currentWidth, currentHeight};
}

void FillData::flushCache() { defaultWidth = defaultHeight = currentWidth = currentHeight = -1; }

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

graphics::Point FillLayout::computeSize(widgets::Composite* composite, int wHint, int hHint, bool flushCache) {
    return computeSize(*hostFor(composite), wHint, hHint, flushCache);
}

void FillLayout::layout(widgets::Composite* composite, bool) { layout(*hostFor(composite)); }

bool FillLayout::flushCache(widgets::Control* control) {
    if (auto* data = dynamic_cast<FillData*>(layoutDataOf(control).get())) data->flushCache();
    return true;
}

bool FillLayout::flushCache(LayoutChild& child) {
    if (FillData* data = fillDataOf(child)) data->flushCache();
    return true;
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
    width += 2 * marginWidth;
    height += 2 * marginHeight;
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    return {width, height};
}

void FillLayout::layout(LayoutHost& host) {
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
        if (i == 0) size += extra / 2;
        else if (i == count - 1) size += (extra + 1) / 2;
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
