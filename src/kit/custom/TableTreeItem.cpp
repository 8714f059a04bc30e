/*
 * Keeps one node of a table tree and mirrors it onto a table row only while the node is visible.
 * Texts, images, colours, font and check state live in the node, and makeRow replays them onto a
 * fresh row each time one is made. A root gets its row at creation from the tree's addItem. A
 * child gets one through setVisible when it is inserted under, or later shown by, an expanded
 * visible parent. A row's table index is its parent's row plus expandedIndexOf plus one, so
 * children are made after their parent's row and in order. Hiding and dispose drop descendants'
 * rows before the node's own.
 */
#include "kit/custom/TableTreeItem.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/custom/TableTree.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"

namespace kit::custom {
namespace {

// The key under which a row made by the tree names its item.
constexpr std::string_view itemDataKey = "TableTreeItemID";
// Table style bit tested before any check or gray state is stored or shown.
constexpr int checkStyle = 0x20;

}  // namespace

TableTreeItem::TableTreeItem(TableTree* tree, TableTreeItem* parentNode, int bits)
    : Item(tree, bits), parent(tree), parentItem(parentNode) {}

Ref<TableTreeItem> TableTreeItem::create(TableTree* tree, int bits, int index) {
    if (!tree) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    Ref<TableTreeItem> item(new TableTreeItem(tree, nullptr, bits));
    // A negative index means append; the tree answers which table row the new root takes.
    int row = tree->addItem(item.get(), index < 0 ? tree->getItemCount() : index);
    item->makeRow(row);
    return item;
}

Ref<TableTreeItem> TableTreeItem::createChild(TableTreeItem* node, int bits, int index) {
    if (!node) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    Ref<TableTreeItem> item(new TableTreeItem(node->parent.get(), node, bits));
    // No row is made here: addItem shows the child only if this node is expanded, and setVisible
    // then needs this node's own row.
    node->addItem(item.get(), index < 0 ? node->getItemCount() : index);
    return item;
}

// At least one column, so column 0's text is still kept when the table has no columns.
int TableTreeItem::columnCount() const { return std::max(1, parent->table->getColumnCount()); }

void TableTreeItem::addCheck() {
    if (!(parent->table->getStyle() & checkStyle) || !tableItem) return;
    tableItem->setChecked(checked);
    tableItem->setGrayed(grayed);
}

void TableTreeItem::addItem(TableTreeItem* item, int index) {
    if (!item) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (index < 0 || index > getItemCount()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // The first child turns column 0 into an expand box; since index may not exceed the count, an
    // empty list always takes index 0.
    if (items.empty() && index == 0 && tableItem)
        tableItem->setImageAt(0, Ref<graphics::Image>(expanded ? parent->getMinusImage() : parent->getPlusImage()));
    // Inserted before it is shown, so expandedIndexOf can find it when setVisible works out its
    // row.
    items.insert(items.begin() + index, Ref<TableTreeItem>(item));
    if (expanded) item->setVisible(true);
}

Ref<graphics::Color> TableTreeItem::getBackground() {
    checkWidget();
    // A colour never set falls back to the tree's, read on each call.
    return background ? background : parent->getBackground();
}

Ref<graphics::Color> TableTreeItem::getForeground() {
    checkWidget();
    return foreground ? foreground : parent->getForeground();
}

Ref<graphics::Font> TableTreeItem::getFont() {
    checkWidget();
    return font ? font : parent->getFont();
}

graphics::Rectangle TableTreeItem::getBoundsAt(int column) {
    checkWidget();
    return tableItem ? tableItem->getBoundsAt(column) : graphics::Rectangle(0, 0, 0, 0);
}

bool TableTreeItem::getChecked() {
    checkWidget();
    // With a row, the row holds the current state; without one, the stored value does.
    return tableItem ? tableItem->getChecked() : checked;
}

bool TableTreeItem::getGrayed() {
    checkWidget();
    return tableItem ? tableItem->getGrayed() : grayed;
}

Ref<graphics::Image> TableTreeItem::getImageAt(int column) const {
    // Column 0 always answers null, because its image slot holds the expand box.
    if (column > 0 && column < static_cast<int>(images.size())) return images[column];
    return nullptr;
}

std::string TableTreeItem::getTextAt(int column) const {
    if (column >= 0 && column < static_cast<int>(texts.size())) return texts[column];
    return {};
}

// Depth from the root: a root is 0 and its child is 1. makeRow uses this as the row's image
// indent.
int TableTreeItem::getIndent() const { return parentItem ? parentItem->getIndent() + 1 : 0; }

TableTreeItem* TableTreeItem::getItem(int index) {
    checkWidget();
    if (index < 0 || index >= getItemCount()) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return items[index].get();
}

TableTreeItem* TableTreeItem::getItemForTableItem(widgets::TableItem* row) {
    if (!row) return nullptr;
    if (tableItem.get() == row) return this;
    // Depth-first search of this subtree, hidden nodes included; a hidden node's null row never
    // matches the non-null row.
    for (const Ref<TableTreeItem>& child : items)
        if (TableTreeItem* hit = child->getItemForTableItem(row)) return hit;
    return nullptr;
}

int TableTreeItem::indexOf(TableTreeItem* item) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == item) return static_cast<int>(i);
    return -1;
}

void TableTreeItem::expandAll(Notify notify) {
    if (items.empty()) return;
    if (!expanded) {
        setExpanded(true);
        if (notify == Notify::yes) parent->notifyItem(KIT::Expand, this);
    }
    // Walks a copy, so children added or removed by Expand listeners don't invalidate the loop.
    for (const Ref<TableTreeItem>& child : std::vector<Ref<TableTreeItem>>(items)) child->expandAll(notify);
}

int TableTreeItem::expandedIndexOf(TableTreeItem* item) const {
    int index = 0;
    for (const Ref<TableTreeItem>& child : items) {
        if (child.get() == item) return index;
        // Example: children A (expanded, two visible children) then B. A counts as 0, its two rows
        // bring the index to 2, and B answers 3, so B's row lies four rows below this node's.
        if (child->expanded) index += child->visibleChildrenCount();
        index++;
    }
    return -1;
}

int TableTreeItem::visibleChildrenCount() const {
    int count = 0;
    for (const Ref<TableTreeItem>& child : items)
        if (child->getVisible()) count += 1 + child->visibleChildrenCount();
    return count;
}

void TableTreeItem::removeItem(TableTreeItem* item) {
    auto found = std::find_if(items.begin(), items.end(), [&](const Ref<TableTreeItem>& c) { return c.get() == item; });
    if (found == items.end()) return;
    items.erase(found);
    // When the last child goes, the expand box is cleared.
    if (items.empty() && tableItem) tableItem->setImageAt(0, nullptr);
}

void TableTreeItem::setBackground(graphics::Color* color) {
    checkWidget();
    // Null is allowed and brings back the tree's colour through the getter's fallback.
    if (color && color->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (tableItem) tableItem->setBackground(color);
    background = Ref<graphics::Color>(color);
}

void TableTreeItem::setForeground(graphics::Color* color) {
    checkWidget();
    if (color && color->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (tableItem) tableItem->setForeground(color);
    foreground = Ref<graphics::Color>(color);
}

void TableTreeItem::setFont(graphics::Font* newFont) {
    checkWidget();
    if (newFont && newFont->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (tableItem) tableItem->setFont(newFont);
    font = Ref<graphics::Font>(newFont);
}

void TableTreeItem::setChecked(bool value) {
    checkWidget();
    // Without the check style the call is ignored and the stored state stays as it was.
    if (!(parent->table->getStyle() & checkStyle)) return;
    if (tableItem) tableItem->setChecked(value);
    checked = value;
}

void TableTreeItem::setGrayed(bool value) {
    checkWidget();
    if (!(parent->table->getStyle() & checkStyle)) return;
    if (tableItem) tableItem->setGrayed(value);
    grayed = value;
}

void TableTreeItem::setExpanded(bool expand) {
    checkWidget();
    // Childless nodes never expand. Without a row only the flag changes; makeRow applies it when
    // the row is made.
    if (items.empty() || expanded == expand) return;
    expanded = expand;
    if (!tableItem) return;
    // Redraw is off while the children's rows are made or disposed one by one.
    parent->setRedraw(false);
    for (const Ref<TableTreeItem>& child : std::vector<Ref<TableTreeItem>>(items)) child->setVisible(expand);
    tableItem->setImageAt(0, Ref<graphics::Image>(expand ? parent->getMinusImage() : parent->getPlusImage()));
    parent->setRedraw(true);
}

void TableTreeItem::setImageAt(int column, graphics::Image* newImage) {
    checkWidget();
    int columns = columnCount();
    // Column 0 carries the expand box.
    if (column <= 0 || column >= columns) return;
    // Storage grows to the column count so that makeRow can replay every column.
    if (static_cast<int>(images.size()) < columns) images.resize(columns);
    images[column] = Ref<graphics::Image>(newImage);
    if (tableItem) tableItem->setImageAt(column, Ref<graphics::Image>(newImage));
}

void TableTreeItem::setTextAt(int column, std::string_view newText) {
    checkWidget();
    int columns = columnCount();
    if (column < 0 || column >= columns) return;
    // Copied before `texts` grows: the text may be one of them (a row being made).
    const std::string text(newText);
    if (static_cast<int>(texts.size()) < columns) texts.resize(columns);
    texts[column] = text;
    if (tableItem) tableItem->setTextAt(column, text);
}

Ref<graphics::Image> TableTreeItem::getImage() const {
    checkWidget();
    return getImageAt(0);
}

std::string TableTreeItem::getText() const {
    checkWidget();
    return getTextAt(0);
}

void TableTreeItem::setImage(Ref<graphics::Image> newImage) { setImageAt(0, newImage.get()); }

void TableTreeItem::setText(std::string_view newText) { setTextAt(0, newText); }

void TableTreeItem::makeRow(int index) {
    widgets::Table* table = parent->table.get();
    // A new row is made each time the item is shown; the keyed data lets a row be traced back to
    // this item.
    tableItem = widgets::TableItem::create(table, getStyle(), index);
    tableItem->setKeyedData(itemDataKey, Ref<Object>(this));
    tableItem->setImageIndent(getIndent());
    if (background) tableItem->setBackground(background.get());
    if (foreground) tableItem->setForeground(foreground.get());
    if (font) tableItem->setFont(font.get());
    addCheck();
    int columns = columnCount();
    for (int i = 0; i < columns; ++i) {
        // Replays the stored texts and images onto the new row; setImageAt skips column 0.
        if (i < static_cast<int>(texts.size())) setTextAt(i, texts[i]);
        if (i < static_cast<int>(images.size()) && images[i]) setImageAt(i, images[i].get());
    }
    // Children can work out their rows only once this row exists, so they are shown last.
    if (items.empty()) return;
    if (expanded) {
        tableItem->setImageAt(0, Ref<graphics::Image>(parent->getMinusImage()));
        for (const Ref<TableTreeItem>& child : std::vector<Ref<TableTreeItem>>(items)) child->setVisible(true);
    } else {
        tableItem->setImageAt(0, Ref<graphics::Image>(parent->getPlusImage()));
    }
}

void TableTreeItem::setVisible(bool show) {
    // A root item's row lives as long as the item.
    if (!parentItem) return;
    if (getVisible() == show) return;
    if (show) {
        // A child of a hidden parent stays hidden; it appears once the parent's row is made with
        // expanded set.
        if (!parentItem->getVisible()) return;
        // The parent's table row, plus the rows of earlier siblings and their visible subtrees,
        // plus one.
        int index = parent->table->indexOf(parentItem->tableItem.get()) + parentItem->expandedIndexOf(this) + 1;
        // Makes no row at a negative index.
        if (index < 0) return;
        makeRow(index);
        return;
    }
    // Descendants go first, so no row is left below a hidden parent.
    for (const Ref<TableTreeItem>& child : std::vector<Ref<TableTreeItem>>(items)) child->setVisible(false);
    // tableItem is emptied before the row is disposed, so getVisible already reads false while the
    // row goes.
    Ref<widgets::TableItem> row = std::move(tableItem);
    row->dispose();
}

void TableTreeItem::disposeEvery(const std::function<std::vector<Ref<TableTreeItem>>()>& current, bool fromLast) {
    // Repeats until a pass disposes nothing, because disposing can add items meanwhile.
    for (bool disposed = true; disposed;) {
        disposed = false;
        std::vector<Ref<TableTreeItem>> list = current();
        if (fromLast) std::reverse(list.begin(), list.end());
        for (const Ref<TableTreeItem>& item : list) {
            if (item->isDisposed()) continue;
            item->dispose();
            disposed = true;
        }
    }
}

void TableTreeItem::dispose() {
    if (isDisposed()) return;
    const auto alive = keepAlive(this);  // its children's Dispose listeners may drop the last reference
    // Each child takes itself out of `items` as it goes.
    disposeEvery([this] { return items; }, true);
    // Item::dispose runs only after every child is gone.
    Item::dispose();
    // While the tree disposes its roots, unlinking and row disposal are skipped, because the rows
    // go with the table.
    if (parent && !parent->isInDispose()) {
        if (parentItem)
            parentItem->removeItem(this);
        else
            parent->removeItem(this);
        // The row is disposed after the item has left its parent's list.
        if (tableItem) tableItem->dispose();
    }
    // References are dropped, so the parent, children, colours, font and images are no longer
    // held.
    items.clear();
    parentItem = nullptr;
    parent = nullptr;
    images.clear();
    texts.clear();
    tableItem = nullptr;
    background = foreground = nullptr;
    font = nullptr;
}

}  // namespace kit::custom
