#include "kitx/ui/action/AbstractAction.h"

namespace kitx::ui::action {

void AbstractAction::addPropertyChangeListener(const Ref<IPropertyChangeListener>& listener) {
    listeners_.addListener(listener);
}

void AbstractAction::removePropertyChangeListener(const Ref<IPropertyChangeListener>& listener) {
    listeners_.removeListener(listener);
}

void AbstractAction::firePropertyChange(std::string_view propertyName, Ref<Object> oldValue, Ref<Object> newValue) {
    if (!listeners_.hasListeners()) return;
    kitx::ui::util::PropertyChangeEvent event(this, std::string(propertyName), std::move(oldValue),
                                              std::move(newValue));
    firePropertyChangeEvent(event);
}

void AbstractAction::firePropertyChangeEvent(const kitx::ui::util::PropertyChangeEvent& event) {
    // The event's source is usually this action: a listener that drops the
    // last reference must leave it to the listeners after it. (An action that
    // no reference counts, made on the stack, cannot be dropped.)
    const Ref<AbstractAction> alive = refCount() > 0 ? keepAlive(this) : nullptr;
    auto listeners = listeners_.getListeners();
    for (const Ref<Object>& l : *listeners)
        if (auto* listener = dynamic_cast<IPropertyChangeListener*>(l.get())) listener->propertyChange(event);
}

}  // namespace kitx::ui::action
