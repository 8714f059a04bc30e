// Lays the children of a composite out in a grid of a fixed number of
// columns, in child order, left to right and top to bottom. Each child
// carries a GridData (one is made for children without).
#pragma once

#include <string>

#include "kit/layout/HostedLayout.h"

namespace kit::layout {

class GridData;

class GridLayout : public HostedLayout {
public:
    GridLayout() = default;
    GridLayout(int columns, bool equalWidth) : numColumns(columns), makeColumnsEqualWidth(equalWidth) {}

    using HostedLayout::computeSize;
    using HostedLayout::flushCache;
    using HostedLayout::layout;

    std::string toString() const override;
    graphics::Point computeSize(LayoutHost& host, int wHint, int hHint, bool flushCache) override;
    void layout(LayoutHost& host, bool flushCache) override;
    virtual std::string getName() const { return "GridLayout"; }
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

protected:
    void flushData(Object* data) override;
};

}  // namespace kit::layout
