/*
 * Finds a tree row's path and its neighbours by walking the native tree's items. getTreePath
 * climbs from the item to the top, collecting each item's data. getNeighbor checks the direction
 * and returns a new row over the item found by below or above, or null at either end. With
 * sameLevel false, both steps follow visible order and enter expanded nodes. With sameLevel true,
 * above stays among siblings, and below starts from the next sibling.
 */
#include "kitx/ui/viewers/TreeViewerRow.h"

#include "kitx/core/runtime/Assert.h"

namespace kitx::ui::viewers {

using kit::kithelper::make;
using kit::widgets::Tree;
using kit::widgets::TreeItem;

namespace {

// The sibling `step` places from the item, or null.
Ref<TreeItem> sibling(TreeItem* item, int step) {
    Ref<TreeItem> parent = item->getParentItem();
    Tree* tree = item->getParent();
    // Example: the first child with step -1 gives index -1 and null; the last child with step 1
    // gives index == count and null.
    const int index = (parent ? parent->indexOf(item) : tree->indexOf(item)) + step;
    const int count = parent ? parent->getItemCount() : tree->getItemCount();
    if (index < 0 || index >= count) return nullptr;
    return parent ? parent->getItem(index) : tree->getItem(index);
}

// Repeatedly the last child while the item is expanded and has children.
Ref<TreeItem> lastVisibleDescendant(Ref<TreeItem> item) {
    while (item->getExpanded() && item->getItemCount() > 0) item = item->getItem(item->getItemCount() - 1);
    return item;
}

}  // namespace

Ref<TreePath> TreeViewerRow::getTreePath() const {
    std::vector<Ref<Object>> segments;
    for (Ref<TreeItem> i = item_; i; i = i->getParentItem()) {
        Ref<Object> data = i->getData();
        // Every item on the way up needs its element, so an unmaterialized lazy row fails here.
        kitx::core::runtime::Assert::isNotNull(data.get());
        // Prepending keeps the top-level element first: for a grandchild the segments end as [top,
        // child, grandchild].
        segments.insert(segments.begin(), data);
    }
    return make<TreePath>(std::move(segments));
}

Ref<ViewerRow> TreeViewerRow::clone() const { return make<TreeViewerRow>(item_.get()); }

Ref<ViewerRow> TreeViewerRow::getNeighbor(int direction, bool sameLevel) const {
    checkDirection(direction);
    Ref<TreeItem> next = direction == ABOVE ? above(sameLevel) : below(sameLevel);
    return next ? make<TreeViewerRow>(next.get()) : nullptr;
}

Ref<TreeItem> TreeViewerRow::below(bool sameLevel) const {
    // An expanded item with no rows yields null rather than moving on to its next sibling.
    if (!sameLevel && item_->getExpanded()) return item_->getItemCount() > 0 ? item_->getItem(0) : nullptr;
    // When the item is the last of its siblings, the next sibling of the nearest ancestor that has
    // one follows it.
    for (Ref<TreeItem> i = item_; i; i = i->getParentItem())
        if (Ref<TreeItem> next = sibling(i.get(), 1)) return next;
    return nullptr;
}

Ref<TreeItem> TreeViewerRow::above(bool sameLevel) const {
    Ref<TreeItem> previous = sibling(item_.get(), -1);
    if (!previous) return item_->getParentItem();  // null for the first top-level row
    // Example: if the previous sibling is expanded with two children and the last one is
    // collapsed, the step lands on that last child.
    return sameLevel ? previous : lastVisibleDescendant(previous);
}

}  // namespace kitx::ui::viewers
