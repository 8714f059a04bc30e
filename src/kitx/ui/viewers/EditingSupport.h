// A column's link between the model and its cell editor: which elements can
// be edited, with which editor, and how values go in and out.
#pragma once

#include "kit/kithelper/Object.h"

namespace kitx::ui::viewers {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class CellEditor;
class ColumnViewer;
class ViewerCell;

class EditingSupport : public Object {
public:
    // A null viewer fails the not-null assertion.
    explicit EditingSupport(ColumnViewer* viewer);
    EditingSupport(const EditingSupport&) = delete;
    EditingSupport& operator=(const EditingSupport&) = delete;

    virtual Ref<CellEditor> getCellEditor(const Ref<Object>& element) = 0;
    virtual bool canEdit(const Ref<Object>& element) = 0;
    virtual Ref<Object> getValue(const Ref<Object>& element) = 0;
    virtual void setValue(const Ref<Object>& element, const Ref<Object>& value) = 0;
    // Null once the viewer is gone.
    Ref<ColumnViewer> getViewer() const;
    virtual void initializeCellEditorValue(CellEditor* editor, ViewerCell* cell);
    virtual void saveCellEditorValue(CellEditor* editor, ViewerCell* cell);
    // True only for the bridge to cell editors and a cell modifier.
    virtual bool isLegacySupport() const { return false; }

private:
    kit::kithelper::WeakRef<Object> viewer_;  // the column holding this support may outlive the viewer
};

}  // namespace kitx::ui::viewers
