/*
 * Adapts the column viewer editor to a table: a TableEditor built over the viewer's table
 * positions each cell editor control and takes its layout data. When an editor opens on a cell,
 * the cell's row is selected unless the event selects no row or the selection already holds its
 * element.
 */
#include "kitx/ui/viewers/TableViewerEditor.h"

#include "kit/widgets/TableItem.h"
#include "kitx/ui/viewers/CellPlacement.h"
#include "kitx/ui/viewers/TableViewer.h"

namespace kitx::ui::viewers {

TableViewerEditor::TableViewerEditor(TableViewer* viewer, Ref<ColumnViewerEditorActivationStrategy> strategy,
                                     int feature)
    : ColumnViewerEditor(viewer, std::move(strategy), feature),
      tableEditor_(kit::custom::TableEditor::create(viewer->getTable())) {}

void TableViewerEditor::setEditor(kit::widgets::Control* control, kit::widgets::Item* item, int columnIndex) {
    tableEditor_->setEditor(control, static_cast<kit::widgets::TableItem*>(item), columnIndex);
}

void TableViewerEditor::setLayoutData(const CellEditor::LayoutData& layoutData) {
    placement::copyLayout(layoutData, tableEditor_.get());
}

void TableViewerEditor::updateFocusCell(ViewerCell* focusCell, ColumnViewerEditorActivationEvent& event) {
    // Events that select no row, or whose element the selection already holds, leave the selection
    // as it is.
    if (!placement::selectsRow(event) || placement::selectionHolds(getViewer(), focusCell->getElement().get())) return;
    getViewer()->setSelection(kit::kithelper::make<StructuredSelection>(focusCell->getElement()), Reveal::Yes);
}

}  // namespace kitx::ui::viewers
