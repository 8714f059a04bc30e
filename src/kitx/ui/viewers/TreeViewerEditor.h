// Places a column viewer's cell editors over tree cells through a
// TreeEditor, and selects a cell's row when a program or Tab opens an
// editor on it.
#pragma once

#include "kit/custom/TreeEditor.h"
#include "kitx/ui/viewers/ColumnViewerEditor.h"

namespace kitx::ui::viewers {

class TreeViewer;

class TreeViewerEditor : public ColumnViewerEditor {
public:
    TreeViewerEditor(TreeViewer* viewer, Ref<ColumnViewerEditorActivationStrategy> strategy, int feature);
    kit::custom::TreeEditor* getTreeEditor() const { return treeEditor_.get(); }

protected:
    void setEditor(kit::widgets::Control* control, kit::widgets::Item* item, int columnIndex) override;
    void setLayoutData(const CellEditor::LayoutData& layoutData) override;
    void updateFocusCell(ViewerCell* focusCell, ColumnViewerEditorActivationEvent& event) override;

private:
    Ref<kit::custom::TreeEditor> treeEditor_;
};

}  // namespace kitx::ui::viewers
