/*
 * Forwards the column viewer editor's placement calls to a TreeEditor made over the viewer's tree
 * and selects a cell's row when needed. setEditor names the column before handing the control and
 * item over, setLayoutData copies the layout, and updateFocusCell selects the row by its full tree
 * path.
 */
#include "kitx/ui/viewers/TreeViewerEditor.h"

#include "kit/widgets/TreeItem.h"
#include "kitx/ui/viewers/CellPlacement.h"
#include "kitx/ui/viewers/TreeSelection.h"
#include "kitx/ui/viewers/TreeViewer.h"

namespace kitx::ui::viewers {

TreeViewerEditor::TreeViewerEditor(TreeViewer* viewer, Ref<ColumnViewerEditorActivationStrategy> strategy, int feature)
    : ColumnViewerEditor(viewer, std::move(strategy), feature),
      treeEditor_(kit::custom::TreeEditor::create(viewer->getTree())) {}

void TreeViewerEditor::setEditor(kit::widgets::Control* control, kit::widgets::Item* item, int columnIndex) {
    // The column is set first so that the control given next is attached to this column's cell of
    // the item.
    treeEditor_->setColumn(columnIndex);
    treeEditor_->setEditor(control, static_cast<kit::widgets::TreeItem*>(item));
}

void TreeViewerEditor::setLayoutData(const CellEditor::LayoutData& layoutData) {
    placement::copyLayout(layoutData, treeEditor_.get());
}

void TreeViewerEditor::updateFocusCell(ViewerCell* focusCell, ColumnViewerEditorActivationEvent& event) {
    // Leaves the selection alone when the event does not select a row or the selection already
    // holds the cell's element.
    if (!placement::selectsRow(event) || placement::selectionHolds(getViewer(), focusCell->getElement().get())) return;
    // A path, not the element, so an element shown under several parents selects this occurrence;
    // Reveal::Yes scrolls it into view.
    getViewer()->setSelection(kit::kithelper::make<TreeSelection>(focusCell->getViewerRow()->getTreePath()),
                              Reveal::Yes);
}

}  // namespace kitx::ui::viewers
