/*
 * Runs one in-place edit at a time for a column viewer. handleEditorActivationEvent is the way in:
 * it checks the strategy and saves any open edit. activateCellEditor then gets the column's
 * editing support and cell editor, tells listeners, places the control with setEditor and attaches
 * focus, mouse, traverse and dispose relays. endEditing is the single way out for both apply and
 * cancel: it saves when asked, removes the control and relays, deactivates the editor, and clears
 * cellEditor_ and cell_. The relays hold the editor weakly and do nothing once it has gone. Tab
 * traversal searches the row or its neighbours for a cell whose support can edit, then activates
 * it through the viewer.
 */
#include "kitx/ui/viewers/ColumnViewerEditor.h"

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Item.h"
#include "kit/widgets/MouseButtons.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/viewers/ColumnViewer.h"
#include "kitx/ui/viewers/EditingSupport.h"
#include "kitx/ui/viewers/ItemRows.h"

namespace kitx::ui::viewers {

using kit::KIT;
using kit::kithelper::cast;
using kit::kithelper::make;
using kit::kithelper::WeakRef;
using kit::widgets::Control;
using kit::widgets::Event;
using kit::widgets::Listener;
using kitx::core::runtime::Assert;
using kitx::core::runtime::ListenerList;

namespace {

// The editor's apply and cancel end the edit; value changes are left to it.
class EndOnCommit : public ICellEditorListener {
public:
    // Held weakly so the cell editor's listener list does not keep this editor alive.
    explicit EndOnCommit(WeakRef<Object> editor) : editor_(std::move(editor)) {}
    void applyEditorValue() override {
        if (auto e = cast<ColumnViewerEditor>(editor_.lock())) e->applyEditorValue();
    }
    void cancelEditor() override {
        if (auto e = cast<ColumnViewerEditor>(editor_.lock())) e->cancelEditing();
    }
    // Value changes are ignored; only apply and cancel end the edit.
    void editorValueChanged(bool, bool) override {}

private:
    WeakRef<Object> editor_;
};

// True only for a non-null control that is not disposed.
bool live(const Control* control) { return control && !control->isDisposed(); }

}  // namespace

ColumnViewerEditor::ColumnViewerEditor(ColumnViewer* viewer, Ref<ColumnViewerEditorActivationStrategy> strategy,
                                       int feature)
    : viewer_(viewer), editorActivationStrategy_(std::move(strategy)), feature_(feature) {
    // Every activation asks the strategy and reads the viewer.
    Assert::isNotNull(viewer_);
    Assert::isNotNull(editorActivationStrategy_.get());
    // Keyboard activation is only ever switched on here, never off.
    if (feature_ & KEYBOARD_ACTIVATION) editorActivationStrategy_->setEnableEditorActivationWithKeyboard(true);
}

// The returned Ref is kept in a field so that the same listener object can be removed later.
Ref<ColumnViewerEditor::Relay> ColumnViewerEditor::relay(std::function<void(Event*)> body) {
    return make<Relay>(std::move(body));
}

template <typename F>
void ColumnViewerEditor::tellListeners(F&& call) {
    // The list is only made by the first add, so with no listeners this returns early.
    if (!editorActivationListeners_) return;
    const auto listeners = editorActivationListeners_->getListeners();  // held: a listener may change the list
    for (const auto& l : *listeners)
        if (auto listener = cast<ColumnViewerEditorActivationListener>(l)) call(*listener);
}

void ColumnViewerEditor::addEditorActivationListener(const Ref<ColumnViewerEditorActivationListener>& listener) {
    if (!editorActivationListeners_) editorActivationListeners_ = make<ListenerList>();
    editorActivationListeners_->add(listener);
}

void ColumnViewerEditor::removeEditorActivationListener(const Ref<ColumnViewerEditorActivationListener>& listener) {
    if (editorActivationListeners_) editorActivationListeners_->remove(listener);
}

void ColumnViewerEditor::handleEditorActivationEvent(ColumnViewerEditorActivationEvent& event) {
    // The cell to edit; refused before the current edit is touched.
    Assert::isNotNull(event.getSource().get());
    // A cancelled or rejected event returns before the current edit or cell_ changes.
    if (event.cancel || !editorActivationStrategy_->isEditorActivationEvent(event)) return;
    // Switching cells saves the open edit first.
    if (cellEditor_) applyEditorValue();
    cell_ = event.getSource();
    // On failure the listener is detached and both fields are cleared, so isCellEditorActive
    // answers false.
    if (!activateCellEditor(event)) {
        if (cellEditor_ && cellEditorListener_) cellEditor_->removeListener(cellEditorListener_);
        cell_ = nullptr;
        cellEditor_ = nullptr;
    }
}

bool ColumnViewerEditor::activateCellEditor(ColumnViewerEditorActivationEvent& event) {
    // Keeps this object alive for the whole call even if a listener replaces the viewer's editor.
    const auto self = kit::kithelper::keepAlive(this);  // listeners may drop the viewer's editor
    WeakRef<Object> weakSelf(static_cast<Object*>(this));
    Ref<ViewerColumn> column = viewer_->getViewerColumn(cell_->getColumnIndex());
    Ref<Object> element = cell_->getElement();
    Ref<EditingSupport> support = column ? column->getEditingSupport() : nullptr;
    // Returning false here makes handleEditorActivationEvent clear cell_ and cellEditor_.
    if (!support || !support->canEdit(element)) return false;
    cellEditor_ = support->getCellEditor(element);
    if (!cellEditor_) return false;

    const int timeout = cellEditor_->getDoubleClickTimeout();
    // A second click before this time is a double click, not a click in the editor.
    const int deadline = timeout != 0 ? event.time + timeout : 0;
    tellListeners([&](auto& l) { l.beforeEditorActivated(event); });
    // A listener may set event.cancel to stop the activation before anything is placed.
    if (event.cancel) return false;

    updateFocusCell(cell_.get(), event);
    // Made once and reused for every later edit.
    if (!cellEditorListener_) cellEditorListener_ = make<EndOnCommit>(weakSelf);
    cellEditor_->addListener(cellEditorListener_);
    support->initializeCellEditorValue(cellEditor_.get(), cell_.get());
    // The control is read before activate. Without one, the activation counts as failed and its
    // listener is detached by the caller.
    Ref<Control> control(cellEditor_->getControl());
    cellEditor_->activate(event);
    if (!control) return false;

    setLayoutData(cellEditor_->getLayoutData());
    setEditor(control.get(), cell_->getItem(), cell_->getColumnIndex());
    cellEditor_->setFocus();
    // The focus relay is made once and attached only for editors that ask for an outside focus
    // listener.
    if (cellEditor_->dependsOnExternalFocusListener()) {
        if (!focusListener_)
            focusListener_ = relay([weakSelf](Event*) {
                auto e = cast<ColumnViewerEditor>(weakSelf.lock());
                if (e && e->cellEditor_) e->cellEditor_->focusLost();
            });
        control->addListener(KIT::FocusOut, focusListener_.get());
    }

    const bool byMouse = event.eventType == ColumnViewerEditorActivationEvent::MOUSE_CLICK_SELECTION ||
                         event.eventType == ColumnViewerEditorActivationEvent::MOUSE_DOUBLE_CLICK_SELECTION;
    WeakRef<Object> weakControl(static_cast<Object*>(control.get()));
    // One-shot: the first mouse-down on the control removes this relay, whether or not it turns
    // out to be a double click.
    mouseListener_ = relay([weakSelf, weakControl, deadline, byMouse](Event* e) {
        auto editor = cast<ColumnViewerEditor>(weakSelf.lock());
        if (!editor) return;
        if (auto c = cast<Control>(weakControl.lock()); c && editor->mouseListener_)
            c->removeListener(KIT::MouseDown, editor->mouseListener_.get());
        editor->mouseListener_ = nullptr;
        // Message times wrap: compare the difference.
        const int late = static_cast<int>(static_cast<unsigned>(e->time) - static_cast<unsigned>(deadline));
        // Only a left click within the deadline, on an edit opened by the mouse, cancels the edit
        // and fires double-click and open.
        if (e->button == kit::widgets::mouse::LEFT && late <= 0 && byMouse) {
            editor->cancelEditing();
            editor->handleDoubleClickEvent();
        }
    });
    // Attached only when a timeout exists and the feature to keep the editor is off.
    if (deadline != 0 && (feature_ & KEEP_EDITOR_ON_DOUBLE_CLICK) == 0)
        control->addListener(KIT::MouseDown, mouseListener_.get());

    if (!tabEditingListener_)
        tabEditingListener_ = relay([weakSelf](Event* e) {
            auto editor = cast<ColumnViewerEditor>(weakSelf.lock());
            // cell_ is copied first, because the traversal may start a new activation that
            // replaces it.
            if (!editor || (editor->feature_ & TABBING_NONE) || !editor->cell_) return;
            Ref<ViewerCell> cell = editor->cell_;
            // A row of its own: the search asks the editing supports (application
            // code, which may update labels through the shared row) as it goes.
            Ref<ViewerRow> row = editor->viewer_->getViewerRowFromItem(cell->getItem());
            if (row) row = row->clone();
            editor->processTraverseEvent(cell->getColumnIndex(), row.get(), e);
        });
    control->addListener(KIT::Traverse, tabEditingListener_.get());

    tellListeners([&](auto& l) { l.afterEditorActivated(event); });
    if (!disposeListener_)
        disposeListener_ = relay([weakSelf](Event*) {
            auto editor = cast<ColumnViewerEditor>(weakSelf.lock());
            if (editor && editor->viewer_->isCellEditorActive()) editor->cancelEditing();
        });
    // If the edited item is disposed, the edit is cancelled while the viewer still reports an open
    // editor.
    cell_->getItem()->addListener(KIT::Dispose, disposeListener_.get());
    return true;
}

void ColumnViewerEditor::applyEditorValue() { endEditing(Deactivation::Save); }

void ColumnViewerEditor::cancelEditing() { endEditing(Deactivation::Cancel); }

void ColumnViewerEditor::endEditing(Deactivation how) {
    // A focus loss while the editor is being taken away must not end it twice.
    if (inEditorDeactivation_) return;
    const auto self = kit::kithelper::keepAlive(this);  // the model's setter may drop the viewer's editor
    kit::kithelper::FlagScope deactivating(inEditorDeactivation_);
    // Local copies stay valid even if a listener or the save step re-enters and clears the fields.
    Ref<CellEditor> editor = cellEditor_;
    Ref<ViewerCell> cell = cell_;
    if (editor && cell) {
        ColumnViewerEditorDeactivationEvent event(cell, how == Deactivation::Save
                                                            ? ColumnViewerEditorDeactivationEvent::EDITOR_SAVED
                                                            : ColumnViewerEditorDeactivationEvent::EDITOR_CANCELED);
        tellListeners([&](auto& l) { l.beforeEditorDeactivated(event); });
        Ref<kit::widgets::Item> item(cell->getItem());
        // The value is saved only on apply and only while the item still exists.
        if (how == Deactivation::Save && item && !item->isDisposed()) {
            Ref<ViewerColumn> column = viewer_->getViewerColumn(cell->getColumnIndex());
            if (column && column->getEditingSupport())
                column->getEditingSupport()->saveCellEditorValue(editor.get(), cell.get());
        }
        // Removing the editor is skipped once the viewer's control is disposed.
        if (live(viewer_->getControl())) setEditor(nullptr, nullptr, 0);
        if (cellEditorListener_) editor->removeListener(cellEditorListener_);
        if (Control* control = editor->getControl(); live(control)) {
            if (mouseListener_) control->removeListener(KIT::MouseDown, mouseListener_.get());
            // The one-shot mouse relay is dropped; the focus and traverse relays are kept for
            // reuse.
            mouseListener_ = nullptr;
            if (focusListener_) control->removeListener(KIT::FocusOut, focusListener_.get());
            if (tabEditingListener_) control->removeListener(KIT::Traverse, tabEditingListener_.get());
        }
        editor->deactivate(event);
        tellListeners([&](auto& l) { l.afterEditorDeactivated(event); });
        // The dispose relay is only removed from an item that still exists.
        if (item && !item->isDisposed() && disposeListener_) item->removeListener(KIT::Dispose, disposeListener_.get());
    }
    // Cleared even when there was no open edit, so the editor always ends idle.
    cellEditor_ = nullptr;
    cell_ = nullptr;
}

// A double click on an open editor fires both the viewer's double-click and open events with the
// current selection.
void ColumnViewerEditor::handleDoubleClickEvent() {
    Ref<ISelection> selection = viewer_->getSelection();
    viewer_->fireDoubleClick(DoubleClickEvent(viewer_, selection));
    viewer_->fireOpen(OpenEvent(viewer_, selection));
}

// ---- Traversal -----------------------------------------------------------------------------------

bool ColumnViewerEditor::canEditCell(ViewerCell* cell) {
    Ref<ViewerColumn> column = viewer_->getViewerColumn(cell->getColumnIndex());
    return column && column->getEditingSupport() && column->getEditingSupport()->canEdit(cell->getElement());
}

void ColumnViewerEditor::processTraverseEvent(int columnIndex, ViewerRow* row, Event* event) {
    if (!row) return;
    Ref<ViewerCell> target;
    // Vertical moves need both Ctrl and the vertical feature; otherwise Tab moves sideways only
    // with the horizontal feature.
    const bool vertical = (event->stateMask & KIT::CTRL) && (feature_ & TABBING_VERTICAL);
    if (event->detail == KIT::TRAVERSE_TAB_PREVIOUS) {
        // The event is marked not done for both Tab directions, even when no target cell is found.
        event->doit = false;
        if (vertical)
            target = searchCellAboveBelow(row, columnIndex, ViewerRow::ABOVE);
        else if (feature_ & TABBING_HORIZONTAL)
            target = searchCellLeftRight(row, cell_.get(), cell_.get(), ViewerRow::LEFT);
    } else if (event->detail == KIT::TRAVERSE_TAB_NEXT) {
        event->doit = false;
        if (vertical)
            target = searchCellAboveBelow(row, columnIndex, ViewerRow::BELOW);
        else if (feature_ & TABBING_HORIZONTAL)
            target = searchCellLeftRight(row, cell_.get(), cell_.get(), ViewerRow::RIGHT);
    }
    if (!target) return;
    RedrawOff quiet(viewer_->getControl());
    auto activation = ColumnViewerEditorActivationEvent::fromTraverse(target, event);
    viewer_->triggerEditorActivationEvent(activation);
}

Ref<ViewerCell> ColumnViewerEditor::searchCellAboveBelow(ViewerRow* row, int columnIndex, int direction) {
    // Walks away from the row one neighbour at a time, keeping the same column index, until a cell
    // is editable; null if none is.
    for (Ref<ViewerRow> next = row->getNeighbor(direction, false); next; next = next->getNeighbor(direction, false)) {
        Ref<ViewerCell> cell = next->getCell(columnIndex);
        if (cell && canEditCell(cell.get())) return cell;
    }
    return nullptr;
}

Ref<ViewerCell> ColumnViewerEditor::searchCellLeftRight(ViewerRow* startRow, ViewerCell* current, ViewerCell* start,
                                                        int direction) {
    const bool left = direction == ViewerRow::LEFT;
    Ref<ViewerRow> row(startRow);
    Ref<ViewerCell> at(current);
    bool cycled = false;
    for (;;) {
        Ref<ViewerCell> candidate;
        if (at) {
            candidate = at->getNeighbor(direction, true);
        } else {
            const int count = row->getColumnCount();
            // When starting from no cell, the search begins at the row's edge. Going left, with 3
            // columns, it starts at visual position 2, mapped to its creation index.
            const int visual = count == 0 ? 0 : left ? count - 1 : 0;
            candidate = count == 0 ? row->getCell(0) : row->getCell(row->getCreationIndex(visual));
        }
        // Meeting the start cell again means the search went round the row without finding an
        // editable cell.
        if (candidate && start && candidate->opEquals(start)) return nullptr;  // wrapped round
        if (candidate) {
            if (canEditCell(candidate.get())) return candidate;
            at = candidate;
            continue;
        }
        // The row is exhausted.
        at = nullptr;
        // Cycling restarts the same row from its edge; a second exhaustion ends the search.
        if (feature_ & TABBING_CYCLE_IN_ROW) {
            // A second wrap means the start cell was never met: no editable cell.
            if (cycled) return nullptr;
            cycled = true;
            continue;
        }
        if (feature_ & TABBING_MOVE_TO_ROW_NEIGHBOR) {
            // Going left moves to the row above, otherwise to the row below, and starts again from
            // that row's edge.
            row = row->getNeighbor(left ? ViewerRow::ABOVE : ViewerRow::BELOW, false);
            if (!row) return nullptr;
            continue;
        }
        return nullptr;
    }
}

}  // namespace kitx::ui::viewers
