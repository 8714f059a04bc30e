#include "kit/layout/GridLayout.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "kit/KIT.h"
#include "kit/layout/GridData.h"
#include "kit/layout/IntRange.h"
#include "kit/layout/LayoutText.h"

namespace kit::layout {
namespace {

// Sizes, spacings, indents and margins may be anything a caller sets (a
// margin of INT_MIN, a hint of INT_MAX), so the grid's sums are worked out in
// 64 bits and brought back into int's range where they leave the layout.
//
// A span is cut to this many cells: the grid holds a cell for each, and a
// span of a billion rows or columns cannot be laid out in int's range of
// pixels anyway.
constexpr int kMostSpan = 1024;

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
int64_t leastSize(const Axis& axis, const GridData& data) {
    bool grabs = axis.grabs(data);
    int minimum = axis.minimum(data);
    if (grabs && minimum == 0) return -1;
    return int64_t{!grabs || minimum == -1 ? axis.size(data) : minimum} + axis.indent(data);
}

// Adds `extra` to the slots of a span ending at `last`: to the last slot
// when none of them expands, else shared by the expanding ones with the
// remainder going to the first expanding slot.
void spread(std::vector<int64_t>& sizes, const std::vector<bool>& expand, int last, int span, int64_t extra,
            int spanExpandCount) {
    if (spanExpandCount == 0) {
        sizes[last] += extra;
        return;
    }
    int64_t delta = extra / spanExpandCount, remainder = extra % spanExpandCount;
    int leftmost = -1;
    for (int k = 0; k < span; ++k) {
        if (expand[last - k]) sizes[leftmost = last - k] += delta;
    }
    if (leftmost > -1) sizes[leftmost] += remainder;
}

struct Sizes {
    std::vector<int64_t> sizes, minimums;
    std::vector<bool> expand;
    int expandCount = 0;
    // The width of the columns past the last one a child reaches, which the
    // grid does not hold (see fillCells).
    int64_t unheld = 0;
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
            s.sizes[j] = std::max(s.sizes[j], int64_t{axis.size(*data)} + axis.indent(*data));
            if (axis.grabs(*data)) {
                if (!s.expand[j]) s.expandCount++;
                s.expand[j] = true;
            }
            int64_t least = leastSize(axis, *data);
            if (least != -1) s.minimums[j] = std::max(s.minimums[j], least);
        }
        for (int i = 0; i < axis.others; ++i) {
            GridData* data = axis.cell(j, i, false);
            if (!data) continue;
            int span = axis.span(*data);
            if (span <= 1) continue;
            int64_t spanSize = 0, spanMinimum = 0;
            int spanExpandCount = 0;
            for (int k = 0; k < span; ++k) {
                spanSize += s.sizes[j - k];
                spanMinimum += s.minimums[j - k];
                if (s.expand[j - k]) spanExpandCount++;
            }
            if (axis.grabs(*data) && spanExpandCount == 0) {
                s.expandCount++;
                s.expand[j] = true;
            }
            int64_t w = int64_t{axis.size(*data)} + axis.indent(*data) - spanSize - int64_t{span - 1} * axis.spacing;
            if (w > 0) {
                if (equal) {
                    int64_t equalSize = (w + spanSize) / span, remainder = (w + spanSize) % span;
                    int leftmost = -1;
                    for (int k = 0; k < span; ++k) {
                        leftmost = j - k;
                        s.sizes[leftmost] = std::max(equalSize, s.sizes[leftmost]);
                    }
                    if (leftmost > -1) s.sizes[leftmost] += remainder;
                } else {
                    spread(s.sizes, s.expand, j, span, w, spanExpandCount);
                }
            }
            int64_t least = leastSize(axis, *data);
            if (least != -1) {
                w = least - spanMinimum - int64_t{span - 1} * axis.spacing;
                if (w > 0) spread(s.minimums, s.expand, j, span, w, spanExpandCount);
            }
        }
    }
    return s;
}

int64_t sum(const std::vector<int64_t>& values) {
    int64_t total = 0;
    for (int64_t v : values) total += v;
    return total;
}

// Shares the surplus (or the shortage) between the expanding slots until
// they fill `available`, holding each at its least size.
void distribute(const Axis& axis, int64_t available, Sizes& s) {
    int count = s.expandCount;
    int64_t total = sum(s.sizes);
    int64_t delta = (available - total) / count, remainder = (available - total) % count;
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
                int64_t least = leastSize(axis, *data);
                if (span <= 1 || least == -1) continue;
                int64_t spanSize = 0;
                int spanExpandCount = 0;
                for (int k = 0; k < span; ++k) {
                    spanSize += s.sizes[j - k];
                    if (s.expand[j - k]) spanExpandCount++;
                }
                int64_t w = least - spanSize - int64_t{span - 1} * axis.spacing;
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

// The children taking part in the grid, each beside its GridData (several
// children may share one: each is still placed in its own cells).
struct Members {
    std::vector<LayoutChild*> children;
    std::vector<Ref<GridData>> datas;
};

// Measures a child again with `width` for its whole width, its trim
// included.
void measureAtWidth(GridData& data, LayoutChild& child, int64_t width) {
    int trim = child.trim().x;
    data.cacheWidth = data.cacheHeight = -1;
    data.computeSize(child, clampToInt(std::max<int64_t>(0, width - trim)), data.heightHint, false);
}

// A child that grabs vertical space is never shorter than its minimum height.
void holdMinimumHeight(GridData& data) {
    if (data.grabExcessVerticalSpace && data.minimumHeight > 0)
        data.cacheHeight = std::max(data.cacheHeight, data.minimumHeight);
}

// Collects the children not excluded, gives a GridData to each that has
// none, and measures each at its hints (a grabbing child narrower than its
// minimum width again at that width).
Members measureChildren(LayoutHost& host, bool flushCache) {
    Members members;
    for (LayoutChild* child : host.getChildren()) {
        GridData* data = gridDataOf(*child);
        if (!data || !data->exclude) members.children.push_back(child);
    }
    for (LayoutChild* child : members.children) {
        Ref<GridData> data(gridDataOf(*child));
        if (!data) {
            data = make<GridData>();
            child->setLayoutData(data);
        }
        if (flushCache) data->flushCache();
        data->computeSize(*child, data->widthHint, data->heightHint, flushCache);
        if (data->grabExcessHorizontalSpace && data->minimumWidth > 0 && data->cacheWidth < data->minimumWidth)
            measureAtWidth(*data, *child, data->minimumWidth);
        holdMinimumHeight(*data);
        members.datas.push_back(data);
    }
    return members;
}

// The cells of the grid: the index of the child that covers each, -1 when
// free.
struct Cells {
    const std::vector<Ref<GridData>>& datas;
    int columnCount;
    int rowCount = 0;
    std::vector<std::vector<int>> grid;

    int hSpanOf(const GridData& d) const { return std::clamp(d.horizontalSpan, 1, std::min(columnCount, kMostSpan)); }
    static int vSpanOf(const GridData& d) { return std::clamp(d.verticalSpan, 1, kMostSpan); }

    // The index of the child whose first (top-left) or last (bottom-right)
    // cell is (r, c), or -1.
    int indexAt(int r, int c, bool first) const {
        int index = grid[r][c];
        if (index == -1) return -1;
        const GridData& data = *datas[index];
        int hSpan = hSpanOf(data), vSpan = vSpanOf(data);
        int i = first ? r + vSpan - 1 : r - vSpan + 1;
        int j = first ? c + hSpan - 1 : c - hSpan + 1;
        if (i >= 0 && i < rowCount && j >= 0 && j < columnCount && grid[i][j] == index) return index;
        return -1;
    }
    // That child's data, or null.
    GridData* at(int r, int c, bool first) const {
        int index = indexAt(r, c, first);
        return index == -1 ? nullptr : datas[index].get();
    }
};

// Puts the children, in order, into the first free run of cells their spans
// fit, left to right and top to bottom, adding rows as needed. Columns past
// all the children's spans side by side stay empty whatever the count, so the
// grid holds no more columns than that: a count of a billion columns is
// placed as quickly as three (the columns left out are added to the sizes by
// columnWidths).
Cells fillCells(const std::vector<Ref<GridData>>& datas, int numColumns) {
    int64_t reached = 0;
    for (const auto& data : datas) reached += std::clamp(data->horizontalSpan, 1, std::min(numColumns, kMostSpan));
    const int columnCount = static_cast<int>(std::min<int64_t>(numColumns, reached));
    Cells cells{datas, columnCount};
    // Rows are added a few at a time, as children need them.
    cells.grid.assign(4, std::vector<int>(columnCount, -1));
    int row = 0, column = 0;
    for (size_t index = 0; index < datas.size(); ++index) {
        const GridData& data = *datas[index];
        int hSpan = cells.hSpanOf(data), vSpan = Cells::vSpanOf(data);
        while (true) {
            if (row + vSpan >= static_cast<int>(cells.grid.size()))
                cells.grid.resize(row + vSpan + 4, std::vector<int>(columnCount, -1));
            while (column < columnCount && cells.grid[row][column] != -1) column++;
            int endCount = column + hSpan;
            if (endCount <= columnCount) {
                int free = column;
                while (free < endCount && cells.grid[row][free] == -1) free++;
                if (free == endCount) break;
                column = free;
            }
            if (column + hSpan >= columnCount) {
                column = 0;
                row++;
            }
        }
        for (int i = 0; i < vSpan; ++i)
            for (int j = 0; j < hSpan; ++j) cells.grid[row + i][column + j] = static_cast<int>(index);
        cells.rowCount = std::max(cells.rowCount, row + vSpan);
        column += hSpan;
    }
    return cells;
}

// Column widths: the natural widths, made equal or stretched (or shrunk)
// to `width` when the grid has one.
Sizes columnWidths(const GridLayout& layout, const Cells& cells, int width, int64_t marginsX) {
    const int columnCount = cells.columnCount;
    const int64_t allColumns = layout.numColumns;
    Axis columns{columnCount,
                 cells.rowCount,
                 layout.horizontalSpacing,
                 [&](int slot, int other, bool first) { return cells.at(other, slot, first); },
                 [&](const GridData& d) { return cells.hSpanOf(d); },
                 [](const GridData& d) { return d.cacheWidth; },
                 [](const GridData& d) { return d.horizontalIndent; },
                 [](const GridData& d) { return d.grabExcessHorizontalSpace; },
                 [](const GridData& d) { return d.minimumWidth; }};
    Sizes widths = measureAxis(columns, layout.makeColumnsEqualWidth);
    const int64_t availableWidth = width - int64_t{layout.horizontalSpacing} * (allColumns - 1) - marginsX;
    if (layout.makeColumnsEqualWidth) {
        int64_t columnWidth = 0, minColumnWidth = 0;
        for (int j = 0; j < columnCount; ++j) {
            columnWidth = std::max(columnWidth, widths.sizes[j]);
            minColumnWidth = std::max(minColumnWidth, widths.minimums[j]);
        }
        if (width != KIT::DEFAULT && widths.expandCount != 0)
            columnWidth = std::max(minColumnWidth, availableWidth / allColumns);
        for (int j = 0; j < columnCount; ++j) {
            widths.expand[j] = widths.expandCount > 0;
            widths.sizes[j] = columnWidth;
        }
        widths.unheld = (allColumns - columnCount) * columnWidth;
    } else if (width != KIT::DEFAULT && widths.expandCount > 0) {
        distribute(columns, availableWidth, widths);
    }
    return widths;
}

// Measures again, at the width its columns give it, each child that fills
// its cells or was wider than they are, so wrapping children get their
// height at that width. Answers the data so measured, whose cache holds
// that width only for this pass.
std::vector<GridData*> remeasureAtWidths(const GridLayout& layout, const Members& members, const Cells& cells,
                                         const std::vector<int64_t>& widths) {
    std::vector<GridData*> remeasured;
    for (int j = 0; j < cells.columnCount; ++j) {
        for (int i = 0; i < cells.rowCount; ++i) {
            int index = cells.indexAt(i, j, false);
            if (index == -1) continue;
            GridData* data = members.datas[index].get();
            if (data->heightHint != -1) continue;
            int hSpan = cells.hSpanOf(*data);
            int64_t currentWidth = int64_t{hSpan - 1} * layout.horizontalSpacing - data->horizontalIndent;
            for (int k = 0; k < hSpan; ++k) currentWidth += widths[j - k];
            if ((currentWidth != data->cacheWidth && data->horizontalAlignment == KIT::FILL) ||
                data->cacheWidth > currentWidth) {
                measureAtWidth(*data, *members.children[index], currentWidth);
                holdMinimumHeight(*data);
                remeasured.push_back(data);
            }
        }
    }
    return remeasured;
}

// Row heights: the natural heights, stretched (or shrunk) to `height` when
// the grid has one.
Sizes rowHeights(const GridLayout& layout, const Cells& cells, int height, int64_t marginsY) {
    const int rowCount = cells.rowCount;
    Axis rows{rowCount,
              cells.columnCount,
              layout.verticalSpacing,
              [&](int slot, int other, bool first) { return cells.at(slot, other, first); },
              [&](const GridData& d) { return std::min(Cells::vSpanOf(d), rowCount); },
              [](const GridData& d) { return d.cacheHeight; },
              [](const GridData& d) { return d.verticalIndent; },
              [](const GridData& d) { return d.grabExcessVerticalSpace; },
              [](const GridData& d) { return d.minimumHeight; }};
    Sizes heights = measureAxis(rows, false);
    const int64_t availableHeight = height - int64_t{layout.verticalSpacing} * (rowCount - 1) - marginsY;
    if (height != KIT::DEFAULT && heights.expandCount > 0) distribute(rows, availableHeight, heights);
    return heights;
}

// A child's place along one direction of its cell, which starts at `start`
// and is `cell` long: moved by `indent`, then centred, put at the far end or
// stretched as `alignment` says (`farEdge` is the direction's own name for
// the far end: KIT::RIGHT or KIT::BOTTOM). `size` comes in as the child's
// natural size, at most the cell's.
void alignInCell(int alignment, int farEdge, int64_t start, int64_t cell, int indent, int64_t& position,
                 int64_t& size) {
    position = start + indent;
    if (alignment == GridData::CENTER || alignment == KIT::CENTER) {
        position += std::max<int64_t>(0, (cell - indent - size) / 2);
    } else if (alignment == GridData::END || alignment == farEdge || alignment == KIT::END) {
        position += std::max<int64_t>(0, cell - indent - size);
    } else if (alignment == GridData::FILL) {
        size = cell - indent;
    }
}

// Sets each child's bounds inside its cells, the grid's top-left cell at
// (x, y).
void placeChildren(const GridLayout& layout, const Members& members, const Cells& cells, const Sizes& widths,
                   const Sizes& heights, int x, int y) {
    int64_t gridY = int64_t{y} + layout.marginTop + layout.marginHeight;
    for (int i = 0; i < cells.rowCount; ++i) {
        int64_t gridX = int64_t{x} + layout.marginLeft + layout.marginWidth;
        for (int j = 0; j < cells.columnCount; ++j) {
            if (int index = cells.indexAt(i, j, true); index != -1) {
                GridData* data = members.datas[index].get();
                int hSpan = cells.hSpanOf(*data), vSpan = Cells::vSpanOf(*data);
                int64_t cellWidth = int64_t{hSpan - 1} * layout.horizontalSpacing;
                int64_t cellHeight = int64_t{vSpan - 1} * layout.verticalSpacing;
                for (int k = 0; k < hSpan; ++k) cellWidth += widths.sizes[j + k];
                for (int k = 0; k < vSpan; ++k) cellHeight += heights.sizes[i + k];
                int64_t childX = 0, childWidth = std::min<int64_t>(data->cacheWidth, cellWidth);
                alignInCell(data->horizontalAlignment, KIT::RIGHT, gridX, cellWidth, data->horizontalIndent, childX,
                            childWidth);
                int64_t childY = 0, childHeight = std::min<int64_t>(data->cacheHeight, cellHeight);
                alignInCell(data->verticalAlignment, KIT::BOTTOM, gridY, cellHeight, data->verticalIndent, childY,
                            childHeight);
                members.children[index]->setBounds(clampToInt(childX), clampToInt(childY), clampToInt(childWidth),
                                                   clampToInt(childHeight));
            }
            gridX += widths.sizes[j] + layout.horizontalSpacing;
        }
        gridY += heights.sizes[i] + layout.verticalSpacing;
    }
}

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
    const int64_t marginsX = int64_t{marginLeft} + 2 * int64_t{marginWidth} + marginRight;
    const int64_t marginsY = int64_t{marginTop} + 2 * int64_t{marginHeight} + marginBottom;
    if (numColumns < 1) return {clampToInt(marginsX), clampToInt(marginsY)};

    const Members members = measureChildren(host, flushCache);
    if (members.children.empty()) return {clampToInt(marginsX), clampToInt(marginsY)};
    const Cells cells = fillCells(members.datas, numColumns);

    const Sizes widths = columnWidths(*this, cells, width, marginsX);
    std::vector<GridData*> remeasured;
    if (width != KIT::DEFAULT) remeasured = remeasureAtWidths(*this, members, cells, widths.sizes);
    const Sizes heights = rowHeights(*this, cells, height, marginsY);

    if (placement == Placement::move) placeChildren(*this, members, cells, widths, heights, x, y);
    // The sizes measured at the column widths hold for this pass only.
    for (GridData* data : remeasured) data->cacheWidth = data->cacheHeight = -1;

    return {clampToInt(sum(widths.sizes) + widths.unheld + int64_t{horizontalSpacing} * (numColumns - 1) + marginsX),
            clampToInt(sum(heights.sizes) + int64_t{verticalSpacing} * (cells.rowCount - 1) + marginsY)};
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
