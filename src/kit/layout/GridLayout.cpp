#include "kit/layout/GridLayout.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "kit/KIT.h"
#include "kit/layout/GridData.h"
#include "kit/layout/LayoutText.h"

namespace kit::layout {
namespace {

// One direction of the grid (columns or rows) as the sizing steps see it:
// `slots` along the direction, `others` across it, and the GridData whose
// first (top-left) or last (bottom-right) cell is at (slot, other).
struct Axis {
    int slots;
    int others;
    int spacing;
    std::function<GridData*(int slot, int other, bool first)> cell;
    std::function<int(const GridData&)> span;
    std::function<int(const GridData&)> size;
    std::function<int(const GridData&)> indent;
    std::function<bool(const GridData&)> grabs;
    std::function<int(const GridData&)> minimum;
};

// A data's least size along the axis, or -1 when it sets none (a grabbing
// child without a minimum).
int leastSize(const Axis& axis, const GridData& data) {
    bool grabs = axis.grabs(data);
    int minimum = axis.minimum(data);
    if (grabs && minimum == 0) return -1;
    return (!grabs || minimum == -1 ? axis.size(data) : minimum) + axis.indent(data);
}

// Adds `extra` to the slots of a span ending at `last`: to the last slot
// when none of them expands, else shared by the expanding ones with the
// remainder going to the first expanding slot.
void spread(std::vector<int>& sizes, const std::vector<bool>& expand, int last, int span, int extra,
            int spanExpandCount) {
    if (spanExpandCount == 0) {
        sizes[last] += extra;
        return;
    }
    int delta = extra / spanExpandCount, remainder = extra % spanExpandCount, leftmost = -1;
    for (int k = 0; k < span; ++k) {
        if (expand[last - k]) sizes[leftmost = last - k] += delta;
    }
    if (leftmost > -1) sizes[leftmost] += remainder;
}

struct Sizes {
    std::vector<int> sizes, minimums;
    std::vector<bool> expand;
    int expandCount = 0;
};

// Natural sizes, least sizes and expanding slots along one axis. With
// `equal`, a span's surplus is shared equally by its slots.
Sizes measureAxis(const Axis& axis, bool equal) {
    Sizes s;
    s.sizes.assign(axis.slots, 0);
    s.minimums.assign(axis.slots, 0);
    s.expand.assign(axis.slots, false);
    for (int j = 0; j < axis.slots; ++j) {
        for (int i = 0; i < axis.others; ++i) {
            GridData* data = axis.cell(j, i, true);
            if (!data || axis.span(*data) != 1) continue;
            s.sizes[j] = std::max(s.sizes[j], axis.size(*data) + axis.indent(*data));
            if (axis.grabs(*data)) {
                if (!s.expand[j]) s.expandCount++;
                s.expand[j] = true;
            }
            int least = leastSize(axis, *data);
            if (least != -1) s.minimums[j] = std::max(s.minimums[j], least);
        }
        for (int i = 0; i < axis.others; ++i) {
            GridData* data = axis.cell(j, i, false);
            if (!data) continue;
            int span = axis.span(*data);
            if (span <= 1) continue;
            int spanSize = 0, spanMinimum = 0, spanExpandCount = 0;
            for (int k = 0; k < span; ++k) {
                spanSize += s.sizes[j - k];
                spanMinimum += s.minimums[j - k];
                if (s.expand[j - k]) spanExpandCount++;
            }
            if (axis.grabs(*data) && spanExpandCount == 0) {
                s.expandCount++;
                s.expand[j] = true;
            }
            int w = axis.size(*data) + axis.indent(*data) - spanSize - (span - 1) * axis.spacing;
            if (w > 0) {
                if (equal) {
                    int equalSize = (w + spanSize) / span, remainder = (w + spanSize) % span, leftmost = -1;
                    for (int k = 0; k < span; ++k) {
                        leftmost = j - k;
                        s.sizes[leftmost] = std::max(equalSize, s.sizes[leftmost]);
                    }
                    if (leftmost > -1) s.sizes[leftmost] += remainder;
                } else {
                    spread(s.sizes, s.expand, j, span, w, spanExpandCount);
                }
            }
            int least = leastSize(axis, *data);
            if (least != -1) {
                w = least - spanMinimum - (span - 1) * axis.spacing;
                if (w > 0) spread(s.minimums, s.expand, j, span, w, spanExpandCount);
            }
        }
    }
    return s;
}

int sum(const std::vector<int>& values) {
    int total = 0;
    for (int v : values) total += v;
    return total;
}

// Shares the surplus (or the shortage) between the expanding slots until
// they fill `available`, holding each at its least size.
void distribute(const Axis& axis, int available, Sizes& s) {
    int count = s.expandCount;
    int total = sum(s.sizes);
    int delta = (available - total) / count, remainder = (available - total) % count;
    // A pass settles the sizes or stops a slot from expanding, unless a span
    // pushes its least size back in; the bound ends such an endless exchange.
    for (int pass = 0; total != available && pass <= axis.slots * 4 + 8; ++pass) {
        int last = -1;
        for (int j = 0; j < axis.slots; ++j) {
            if (!s.expand[j]) continue;
            if (s.sizes[j] + delta > s.minimums[j]) {
                s.sizes[last = j] += delta;
            } else {
                s.sizes[j] = s.minimums[j];
                s.expand[j] = false;
                count--;
            }
        }
        if (last > -1) s.sizes[last] += remainder;
        for (int j = 0; j < axis.slots; ++j) {
            for (int i = 0; i < axis.others; ++i) {
                GridData* data = axis.cell(j, i, false);
                if (!data) continue;
                int span = axis.span(*data);
                int least = leastSize(axis, *data);
                if (span <= 1 || least == -1) continue;
                int spanSize = 0, spanExpandCount = 0;
                for (int k = 0; k < span; ++k) {
                    spanSize += s.sizes[j - k];
                    if (s.expand[j - k]) spanExpandCount++;
                }
                int w = least - spanSize - (span - 1) * axis.spacing;
                if (w > 0) spread(s.sizes, s.expand, j, span, w, spanExpandCount);
            }
        }
        if (count == 0) break;
        total = sum(s.sizes);
        delta = (available - total) / count;
        remainder = (available - total) % count;
    }
}

GridData* gridDataOf(LayoutChild& child) { return dynamic_cast<GridData*>(child.getLayoutData().get()); }

}  // namespace

void GridLayout::flushData(Object* data) {
    if (auto* grid = dynamic_cast<GridData*>(data)) grid->flushCache();
}

graphics::Point GridLayout::computeSize(LayoutHost& host, int wHint, int hHint, bool flushCache) {
    return hinted(layoutGrid(host, Placement::measureOnly, 0, 0, wHint, hHint, flushCache), wHint, hHint);
}

void GridLayout::layout(LayoutHost& host, bool flushCache) {
    graphics::Rectangle area = host.getClientArea();
    layoutGrid(host, Placement::move, area.x, area.y, area.width, area.height, flushCache);
}

graphics::Point GridLayout::layoutGrid(LayoutHost& host, Placement placement, int x, int y, int width, int height,
                                       bool flushCache) {
    const int marginsX = marginLeft + 2 * marginWidth + marginRight;
    const int marginsY = marginTop + 2 * marginHeight + marginBottom;
    if (numColumns < 1) return {marginsX, marginsY};

    // Children taking part, with their data.
    std::vector<LayoutChild*> children;
    for (LayoutChild* child : host.getChildren()) {
        GridData* data = gridDataOf(*child);
        if (!data || !data->exclude) children.push_back(child);
    }
    if (children.empty()) return {marginsX, marginsY};
    std::vector<Ref<GridData>> datas;
    for (LayoutChild* child : children) {
        Ref<GridData> data(gridDataOf(*child));
        if (!data) {
            data = make<GridData>();
            child->setLayoutData(data);
        }
        if (flushCache) data->flushCache();
        data->computeSize(*child, data->widthHint, data->heightHint, flushCache);
        if (data->grabExcessHorizontalSpace && data->minimumWidth > 0 && data->cacheWidth < data->minimumWidth) {
            int trim = child->trim().x;
            data->cacheWidth = data->cacheHeight = -1;
            data->computeSize(*child, std::max(0, data->minimumWidth - trim), data->heightHint, false);
        }
        if (data->grabExcessVerticalSpace && data->minimumHeight > 0)
            data->cacheHeight = std::max(data->cacheHeight, data->minimumHeight);
        datas.push_back(data);
    }

    // Cells: the index of the child that covers each, -1 when free.
    std::vector<std::vector<int>> grid(4, std::vector<int>(numColumns, -1));
    int row = 0, column = 0, rowCount = 0;
    const int columnCount = numColumns;
    auto hSpanOf = [&](const GridData& d) { return std::max(1, std::min(d.horizontalSpan, columnCount)); };
    auto vSpanOf = [](const GridData& d) { return std::max(1, d.verticalSpan); };
    for (size_t index = 0; index < datas.size(); ++index) {
        const GridData& data = *datas[index];
        int hSpan = hSpanOf(data), vSpan = vSpanOf(data);
        while (true) {
            if (row + vSpan >= static_cast<int>(grid.size()))
                grid.resize(row + vSpan + 4, std::vector<int>(numColumns, -1));
            while (column < numColumns && grid[row][column] != -1) column++;
            int endCount = column + hSpan;
            if (endCount <= numColumns) {
                int free = column;
                while (free < endCount && grid[row][free] == -1) free++;
                if (free == endCount) break;
                column = free;
            }
            if (column + hSpan >= numColumns) {
                column = 0;
                row++;
            }
        }
        for (int i = 0; i < vSpan; ++i)
            for (int j = 0; j < hSpan; ++j) grid[row + i][column + j] = static_cast<int>(index);
        rowCount = std::max(rowCount, row + vSpan);
        column += hSpan;
    }

    // The data of the child whose first (top-left) or last (bottom-right)
    // cell is (r, c).
    auto cellData = [&](int r, int c, bool first) -> GridData* {
        int index = grid[r][c];
        if (index == -1) return nullptr;
        GridData* data = datas[index].get();
        int hSpan = hSpanOf(*data), vSpan = vSpanOf(*data);
        int i = first ? r + vSpan - 1 : r - vSpan + 1;
        int j = first ? c + hSpan - 1 : c - hSpan + 1;
        if (i >= 0 && i < rowCount && j >= 0 && j < columnCount && grid[i][j] == index) return data;
        return nullptr;
    };
    auto childOf = [&](const GridData* data) -> LayoutChild* {
        for (size_t i = 0; i < datas.size(); ++i)
            if (datas[i].get() == data) return children[i];
        return nullptr;
    };

    // Column widths.
    Axis columns{columnCount, rowCount, horizontalSpacing,
                 [&](int slot, int other, bool first) { return cellData(other, slot, first); },
                 hSpanOf,
                 [](const GridData& d) { return d.cacheWidth; },
                 [](const GridData& d) { return d.horizontalIndent; },
                 [](const GridData& d) { return d.grabExcessHorizontalSpace; },
                 [](const GridData& d) { return d.minimumWidth; }};
    Sizes widths = measureAxis(columns, makeColumnsEqualWidth);
    int availableWidth = width - horizontalSpacing * (numColumns - 1) - marginsX;
    if (makeColumnsEqualWidth) {
        int columnWidth = 0, minColumnWidth = 0;
        for (int j = 0; j < numColumns; ++j) {
            columnWidth = std::max(columnWidth, widths.sizes[j]);
            minColumnWidth = std::max(minColumnWidth, widths.minimums[j]);
        }
        if (width != KIT::DEFAULT && widths.expandCount != 0)
            columnWidth = std::max(minColumnWidth, availableWidth / numColumns);
        for (int j = 0; j < numColumns; ++j) {
            widths.expand[j] = widths.expandCount > 0;
            widths.sizes[j] = columnWidth;
        }
    } else if (width != KIT::DEFAULT && widths.expandCount > 0) {
        distribute(columns, availableWidth, widths);
    }

    // Children that wrap are measured again at the width they get.
    std::vector<GridData*> flushList;
    if (width != KIT::DEFAULT) {
        for (int j = 0; j < numColumns; ++j) {
            for (int i = 0; i < rowCount; ++i) {
                GridData* data = cellData(i, j, false);
                if (!data || data->heightHint != -1) continue;
                int hSpan = hSpanOf(*data);
                int currentWidth = (hSpan - 1) * horizontalSpacing - data->horizontalIndent;
                for (int k = 0; k < hSpan; ++k) currentWidth += widths.sizes[j - k];
                if ((currentWidth != data->cacheWidth && data->horizontalAlignment == KIT::FILL) ||
                    data->cacheWidth > currentWidth) {
                    LayoutChild* child = childOf(data);
                    int trim = child->trim().x;
                    data->cacheWidth = data->cacheHeight = -1;
                    data->computeSize(*child, std::max(0, currentWidth - trim), data->heightHint, false);
                    if (data->grabExcessVerticalSpace && data->minimumHeight > 0)
                        data->cacheHeight = std::max(data->cacheHeight, data->minimumHeight);
                    flushList.push_back(data);
                }
            }
        }
    }

    // Row heights.
    Axis rows{rowCount, columnCount, verticalSpacing,
              [&](int slot, int other, bool first) { return cellData(slot, other, first); },
              [&](const GridData& d) { return std::max(1, std::min(d.verticalSpan, rowCount)); },
              [](const GridData& d) { return d.cacheHeight; },
              [](const GridData& d) { return d.verticalIndent; },
              [](const GridData& d) { return d.grabExcessVerticalSpace; },
              [](const GridData& d) { return d.minimumHeight; }};
    Sizes heights = measureAxis(rows, false);
    int availableHeight = height - verticalSpacing * (rowCount - 1) - marginsY;
    if (height != KIT::DEFAULT && heights.expandCount > 0) distribute(rows, availableHeight, heights);

    if (placement == Placement::move) {
        int gridY = y + marginTop + marginHeight;
        for (int i = 0; i < rowCount; ++i) {
            int gridX = x + marginLeft + marginWidth;
            for (int j = 0; j < numColumns; ++j) {
                GridData* data = cellData(i, j, true);
                if (data) {
                    int hSpan = hSpanOf(*data), vSpan = vSpanOf(*data);
                    int cellWidth = (hSpan - 1) * horizontalSpacing, cellHeight = (vSpan - 1) * verticalSpacing;
                    for (int k = 0; k < hSpan; ++k) cellWidth += widths.sizes[j + k];
                    for (int k = 0; k < vSpan; ++k) cellHeight += heights.sizes[i + k];
                    int childX = gridX + data->horizontalIndent;
                    int childWidth = std::min(data->cacheWidth, cellWidth);
                    switch (data->horizontalAlignment) {
                        case GridData::CENTER:
                        case KIT::CENTER:
                            childX += std::max(0, (cellWidth - data->horizontalIndent - childWidth) / 2);
                            break;
                        case GridData::END:
                        case KIT::RIGHT:
                        case KIT::END:
                            childX += std::max(0, cellWidth - data->horizontalIndent - childWidth);
                            break;
                        case GridData::FILL: childWidth = cellWidth - data->horizontalIndent; break;
                        default: break;
                    }
                    int childY = gridY + data->verticalIndent;
                    int childHeight = std::min(data->cacheHeight, cellHeight);
                    switch (data->verticalAlignment) {
                        case GridData::CENTER:
                        case KIT::CENTER:
                            childY += std::max(0, (cellHeight - data->verticalIndent - childHeight) / 2);
                            break;
                        case GridData::END:
                        case KIT::BOTTOM:
                        case KIT::END:
                            childY += std::max(0, cellHeight - data->verticalIndent - childHeight);
                            break;
                        case GridData::FILL: childHeight = cellHeight - data->verticalIndent; break;
                        default: break;
                    }
                    childOf(data)->setBounds(childX, childY, childWidth, childHeight);
                }
                gridX += widths.sizes[j] + horizontalSpacing;
            }
            gridY += heights.sizes[i] + verticalSpacing;
        }
    }

    for (GridData* data : flushList) data->cacheWidth = data->cacheHeight = -1;

    return {sum(widths.sizes) + horizontalSpacing * (numColumns - 1) + marginsX,
            sum(heights.sizes) + verticalSpacing * (rowCount - 1) + marginsY};
}

std::string GridLayout::toString() const {
    return LayoutText(getName())
        .fieldUnless("numColumns", numColumns, 1)
        .flag("makeColumnsEqualWidth", makeColumnsEqualWidth)
        .fieldUnless("marginWidth", marginWidth, 0)
        .fieldUnless("marginHeight", marginHeight, 0)
        .fieldUnless("marginLeft", marginLeft, 0)
        .fieldUnless("marginRight", marginRight, 0)
        .fieldUnless("marginTop", marginTop, 0)
        .fieldUnless("marginBottom", marginBottom, 0)
        .fieldUnless("horizontalSpacing", horizontalSpacing, 0)
        .fieldUnless("verticalSpacing", verticalSpacing, 0)
        .str();
}

}  // namespace kit::layout
