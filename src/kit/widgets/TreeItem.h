// One node of a Tree: a native tree-view item plus what the native control
// does not keep itself (texts, images, fonts and colours per column).
//
// The tree hands texts and images to the control when it asks for them and
// paints fonts, colours and the extra columns in custom draw, so most setters
// only store a value and make the control ask again or repaint the changed
// part of the row. The check state and the expanded state live only in the
// native item.
//
// Getters of data first let a VIRTUAL tree fill the item (SetData); a getter
// whose SetData listener disposed the item or the tree raises error 24.
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/OptionalPixel.h"
#include "kit/graphics/Rectangle.h"
#include "kit/widgets/CellAttributes.h"
#include "kit/widgets/CellParts.h"
#include "kit/widgets/Item.h"
#include <commctrl.h>

namespace kit::widgets {

class Tree;

class TreeItem : public Item {
public:
    // A root item at the end, or at `index` (error 6 outside 0..count).
    static Ref<TreeItem> create(Tree* parent, int style);
    static Ref<TreeItem> create(Tree* parent, int style, int index);
    // A child of `parentItem` at the end, or at `index`.
    static Ref<TreeItem> create(TreeItem* parentItem, int style);
    static Ref<TreeItem> create(TreeItem* parentItem, int style, int index);

    // ---- Data ------------------------------------------------------------------------------------
    std::string getText() const override;
    Ref<graphics::Image> getImage() const override;
    void setText(std::string_view text) override;
    void setImage(Ref<graphics::Image> image) override;
    virtual std::string getTextAt(int index);
    virtual Ref<graphics::Image> getImageAt(int index);
    virtual void setTextAt(int index, std::string_view text);
    virtual void setTexts(const std::vector<const std::string*>& texts);
    virtual void setImageAt(int index, Ref<graphics::Image> image);
    virtual void setImages(const std::vector<Ref<graphics::Image>>& images);
    virtual Ref<graphics::Color> getBackground();
    virtual Ref<graphics::Color> getBackgroundAt(int index);
    virtual Ref<graphics::Color> getForeground();
    virtual Ref<graphics::Color> getForegroundAt(int index);
    virtual void setBackground(graphics::Color* color);
    virtual void setBackgroundAt(int index, graphics::Color* color);
    virtual void setForeground(graphics::Color* color);
    virtual void setForegroundAt(int index, graphics::Color* color);
    virtual Ref<graphics::Font> getFont();
    virtual Ref<graphics::Font> getFontAt(int index);
    virtual void setFont(graphics::Font* font);
    virtual void setFontAt(int index, graphics::Font* font);
    virtual bool getChecked();
    virtual void setChecked(bool checked);
    virtual bool getGrayed();
    virtual void setGrayed(bool grayed);

    // ---- Structure -------------------------------------------------------------------------------
    virtual bool getExpanded();
    // Sends no Expand or Collapse event; keeps the scroll position.
    virtual void setExpanded(bool expanded);
    virtual Tree* getParent() const;
    virtual Ref<TreeItem> getParentItem();
    virtual int getItemCount();
    virtual Ref<TreeItem> getItem(int index);
    virtual std::vector<Ref<TreeItem>> getItems();
    virtual int indexOf(TreeItem* item);
    // A negative count counts as 0.
    virtual void setItemCount(int count);
    virtual void clearItem(int index, bool all);
    virtual void clearAll(bool all);
    virtual void removeAll();
    virtual void sort();

    // ---- Geometry --------------------------------------------------------------------------------
    virtual graphics::Rectangle getBounds();
    virtual graphics::Rectangle getBoundsAt(int index);
    virtual graphics::Rectangle getImageBoundsAt(int index);
    virtual graphics::Rectangle getTextBoundsAt(int index);

    // ---- Used by the tree ------------------------------------------------------------------------
    HTREEITEM getHandle() const { return handle; }
    bool isCached() const { return cached; }

protected:
    TreeItem(Tree* parent, int style);
    ~TreeItem() override;

    void checkSubclass(std::source_location where = std::source_location::current()) override;
    void destroyWidget() override;
    void releaseChildren(bool destroy) override;
    void releaseHandle() override;
    void releaseWidget() override;

private:
    friend class Tree;
    friend class TreeColumn;

    static Ref<TreeItem> make(Tree* parent, int style, HTREEITEM hParent, HTREEITEM hInsertAfter, HTREEITEM hItem);
    static HTREEITEM findPreviousRoot(Tree* parent, int index);
    static HTREEITEM findPreviousChild(TreeItem* parentItem, int index);
    // Error 4, at the caller's place, for a null parent item.
    static TreeItem* checkNullParent(TreeItem* parentItem,
                                     std::source_location where = std::source_location::current());

    // Drops everything supplied, so that a VIRTUAL tree asks again.
    void clear();
    void redraw();
    void redrawCell(int column, CellPart part);
    void resetTextCallback(UINT mask);
    void markCached();
    // Raises error 24, at the caller's place, when a SetData listener disposed
    // the item or the tree.
    void checkData(std::source_location where = std::source_location::current());
    int columnSlots() const;
    // The pixel of a checked colour (none for null); a real one turns custom draw on.
    graphics::OptionalPixel pixelOf(graphics::Color* color);
    HFONT getFontHandle(int index) const { return cells.fontHandleAt(index); }  // null: the tree's font
    int stateImageIndex();
    void setStateImageIndex(int index);
    RECT computeBounds(int index, CellPart part, CellExtent textExtent, CellExtent imageExtent, CellClip clip, HDC hdc);
    graphics::Rectangle toRectangle(const RECT& rect) const;
    // Column insertion and removal, applied by the tree to every item.
    void insertColumn(int index, int columnsBefore);
    void removeColumn(int index, int columnsAfter);

    HTREEITEM handle = nullptr;
    Tree* parent = nullptr;  // non-owning: the tree holds its items
    std::vector<std::string> columnTexts;
    bool hasColumnTexts = false;
    CellAttributes cells;
    bool cached = false;
};

}  // namespace kit::widgets
