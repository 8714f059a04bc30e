// The layout a sash form installs itself: controls and sashes side by side,
// each control's length in proportion to its weight.
#pragma once

#include "kit/widgets/Layout.h"

namespace kit::custom {

class SashFormLayout : public widgets::Layout {
public:
    graphics::Point computeSize(widgets::Composite* composite, int wHint, int hHint, bool flushCache) override;
    bool flushCache(widgets::Control*) override { return true; }
    void layout(widgets::Composite* composite, bool flushCache) override;
};

}  // namespace kit::custom
