// The base of layouts that do their arithmetic against a LayoutHost: it
// turns the composite protocol into calls on the host over the composite's
// children.
#pragma once

#include "kit/KIT.h"
#include "kit/layout/LayoutHost.h"
#include "kit/widgets/Layout.h"

namespace kit::layout {

class HostedLayout : public widgets::Layout {
public:
    graphics::Point computeSize(widgets::Composite* composite, int wHint, int hHint, bool flushCache) override {
        return computeSize(*hostFor(composite), wHint, hHint, flushCache);
    }
    void layout(widgets::Composite* composite, bool flushCache) override { layout(*hostFor(composite), flushCache); }
    // Flushes the control's layout data when it is this layout's kind.
    bool flushCache(widgets::Control* control) override {
        flushData(layoutDataOf(control).get());
        return true;
    }

    virtual graphics::Point computeSize(LayoutHost& host, int wHint, int hHint, bool flushCache) = 0;
    virtual void layout(LayoutHost& host, bool flushCache) = 0;
    bool flushCache(LayoutChild& child) {
        flushData(child.getLayoutData().get());
        return true;
    }

protected:
    virtual void flushData(Object*) {}
    // A hint that is not KIT::DEFAULT replaces the computed size.
    [[nodiscard]] static graphics::Point hinted(graphics::Point size, int wHint, int hHint) {
        if (wHint != KIT::DEFAULT) size.x = wHint;
        if (hHint != KIT::DEFAULT) size.y = hHint;
        return size;
    }
};

}  // namespace kit::layout
