/*
 * Finds the table or tree item under a display point during a drop and walks a tree's shown items
 * in display order. getItemAt chooses the table or tree search by the control's type. Both
 * searches first try the control's own hit test, then scan rows by their vertical bounds, so a
 * point beside an item's text still finds its row. nextTreeItem and previousTreeItem treat only
 * the children of expanded items as shown, using helpers that find an item's siblings under its
 * parent or at the tree's root.
 */
#include "kit/dnd/DropTargetEffect.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/dnd/DND.h"
#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"

namespace kit::dnd {

using graphics::Point;
using widgets::Tree;
using widgets::TreeItem;

DropTargetEffect::DropTargetEffect(widgets::Control* control) : control_(control) {
    // A null control raises the error, so every effect has a control.
    if (!control) KIT::error(KIT::ERROR_ARGUMENT_NULL);
}

int DropTargetEffect::normalizeFeedback(int feedback) {
    // For example, select|insert-after gives select, and insert-before|insert-after gives
    // insert-before.
    if (feedback & DND::FeedbackSelect) feedback &= ~(DND::FeedbackInsertBefore | DND::FeedbackInsertAfter);
    if (feedback & DND::FeedbackInsertBefore) feedback &= ~DND::FeedbackInsertAfter;
    return feedback;
}

widgets::Widget* DropTargetEffect::getItemAt(int x, int y) {
    if (auto* table = dynamic_cast<widgets::Table*>(control_)) return getTableItemAt(table, x, y).get();
    if (auto* tree = dynamic_cast<Tree*>(control_)) return getTreeItemAt(tree, x, y).get();
    return nullptr;
}

Ref<TreeItem> DropTargetEffect::getTreeItemAt(Tree* tree, int x, int y) {
    Point display(x, y);
    Point p = tree->toControlPoint(&display);
    if (Ref<TreeItem> hit = tree->getItemAtPoint(&p)) return hit;
    graphics::Rectangle area = tree->getClientArea();
    // The row scan runs only for a point inside the client area.
    if (!area.containsPoint(p)) return nullptr;
    for (Ref<TreeItem> item = tree->getTopItem(); item; item = nextTreeItem(tree, item.get())) {
        graphics::Rectangle b = item->getBounds();
        // Only the vertical range is tested, so any x within the area matches the row.
        if (b.y <= p.y && p.y < b.y + b.height) return item;
        // The scan stops at the first row reaching past the area's bottom.
        if (b.y + b.height > area.y + area.height) break;
    }
    return nullptr;
}

Ref<widgets::TableItem> DropTargetEffect::getTableItemAt(widgets::Table* table, int x, int y) {
    Point display(x, y);
    Point p = table->toControlPoint(&display);
    if (Ref<widgets::TableItem> hit = table->getItemAtPoint(&p)) return hit;
    graphics::Rectangle area = table->getClientArea();
    const int count = table->getItemCount();
    // A negative top index is clamped to 0.
    for (int i = std::max(0, table->getTopIndex()); i < count; ++i) {
        Ref<widgets::TableItem> item = table->getItem(i);
        graphics::Rectangle b = item->getBounds();
        // The row is widened to the whole client area, so a point right of the last column hits
        // it.
        b.x = area.x;
        b.width = area.width;
        if (b.containsPoint(p)) return item;
        // Stops once a row starts below the visible area.
        if (b.y > area.y + area.height) break;
    }
    return nullptr;
}

namespace {
struct Siblings {
    Ref<TreeItem> parent;
    int index;
    int count;
};
Siblings siblingsOf(Tree* tree, TreeItem* item) {
    Ref<TreeItem> parent = item->getParentItem();
    if (parent) return {parent, parent->indexOf(item), parent->getItemCount()};
    return {nullptr, tree->indexOf(item), tree->getItemCount()};
}
Ref<TreeItem> siblingAt(Tree* tree, const Siblings& s, int index) {
    return s.parent ? s.parent->getItem(index) : tree->getItem(index);
}
}  // namespace

Ref<TreeItem> DropTargetEffect::nextTreeItem(Tree* tree, TreeItem* item) {
    if (!item) return nullptr;
    // An expanded item with children steps down to its first child.
    if (item->getExpanded() && item->getItemCount() > 0) return item->getItem(0);
    Ref<TreeItem> current(item);
    for (;;) {
        Siblings s = siblingsOf(tree, current.get());
        // Climbs through ancestors until one has a next sibling; past the last root item the
        // result is null.
        if (s.index + 1 < s.count) return siblingAt(tree, s, s.index + 1);
        if (!s.parent) return nullptr;
        current = s.parent;
    }
}

Ref<TreeItem> DropTargetEffect::previousTreeItem(Tree* tree, TreeItem* item) {
    if (!item) return nullptr;
    Siblings s = siblingsOf(tree, item);
    // A first child steps back to its parent; the first root item has no parent and gives null.
    if (s.index <= 0) return s.parent;
    Ref<TreeItem> previous = siblingAt(tree, s, s.index - 1);
    // Descends to the last shown descendant of the previous sibling.
    while (previous->getExpanded() && previous->getItemCount() > 0)
        previous = previous->getItem(previous->getItemCount() - 1);
    return previous;
}

}  // namespace kit::dnd
