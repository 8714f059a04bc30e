// One row of a Table: a list-view row in report view.
//
// The item keeps everything its row shows that the native control does not:
// the text and image of each column, row and cell colours and fonts, the
// check and grayed state and the image indent. Setters store the value and
// make the list ask again or repaint the changed cell; getters of a VIRTUAL
// table's row first ask the application for its data (SetData).
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/OptionalPixel.h"
#include "kit/graphics/Rectangle.h"
#include "kit/widgets/CellAttributes.h"
#include "kit/widgets/CellParts.h"
#include "kit/widgets/Item.h"

namespace kit::graphics {
class Color;
class Font;
}  // namespace kit::graphics

namespace kit::widgets {

class Table;

class TableItem : public Item {
public:
    // A row at the end, or at `index` (error 6 outside 0..count).
    static Ref<TableItem> create(Table* parent, int style);
    static Ref<TableItem> create(Table* parent, int style, int index);

    std::string getText() const override;
    void setText(std::string_view text) override;
    Ref<graphics::Image> getImage() const override;
    void setImage(Ref<graphics::Image> image) override;
    virtual std::string getTextAt(int index);
    virtual void setTextAt(int index, std::string_view text);
    virtual void setTexts(const std::vector<std::string>& texts);
    virtual Ref<graphics::Image> getImageAt(int index);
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
    virtual int getImageIndent();
    virtual void setImageIndent(int indent);
    virtual Table* getParent() const;
    // Cell rectangles in the list's client coordinates; (0, 0, 0, 0) when
    // the row or column is not there.
    virtual graphics::Rectangle getBounds();
    virtual graphics::Rectangle getBoundsAt(int index);
    virtual graphics::Rectangle getImageBoundsAt(int index);
    virtual graphics::Rectangle getTextBoundsAt(int index);

    // "*virtual*" while a VIRTUAL row has no data yet.
    std::string getNameText() const override;
    bool isCached() const { return cached; }

protected:
    TableItem(Table* parent, int style);
    ~TableItem() override;

    void checkSubclass(std::source_location where = std::source_location::current()) override;
    void destroyWidget() override;
    void releaseHandle() override;
    void releaseWidget() override;

private:
    friend class Table;
    friend class TableColumn;

    // With `create`, a native row is inserted at `index`; without, the object
    // stands for an existing row of a VIRTUAL table.
    static Ref<TableItem> make(Table* parent, int style, int index, bool create);
    // Error 4, at the caller's place, for a null table.
    static Table* checkNullParent(Table* parent, std::source_location where = std::source_location::current());

    using Part = CellPart;
    using Extent = CellExtent;

    // Raises error 24, at the caller's place, when a SetData listener disposed
    // the item or the table.
    void checkData(std::source_location where = std::source_location::current()) const;
    int columnSlots() const;
    void markCached();
    void resetTextCallback();
    void redraw();
    void redrawCell(int column, Part part);
    int row() const;
    HFONT getFontHandle(int column) const { return cells.fontHandleAt(column); }  // null: the table's font
    void clear();
    void setCheckedNotify(bool checked, bool notify);
    // The pixel of a checked colour (none for null); a real one turns custom draw on.
    graphics::OptionalPixel pixelOf(graphics::Color* color);
    void insertColumn(int index, int oldCount);
    void removeColumn(int index, int newCount);
    RECT computeBounds(int row, int column, Part part, Extent textExtent, Extent imageExtent, HDC hdc);
    // The checked public face of computeBounds: empty when the row is gone.
    RECT cellBounds(int column, Part part, Extent textExtent);

    Table* parent = nullptr;  // non-owning: the table holds its items
    std::vector<std::string> columnTexts;
    CellAttributes cells;
    bool checked = false;
    bool grayed = false;
    bool cached = false;
    int imageIndent = 0;
};

}  // namespace kit::widgets
