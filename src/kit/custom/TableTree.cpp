/*
 * Builds a tree on top of a flat table. A composite holds the inner table and passes styling and
 * queries on to it, and it keeps its root items in `items`. Table rows lead back to tree items
 * through keyed data or a search of each root's subtree. Mouse, key and selection events on the
 * table are turned into Expand, Collapse and Selection events on the tree, with the tree item in
 * place of the row. Plus and minus box images are drawn on demand, sized to the row height.
 */
#include "kit/custom/TableTree.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/custom/ExpandBox.h"
#include "kit/custom/TableTreeItem.h"
#include "kit/events/SelectionListener.h"
#include "kit/events/TreeListener.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/PaletteData.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"

namespace kit::custom {
namespace {

constexpr std::string_view itemKey = "TableTreeItemID";
// A table style bit: when it is set, `setSelection` accepts at most one item.
constexpr int singleSelection = 0x4;
// Compared against a Selection event's detail to spot a check-box change.
constexpr int checkChanged = 32;  // Selection detail: a check box changed

// Raw pointers from either raw pointers or references, whichever the
// table hands out.
template <class T>
T* raw(T* p) {
    return p;
}
template <class T>
T* raw(const Ref<T>& p) {
    return p.get();
}

}  // namespace

// The inner table takes the style; the tree keeps only the direction.
TableTree::TableTree(widgets::Composite* owner, int requested)
    : Composite(owner, requested & (KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT)) {}

Ref<TableTree> TableTree::create(widgets::Composite* parent, int style) {
    Ref<TableTree> tree(new TableTree(parent, style));
    // The widget has to exist before it can be the parent of the inner table created next.
    tree->createWidget();
    TableTree* self = tree.get();
    tree->table = widgets::Table::create(self, style);
    // Each handler is bound to a raw pointer to the tree; the listeners are registered on the tree
    // itself and on its own table.
    auto on = [self](void (TableTree::*handler)(widgets::Event*)) {
        return widgets::Listener::dgListener([self, handler](widgets::Event* e) { (self->*handler)(e); });
    };
    tree->table->addListener(KIT::MouseDown, on(&TableTree::onMouseDown).get());
    // One listener serves both Selection and DefaultSelection, and `onSelection` forwards
    // whichever type it received.
    auto selection = on(&TableTree::onSelection);
    tree->table->addListener(KIT::Selection, selection.get());
    tree->table->addListener(KIT::DefaultSelection, selection.get());
    tree->table->addListener(KIT::KeyDown, on(&TableTree::onKeyDown).get());
    tree->addListener(KIT::Dispose, on(&TableTree::onDispose).get());
    tree->addListener(KIT::Resize, on(&TableTree::onResize).get());
    tree->addListener(KIT::FocusIn, on(&TableTree::onFocusIn).get());
    // The expand boxes are as high as a row.
    int height = std::max(1, tree->table->getItemHeight());
    tree->sizeImage = graphics::Image::withSize(tree->getDisplay(), 1, height);
    return tree;
}

void TableTree::releaseWidget() {
    // The table and the items hold the tree.
    items.clear();
    table = nullptr;
    Composite::releaseWidget();
}

int TableTree::getStyle() const {
    checkWidget();
    // The tree keeps only the direction bits, so the full style is the table's.
    return table->getStyle();
}

// The answers below are the table's, which goes with the tree: a disposed
// tree has none to ask.
graphics::Point TableTree::computeSize(int wHint, int hHint, bool changed) {
    checkWidget();
    return table->computeSize(wHint, hHint, changed);
}

graphics::Rectangle TableTree::computeTrim(int x, int y, int width, int height) {
    checkWidget();
    return table->computeTrim(x, y, width, height);
}

graphics::Rectangle TableTree::getClientArea() {
    checkWidget();
    return table->getClientArea();
}

Ref<graphics::Color> TableTree::getBackground() {
    checkWidget();
    return table->getBackground();
}

Ref<graphics::Color> TableTree::getForeground() {
    checkWidget();
    return table->getForeground();
}

Ref<graphics::Font> TableTree::getFont() {
    checkWidget();
    return table->getFont();
}

void TableTree::setBackground(graphics::Color* color) {
    Composite::setBackground(color);
    table->setBackground(color);
    // `sizeImage` is null before `create` makes it and after `onDispose`. When it exists it is
    // refilled with the new background, which `getBackground` reads back from the table.
    if (!sizeImage) return;
    Ref<graphics::GC> gc = graphics::GC::create(sizeImage.get());
    gc->setBackground(getBackground().get());
    graphics::Rectangle size = sizeImage->getBounds();
    gc->fillRectangle(0, 0, size.width, size.height);
    gc->dispose();
}

void TableTree::setEnabled(bool enable) {
    Composite::setEnabled(enable);
    table->setEnabled(enable);
}

void TableTree::setFont(graphics::Font* newFont) {
    Composite::setFont(newFont);
    table->setFont(newFont);
}

void TableTree::setForeground(graphics::Color* color) {
    Composite::setForeground(color);
    table->setForeground(color);
}

void TableTree::setMenu(widgets::Menu* popUp) {
    Composite::setMenu(popUp);
    table->setMenu(popUp);
}

void TableTree::setToolTipText(std::string_view text) {
    Composite::setToolTipText(text);
    table->setToolTipText(text);
}

int TableTree::addItem(TableTreeItem* item, int index) {
    checkWidget();
    if (!item) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // The index may equal the count, which appends.
    if (index < 0 || index > getItemCount()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // The return value is the table row index where the new root's row goes. If the root is now
    // last, that is the end of the table; otherwise it is the row of the root that follows.
    // Example: roots [A, B] with an insert at 1 give [A, C, B], and the result is B's row index.
    items.insert(items.begin() + index, Ref<TableTreeItem>(item));
    if (index == getItemCount() - 1) return table->getItemCount();
    return table->indexOf(items[index + 1]->getTableItem());
}

void TableTree::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void TableTree::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void TableTree::addTreeListener(events::TreeListener* listener) {
    addTypedListeners(listener, {KIT::Expand, KIT::Collapse});
}

void TableTree::removeTreeListener(events::TreeListener* listener) {
    removeTypedListeners(listener, {KIT::Expand, KIT::Collapse});
}

void TableTree::removeItem(TableTreeItem* item) {
    // Only the first match is removed; an item that is not a root leaves `items` unchanged.
    auto found = std::find_if(items.begin(), items.end(), [&](const Ref<TableTreeItem>& i) { return i.get() == item; });
    if (found != items.end()) items.erase(found);
}

void TableTree::deselectAll() {
    checkWidget();
    table->deselectAll();
}

void TableTree::selectAll() {
    checkWidget();
    table->selectAll();
}

void TableTree::showSelection() {
    checkWidget();
    table->showSelection();
}

int TableTree::getItemHeight() {
    checkWidget();
    return table->getItemHeight();
}

int TableTree::getSelectionCount() {
    checkWidget();
    return table->getSelectionCount();
}

std::vector<Ref<TableTreeItem>> TableTree::getItems() {
    checkWidget();
    // The caller gets a copy, so changing it does not touch the tree's roots.
    return items;
}

TableTreeItem* TableTree::getItem(int index) {
    checkWidget();
    if (index < 0 || index >= getItemCount()) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return items[index].get();
}

// Only roots are searched; a nested item gives -1.
int TableTree::indexOf(TableTreeItem* item) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == item) return static_cast<int>(i);
    return -1;
}

TableTreeItem* TableTree::getItemForTableItem(widgets::TableItem* row) {
    if (!row) return nullptr;
    for (const Ref<TableTreeItem>& item : items)
        if (TableTreeItem* hit = item->getItemForTableItem(row)) return hit;
    return nullptr;
}

TableTreeItem* TableTree::getItemAtPoint(const graphics::Point& point) {
    checkWidget();
    // A point that hits no row yields null, which `getItemForTableItem` turns into null.
    return getItemForTableItem(raw(table->getItemAtPoint(&point)));
}

std::vector<Ref<TableTreeItem>> TableTree::getSelection() {
    checkWidget();
    std::vector<Ref<TableTreeItem>> selection;
    for (const auto& row : table->getSelection())
        selection.push_back(kithelper::cast<TableTreeItem>(raw(row)->getKeyedData(itemKey)));
    return selection;
}

void TableTree::removeAll() {
    checkWidget();
    const auto alive = keepAlive(this);  // Dispose listeners may dispose the tree
    setRedraw(false);
    // Each root takes itself out of `items` as it goes; roots a Dispose
    // listener adds meanwhile stay.
    std::vector<Ref<TableTreeItem>> roots = items;
    // Disposal runs from the last root to the first and stops as soon as a listener has disposed
    // the tree.
    for (auto item = roots.rbegin(); item != roots.rend() && !isDisposed(); ++item) (*item)->dispose();
    if (!isDisposed()) setRedraw(true);
}

void TableTree::expandItem(TableTreeItem* item) {
    if (!item) return;
    // The recursion reaches the top level first, so ancestors are opened before the item; a root's
    // null parent ends it.
    expandItem(item->getParentItem());
    if (!item->getVisible()) item->setVisible(true);
    // A leaf is only made visible. Each item that does open sends its own Expand event, so
    // revealing a depth-3 item can send up to three.
    if (!item->getExpanded() && item->getItemCount() > 0) {
        item->setExpanded(true);
        notifyItem(KIT::Expand, item);
    }
}

void TableTree::setSelection(const std::vector<TableTreeItem*>& selection) {
    checkWidget();
    // An empty list, or several items in a single-selection table, clears the selection instead of
    // being refused.
    if (selection.empty() || (selection.size() > 1 && (table->getStyle() & singleSelection))) {
        deselectAll();
        return;
    }
    // Every item is checked for null before anything is expanded, so a bad list changes nothing.
    for (TableTreeItem* item : selection)
        if (!item) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    std::vector<widgets::TableItem*> rows;
    for (TableTreeItem* item : selection) {
        // A hidden item is opened into view first so that its row can be selected.
        if (!item->getVisible()) expandItem(item);
        rows.push_back(item->getTableItem());
    }
    table->setSelectionItems(rows);
}

void TableTree::showItem(TableTreeItem* item) {
    checkWidget();
    if (!item) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (!item->getVisible()) expandItem(item);
    table->showItem(item->getTableItem());
}

graphics::Image* TableTree::getPlusImage() {
    checkWidget();  // the images are made from the size image, which goes with the tree
    // Both images are made together on first use.
    if (!plusImage) createImages();
    return plusImage.get();
}

graphics::Image* TableTree::getMinusImage() {
    checkWidget();
    if (!minusImage) createImages();
    return minusImage.get();
}

void TableTree::createImages() {
    // A table without a size yet (as at creation) may report no row height:
    // the boxes then take the height the rows have now.
    if (sizeImage->getBounds().height <= 1) {
        const int rowHeight = table->getItemHeight();
        if (rowHeight > 1) {
            sizeImage->dispose();
            sizeImage = graphics::Image::withSize(getDisplay(), 1, rowHeight);
        }
    }
    int h = sizeImage->getBounds().height;
    const auto [indent, size, midpoint] = ExpandBox::forHeight(h);
    Ref<graphics::Color> sign = getForeground();
    Ref<graphics::Color> box = getDisplay()->getSystemColor(KIT::COLOR_WIDGET_NORMAL_SHADOW);
    Ref<graphics::Color> fill = getBackground();
    auto boxImage = [&](bool plus) {
        // Palette entries: 0 is the sign color, 1 the background and 2 the box outline. Colors are
        // read when the images are made, so later color changes do not reach them.
        auto palette =
            kit::make<graphics::PaletteData>(std::vector<graphics::RGB>{sign->getRGB(), fill->getRGB(), box->getRGB()});
        auto pixels = kit::make<graphics::ImageData>(h, h, 4, palette);
        // Marking entry 1 transparent lets the row's own background show around the box.
        pixels->transparentPixel = 1;  // the background entry
        Ref<graphics::Image> image = graphics::Image::fromImageData(getDisplay(), pixels);
        Ref<graphics::GC> gc = graphics::GC::create(image.get());
        gc->setBackground(fill.get());
        gc->fillRectangle(0, 0, h, h);
        gc->setForeground(box.get());
        gc->drawRectangle(indent, indent, size, size);
        gc->setForeground(sign.get());
        // Both images get the horizontal bar; only the plus adds the vertical one. Each bar is
        // inset 2 pixels from the box edges.
        if (plus) gc->drawLine(midpoint, indent + 2, midpoint, indent + size - 2);
        gc->drawLine(indent + 2, midpoint, indent + size - 2, midpoint);
        gc->dispose();
        return image;
    };
    plusImage = boxImage(true);
    minusImage = boxImage(false);
}

void TableTree::notifyItem(EventType type, TableTreeItem* item) {
    auto event = kit::make<widgets::Event>();
    event->item = Ref<widgets::Widget>(item);
    notifyListeners(type, event);
}

void TableTree::onResize(widgets::Event*) {
    graphics::Point size = getSize();
    // The inner table always fills the whole tree.
    table->setBounds(0, 0, size.x, size.y);
}

void TableTree::onFocusIn(widgets::Event*) { table->setFocus(); }

void TableTree::onSelection(widgets::Event* event) {
    auto forwarded = kit::make<widgets::Event>();
    auto* row = dynamic_cast<widgets::TableItem*>(event->item.get());
    TableTreeItem* item = getItemForTableItem(row);
    forwarded->item = Ref<widgets::Widget>(item);
    // For a check change, the tree item takes the row's check state before listeners hear of it. A
    // row with no tree item is still forwarded, with a null item.
    if (event->type == KIT::Selection && event->detail == checkChanged && item) {
        forwarded->detail = checkChanged;
        item->setChecked(row->getChecked());
    }
    notifyListeners(event->type, forwarded);
}

void TableTree::onKeyDown(widgets::Event* event) {
    std::vector<Ref<TableTreeItem>> selection = getSelection();
    // Only the first selected item is acted on.
    if (selection.empty() || !selection[0]) return;
    Ref<TableTreeItem> item = selection[0];
    EventType type = EventType::None;
    if (event->keyCode == KIT::ARROW_LEFT || event->keyCode == KIT::ARROW_RIGHT) {
        bool mirrored = (getStyle() & KIT::MIRRORED) != 0;
        // The trailing arrow is right in a left-to-right tree and left in a mirrored one.
        int trailKey = mirrored ? KIT::ARROW_LEFT : KIT::ARROW_RIGHT;
        if (event->keyCode == trailKey) {
            // The trailing arrow on a leaf does nothing.
            if (item->getItemCount() == 0) return;
            // On an open item it moves the selection to the first child; on a closed one it opens
            // it.
            if (item->getExpanded()) {
                TableTreeItem* first = item->getItem(0);
                table->setSelectionItems(std::vector<widgets::TableItem*>{first->getTableItem()});
                showItem(first);
                type = KIT::Selection;
            } else {
                item->setExpanded(true);
                type = KIT::Expand;
            }
        } else if (item->getExpanded()) {
            item->setExpanded(false);
            type = KIT::Collapse;
        } else if (TableTreeItem* parentItem = item->getParentItem()) {
            if (parentItem->indexOf(item.get()) != 0) return;
            table->setSelectionItems(std::vector<widgets::TableItem*>{parentItem->getTableItem()});
            type = KIT::Selection;
        }
    }
    // The key checks below run after the arrow checks, so `-` or `+` overrides an event type an
    // arrow set. `*` opens the whole subtree, with `expandAll` sending its own notifications.
    if (event->character == u'*') item->expandAll(TableTreeItem::Notify::yes);
    if (event->character == u'-' && item->getExpanded()) {
        item->setExpanded(false);
        type = KIT::Collapse;
    }
    if (event->character == u'+' && item->getItemCount() > 0 && !item->getExpanded()) {
        item->setExpanded(true);
        type = KIT::Expand;
    }
    // At most one event goes out for the key press.
    if (type != EventType::None) notifyItem(type, item.get());
}

void TableTree::onMouseDown(widgets::Event* event) {
    for (const auto& entry : table->getItems()) {
        widgets::TableItem* row = raw(entry);
        // Only a click inside column 0's image, where the expand box is drawn, toggles a row.
        if (!row->getImageBoundsAt(0).contains(event->x, event->y)) continue;
        Ref<TableTreeItem> item = kithelper::cast<TableTreeItem>(row->getKeyedData(itemKey));
        if (!item) return;  // a row the tree did not make
        // A leaf stays as it is (setExpanded ignores it) and is reported collapsed.
        item->setExpanded(!item->getExpanded());
        notifyItem(item->getExpanded() ? KIT::Expand : KIT::Collapse, item.get());
        return;
    }
}

void TableTree::onDispose(widgets::Event*) {
    // `inDispose` is set only while the roots are being disposed.
    inDispose = true;
    // The getter hands out the current `items` each time it is called, so roots removed during
    // disposal are not met again.
    TableTreeItem::disposeEvery([this] { return items; }, false);
    inDispose = false;
    // Clearing the pointers makes `setBackground` skip the size image from now on.
    for (Ref<graphics::Image>* image : {&plusImage, &minusImage, &sizeImage}) {
        if (*image) (*image)->dispose();
        *image = nullptr;
    }
}

}  // namespace kit::custom
