// One column of a Table: a list-view column and, through it, an item of the
// list's header.
//
// The column keeps its header text and image, its alignment (style bits),
// whether the user may resize or move it, and its header tool-tip text. Its
// width and position live only in the native control and are read back on
// demand. The table sends the column's Resize, Move, Selection and
// DefaultSelection events from the header's notifications.
#pragma once

#include <string>
#include <string_view>

#include "kit/widgets/Item.h"

namespace kit::events { class ControlListener; class SelectionListener; }

namespace kit::widgets {

class Table;

class TableColumn : public Item {
public:
    // A column at the end, or at `index` (error 6 outside 0..count).
    static Ref<TableColumn> create(Table* parent, int style);
    static Ref<TableColumn> create(Table* parent, int style, int index);

    virtual void addControlListener(events::ControlListener* listener);
    virtual void removeControlListener(events::ControlListener* listener);
    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);

    virtual int getAlignment();
    virtual void setAlignment(int alignment);
    virtual bool getMoveable();
    virtual void setMoveable(bool moveable);
    virtual bool getResizable();
    virtual void setResizable(bool resizable);
    virtual std::string getToolTipText();
    virtual void setToolTipText(std::string_view text);
    virtual int getWidth();
    virtual void setWidth(int width);
    virtual Table* getParent() const;
    // The width that shows the header and every cell of the column.
    virtual void pack();

    void setImage(Ref<graphics::Image> image) override;
    void setText(std::string_view text) override;

    bool hasToolTip() const { return toolTipAdded; }

protected:
    TableColumn(Table* parent, int style);
    ~TableColumn() override;

    void checkSubclass() override;
    void destroyWidget() override;
    void releaseHandle() override;
    void releaseParent() override;

private:
    friend class Table;

    static int checkStyle(int style);
    int index() const;
    void applyHeaderImage(graphics::Image* image, bool onRight);
    void setSortDirection(int direction);
    void updateToolTip(int index);

    Table* parent = nullptr;  // non-owning: the table holds its columns
    bool resizable = true;
    bool moveable = false;
    std::string toolTipText;
    int toolTipId = 0;
    bool toolTipAdded = false;  // the header tip window has this column's tool
};

}  // namespace kit::widgets
