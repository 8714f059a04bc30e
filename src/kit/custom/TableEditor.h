// Keeps an editing control over one cell (item and column) of a table, and
// follows the cell when the table scrolls or a column moves or resizes.
#pragma once

#include "kit/custom/ControlEditor.h"

namespace kit::kithelper {
class Runnable;
}
namespace kit::widgets {
class Display;
class Table;
class TableItem;
}  // namespace kit::widgets

namespace kit::custom {

class TableEditor : public ControlEditor {
public:
    static Ref<TableEditor> create(widgets::Table* table);
    // An editor dropped without dispose takes its listener off the column.
    ~TableEditor() override;

    // The cell less its image, cut at the client area's right edge when it
    // runs past it; empty without an item or column.
    graphics::Rectangle computeBounds() override;
    void dispose() override;
    void layout() override;
    void setEditor(widgets::Control* control) override;
    virtual int getColumn() const { return column; }
    virtual widgets::TableItem* getItem() const { return item.get(); }
    // Lays the editor out now and again once the table has settled.
    virtual void resize();
    virtual void setColumn(int index);
    virtual void setItem(widgets::TableItem* row);
    virtual void setEditor(widgets::Control* control, widgets::TableItem* row, int index);

    // The display of the table, null once it is gone.
    widgets::Display* getDisplayOfOwner() const;

protected:
    explicit TableEditor(widgets::Table* owner);
    // Takes the column listener and the settle timer off a live table.
    void unhookTable();

    Ref<widgets::Table> table;
    Ref<widgets::TableItem> item;
    int column = -1;
    Ref<Object> columnListener;
    Ref<kithelper::Runnable> timer;
};

}  // namespace kit::custom
