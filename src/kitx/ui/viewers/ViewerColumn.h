// One column of a column viewer: its cell label provider and editing support.
// It lives on its owner widget (a tree or table column, or the control itself
// when there are no columns) and goes when the owner is disposed.
#pragma once

#include <string_view>

#include "kit/kithelper/Object.h"
#include "kitx/ui/viewers/CellLabelProvider.h"
#include "kitx/ui/viewers/EditingSupport.h"

namespace kit::widgets {
class Widget;
}

namespace kitx::ui::viewers {

class ColumnViewer;
class EditingSupport;
class ViewerCell;

// Whether a column takes part in its label provider's life: initialised,
// listened to and disposed with it.
enum class ProviderHook { Skip, Register };

class ViewerColumn : public Object {
public:
    // The owner widget's data key under which its column is kept.
    static constexpr std::string_view COLUMN_VIEWER_KEY = "kitx.ui.columnViewer";

    // Puts the new column on the owner; the owner's disposal disposes it.
    static Ref<ViewerColumn> create(ColumnViewer* viewer, kit::widgets::Widget* owner);

    ViewerColumn(const ViewerColumn&) = delete;
    ViewerColumn& operator=(const ViewerColumn&) = delete;

    virtual Ref<CellLabelProvider> getLabelProvider() const { return labelProvider_; }
    virtual void setLabelProvider(const Ref<CellLabelProvider>& provider) {
        setLabelProvider(provider, ProviderHook::Register);
    }
    virtual void setLabelProvider(const Ref<CellLabelProvider>& provider, ProviderHook hook);
    virtual Ref<EditingSupport> getEditingSupport() const { return editingSupport_; }
    virtual void setEditingSupport(const Ref<EditingSupport>& support) { editingSupport_ = support; }
    // The label provider writes the cell.
    virtual void refresh(ViewerCell* cell);
    virtual void handleDispose();
    // Null once the viewer is gone.
    Ref<ColumnViewer> getViewer() const;

protected:
    explicit ViewerColumn(ColumnViewer* viewer);

private:
    Ref<CellLabelProvider> labelProvider_;
    Ref<EditingSupport> editingSupport_;
    Ref<ILabelProviderListener> listener_;
    bool listenerRegistered_ = false;
    kit::kithelper::WeakRef<Object> viewer_;  // the owner widget may outlive the viewer
};

}  // namespace kitx::ui::viewers
