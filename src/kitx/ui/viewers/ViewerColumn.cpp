/*
 * Implements a viewer column that lives on its owner widget's keyed data and ends with the owner's
 * Dispose event. The dispose listener holds the column weakly; it runs handleDispose and then
 * clears the viewer's legacy editing setup. Label-provider changes pass through a
 * ColumnLabelRelay, which holds the viewer weakly and calls the viewer's protected handler through
 * ViewerColumnAccess. takeOff undoes the owner's hold when the viewer ends first.
 */
#include "kitx/ui/viewers/ViewerColumn.h"

#include <utility>

#include "kit/KIT.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Widget.h"
#include "kitx/ui/viewers/ColumnViewer.h"
#include "kitx/ui/viewers/EditingSupport.h"

namespace kitx::ui::viewers {

using kit::kithelper::cast;
using kit::kithelper::make;
using kit::kithelper::WeakRef;

namespace {

// Hands label changes of the column's provider to the viewer.
class ColumnLabelRelay : public ILabelProviderListener {
public:
    explicit ColumnLabelRelay(WeakRef<Object> viewer) : viewer_(std::move(viewer)) {}
    void labelProviderChanged(const LabelProviderChangedEvent& event) override;

private:
    WeakRef<Object> viewer_;
};

}  // namespace

// Outside the anonymous namespace only to reach the viewer's protected handler.
class ViewerColumnAccess {
public:
    static void labelsChanged(ColumnViewer* viewer, const LabelProviderChangedEvent& event) {
        viewer->handleLabelProviderChanged(event);
    }
};

void ColumnLabelRelay::labelProviderChanged(const LabelProviderChangedEvent& event) {
    if (auto viewer = cast<ColumnViewer>(viewer_.lock())) ViewerColumnAccess::labelsChanged(viewer.get(), event);
}

ViewerColumn::ViewerColumn(ColumnViewer* viewer)
    : listener_(make<ColumnLabelRelay>(WeakRef<Object>(static_cast<Object*>(viewer)))),
      viewer_(static_cast<Object*>(viewer)) {}

// The owner's keyed data holds the only strong reference here, so the column lives as long as the
// owner. The listener captures the column weakly to avoid a cycle. The viewer is fetched before
// handleDispose because handleDispose clears viewer_.
Ref<ViewerColumn> ViewerColumn::create(ColumnViewer* viewer, kit::widgets::Widget* owner) {
    Ref<ViewerColumn> column(new ViewerColumn(viewer));
    owner->setKeyedData(COLUMN_VIEWER_KEY, column);
    WeakRef<Object> weakColumn(static_cast<Object*>(column.get()));
    auto listener = kit::widgets::Listener::dgListener([weakColumn](kit::widgets::Event*) {
        auto c = cast<ViewerColumn>(weakColumn.lock());
        if (!c) return;
        Ref<ColumnViewer> v = c->getViewer();
        c->handleDispose();
        if (v) v->clearLegacyEditingSetup();
    });
    // The owner takes a raw Listener pointer, and ownerListener_ keeps the object behind it alive
    // until removal.
    column->ownerListenerAs_ = listener.get();
    column->ownerListener_ = listener;
    owner->addListener(kit::KIT::Dispose, listener.get());
    return column;
}

void ViewerColumn::takeOff(kit::widgets::Widget* owner) {
    // If the owner's data holds a different column, that column stays untouched.
    if (!owner || owner->isDisposed() || owner->getKeyedData(COLUMN_VIEWER_KEY).get() != static_cast<Object*>(this))
        return;
    owner->setKeyedData(COLUMN_VIEWER_KEY, nullptr);
    if (Ref<Object> listener = std::exchange(ownerListener_, nullptr))
        owner->removeListener(kit::KIT::Dispose, std::exchange(ownerListenerAs_, nullptr));
    if (listenerRegistered_ && labelProvider_) labelProvider_->removeListener(listener_);
    listenerRegistered_ = false;
}

Ref<ColumnViewer> ViewerColumn::getViewer() const { return cast<ColumnViewer>(viewer_.lock()); }

// The old provider is disposed only when it was registered and `hook` is Register. With Skip,
// disposing is left to the caller, as handleDispose does. A new provider is initialized before its
// listener is added.
void ViewerColumn::setLabelProvider(const Ref<CellLabelProvider>& provider, ProviderHook hook) {
    Ref<ColumnViewer> viewer = getViewer();
    if (listenerRegistered_ && labelProvider_) {
        labelProvider_->removeListener(listener_);
        listenerRegistered_ = false;
        if (hook == ProviderHook::Register) labelProvider_->dispose(viewer.get(), this);
    }
    labelProvider_ = provider;
    if (hook == ProviderHook::Register && provider) {
        provider->initialize(viewer.get(), this);
        provider->addListener(listener_);
        listenerRegistered_ = true;
    }
}

// With no label provider, the cell is left unchanged.
void ViewerColumn::refresh(ViewerCell* cell) {
    if (labelProvider_) labelProvider_->update(cell);
}

void ViewerColumn::handleDispose() {
    // `registered` is read before setLabelProvider clears it, so the old provider is disposed
    // exactly once. The viewer may already be null at that point.
    const bool registered = listenerRegistered_;
    Ref<CellLabelProvider> old = labelProvider_;
    setLabelProvider(nullptr, ProviderHook::Skip);
    if (registered && old) old->dispose(getViewer().get(), this);
    editingSupport_ = nullptr;
    listener_ = nullptr;
    viewer_ = nullptr;
}

}  // namespace kitx::ui::viewers
