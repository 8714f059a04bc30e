// One column of a Table: a list-view column and, through it, an item of the
// list's header.
//
// The column keeps its header text and image, its alignment (style bits),
// whether the user may resize or move it, and its header tool-tip text. Its
// width and position live only in the native control and are read back on
// demand. The table sends the column's Resize, Move, Selection and
// DefaultSelection events from the header's notifications.
#pragma once

#include <string_view>

#include "kit/widgets/HeaderColumn.h"

namespace kit::widgets {

class Table;

class TableColumn : public HeaderColumn {
public:
    // A column at the end, or at `index` (error 6 outside 0..count).
    static Ref<TableColumn> create(Table* parent, int style);
    static Ref<TableColumn> create(Table* parent, int style, int index);

    virtual void setAlignment(int alignment);
    void setMoveable(bool moveable) override;
    void setToolTipText(std::string_view text) override;
    virtual int getWidth();
    virtual void setWidth(int width);
    virtual Table* getParent() const;
    // The width that shows the header and every cell of the column.
    virtual void pack();

    void setImage(Ref<graphics::Image> image) override;
    void setText(std::string_view text) override;

protected:
    TableColumn(Table* parent, int style);
    ~TableColumn() override;

    void destroyWidget() override;
    void releaseHandle() override;
    void releaseParent() override;

private:
    friend class Table;

    int index() const;
    void applyHeaderImage(graphics::Image* image, bool asSortBitmap, bool onRight);
    void setSortDirection(int direction);
    void updateToolTip(int index);

    Table* parent = nullptr;  // non-owning: the table holds its columns
};

}  // namespace kit::widgets
