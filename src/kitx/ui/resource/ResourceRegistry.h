// Base of the registries that map symbolic names to resource values (colours,
// fonts), make the resources on demand and tell listeners when a name's value
// changes.
#pragma once

#include <set>
#include <string>

#include "kitx/core/commands/common/EventManager.h"
#include "kitx/ui/util/PropertyChangeEvent.h"

namespace kit::widgets {
class Display;
}

namespace kitx::ui::resource {

using kit::kithelper::Object;
using kit::kithelper::Ref;
using kitx::ui::util::IPropertyChangeListener;

class ResourceRegistry : public kitx::core::commands::common::EventManager {
public:
    virtual void addListener(const Ref<IPropertyChangeListener>& listener);
    // Releases every resource made so far; the values stay.
    virtual void clearCaches() = 0;
    // A copy of the names that have a value.
    virtual std::set<std::string> getKeySet() const = 0;
    virtual bool hasValueFor(const std::string& name) const = 0;
    // One event (source this registry) to each listener in order; a listener
    // that throws is skipped and the next one is still told.
    virtual void fireMappingChanged(const std::string& name, const Ref<Object>& oldValue, const Ref<Object>& newValue);
    virtual void removeListener(const Ref<IPropertyChangeListener>& listener);

    void notifyChange(const std::string& name, const Ref<Object>& oldValue, const Ref<Object>& newValue) {
        fireMappingChanged(name, oldValue, newValue);
    }

protected:
    // Has the display clear the caches when it is disposed, holding the
    // registry until then so what it made is released even when its owner
    // let it go. Once per display: a registry cleared by hand and used again
    // on the same display keeps its one hook.
    void clearWithDisplay(kit::widgets::Display* display);

private:
    kit::kithelper::WeakRef<kit::widgets::Display> hookedDisplay_;
};

}  // namespace kitx::ui::resource
