/*
 * Decides whether an activation event may open a cell editor, and can hang a KeyDown listener on
 * the viewer's control that turns each key press into a key activation event on the focus cell.
 * The listener holds the viewer only weakly, so a key press after the viewer has gone does
 * nothing. The strategy keeps the listener and a weak reference to its control. That lets
 * disabling or the destructor remove the same listener object, but only if the control is still
 * alive and not disposed.
 */
#include "kitx/ui/viewers/ColumnViewerEditorActivationStrategy.h"

#include "kit/KIT.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/MouseButtons.h"
#include "kitx/ui/viewers/ColumnViewer.h"
#include "kitx/ui/viewers/ColumnViewerEditor.h"

namespace kitx::ui::viewers {

using kit::KIT;
using kit::kithelper::cast;
using kit::kithelper::WeakRef;
using kit::widgets::Event;

ColumnViewerEditorActivationStrategy::ColumnViewerEditorActivationStrategy(ColumnViewer* viewer) : viewer_(viewer) {}

ColumnViewerEditorActivationStrategy::~ColumnViewerEditorActivationStrategy() {
    // With keyboard activation never enabled, or already disabled, there is nothing to remove.
    if (!keyboardActivationListener_) return;
    try {
        // The lock yields null once the control has been freed, and the cast yields null if it is
        // not a Control.
        auto control = cast<kit::widgets::Control>(keyboardControl_.lock());
        if (control && !control->isDisposed())
            control->removeListener(KIT::KeyDown,
                                    dynamic_cast<kit::widgets::Listener*>(keyboardActivationListener_.get()));
    } catch (...) {
        // Ended on a thread other than the control's: the listener it leaves
        // finds no viewer.
    }
}

bool ColumnViewerEditorActivationStrategy::isEditorActivationEvent(const ColumnViewerEditorActivationEvent& event) {
    using E = ColumnViewerEditorActivationEvent;
    // Every kind needs exactly one selected element: an edit never starts
    // over a multiple selection.
    auto selection = cast<IStructuredSelection>(viewer_->getSelection());
    // A selection that is not structured, is empty, or holds two or more elements rejects every
    // kind.
    if (!selection || selection->size() != 1) return false;
    // These two kinds are accepted without looking at any toolkit event.
    if (event.eventType == E::PROGRAMMATIC || event.eventType == E::TRAVERSAL) return true;
    // A click needs its mouse event and the left button. KEY_PRESSED and
    // MOUSE_DOUBLE_CLICK_SELECTION always return false here.
    return event.eventType == E::MOUSE_CLICK_SELECTION && event.sourceEvent &&
           event.sourceEvent->button == kit::widgets::mouse::LEFT;
}

void ColumnViewerEditorActivationStrategy::setEnableEditorActivationWithKeyboard(bool enable) {
    kit::widgets::Control* control = viewer_->getControl();
    if (enable) {
        // Enabling twice keeps the first listener, so the control never gets two.
        if (keyboardActivationListener_) return;
        // A weak reference means the listener left on the control does not keep the viewer alive.
        WeakRef<Object> viewer(static_cast<Object*>(viewer_));
        auto listener = kit::widgets::Listener::dgListener([viewer](Event* e) {
            auto v = cast<ColumnViewer>(viewer.lock());
            if (!v || !v->getColumnViewerEditor()) return;
            // With no focus cell, the key press is ignored.
            if (Ref<ViewerCell> cell = v->getColumnViewerEditor()->getFocusCell()) {
                auto activation = ColumnViewerEditorActivationEvent::fromKey(cell, e);
                v->triggerEditorActivationEvent(activation);
            }
        });
        control->addListener(KIT::KeyDown, listener.get());
        keyboardActivationListener_ = listener;
        keyboardControl_ = WeakRef<Object>(static_cast<Object*>(control));
    } else if (keyboardActivationListener_) {
        // On a disposed control the listener is not removed, but the references below are still
        // dropped.
        if (control && !control->isDisposed())
            control->removeListener(KIT::KeyDown,
                                    dynamic_cast<kit::widgets::Listener*>(keyboardActivationListener_.get()));
        // Resetting the listener lets a later enable register a fresh one.
        keyboardActivationListener_ = nullptr;
        keyboardControl_ = {};
    }
}

}  // namespace kitx::ui::viewers
