// The feedback a drop target draws in its control, called after each of its
// listeners with the same event; it also finds the item under the pointer.
#pragma once

#include "kit/dnd/DropTargetAdapter.h"
#include "kit/kithelper/Object.h"

namespace kit::widgets {
class Control;
class Table;
class TableItem;
class Tree;
class TreeItem;
class Widget;
}  // namespace kit::widgets

namespace kit::dnd {

class DropTargetEffect : public Object, public DropTargetAdapter {
public:
    // KIT error 4 for null.
    explicit DropTargetEffect(widgets::Control* control);

    [[nodiscard]] virtual widgets::Control* getControl() const { return control_; }
    // The item under a display point: a table's or tree's row (beside its
    // text too), or null.
    [[nodiscard]] virtual widgets::Widget* getItemAt(int x, int y);
    [[nodiscard]] virtual Ref<widgets::TreeItem> getTreeItemAt(widgets::Tree* tree, int x, int y);
    // A point right of the last column still finds its row.
    [[nodiscard]] virtual Ref<widgets::TableItem> getTableItemAt(widgets::Table* table, int x, int y);
    // The item shown below / above the given one, or null.
    [[nodiscard]] virtual Ref<widgets::TreeItem> nextTreeItem(widgets::Tree* tree, widgets::TreeItem* item);
    [[nodiscard]] virtual Ref<widgets::TreeItem> previousTreeItem(widgets::Tree* tree, widgets::TreeItem* item);

    // Select wins over the insertion marks, and insert-before over insert-after.
    [[nodiscard]] static int normalizeFeedback(int feedback);

private:
    widgets::Control* control_;  // the drop target's control outlives its effect's use
};

}  // namespace kit::dnd
