/*
 * Implements a table row's path, copy and neighbours over its TableItem.
 */
#include "kitx/ui/viewers/TableViewerRow.h"

namespace kitx::ui::viewers {

using kit::kithelper::make;
using kit::widgets::Table;

Ref<TreePath> TableViewerRow::getTreePath() const { return make<TreePath>(std::vector<Ref<Object>>{item_->getData()}); }

Ref<ViewerRow> TableViewerRow::clone() const { return make<TableViewerRow>(item_.get()); }

Ref<ViewerRow> TableViewerRow::getNeighbor(int direction, bool) const {
    checkDirection(direction);
    Table* table = item_->getParent();
    // ABOVE steps back one index and any other direction forward one; the bounds check turns the
    // first row's upper and the last row's lower neighbour into null.
    const int index = table->indexOf(item_.get()) + (direction == ABOVE ? -1 : 1);
    if (index < 0 || index >= table->getItemCount()) return nullptr;
    return make<TableViewerRow>(table->getItem(index).get());
}

}  // namespace kitx::ui::viewers
