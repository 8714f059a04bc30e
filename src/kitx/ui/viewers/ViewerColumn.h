// One column of a column viewer: its cell label provider and editing support.
// It lives on its owner widget (a tree or table column, or the control itself
// when there are no columns) and goes when the owner is disposed, or is taken
// off an owner that outlives its viewer when the viewer ends.
#pragma once

#include <string_view>

#include "kit/kithelper/Object.h"
#include "kitx/ui/viewers/CellLabelProvider.h"
#include "kitx/ui/viewers/EditingSupport.h"

namespace kit::widgets {
class Listener;
class Widget;
}  // namespace kit::widgets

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
    // The viewer ended before `owner`: the column leaves the owner's data,
    // its dispose listener and its label provider's listeners, so neither
    // the owner nor a provider that lives on keeps it, and a viewer made
    // later on the owner makes a column of its own. Nothing on a disposed
    // owner or a column the owner no longer holds.
    void takeOff(kit::widgets::Widget* owner);
    // Null once the viewer is gone.
    Ref<ColumnViewer> getViewer() const;

protected:
    explicit ViewerColumn(ColumnViewer* viewer);

private:
    Ref<CellLabelProvider> labelProvider_;
    Ref<EditingSupport> editingSupport_;
    Ref<ILabelProviderListener> listener_;
    bool listenerRegistered_ = false;
    // On the owner: its disposal disposes the column (the object keeps the
    // listener alive for the removal).
    Ref<Object> ownerListener_;
    kit::widgets::Listener* ownerListenerAs_ = nullptr;  // ownerListener_ as the owner's listener
    kit::kithelper::WeakRef<Object> viewer_;  // the owner widget may outlive the viewer
};

}  // namespace kitx::ui::viewers
