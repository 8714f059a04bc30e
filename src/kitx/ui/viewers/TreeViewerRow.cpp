#include "kitx/ui/viewers/TreeViewerRow.h"

#include <algorithm>

#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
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

TreeViewerRow::TreeViewerRow(TreeItem* item) : item_(item) {}

void TreeViewerRow::setItem(TreeItem* item) { item_ = Ref<TreeItem>(item); }

kit::widgets::Control* TreeViewerRow::getControl() const { return item_->getParent(); }

int TreeViewerRow::getColumnCount() const { return item_->getParent()->getColumnCount(); }

Ref<Object> TreeViewerRow::getElement() const { return item_->getData(); }

Ref<TreePath> TreeViewerRow::getTreePath() const {
    std::vector<Ref<Object>> segments;
    for (Ref<TreeItem> i = item_; i; i = i->getParentItem()) {
        Ref<Object> data = i->getData();
        kitx::core::runtime::Assert::isNotNull(data.get());
        segments.insert(segments.begin(), data);
    }
    return make<TreePath>(std::move(segments));
}

Ref<ViewerRow> TreeViewerRow::clone() const { return make<TreeViewerRow>(item_.get()); }

kit::graphics::Rectangle TreeViewerRow::getBounds(int columnIndex) const { return item_->getBoundsAt(columnIndex); }
kit::graphics::Rectangle TreeViewerRow::getBounds() const { return item_->getBounds(); }
std::string TreeViewerRow::getText(int columnIndex) const { return item_->getTextAt(columnIndex); }
void TreeViewerRow::setText(int columnIndex, const std::string& text) { item_->setTextAt(columnIndex, text); }
Ref<kit::graphics::Image> TreeViewerRow::getImage(int columnIndex) const { return item_->getImageAt(columnIndex); }
Ref<kit::graphics::Color> TreeViewerRow::getBackground(int columnIndex) const { return item_->getBackgroundAt(columnIndex); }
void TreeViewerRow::setBackground(int columnIndex, kit::graphics::Color* color) { item_->setBackgroundAt(columnIndex, color); }
Ref<kit::graphics::Color> TreeViewerRow::getForeground(int columnIndex) const { return item_->getForegroundAt(columnIndex); }
void TreeViewerRow::setForeground(int columnIndex, kit::graphics::Color* color) { item_->setForegroundAt(columnIndex, color); }
Ref<kit::graphics::Font> TreeViewerRow::getFont(int columnIndex) const { return item_->getFontAt(columnIndex); }
void TreeViewerRow::setFont(int columnIndex, kit::graphics::Font* font) { item_->setFontAt(columnIndex, font); }

std::optional<kit::graphics::Rectangle> TreeViewerRow::getTextBounds(int columnIndex) const {
    return item_->getTextBoundsAt(columnIndex);
}

std::optional<kit::graphics::Rectangle> TreeViewerRow::getImageBounds(int columnIndex) const {
    return item_->getImageBoundsAt(columnIndex);
}

int TreeViewerRow::getWidth(int columnIndex) const {
    // The tree reports a column that does not exist (error 6).
    return item_->getParent()->getColumn(columnIndex)->getWidth();
}

int TreeViewerRow::getVisualIndex(int creationIndex) const {
    std::vector<int> order = item_->getParent()->getColumnOrder();
    auto it = std::find(order.begin(), order.end(), creationIndex);
    return it == order.end() ? ViewerRow::getVisualIndex(creationIndex) : static_cast<int>(it - order.begin());
}

int TreeViewerRow::getCreationIndex(int visualIndex) const {
    if (!item_ || item_->isDisposed()) return ViewerRow::getCreationIndex(visualIndex);
    kit::widgets::Tree* tree = item_->getParent();
    std::vector<int> order = tree->getColumnOrder();
    if (tree->getColumnCount() == 0 || visualIndex < 0 || visualIndex >= static_cast<int>(order.size()))
        return ViewerRow::getCreationIndex(visualIndex);
    return order[static_cast<size_t>(visualIndex)];
}

void TreeViewerRow::setImage(int columnIndex, const Ref<kit::graphics::Image>& image) {
    if (item_->getImageAt(columnIndex) != image) item_->setImageAt(columnIndex, image);
}

Ref<ViewerRow> TreeViewerRow::getNeighbor(int direction, bool sameLevel) const {
    checkDirection(direction);
    Ref<TreeItem> next = direction == ABOVE ? above(sameLevel) : below(sameLevel);
    return next ? make<TreeViewerRow>(next.get()) : nullptr;
}

Ref<TreeItem> TreeViewerRow::below(bool sameLevel) const {
    if (!sameLevel && item_->getExpanded()) return item_->getItemCount() > 0 ? item_->getItem(0) : nullptr;
    for (Ref<TreeItem> i = item_; i; i = i->getParentItem())
        if (Ref<TreeItem> next = sibling(i.get(), 1)) return next;
    return nullptr;
}

Ref<TreeItem> TreeViewerRow::above(bool sameLevel) const {
    Ref<TreeItem> previous = sibling(item_.get(), -1);
    if (!previous) return item_->getParentItem();  // null for the first top-level row
    return sameLevel ? previous : lastVisibleDescendant(previous);
}

std::string TreeViewerRow::toString() const { return item_ ? item_->toString() : "row"; }

}  // namespace kitx::ui::viewers
