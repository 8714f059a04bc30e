// A tree shown inside one table control: every visible node is one row of
// the inner table, with an expand box in column 0 and the node's depth as
// the row's image indent. The tree keeps the whole hierarchy itself; only
// the root nodes and the children of expanded visible nodes own a row.
#pragma once

#include <vector>

#include "kit/widgets/Composite.h"
#include "kit/widgets/Event.h"

namespace kit::graphics {
class Image;
}
namespace kit::events {
class SelectionListener;
class TreeListener;
}  // namespace kit::events
namespace kit::widgets {
class Table;
class TableItem;
}  // namespace kit::widgets

namespace kit::custom {

class TableTreeItem;

class TableTree : public widgets::Composite {
public:
    // The inner table takes the style (single or multiple selection, check
    // boxes).
    static Ref<TableTree> create(widgets::Composite* parent, int style);

    int getStyle() const override;
    graphics::Point computeSize(int wHint, int hHint, bool changed) override;
    Ref<graphics::Color> getBackground() override;
    Ref<graphics::Font> getFont() override;
    Ref<graphics::Color> getForeground() override;
    void setBackground(graphics::Color* color) override;
    void setEnabled(bool enabled) override;
    void setFont(graphics::Font* font) override;
    void setForeground(graphics::Color* color) override;
    void setMenu(widgets::Menu* menu) override;
    void setToolTipText(std::string_view text) override;
    graphics::Rectangle computeTrim(int x, int y, int width, int height) override;
    graphics::Rectangle getClientArea() override;

    // Enters a root item at `index`; answers the table row its row belongs at.
    virtual int addItem(TableTreeItem* item, int index);
    // Selection and DefaultSelection of the rows, as the tree's items.
    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);
    // Expand and Collapse of the tree's items.
    virtual void addTreeListener(events::TreeListener* listener);
    virtual void removeTreeListener(events::TreeListener* listener);
    virtual void deselectAll();
    // Shows the item, expanding its ancestors from the root down and the
    // item itself, with an Expand event for each node expanded.
    virtual void expandItem(TableTreeItem* item);
    virtual int getItemCount() const { return static_cast<int>(items.size()); }
    virtual int getItemHeight();
    virtual std::vector<Ref<TableTreeItem>> getItems();
    virtual std::vector<Ref<TableTreeItem>> getSelection();
    virtual int getSelectionCount();
    virtual widgets::Table* getTable() const { return table.get(); }
    virtual graphics::Image* getPlusImage();
    virtual graphics::Image* getMinusImage();
    virtual int indexOf(TableTreeItem* item) const;
    virtual TableTreeItem* getItem(int index);
    virtual TableTreeItem* getItemAtPoint(const graphics::Point& point);
    virtual TableTreeItem* getItemForTableItem(widgets::TableItem* row);
    virtual void removeAll();
    virtual void removeItem(TableTreeItem* item);
    virtual void selectAll();
    virtual void setSelection(const std::vector<TableTreeItem*>& selection);
    virtual void showItem(TableTreeItem* item);
    virtual void showSelection();

    // Whether the tree is disposing its root items (their rows go with the
    // table).
    bool isInDispose() const { return inDispose; }

protected:
    TableTree(widgets::Composite* owner, int requested);
    void releaseWidget() override;

    virtual void createImages();
    virtual void onDispose(widgets::Event* event);
    virtual void onResize(widgets::Event* event);
    virtual void onSelection(widgets::Event* event);
    virtual void onFocusIn(widgets::Event* event);
    virtual void onKeyDown(widgets::Event* event);
    virtual void onMouseDown(widgets::Event* event);
    // Sends an event of `type` about `item` to the tree's listeners.
    void notifyItem(EventType type, TableTreeItem* item);

    Ref<widgets::Table> table;
    std::vector<Ref<TableTreeItem>> items;
    Ref<graphics::Image> plusImage;
    Ref<graphics::Image> minusImage;
    Ref<graphics::Image> sizeImage;
    bool inDispose = false;

    friend class TableTreeItem;
};

}  // namespace kit::custom
