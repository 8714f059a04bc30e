#include "kitx/ui/resource/ResourceRegistry.h"

namespace kitx::ui::resource {

void ResourceRegistry::addListener(const Ref<IPropertyChangeListener>& listener) {
    EventManager::addListener(listener);
}

void ResourceRegistry::removeListener(const Ref<IPropertyChangeListener>& listener) {
    EventManager::removeListener(listener);
}

void ResourceRegistry::fireMappingChanged(const std::string& name, const Ref<Object>& oldValue,
                                          const Ref<Object>& newValue) {
    auto listeners = getListeners();
    if (!listeners || listeners->empty()) return;
    // The event's source is this registry: a listener that drops the last
    // reference must leave it to the listeners after it. (A registry that
    // no reference counts, made on the stack, cannot be dropped.)
    const Ref<ResourceRegistry> alive = refCount() > 0 ? keepAlive(this) : nullptr;
    kitx::ui::util::PropertyChangeEvent event(this, name, oldValue, newValue);
    for (const Ref<Object>& l : *listeners) {
        auto* listener = dynamic_cast<IPropertyChangeListener*>(l.get());
        if (!listener) continue;
        try {
            listener->propertyChange(event);
        } catch (const std::exception&) {
            // One failing listener must not keep the others from hearing of
            // the change.
        }
    }
}

}  // namespace kitx::ui::resource
