/*
 * Implements a cell's element fallback, its reuse through update and its movement to neighbouring
 * cells. Equality and hashing use the column index and the row, not the element.
 */
#include "kitx/ui/viewers/ViewerCell.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "kitx/ui/viewers/IElementComparer.h"

namespace kitx::ui::viewers {

ViewerCell::ViewerCell(Ref<ViewerRow> row, int columnIndex, Ref<Object> element)
    : row_(std::move(row)), columnIndex_(columnIndex), element_(std::move(element)) {}

Ref<Object> ViewerCell::getElement() const {
    if (element_) return element_;
    return row_ ? row_->getElement() : nullptr;
}

// Lets one cell object be re-aimed at another row and column instead of allocating a new one.
void ViewerCell::update(Ref<ViewerRow> row, int columnIndex, Ref<Object> element) {
    row_ = std::move(row);
    columnIndex_ = columnIndex;
    element_ = std::move(element);
}

Ref<ViewerCell> ViewerCell::getNeighbor(int directionMask, bool sameLevel) const {
    if (!row_) return nullptr;
    Ref<ViewerRow> row;
    // ABOVE wins over BELOW and LEFT over RIGHT. With neither vertical bit set, the cell's own row
    // is used.
    if (directionMask & ViewerRow::ABOVE)
        row = row_->getNeighbor(ViewerRow::ABOVE, sameLevel);
    else if (directionMask & ViewerRow::BELOW)
        row = row_->getNeighbor(ViewerRow::BELOW, sameLevel);
    else
        row = row_;
    if (!row) return nullptr;
    const int step = (directionMask & ViewerRow::LEFT) ? -1 : (directionMask & ViewerRow::RIGHT) ? 1 : 0;
    // Stepping uses the visual index, so LEFT and RIGHT follow the order in which columns are
    // shown.
    int index = getVisualIndex() + step;
    const int last = row->getColumnCount() - 1;
    // max(last, 0) lets a row with no columns still reach index 0. Example: with 3 columns, visual
    // index 2 and RIGHT gives index 3 > 2, so the result is null.
    if (index < 0 || index > std::max(last, 0)) return nullptr;
    // Example: visual columns 0, 1 and 2 with column 1 hidden. RIGHT from 0 lands on 1, which is
    // hidden and below 2, so the step moves on to 2. A hidden column at either end is returned as
    // is.
    Ref<ViewerCell> cell = row->getCellAtVisualIndex(index);
    // Hidden columns (width 0) are stepped over, but never past either end.
    while (step != 0 && cell && !cell->isVisible() && index > 0 && index < last) {
        index += step;
        cell = row->getCellAtVisualIndex(index);
    }
    return cell;
}

bool ViewerCell::opEquals(const Object* other) const {
    if (other == this) return true;
    // typeid requires the exact same class, so a subclass cell never equals a base cell. The
    // element is ignored.
    if (!other || typeid(*other) != typeid(*this)) return false;
    auto* that = static_cast<const ViewerCell*>(other);
    return columnIndex_ == that->columnIndex_ && elementsEqual(nullptr, row_.get(), that->row_.get());
}

uint32_t ViewerCell::toHash() const {
    // Example: column 2 with no row gives 31 × 33 + 0 = 1023.
    return 31u * (31u + static_cast<uint32_t>(columnIndex_)) + (row_ ? row_->toHash() : 0u);
}

std::string ViewerCell::toString() const {
    return "cell " + std::to_string(columnIndex_) + " of " + (row_ ? row_->toString() : "no row");
}

}  // namespace kitx::ui::viewers
