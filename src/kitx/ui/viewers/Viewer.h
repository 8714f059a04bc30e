// The root of every model-driven viewer: sits on one control, shows a model
// object (the input) through it and reports selection changes. The content
// viewer adds the content and label providers, which it owns.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kitx/core/runtime/ListenerList.h"
#include "kitx/ui/viewers/IContentProvider.h"
#include "kitx/ui/viewers/ISelection.h"
#include "kitx/ui/viewers/LabelProvider.h"
#include "kitx/ui/viewers/SelectionChangedEvent.h"

namespace kit {
enum class EventType : int;
}  // namespace kit
namespace kit::widgets {
class Control;
class Item;
class Listener;
class Widget;
}  // namespace kit::widgets
namespace kit::events {
class HelpEvent;
class HelpListener;
}  // namespace kit::events

namespace kitx::ui::viewers {

enum class Reveal { No, Yes };

class Viewer : public virtual IInputSelectionProvider {
public:
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;
    // Takes off what the viewer hooked on widgets that outlive it.
    ~Viewer() override;

    void addSelectionChangedListener(const Ref<ISelectionChangedListener>& listener) override;
    void removeSelectionChangedListener(const Ref<ISelectionChangedListener>& listener) override;
    // Each listener inside its own safe runnable: one failure is reported and
    // the others are still told.
    virtual void fireSelectionChanged(const SelectionChangedEvent& event);

    virtual kit::widgets::Control* getControl() const = 0;
    // Help requests of the control reach these listeners (objects that
    // implement kit::events::HelpListener) with the event's data set to this
    // viewer; the relay is hooked on the control while any are registered.
    virtual void addHelpListener(const Ref<Object>& listener);
    virtual void removeHelpListener(const Ref<Object>& listener);
    // Calls every help listener directly, in order.
    virtual void fireHelpRequested(kit::events::HelpEvent* event);
    virtual void handleHelpRequest(kit::events::HelpEvent* event);
    // Viewers that scroll by element answer here; these do not.
    virtual Ref<kit::widgets::Item> scrollDown(int x, int y);
    virtual Ref<kit::widgets::Item> scrollUp(int x, int y);
    // Keyed data: the value of the key, or null.
    virtual Ref<Object> getData(const std::string& key) const;
    // A null value removes the key; a new key is appended.
    virtual void setData(const std::string& key, const Ref<Object>& value);
    int dataCount() const { return static_cast<int>(data_.size()); }

    virtual void inputChanged(const Ref<Object>& input, const Ref<Object>& oldInput);
    virtual void refresh() = 0;
    virtual void setInput(const Ref<Object>& input) = 0;
    void setSelection(const Ref<ISelection>& selection) override { setSelection(selection, Reveal::No); }
    virtual void setSelection(const Ref<ISelection>& selection, Reveal reveal) = 0;

protected:
    Viewer();

    // Adds `listener` to `widget` until the viewer ends: a control the caller
    // made and keeps is left with nothing of a viewer that ended before it.
    template <class L>
    void hookUntilEnd(kit::widgets::Widget* widget, kit::EventType type, const Ref<L>& listener) {
        hookListenerUntilEnd(widget, type, listener.get(), Ref<Object>(listener.get()));
    }
    // Runs `unhook` when the viewer ends. It runs in the destructor, so what
    // it raises is dropped: a viewer ended on a thread other than its
    // control's leaves listeners that find no viewer.
    void untilEnd(std::function<void()> unhook);

private:
    void hookListenerUntilEnd(kit::widgets::Widget* widget, kit::EventType type, kit::widgets::Listener* listener,
                              Ref<Object> keep);

    std::vector<std::function<void()>> unhooks_;
    Ref<kitx::core::runtime::ListenerList> selectionChangedListeners_;
    Ref<kitx::core::runtime::ListenerList> helpListeners_;
    bool helpHooked_ = false;
    Ref<Object> helpRelay_;  // made once, hooked while help listeners exist
    kit::events::HelpListener* helpRelayListener_ = nullptr;  // helpRelay_ as the control's listener
    std::vector<std::pair<std::string, Ref<Object>>> data_;
};

class ContentViewer : public Viewer {
public:
    Ref<Object> getInput() const override { return input_; }
    // Asserts there is a content provider; tells it, then the viewer itself.
    void setInput(const Ref<Object>& input) override;

    virtual Ref<IContentProvider> getContentProvider() const { return contentProvider_; }
    // A default LabelProvider when none was set (kept).
    virtual Ref<IBaseLabelProvider> getLabelProvider();
    // The control is gone: the providers are told and dropped, the input too.
    virtual void handleDispose();
    virtual void handleLabelProviderChanged(const LabelProviderChangedEvent& event);
    virtual void hookControl(kit::widgets::Control* control);
    virtual void labelProviderChanged() { refresh(); }
    // The old provider (if any) sees inputChanged(input, null) and dispose, the
    // new one inputChanged(null, input), then the viewer refreshes.
    virtual void setContentProvider(const Ref<IContentProvider>& provider);
    virtual void setLabelProvider(const Ref<IBaseLabelProvider>& provider);
    virtual void disposeLabelProvider(const Ref<IBaseLabelProvider>& provider);

protected:
    ContentViewer();

private:
    Ref<IContentProvider> contentProvider_;
    Ref<Object> input_;
    Ref<IBaseLabelProvider> labelProvider_;
    Ref<ILabelProviderListener> labelProviderListener_;
};

}  // namespace kitx::ui::viewers
