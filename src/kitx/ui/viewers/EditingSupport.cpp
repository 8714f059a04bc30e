/*
 * Holds its viewer weakly and moves values between a cell's element and an editor through the
 * subclass's getValue and setValue.
 */
#include "kitx/ui/viewers/EditingSupport.h"

#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/viewers/CellEditor.h"
#include "kitx/ui/viewers/ColumnViewer.h"

namespace kitx::ui::viewers {

EditingSupport::EditingSupport(ColumnViewer* viewer) {
    kitx::core::runtime::Assert::isNotNullWithMessage(viewer, "Viewer is not allowed to be null");
    // The weak reference is stored only after the assertion has passed.
    viewer_ = kit::kithelper::WeakRef<Object>(static_cast<Object*>(viewer));
}

Ref<ColumnViewer> EditingSupport::getViewer() const { return kit::kithelper::cast<ColumnViewer>(viewer_.lock()); }

void EditingSupport::initializeCellEditorValue(CellEditor* editor, ViewerCell* cell) {
    // The value is read from the element the cell shows, not from the cell's text.
    editor->setValue(getValue(cell->getElement()));
}

void EditingSupport::saveCellEditorValue(CellEditor* editor, ViewerCell* cell) {
    // The editor's current value is handed to setValue as is.
    setValue(cell->getElement(), editor->getValue());
}

}  // namespace kitx::ui::viewers
