// Runs in-place editing for a column viewer: opens the column's cell editor
// over a cell when the activation strategy accepts an event, writes the value
// back through the column's editing support on apply, drops it on cancel,
// and moves between cells with Tab when its features ask for it. Tree and
// table viewers place the editor control over their cells.
#pragma once

#include <functional>

#include "kit/widgets/Listener.h"
#include "kitx/core/runtime/ListenerList.h"
#include "kitx/ui/viewers/CellEditor.h"
#include "kitx/ui/viewers/ColumnViewerEditorActivationStrategy.h"

namespace kit::widgets {
class Control;
class Item;
}  // namespace kit::widgets

namespace kitx::ui::viewers {

class ColumnViewer;

class ColumnViewerEditor : public Object {
public:
    // Feature bits.
    static constexpr int DEFAULT = 0;
    static constexpr int TABBING_NONE = 1;  // Tab is left to the editor control
    static constexpr int TABBING_MOVE_TO_ROW_NEIGHBOR = 2;  // past a row's end onto the next row
    static constexpr int TABBING_CYCLE_IN_ROW = 4;  // past a row's end back to its start
    static constexpr int TABBING_VERTICAL = 8;  // Ctrl+Tab moves up and down
    static constexpr int TABBING_HORIZONTAL = 0x10;  // Tab moves left and right
    static constexpr int KEYBOARD_ACTIVATION = 0x20;
    static constexpr int KEEP_EDITOR_ON_DOUBLE_CLICK = 0x40;

    ColumnViewerEditor(const ColumnViewerEditor&) = delete;
    ColumnViewerEditor& operator=(const ColumnViewerEditor&) = delete;

    // Saves the editor's value through the editing support and closes it.
    virtual void applyEditorValue();
    // Closes the editor without saving.
    virtual void cancelEditing();
    virtual void handleEditorActivationEvent(ColumnViewerEditorActivationEvent& event);
    virtual bool isCellEditorActive() const { return cellEditor_ != nullptr; }
    virtual void handleDoubleClickEvent();
    virtual void addEditorActivationListener(const Ref<ColumnViewerEditorActivationListener>& listener);
    virtual void removeEditorActivationListener(const Ref<ColumnViewerEditorActivationListener>& listener);
    virtual void processTraverseEvent(int columnIndex, ViewerRow* row, kit::widgets::Event* event);
    virtual Ref<ViewerCell> getFocusCell() { return nullptr; }
    ColumnViewer* getViewer() const { return viewer_; }
    const Ref<ViewerCell>& getEditedCell() const { return cell_; }
    const Ref<CellEditor>& getCellEditor() const { return cellEditor_; }

protected:
    ColumnViewerEditor(ColumnViewer* viewer, Ref<ColumnViewerEditorActivationStrategy> strategy, int feature);

    // Places the control over the cell, or removes it (all null).
    virtual void setEditor(kit::widgets::Control* control, kit::widgets::Item* item, int columnIndex) = 0;
    virtual void setLayoutData(const CellEditor::LayoutData& layoutData) = 0;
    virtual void updateFocusCell(ViewerCell* focusCell, ColumnViewerEditorActivationEvent& event) = 0;

private:
    using Relay = kit::widgets::DgListener<std::function<void(kit::widgets::Event*)>>;
    enum class Deactivation { Cancel, Save };

    bool activateCellEditor(ColumnViewerEditorActivationEvent& event);
    void endEditing(Deactivation how);
    template <typename F>
    void tellListeners(F&& call);
    Ref<ViewerCell> searchCellAboveBelow(ViewerRow* row, int columnIndex, int direction);
    Ref<ViewerCell> searchCellLeftRight(ViewerRow* row, ViewerCell* current, ViewerCell* start, int direction);
    bool canEditCell(ViewerCell* cell);
    Ref<Relay> relay(std::function<void(kit::widgets::Event*)> body);

    Ref<CellEditor> cellEditor_;
    Ref<ICellEditorListener> cellEditorListener_;
    Ref<Relay> focusListener_, mouseListener_, tabEditingListener_, disposeListener_;
    ColumnViewer* viewer_;  // non-owning: the viewer owns its editor
    Ref<ViewerCell> cell_;
    Ref<kitx::core::runtime::ListenerList> editorActivationListeners_;
    Ref<ColumnViewerEditorActivationStrategy> editorActivationStrategy_;
    bool inEditorDeactivation_ = false;
    int feature_;
};

}  // namespace kitx::ui::viewers
