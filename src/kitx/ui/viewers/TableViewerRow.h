// One table item seen as a row of cells: per-column texts, images, colours
// and fonts, its element, and the rows above and below it.
#pragma once

#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kitx/ui/viewers/ItemRows.h"

namespace kitx::ui::viewers {

class TableViewerRow : public ItemViewerRow<kit::widgets::TableItem> {
public:
    explicit TableViewerRow(kit::widgets::TableItem* item) : ItemViewerRow(item) {}

    // A path of one segment: the row's element.
    Ref<TreePath> getTreePath() const override;
    Ref<ViewerRow> clone() const override;
    // ABOVE or BELOW, or null past either end; a table has one level.
    Ref<ViewerRow> getNeighbor(int direction, bool sameLevel) const override;
};

}  // namespace kitx::ui::viewers
