// One tree item seen as a row of cells: per-column texts, images, colours and
// fonts, the row's element and tree path, and the rows above and below it as
// the user sees them.
#pragma once

#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "kitx/ui/viewers/ItemRows.h"

namespace kitx::ui::viewers {

class TreeViewerRow : public ItemViewerRow<kit::widgets::TreeItem> {
public:
    explicit TreeViewerRow(kit::widgets::TreeItem* item) : ItemViewerRow(item) {}

    // Each item's element from the top down; every one must be set.
    Ref<TreePath> getTreePath() const override;
    Ref<ViewerRow> clone() const override;
    // ABOVE or BELOW as the user sees the rows; sameLevel false lets the walk
    // enter and leave children.
    Ref<ViewerRow> getNeighbor(int direction, bool sameLevel) const override;

private:
    Ref<kit::widgets::TreeItem> below(bool sameLevel) const;
    Ref<kit::widgets::TreeItem> above(bool sameLevel) const;
};

}  // namespace kitx::ui::viewers
