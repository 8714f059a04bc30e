// The structured viewer of controls that show elements in rows and, maybe,
// columns (trees and tables): labels are written cell by cell through each
// column's cell label provider, cells can be edited in place through the
// viewer editor, and calls that re-enter the viewer while it is asking its
// content provider are refused.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kitx/ui/viewers/CellEditor.h"
#include "kitx/ui/viewers/ColumnViewerEditor.h"
#include "kitx/ui/viewers/StructuredViewer.h"
#include "kitx/ui/viewers/ViewerCell.h"
#include "kitx/ui/viewers/ViewerColumn.h"

namespace kitx::ui::viewers {

class ColumnViewerEditor;
class ColumnViewerEditorActivationEvent;

// The older way to edit: one cell editor per column and a modifier that
// reads and writes values by column property.
class ICellModifier : public virtual Object {
public:
    virtual bool canModify(const Ref<Object>& element, const std::string& property) = 0;
    virtual Ref<Object> getValue(const Ref<Object>& element, const std::string& property) = 0;
    // Receives the widget item that shows the element, not the element.
    virtual void modify(kit::widgets::Widget* item, const std::string& property, const Ref<Object>& value) = 0;
};

class ColumnViewer : public StructuredViewer {
public:
    // ---- Rows, cells and columns ----
    Ref<ViewerCell> getCell(const kit::graphics::Point& point);
    Ref<ViewerRow> getViewerRow(const kit::graphics::Point& point);
    virtual Ref<ViewerRow> getViewerRowFromItem(kit::widgets::Widget* item) = 0;
    // The widget owning the column (the control itself without columns), or null.
    virtual Ref<kit::widgets::Widget> getColumnViewerOwner(int columnIndex) = 0;
    // The column, made on first use; null for an absent or disposed owner.
    virtual Ref<ViewerColumn> getViewerColumn(int columnIndex);
    virtual Ref<kit::widgets::Item> getItemAt(const kit::graphics::Point& point) = 0;
    virtual int doGetColumnCount() = 0;
    virtual Ref<CellLabelProvider> getLabelProvider(int columnIndex);
    using ContentViewer::getLabelProvider;
    // Every column gets a cell provider for it.
    void setLabelProvider(const Ref<IBaseLabelProvider>& provider) override;
    // Re-points the viewer's one shared cell and answers it.
    ViewerCell* updateCell(const Ref<ViewerRow>& row, int columnIndex, const Ref<Object>& element);
    // The item at a display point.
    Ref<kit::widgets::Item> getItem(int x, int y);

    // ---- Editing ----
    virtual void cancelEditing();
    virtual void applyEditorValue();
    // Selects and reveals the element, then opens the column's editor on it.
    virtual void editElement(const Ref<Object>& element, int columnIndex);
    virtual bool isCellEditorActive();
    virtual void triggerEditorActivationEvent(ColumnViewerEditorActivationEvent& event);
    virtual void setColumnViewerEditor(const Ref<ColumnViewerEditor>& editor);
    virtual const Ref<ColumnViewerEditor>& getColumnViewerEditor() const { return viewerEditor_; }
    const std::optional<std::vector<Ref<CellEditor>>>& getCellEditors() const { return cellEditors_; }
    void setCellEditors(std::optional<std::vector<Ref<CellEditor>>> editors) { cellEditors_ = std::move(editors); }
    const Ref<ICellModifier>& getCellModifier() const { return cellModifier_; }
    void setCellModifier(const Ref<ICellModifier>& modifier) { cellModifier_ = modifier; }
    const std::optional<std::vector<std::string>>& getColumnProperties() const { return columnProperties_; }
    void setColumnProperties(std::optional<std::vector<std::string>> properties) {
        columnProperties_ = std::move(properties);
    }
    // A column owner went: columns drop the editing support made for the
    // cell editors and modifier.
    virtual void clearLegacyEditingSetup();

    // ---- Refresh ----
    // An open editor is cancelled first (an update leaves it open).
    using StructuredViewer::refresh;
    void refresh(const Ref<Object>& element) override;
    void refresh(const Ref<Object>& element, bool updateLabels) override;

protected:
    ColumnViewer();

    void hookControl(kit::widgets::Control* control) override;
    // Clicks on the control may open an editor.
    virtual void hookEditingSupport(kit::widgets::Control* control);
    virtual Ref<ColumnViewerEditor> createViewerEditor() = 0;
    void disposeLabelProvider(const Ref<IBaseLabelProvider>& provider) override;
    void handleMouseDown(kit::widgets::Event* event);
    // Every column writes its cell of the item's row. The update holds the
    // shared row and cell until it ends (label providers may start others).
    void updateColumns(kit::widgets::Item* item, const Ref<Object>& element);
    // Whether a label update writes through the shared row now: the row
    // getViewerRowFromItem would re-target is taken, and a new one is due.
    bool isSharedRowHeld() const;

    // Sets busy for a scope and restores the old state however it ends.
    class BusyScope {
    public:
        explicit BusyScope(StructuredViewer* v, bool busy = true) : v_(v), saved_(v->isBusy()) { v_->setBusy(busy); }
        ~BusyScope() { v_->setBusy(saved_); }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        StructuredViewer* v_;
        bool saved_;
    };

private:
    friend class ViewerColumnAccess;  // hands a column provider's label changes in
    void setupEditingSupport(int columnIndex, ViewerColumn* column);

    std::optional<std::vector<Ref<CellEditor>>> cellEditors_;
    Ref<ICellModifier> cellModifier_;
    std::optional<std::vector<std::string>> columnProperties_;
    Ref<ViewerCell> cell_;
    bool labelUpdateHolds_ = false;  // a label update writes through the shared row and cell
    Ref<ColumnViewerEditor> viewerEditor_;
    // The columns this viewer made and their owners: taken off the owners
    // that outlive the viewer when it ends (shared with that last step).
    using MadeColumns = std::vector<std::pair<kit::kithelper::WeakRef<Object>, kit::kithelper::WeakRef<Object>>>;
    std::shared_ptr<MadeColumns> madeColumns_;
};

}  // namespace kitx::ui::viewers
