// A node of a table tree: its texts and images per column, colours, font,
// check state and children. It owns a table row only while it is visible.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/widgets/Item.h"

namespace kit::graphics {
class Color;
class Font;
}  // namespace kit::graphics
namespace kit::widgets {
class TableItem;
}

namespace kit::custom {

class TableTree;

class TableTreeItem : public widgets::Item {
public:
    // A root item at the end of the tree, or at `index`.
    static Ref<TableTreeItem> create(TableTree* tree, int bits, int index = -1);
    // A child at the end of `parentItem`'s children, or at `index`.
    static Ref<TableTreeItem> createChild(TableTreeItem* node, int bits, int index = -1);

    void dispose() override;
    // Disposes the items `current` lists (a fresh list on each call), in
    // order or from the last, pass after pass until one finds none alive: a
    // Dispose listener may add an item meanwhile.
    static void disposeEvery(const std::function<std::vector<Ref<TableTreeItem>>()>& current, bool fromLast);
    Ref<graphics::Image> getImage() const override;
    std::string getText() const override;
    // Column 0's image is the expand box: setting it changes nothing.
    void setImage(Ref<graphics::Image> image) override;
    void setText(std::string_view text) override;

    virtual void addItem(TableTreeItem* item, int index);
    virtual Ref<graphics::Color> getBackground();
    virtual graphics::Rectangle getBoundsAt(int column);
    virtual bool getChecked();
    virtual bool getGrayed();
    virtual bool getExpanded() const { return expanded; }
    virtual Ref<graphics::Font> getFont();
    virtual Ref<graphics::Color> getForeground();
    virtual Ref<graphics::Image> getImageAt(int column) const;
    virtual int getIndent() const;
    virtual TableTreeItem* getItem(int index);
    virtual int getItemCount() const { return static_cast<int>(items.size()); }
    virtual std::vector<Ref<TableTreeItem>> getItems() const { return items; }
    virtual TableTreeItem* getItemForTableItem(widgets::TableItem* row);
    virtual TableTree* getParent() const { return parent.get(); }
    virtual TableTreeItem* getParentItem() const { return parentItem.get(); }
    virtual std::string getTextAt(int column) const;
    virtual bool getVisible() const { return tableItem != nullptr; }
    virtual int indexOf(TableTreeItem* item) const;
    // Expands this item and its subtree; with Notify::yes an Expand event
    // goes out for each node expanded, parents first.
    enum class Notify : bool { no = false, yes = true };
    virtual void expandAll(Notify notify);
    // How many rows below this item's row the row of `item` is, less one.
    virtual int expandedIndexOf(TableTreeItem* item) const;
    virtual int visibleChildrenCount() const;
    virtual void removeItem(TableTreeItem* item);
    virtual void setBackground(graphics::Color* color);
    virtual void setChecked(bool checked);
    virtual void setGrayed(bool grayed);
    virtual void setExpanded(bool expand);
    virtual void setFont(graphics::Font* font);
    virtual void setForeground(graphics::Color* color);
    virtual void setImageAt(int column, graphics::Image* image);
    virtual void setTextAt(int column, std::string_view text);
    // Makes or drops this item's row (and its visible descendants').
    virtual void setVisible(bool show);

    widgets::TableItem* getTableItem() const { return tableItem.get(); }

protected:
    TableTreeItem(TableTree* tree, TableTreeItem* parentNode, int bits);
    virtual void addCheck();

private:
    // Makes this item's row at table row `index` and fills it.
    void makeRow(int index);
    int columnCount() const;

    Ref<widgets::TableItem> tableItem;
    Ref<TableTree> parent;
    Ref<TableTreeItem> parentItem;
    std::vector<Ref<TableTreeItem>> items;
    std::vector<std::string> texts;
    std::vector<Ref<graphics::Image>> images;
    Ref<graphics::Color> background;
    Ref<graphics::Color> foreground;
    Ref<graphics::Font> font;
    bool expanded = false;
    bool checked = false;
    bool grayed = false;
};

}  // namespace kit::custom
