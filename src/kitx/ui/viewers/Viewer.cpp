/*
 * Implements the base viewer's hooks, help relay, keyed data and listener lists, and the content
 * viewer's handling of its providers and input. Each hook on a widget is recorded as an unhook
 * closure, and the destructor runs these closures newest first. Each closure reaches its widget
 * only through a weak reference and skips it once it is gone or disposed. Help requests pass from
 * the control through one HelpRelay into handleHelpRequest and then to every registered help
 * listener. Label-provider changes travel through a LabelRelay into handleLabelProviderChanged,
 * which refreshes the viewer.
 */
#include "kitx/ui/viewers/Viewer.h"

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/events/HelpEvent.h"
#include "kit/events/HelpListener.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Item.h"
#include "kit/widgets/Listener.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/viewers/SafeNotify.h"
#include "kitx/ui/viewers/ViewerComparator.h"

namespace kitx::ui::viewers {

Viewer* DoubleClickEvent::getViewer() const { return dynamic_cast<Viewer*>(getSource()); }
Viewer* OpenEvent::getViewer() const { return dynamic_cast<Viewer*>(getSource()); }

using kit::kithelper::cast;
using kit::kithelper::make;
using kit::kithelper::WeakRef;
using kitx::core::runtime::Assert;
using kitx::core::runtime::ListenerList;

Viewer::Viewer() : selectionChangedListeners_(make<ListenerList>()), helpListeners_(make<ListenerList>()) {}

Viewer::~Viewer() {
    // Newest first undoes the hooks in the reverse order of hooking. Each throw is swallowed so
    // that the destructor never throws and the remaining unhooks still run.
    for (auto it = unhooks_.rbegin(); it != unhooks_.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
        }
    }
}

void Viewer::untilEnd(std::function<void()> unhook) { unhooks_.push_back(std::move(unhook)); }

void Viewer::hookListenerUntilEnd(kit::widgets::Widget* widget, kit::EventType type, kit::widgets::Listener* listener,
                                  Ref<Object> keep) {
    // The closure's `keep` holds the listener object alive until the unhook runs, so
    // removeListener is given a live pointer. The widget is held only weakly, so the viewer does
    // not keep it alive.
    widget->addListener(type, listener);
    WeakRef<Object> weak(static_cast<Object*>(widget));
    untilEnd([weak, type, listener, keep = std::move(keep)] {
        auto w = cast<kit::widgets::Widget>(weak.lock());
        if (w && !w->isDisposed()) w->removeListener(type, listener);
    });
}

namespace {
// Hands the control's help requests to a viewer it watches weakly: the control
// keeps the relay, and may outlive the viewer.
class HelpRelay : public kit::events::HelpListener, public Object {
public:
    explicit HelpRelay(Viewer* viewer) : viewer_(static_cast<Object*>(viewer)) {}
    void helpRequested(kit::events::HelpEvent* event) override {
        if (auto v = cast<Viewer>(viewer_.lock())) v->handleHelpRequest(event);
    }

private:
    WeakRef<Object> viewer_;
};
}  // namespace

// The listener joins the list even when the relay cannot be hooked yet. A later add on a live
// control then hooks the relay, and it calls every listener already registered.
void Viewer::addHelpListener(const Ref<Object>& listener) {
    Assert::isTrueWithMessage(dynamic_cast<kit::events::HelpListener*>(listener.get()) != nullptr,
                              "a help listener implements HelpListener");
    helpListeners_->add(listener);
    kit::widgets::Control* control = getControl();
    if (helpHooked_ || !control || control->isDisposed()) return;
    // The relay and its end-of-viewer unhook are made only once. The unhook checks helpHooked_, so
    // a relay already taken off by removeHelpListener is not removed twice. Capturing `this` is
    // valid because the unhook runs inside the destructor.
    if (!helpRelay_) {
        auto relay = make<HelpRelay>(this);
        // The control takes a raw HelpListener pointer, and helpRelay_ keeps the object behind it
        // alive.
        helpRelayListener_ = relay.get();
        helpRelay_ = relay;
        untilEnd([this, weak = WeakRef<Object>(static_cast<Object*>(control))] {
            auto c = cast<kit::widgets::Control>(weak.lock());
            if (helpHooked_ && c && !c->isDisposed()) c->removeHelpListener(helpRelayListener_);
        });
    }
    control->addHelpListener(helpRelayListener_);
    helpHooked_ = true;
}

void Viewer::removeHelpListener(const Ref<Object>& listener) {
    helpListeners_->remove(listener);
    kit::widgets::Control* control = getControl();
    // The relay is unhooked only when the last listener leaves. helpRelay_ is kept, so a later add
    // reuses the same relay.
    if (helpListeners_->size() != 0 || !control || control->isDisposed() || !helpRelay_) return;
    control->removeHelpListener(helpRelayListener_);
    helpHooked_ = false;
}

void Viewer::fireHelpRequested(kit::events::HelpEvent* event) {
    // An entry that does not implement HelpListener fails the dynamic_cast and is skipped.
    const auto listeners = helpListeners_->getListeners();  // held: a listener may change the list
    for (const auto& l : *listeners)
        if (auto* listener = dynamic_cast<kit::events::HelpListener*>(l.get())) listener->helpRequested(event);
}

void Viewer::handleHelpRequest(kit::events::HelpEvent* event) {
    // The event's data is set to this viewer only while the listeners run.
    Assert::isNotNull(event);
    // Restored however the listeners end: the event goes back to the control.
    kit::kithelper::FlagScope restore(event->data, Ref<Object>(static_cast<Object*>(this)));
    fireHelpRequested(event);
}

// No viewer here scrolls by element, so no item is returned.
Ref<kit::widgets::Item> Viewer::scrollDown(int, int) { return nullptr; }
Ref<kit::widgets::Item> Viewer::scrollUp(int, int) { return nullptr; }

void Viewer::addSelectionChangedListener(const Ref<ISelectionChangedListener>& listener) {
    selectionChangedListeners_->add(listener);
}

void Viewer::removeSelectionChangedListener(const Ref<ISelectionChangedListener>& listener) {
    selectionChangedListeners_->remove(listener);
}

void Viewer::fireSelectionChanged(const SelectionChangedEvent& event) {
    notifySafely<ISelectionChangedListener>(*selectionChangedListeners_, [&](auto& l) { l.selectionChanged(event); });
}

// A linear scan suffices because setData keeps keys unique, so the first match is the only match.
// An empty list returns null.
Ref<Object> Viewer::getData(const std::string& key) const {
    for (const auto& [k, v] : data_)
        if (k == key) return v;
    return nullptr;
}

// An existing key keeps its position when replaced. A null value erases the key and returns at
// once, because the iterator is invalid after erase. A null value for an absent key does nothing.
// Example: [("a",x),("b",y)] with setData("a", null) becomes [("b",y)], so dataCount() is 1.
void Viewer::setData(const std::string& key, const Ref<Object>& value) {
    for (auto it = data_.begin(); it != data_.end(); ++it) {
        if (it->first != key) continue;
        if (value)
            it->second = value;
        else
            data_.erase(it);
        return;
    }
    if (value) data_.emplace_back(key, value);
}

// A no-op by default; setInput calls it after input_ is stored.
void Viewer::inputChanged(const Ref<Object>&, const Ref<Object>&) {}

// ---- Content viewer ------------------------------------------------------------------------------

namespace {
// Forwards label-provider changes to a viewer it watches weakly: a provider may
// outlive its viewer.
class LabelRelay : public ILabelProviderListener {
public:
    explicit LabelRelay(ContentViewer* viewer) : viewer_(viewer) {}
    void labelProviderChanged(const LabelProviderChangedEvent& event) override {
        if (auto v = kit::kithelper::cast<ContentViewer>(viewer_.lock())) v->handleLabelProviderChanged(event);
    }

private:
    WeakRef<Object> viewer_;
};
}  // namespace

// One relay serves the viewer for its whole life, so the same object is removed from an old label
// provider and added to the new one.
ContentViewer::ContentViewer() : labelProviderListener_(make<LabelRelay>(this)) {}

// The provider is told first, while getInput() still returns the old input. The viewer's own
// inputChanged runs after input_ is stored.
void ContentViewer::setInput(const Ref<Object>& input) {
    Assert::isTrueWithMessage(getContentProvider() != nullptr,
                              "ContentViewer must have a content provider when input is set.");
    Ref<Object> oldInput = getInput();
    contentProvider_->inputChanged(this, oldInput, input);
    input_ = input;
    inputChanged(input_, oldInput);
}

// The default is created once and kept, so later calls return the same object.
Ref<IBaseLabelProvider> ContentViewer::getLabelProvider() {
    if (!labelProvider_) labelProvider_ = make<LabelProvider>();
    return labelProvider_;
}

// Each provider is copied into a local before the member is cleared, so it stays alive through
// dispose. The content provider sees the input go to null before dispose. The label listener is
// removed before dispose, so no change event reaches a viewer that is going away.
void ContentViewer::handleDispose() {
    if (Ref<IContentProvider> provider = contentProvider_) {
        provider->inputChanged(this, getInput(), nullptr);
        provider->dispose();
        contentProvider_ = nullptr;
    }
    if (Ref<IBaseLabelProvider> provider = labelProvider_) {
        provider->removeListener(labelProviderListener_);
        provider->dispose();
        labelProvider_ = nullptr;
    }
    input_ = nullptr;
}

void ContentViewer::handleLabelProviderChanged(const LabelProviderChangedEvent&) { labelProviderChanged(); }

void ContentViewer::disposeLabelProvider(const Ref<IBaseLabelProvider>& provider) {
    Assert::isNotNull(provider.get());
    provider->dispose();
}

// hookUntilEnd takes the dispose listener off a control that outlives the viewer. The lambda holds
// the viewer weakly, so the control does not keep the viewer alive.
void ContentViewer::hookControl(kit::widgets::Control* control) {
    // Every override hooks this first, so no viewer hooks a missing control.
    Assert::isNotNull(control);
    WeakRef<Object> self(static_cast<Object*>(this));
    hookUntilEnd(control, kit::KIT::Dispose, kit::widgets::Listener::dgListener([self](kit::widgets::Event*) {
                     if (auto v = cast<ContentViewer>(self.lock())) v->handleDispose();
                 }));
}

// The first provider set finds no old one, so it is only stored, without inputChanged or refresh.
// Example: setting p1 first just stores it. Setting p2 then gives p1 inputChanged(input, null) and
// dispose, gives p2 inputChanged(null, input), and refreshes.
void ContentViewer::setContentProvider(const Ref<IContentProvider>& provider) {
    Assert::isNotNull(provider.get());
    Ref<IContentProvider> old = std::exchange(contentProvider_, provider);
    if (!old) return;
    Ref<Object> input = getInput();
    old->inputChanged(this, input, nullptr);
    old->dispose();
    provider->inputChanged(this, nullptr, input);
    refresh();
}

// Setting the current provider again returns early, so that provider is not disposed. A null
// provider is accepted; the next getLabelProvider call then makes a default.
void ContentViewer::setLabelProvider(const Ref<IBaseLabelProvider>& provider) {
    if (provider == labelProvider_) return;
    Ref<IBaseLabelProvider> old = labelProvider_;
    if (old) old->removeListener(labelProviderListener_);
    labelProvider_ = provider;
    if (provider) provider->addListener(labelProviderListener_);
    // The refresh runs with the new provider before the old one is disposed.
    refresh();
    if (old) disposeLabelProvider(old);
}

// ---- Sorting by label ----------------------------------------------------------------------------

std::string ViewerComparator::labelText(Viewer* viewer, const Object* element) {
    // Only an ILabelProvider gives text. Asking a content viewer may create its default provider.
    // Any other viewer falls back to toString, and a null element gives an empty string.
    if (auto* content = dynamic_cast<ContentViewer*>(viewer))
        if (auto provider = cast<ILabelProvider>(content->getLabelProvider())) return provider->getText(element);
    return element ? element->toString() : std::string();
}

}  // namespace kitx::ui::viewers
