// Turns a control's raw selection events into three streams for a viewer:
// selection (at once), post-selection (once the event has been handled, and
// only after a pause while the user moves with the arrow keys, so fast
// keyboard navigation does not run expensive work for every row) and open (a
// double click or Enter, both reported as a default selection).
#pragma once

#include "kit/events/SelectionEvent.h"
#include "kit/events/SelectionListener.h"
#include "kitx/core/runtime/ListenerList.h"

namespace kit::widgets {
class Control;
class Display;
}  // namespace kit::widgets

namespace kitx::ui::util {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class IOpenEventListener : public virtual Object {
public:
    virtual void handleOpen(kit::events::SelectionEvent* event) = 0;
};

class OpenStrategy : public Object {
public:
    // After an arrow key, a selection waits this long for the next one before
    // it is posted.
    static constexpr int POST_SELECTION_DELAY = 500;

    // Registers the strategy on the control for as long as the control lives,
    // or until unhook.
    static Ref<OpenStrategy> create(kit::widgets::Control* control);
    // Takes the strategy off its control, if the control still lives: for an
    // owner that ends before its control. The strategy reports nothing after.
    virtual void unhook();

    OpenStrategy(const OpenStrategy&) = delete;
    OpenStrategy& operator=(const OpenStrategy&) = delete;

    virtual void addOpenListener(const Ref<IOpenEventListener>& listener) { openEventListeners_->add(listener); }
    virtual void removeOpenListener(const Ref<IOpenEventListener>& listener) { openEventListeners_->remove(listener); }
    // The listener must be an Object (the adapters are); it is kept alive here.
    virtual void addSelectionListener(kit::events::SelectionListener* listener);
    virtual void removeSelectionListener(kit::events::SelectionListener* listener);
    virtual void addPostSelectionListener(kit::events::SelectionListener* listener);
    virtual void removePostSelectionListener(kit::events::SelectionListener* listener);

private:
    class Handler;
    OpenStrategy();

    void fireSelectionEvent(kit::events::SelectionEvent* e);
    void fireDefaultSelectionEvent(kit::events::SelectionEvent* e);
    void firePostSelectionEvent(kit::events::SelectionEvent* e);
    void fireOpenEvent(kit::events::SelectionEvent* e);

    Ref<kitx::core::runtime::ListenerList> openEventListeners_, selectionEventListeners_, postSelectionEventListeners_;
    // Weak: the control holds the handler, and the handler this strategy.
    kit::kithelper::WeakRef<Object> control_;
    kit::kithelper::WeakRef<Object> handler_;
};

}  // namespace kitx::ui::util
