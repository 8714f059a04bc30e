/*
 * Implements contexts and the manager that creates and tracks them. A context's define and
 * undefine update its fields and always send a ContextEvent to its listeners, even when no flag is
 * set. ContextManager::getContext creates each context once, undefined, and attaches one shared
 * Hearer. When a context's defined state flips, the Hearer forwards the event, so the manager
 * updates its defined list and tells its own listeners. The set of active context identifiers is
 * kept separately, and only a real change to that set produces an event.
 */
#include "kitx/core/commands/contexts/ContextManager.h"

#include "kit/kithelper/exceptions.h"

namespace kitx::core::commands::contexts {

using kit::kithelper::NullPointerException;

// ---- Context ---------------------------------------------------------------------

ContextEvent::ContextEvent(const Ref<Context>& context, bool definedChanged, bool nameChanged, bool descriptionChanged,
                           bool parentIdChanged)
    : AbstractNamedHandleEvent(definedChanged, nameChanged, descriptionChanged,
                               flag(parentIdChanged, CHANGED_PARENT_ID)),
      context_(context) {
    // A null context is rejected here, after the base has already stored the flags.
    if (!context_) throw NullPointerException();
}

void Context::addContextListener(const Ref<IContextListener>& listener) {
    // Null is rejected before the listener list is made or touched.
    if (!listener) throw NullPointerException();
    addListener(listener);
}

void Context::removeContextListener(const Ref<IContextListener>& listener) {
    if (!listener) throw NullPointerException();
    removeListener(listener);
}

void Context::define(std::string name, std::optional<std::string> description, std::optional<std::string> parentId) {
    const Changes c = defineWith(std::move(name), std::move(description), std::move(parentId));
    // The event is sent even when nothing differs, with every flag clear.
    fireContextChanged(ContextEvent(Ref<Context>(this), c.defined, c.name, c.description, c.parentId));
}

void Context::undefine() {
    const Changes c = clear();
    // On an object that is already undefined, all four flags are clear and listeners are still
    // called.
    fireContextChanged(ContextEvent(Ref<Context>(this), c.defined, c.name, c.description, c.parentId));
}

int Context::opCmp(const Object* other) const {
    const auto* o = dynamic_cast<const Context*>(other);
    // Only another Context is compared field by field; any other object falls back to the base
    // ordering.
    return o ? compareFields(*o) : NamedHandleObject::opCmp(other);
}

std::string Context::toString() const { return describe("Context"); }

void Context::fireContextChanged(const ContextEvent& event) {
    const auto alive = keepAlive(this);  // listeners may drop the last other reference
    const auto listeners = getListeners();  // a snapshot: listeners may change the list
    for (const auto& l : *listeners) static_cast<IContextListener*>(l.get())->contextChanged(event);
}

// ---- Context manager ------------------------------------------------------------

ContextManagerEvent::ContextManagerEvent(ContextManager* manager, std::optional<std::string> contextId,
                                         bool contextIdAdded, bool activeContextsChanged,
                                         std::optional<std::set<std::string>> previouslyActiveContextIds)
    : AbstractBitSetEvent(flag(activeContextsChanged, CHANGED_ACTIVE_CONTEXTS) |
                          flag(contextIdAdded, CHANGED_CONTEXT_DEFINED)),
      contextId_(std::move(contextId)),
      manager_(manager),
      previous_(std::move(previouslyActiveContextIds)) {
    if (!manager_) throw NullPointerException();
}

// Hears the registered contexts; watches the manager weakly, since the
// contexts may outlive it.
class ContextManager::Hearer : public IContextListener {
public:
    explicit Hearer(ContextManager* m) : manager_(m) {}
    void contextChanged(const ContextEvent& e) override {
        // Once the manager is gone, the lock yields null and the event is dropped.
        if (Ref<ContextManager> m = manager_.lock()) m->contextChanged(e);
    }

private:
    WeakRef<ContextManager> manager_;
};

ContextManager::ContextManager() = default;
ContextManager::~ContextManager() = default;

Ref<Context> ContextManager::getContext(const std::string& contextId) {
    checkId(contextId);
    // A known identifier returns the registered context, defined or not.
    if (auto it = handleObjectsById_.find(contextId); it != handleObjectsById_.end())
        return Ref<Context>(static_cast<Context*>(it->second.get()));
    // One Hearer is made on first use and shared by every context this manager creates.
    if (!hearer_) hearer_ = Ref<Hearer>(new Hearer(this));
    // New contexts start undefined, so they enter definedHandleObjects_ only when their definition
    // fires an event; creating one sends no manager event.
    auto context = kit::make<Context>(contextId);
    handleObjectsById_.emplace(contextId, context);
    context->addContextListener(hearer_);
    return context;
}

std::vector<std::string> ContextManager::getDefinedContextIds() const {
    std::vector<std::string> ids;
    // The identifiers come in definition order, as kept by setDefined.
    for (const auto& c : definedHandleObjects_) ids.push_back(c->getId());
    return ids;
}

void ContextManager::addActiveContext(const std::string& contextId) {
    // Working on a copy lets setActiveContextIds compare old and new; adding an id that is already
    // active leaves the sets equal and fires nothing.
    std::set<std::string> ids = activeContextIds_;
    ids.insert(contextId);
    setActiveContextIds(std::move(ids));
}

void ContextManager::removeActiveContext(const std::string& contextId) {
    std::set<std::string> ids = activeContextIds_;
    ids.erase(contextId);
    setActiveContextIds(std::move(ids));
}

void ContextManager::setActiveContextIds(std::set<std::string> contextIds) {
    if (contextIds == activeContextIds_) return;
    // exchange hands back the old set, which the event carries as the previously active
    // identifiers.
    std::set<std::string> previous = std::exchange(activeContextIds_, std::move(contextIds));
    // hasListeners only says a list exists. A manager whose last listener was removed skips the
    // event, while one whose listeners were cleared still builds it.
    if (hasListeners())
        fireContextManagerChanged(ContextManagerEvent(this, std::nullopt, /*contextIdAdded=*/false,
                                                      /*activeContextsChanged=*/true, std::move(previous)));
}

void ContextManager::contextChanged(const ContextEvent& event) {
    // Only defined-state flips matter here; a change to the name, description or parent alone is
    // ignored.
    if (!event.isDefinedChanged()) return;
    const Ref<Context>& context = event.getContext();
    const bool defined = context->isDefined();
    setDefined(context, defined);
    // contextIdAdded is the new defined state: defining sets CHANGED_CONTEXT_DEFINED, while
    // undefining sends the context identifier with no flag set.
    if (hasListeners())
        fireContextManagerChanged(ContextManagerEvent(this, context->getId(), defined, false, std::nullopt));
}

void ContextManager::fireContextManagerChanged(const ContextManagerEvent& event) {
    const auto alive = keepAlive(this);  // listeners may drop the last other reference
    const auto listeners = getListeners();  // a snapshot: listeners may change the list
    for (const auto& l : *listeners) static_cast<IContextManagerListener*>(l.get())->contextManagerChanged(event);
}

}  // namespace kitx::core::commands::contexts
