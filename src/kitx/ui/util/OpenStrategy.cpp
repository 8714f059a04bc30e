#include "kitx/ui/util/OpenStrategy.h"

#include "kit/KIT.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"

namespace kitx::ui::util {

using kit::KIT;
using kit::events::SelectionEvent;
using kit::events::SelectionListener;
using kit::kithelper::cast;
using kit::kithelper::make;
using kit::kithelper::Runnable;
using kit::widgets::Event;
using kitx::core::runtime::ListenerList;

namespace {

Ref<Object> asObject(SelectionListener* listener) {
    auto* object = dynamic_cast<Object*>(listener);
    if (!object) throw kit::kithelper::IllegalArgumentException("a selection listener must be an object");
    return Ref<Object>(object);
}

// Events whose item went meanwhile are not passed on.
bool itemGone(const SelectionEvent* e) { return e->item && e->item->isDisposed(); }

template <typename F>
void each(const ListenerList& list, F&& call) {
    const auto listeners = list.getListeners();  // held: a listener may change the list
    for (const auto& l : *listeners)
        if (auto* listener = dynamic_cast<SelectionListener*>(l.get())) call(*listener);
}

}  // namespace

// The control's events the strategy's handler receives.
constexpr kit::EventType kHandled[] = {KIT::MouseEnter, KIT::MouseExit, KIT::MouseMove, KIT::MouseDown,
                                       KIT::MouseUp,    KIT::KeyDown,   KIT::Selection, KIT::DefaultSelection,
                                       KIT::Collapse,   KIT::Expand};

// Receives the control's raw events and keeps the arrow-key state and the
// selection count that the delayed post-selection compares against.
class OpenStrategy::Handler : public Object, public kit::widgets::Listener {
public:
    Handler(OpenStrategy* strategy, kit::widgets::Display* display) : strategy_(strategy), display_(display) {}

    void handleEvent(Event* e) override {
        switch (e->type) {
        case KIT::DefaultSelection: {
            SelectionEvent event(e);
            strategy_->fireDefaultSelectionEvent(&event);
            SelectionEvent open(e);
            strategy_->fireOpenEvent(&open);
            break;
        }
        case KIT::Selection: {
            SelectionEvent event(e);
            strategy_->fireSelectionEvent(&event);
            const int id = ++selectionCount_;
            Ref<Event> raw(e);
            const auto alive = keepAlive(this);  // the control may drop this handler before the call runs
            display_->asyncExec(Runnable::fromDelegate([alive, raw, id] { alive->postLater(raw, id); }));
            break;
        }
        case KIT::KeyDown:
            arrowKeyDown_ = (e->keyCode == KIT::ARROW_UP || e->keyCode == KIT::ARROW_DOWN) && e->stateMask == 0;
            break;
        case KIT::MouseDown: arrowKeyDown_ = false; break;
        default: break;
        }
    }

private:
    void postLater(const Ref<Event>& raw, int id) {
        if (!arrowKeyDown_) {
            post(raw);
            return;
        }
        const auto alive = keepAlive(this);  // the control may drop this handler before the timer fires
        // Only the last selection of a burst of arrow keys is posted.
        display_->timerExec(POST_SELECTION_DELAY, Runnable::fromDelegate([alive, raw, id] {
                                if (alive->selectionCount_ == id) alive->post(raw);
                            }));
    }
    void post(const Ref<Event>& raw) {
        SelectionEvent event(raw.get());
        strategy_->firePostSelectionEvent(&event);
    }

    Ref<OpenStrategy> strategy_;  // the strategy lives as long as its control, which holds this handler
    kit::widgets::Display* display_;  // non-owning: the control's display outlives it
    bool arrowKeyDown_ = false;
    int selectionCount_ = 0;
};

OpenStrategy::OpenStrategy()
    : openEventListeners_(make<ListenerList>()),
      selectionEventListeners_(make<ListenerList>()),
      postSelectionEventListeners_(make<ListenerList>()) {}

Ref<OpenStrategy> OpenStrategy::create(kit::widgets::Control* control) {
    Ref<OpenStrategy> strategy(new OpenStrategy());
    auto handler = make<Handler>(strategy.get(), control->getDisplay());
    // The control holds the handler, and the handler the strategy.
    for (kit::EventType type : kHandled) control->addListener(type, handler.get());
    strategy->control_ = kit::kithelper::WeakRef<Object>(static_cast<Object*>(control));
    strategy->handler_ = kit::kithelper::WeakRef<Object>(static_cast<Object*>(handler.get()));
    return strategy;
}

void OpenStrategy::unhook() {
    Ref<Object> handler = handler_.lock();
    auto control = kit::kithelper::cast<kit::widgets::Control>(control_.lock());
    handler_ = nullptr;
    if (!handler || !control || control->isDisposed()) return;
    auto* listener = dynamic_cast<kit::widgets::Listener*>(handler.get());
    for (kit::EventType type : kHandled) control->removeListener(type, listener);
}

void OpenStrategy::addSelectionListener(SelectionListener* l) { selectionEventListeners_->add(asObject(l)); }
void OpenStrategy::removeSelectionListener(SelectionListener* l) { selectionEventListeners_->remove(asObject(l)); }
void OpenStrategy::addPostSelectionListener(SelectionListener* l) { postSelectionEventListeners_->add(asObject(l)); }
void OpenStrategy::removePostSelectionListener(SelectionListener* l) {
    postSelectionEventListeners_->remove(asObject(l));
}

void OpenStrategy::fireSelectionEvent(SelectionEvent* e) {
    if (itemGone(e)) return;
    each(*selectionEventListeners_, [&](SelectionListener& l) { l.widgetSelected(e); });
}

void OpenStrategy::fireDefaultSelectionEvent(SelectionEvent* e) {
    each(*selectionEventListeners_, [&](SelectionListener& l) { l.widgetDefaultSelected(e); });
}

void OpenStrategy::firePostSelectionEvent(SelectionEvent* e) {
    if (itemGone(e)) return;
    each(*postSelectionEventListeners_, [&](SelectionListener& l) { l.widgetSelected(e); });
}

void OpenStrategy::fireOpenEvent(SelectionEvent* e) {
    if (itemGone(e)) return;
    const auto listeners = openEventListeners_->getListeners();  // held: a listener may change the list
    for (const auto& l : *listeners)
        if (auto listener = cast<IOpenEventListener>(l)) listener->handleOpen(e);
}

}  // namespace kitx::ui::util
