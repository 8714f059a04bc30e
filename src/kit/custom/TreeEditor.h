// Keeps an editing control over one cell (item and column) of a tree, and
// follows the cell when the tree scrolls, expands or collapses, or a column
// moves or resizes.
#pragma once

#include "kit/custom/ControlEditor.h"

namespace kit::kithelper {
class Runnable;
}
namespace kit::widgets {
class Display;
class Tree;
class TreeItem;
}  // namespace kit::widgets

namespace kit::custom {

class TreeEditor : public ControlEditor {
public:
    static Ref<TreeEditor> create(widgets::Tree* tree);
    // An editor dropped without dispose takes its listeners off the tree
    // and the column.
    ~TreeEditor() override;

    // As a table cell; without columns a grabbing editor reaches the right
    // edge, and it never covers the expand sign left of the cell.
    graphics::Rectangle computeBounds() override;
    void dispose() override;
    void layout() override;
    void setEditor(widgets::Control* control) override;
    virtual int getColumn() const { return column; }
    virtual widgets::TreeItem* getItem() const { return item.get(); }
    virtual void resize();
    virtual void setColumn(int index);
    virtual void setItem(widgets::TreeItem* node);
    virtual void setEditor(widgets::Control* control, widgets::TreeItem* node);

    // The display of the tree, null once it is gone.
    widgets::Display* getDisplayOfOwner() const;

protected:
    explicit TreeEditor(widgets::Tree* owner);
    // Takes the listeners and the settle timer off a live tree.
    void unhookTree();

    Ref<widgets::Tree> tree;
    Ref<widgets::TreeItem> item;
    int column = 0;
    Ref<Object> columnListener;
    Ref<Object> treeListener;
    Ref<kithelper::Runnable> timer;
};

}  // namespace kit::custom
