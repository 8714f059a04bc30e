// Lays the children of a composite out in a grid of a fixed number of
// columns, in child order, left to right and top to bottom. Each child
// carries a GridData (one is made for children without).
#pragma once

#include <string>

#include "kit/layout/LayoutHost.h"
#include "kit/widgets/Layout.h"

namespace kit::layout {

class GridData;

class GridLayout : public widgets::Layout {
public:
    GridLayout() = default;
    GridLayout(int columns, bool equalWidth) : numColumns(columns), makeColumnsEqualWidth(equalWidth) {}

    std::string toString() const override;
    graphics::Point computeSize(widgets::Composite* composite, int wHint, int hHint, bool flushCache) override;
    bool flushCache(widgets::Control* control) override;
    void layout(widgets::Composite* composite, bool flushCache) override;
    virtual std::string getName() const { return "GridLayout"; }

    // The window-free operations the three above run on.
    graphics::Point computeSize(LayoutHost& host, int wHint, int hHint, bool flushCache);
    void layout(LayoutHost& host, bool flushCache);
    bool flushCache(LayoutChild& child);
    // Measures, sizes and (with Placement::move) places the children inside
    // (x, y, width, height); answers the size the grid needs. A width or
    // height of KIT::DEFAULT leaves that direction unconstrained.
    virtual graphics::Point layoutGrid(LayoutHost& host, Placement placement, int x, int y, int width, int height,
                                       bool flushCache);

    int numColumns = 1;
    bool makeColumnsEqualWidth = false;
    int marginWidth = 5;
    int marginHeight = 5;
    int marginLeft = 0;
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
    int horizontalSpacing = 5;
    int verticalSpacing = 5;
};

}  // namespace kit::layout
