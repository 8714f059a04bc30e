// The listener bookkeeping of actions: property-change listeners kept by the
// event manager (by identity, so a listener is held once) and told in order.
#pragma once

#include <string_view>

#include "kitx/core/commands/common/EventManager.h"
#include "kitx/ui/action/IAction.h"

namespace kitx::ui::action {

// The event manager is a member rather than a base: actions are reached
// through their interfaces, which share one Object base.
class AbstractAction : public virtual IAction {
public:
    void addPropertyChangeListener(const Ref<IPropertyChangeListener>& listener) override;
    void removePropertyChangeListener(const Ref<IPropertyChangeListener>& listener) override;

protected:
    // Makes no event when nobody listens. A listener's exception leaves here
    // and the later listeners are not told.
    void firePropertyChange(std::string_view propertyName, Ref<Object> oldValue, Ref<Object> newValue);
    void firePropertyChangeEvent(const kitx::ui::util::PropertyChangeEvent& event);

private:
    kitx::core::commands::common::EventManager listeners_;
};

}  // namespace kitx::ui::action
