#include "kitx/ui/viewers/TableViewerRow.h"

#include <algorithm>
#include <vector>

#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"

namespace kitx::ui::viewers {

using kit::kithelper::make;
using kit::widgets::Table;
using kit::widgets::TableItem;

TableViewerRow::TableViewerRow(TableItem* item) : item_(item) {}

void TableViewerRow::setItem(TableItem* item) { item_ = Ref<TableItem>(item); }

kit::widgets::Control* TableViewerRow::getControl() const { return item_->getParent(); }
int TableViewerRow::getColumnCount() const { return item_->getParent()->getColumnCount(); }
Ref<Object> TableViewerRow::getElement() const { return item_->getData(); }
Ref<TreePath> TableViewerRow::getTreePath() const { return make<TreePath>(std::vector<Ref<Object>>{item_->getData()}); }
Ref<ViewerRow> TableViewerRow::clone() const { return make<TableViewerRow>(item_.get()); }

kit::graphics::Rectangle TableViewerRow::getBounds(int columnIndex) const { return item_->getBoundsAt(columnIndex); }
kit::graphics::Rectangle TableViewerRow::getBounds() const { return item_->getBounds(); }
std::string TableViewerRow::getText(int columnIndex) const { return item_->getTextAt(columnIndex); }
void TableViewerRow::setText(int columnIndex, const std::string& text) { item_->setTextAt(columnIndex, text); }
Ref<kit::graphics::Image> TableViewerRow::getImage(int columnIndex) const { return item_->getImageAt(columnIndex); }

void TableViewerRow::setImage(int columnIndex, const Ref<kit::graphics::Image>& image) {
    if (item_->getImageAt(columnIndex) != image) item_->setImageAt(columnIndex, image);
}

Ref<kit::graphics::Color> TableViewerRow::getBackground(int columnIndex) const { return item_->getBackgroundAt(columnIndex); }
void TableViewerRow::setBackground(int columnIndex, kit::graphics::Color* color) { item_->setBackgroundAt(columnIndex, color); }
Ref<kit::graphics::Color> TableViewerRow::getForeground(int columnIndex) const { return item_->getForegroundAt(columnIndex); }
void TableViewerRow::setForeground(int columnIndex, kit::graphics::Color* color) { item_->setForegroundAt(columnIndex, color); }
Ref<kit::graphics::Font> TableViewerRow::getFont(int columnIndex) const { return item_->getFontAt(columnIndex); }
void TableViewerRow::setFont(int columnIndex, kit::graphics::Font* font) { item_->setFontAt(columnIndex, font); }

std::optional<kit::graphics::Rectangle> TableViewerRow::getTextBounds(int columnIndex) const {
    return item_->getTextBoundsAt(columnIndex);
}

std::optional<kit::graphics::Rectangle> TableViewerRow::getImageBounds(int columnIndex) const {
    return item_->getImageBoundsAt(columnIndex);
}

int TableViewerRow::getWidth(int columnIndex) const {
    // The table reports a column that does not exist (error 6).
    return item_->getParent()->getColumn(columnIndex)->getWidth();
}

int TableViewerRow::getVisualIndex(int creationIndex) const {
    std::vector<int> order = item_->getParent()->getColumnOrder();
    auto it = std::find(order.begin(), order.end(), creationIndex);
    return it == order.end() ? ViewerRow::getVisualIndex(creationIndex) : static_cast<int>(it - order.begin());
}

int TableViewerRow::getCreationIndex(int visualIndex) const {
    if (!item_ || item_->isDisposed()) return ViewerRow::getCreationIndex(visualIndex);
    Table* table = item_->getParent();
    std::vector<int> order = table->getColumnOrder();
    if (table->getColumnCount() == 0 || visualIndex < 0 || visualIndex >= static_cast<int>(order.size()))
        return ViewerRow::getCreationIndex(visualIndex);
    return order[static_cast<size_t>(visualIndex)];
}

Ref<ViewerRow> TableViewerRow::getNeighbor(int direction, bool) const {
    checkDirection(direction);
    Table* table = item_->getParent();
    const int index = table->indexOf(item_.get()) + (direction == ABOVE ? -1 : 1);
    if (index < 0 || index >= table->getItemCount()) return nullptr;
    return make<TableViewerRow>(table->getItem(index).get());
}

std::string TableViewerRow::toString() const { return item_ ? item_->toString() : "row"; }

}  // namespace kitx::ui::viewers
