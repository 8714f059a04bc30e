/*
 * Keeps an editing control placed over one cell of a table. `create` wires a column listener and a
 * settle timer; both hold the editor only weakly, and each setter re-places the control through
 * `resize`. `dispose` and the destructor take both hooks off the table through `unhookTable`.
 */
#include "kit/custom/TableEditor.h"

#include "kit/custom/CellEditing.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"

namespace kit::custom {

TableEditor::TableEditor(widgets::Table* owner) : ControlEditor(owner), table(owner) { grabVertical = true; }

TableEditor::~TableEditor() {
    unhookQuietly([this] { unhookTable(); });
}

Ref<TableEditor> TableEditor::create(widgets::Table* table) {
    Ref<TableEditor> editor(new TableEditor(table));
    editor->hookParent();
    // The listener and the timer capture a weak reference, so they do not keep the editor alive,
    // and a timer run after the editor is gone does nothing.
    WeakRef<TableEditor> self(editor);
    editor->columnListener =
        widgets::Listener::dgListener([self](widgets::Event*) { cellediting::followColumn(self); });
    editor->timer = kithelper::Runnable::fromDelegate([self] {
        if (Ref<TableEditor> e = self.lock()) e->layout();
    });
    return editor;
}

graphics::Rectangle TableEditor::computeBounds() {
    // A column of -1 is what `dispose` and the initial state leave, so an unset or disposed editor
    // is placed nowhere.
    if (!table || !item || column == -1 || item->isDisposed()) return {0, 0, 0, 0};
    return place(cellediting::cellBounds(item.get(), column, table->getClientArea(), false));
}

widgets::Display* TableEditor::getDisplayOfOwner() const {
    return table && !table->isDisposed() ? table->getDisplay() : nullptr;
}

void TableEditor::layout() {
    if (cellediting::canPlace(table.get(), item.get(), column)) ControlEditor::layout();
}

void TableEditor::resize() {
    layout();
    cellediting::restartTimer(table.get(), timer);
}

void TableEditor::setColumn(int index) {
    if (!table) return;  // disposed
    // This is worked out before the move. A table with no columns accepts any index; otherwise an
    // index such as 5 in a three-column table skips the resize.
    bool exists = table->getColumnCount() == 0 || (index >= 0 && index < table->getColumnCount());
    column = cellediting::moveColumn(table.get(), column, index, columnListener);
    if (exists) resize();
}

void TableEditor::setItem(widgets::TableItem* row) {
    item = Ref<widgets::TableItem>(row);
    resize();
}

void TableEditor::setEditor(widgets::Control* control) {
    ControlEditor::setEditor(control);
    resize();
}

void TableEditor::setEditor(widgets::Control* control, widgets::TableItem* row, int index) {
    setItem(row);
    // Item first, then column, then control; each step calls `resize`.
    setColumn(index);
    setEditor(control);
}

void TableEditor::unhookTable() {
    cellediting::unhookColumn(table.get(), column, columnListener);
    if (table && timer && !table->isDisposed()) table->getDisplay()->timerExec(-1, timer);
}

void TableEditor::dispose() {
    // Unhooking has to run while `table` is still set, because `unhookTable` reads it. Resetting
    // `column` to -1 then makes `computeBounds` empty.
    unhookTable();
    table = nullptr;
    item = nullptr;
    timer = nullptr;
    columnListener = nullptr;
    column = -1;
    ControlEditor::dispose();
}

}  // namespace kit::custom
