// Places a column viewer's cell editors over table cells through a
// TableEditor, and selects a cell's row when a program or Tab opens an
// editor on it.
#pragma once

#include "kit/custom/TableEditor.h"
#include "kitx/ui/viewers/ColumnViewerEditor.h"

namespace kitx::ui::viewers {

class TableViewer;

class TableViewerEditor : public ColumnViewerEditor {
public:
    TableViewerEditor(TableViewer* viewer, Ref<ColumnViewerEditorActivationStrategy> strategy, int feature);
    kit::custom::TableEditor* getTableEditor() const { return tableEditor_.get(); }

protected:
    void setEditor(kit::widgets::Control* control, kit::widgets::Item* item, int columnIndex) override;
    void setLayoutData(const CellEditor::LayoutData& layoutData) override;
    void updateFocusCell(ViewerCell* focusCell, ColumnViewerEditorActivationEvent& event) override;

private:
    Ref<kit::custom::TableEditor> tableEditor_;
};

}  // namespace kitx::ui::viewers
