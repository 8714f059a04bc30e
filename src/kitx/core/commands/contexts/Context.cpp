#include "kitx/core/commands/contexts/ContextManager.h"

#include "kit/kithelper/exceptions.h"
#include "kitx/core/internal/commands/util/Util.h"

namespace kitx::core::commands::contexts {

using kit::kithelper::NullPointerException;
using kitx::core::internal::commands::util::Util;

// ---- Context ---------------------------------------------------------------------

ContextEvent::ContextEvent(const Ref<Context>& context, bool definedChanged, bool nameChanged,
                           bool descriptionChanged, bool parentIdChanged)
    : AbstractNamedHandleEvent(definedChanged, nameChanged, descriptionChanged,
                               flag(parentIdChanged, CHANGED_PARENT_ID)),
      context_(context) {
    if (!context_) throw NullPointerException();
}

void Context::addContextListener(const Ref<IContextListener>& listener) {
    if (!listener) throw NullPointerException();
    addListener(listener);
}

void Context::removeContextListener(const Ref<IContextListener>& listener) {
    if (!listener) throw NullPointerException();
    removeListener(listener);
}

void Context::define(std::string name, std::optional<std::string> description, std::optional<std::string> parentId) {
    const bool definedChanged = !defined_;
    const bool nameChanged = name_ != name, descriptionChanged = description_ != description;
    const bool parentChanged = parentId_ != parentId;
    defined_ = true;
    name_ = std::move(name);
    description_ = std::move(description);
    parentId_ = std::move(parentId);
    string_.clear();
    fireContextChanged(ContextEvent(Ref<Context>(this), definedChanged, nameChanged, descriptionChanged, parentChanged));
}

void Context::undefine() {
    const bool definedChanged = defined_, nameChanged = !name_.empty();
    const bool descriptionChanged = description_.has_value(), parentChanged = parentId_.has_value();
    string_.clear();
    defined_ = false;
    name_.clear();
    description_.reset();
    parentId_.reset();
    fireContextChanged(ContextEvent(Ref<Context>(this), definedChanged, nameChanged, descriptionChanged, parentChanged));
}

std::optional<std::string> Context::getParentId() const {
    if (!defined_) throw common::NotDefinedException("Cannot get the parent identifier from an undefined context. " + getId());
    return parentId_;
}

int Context::opCmp(const Object* other) const {
    const auto* o = dynamic_cast<const Context*>(other);
    if (!o) return NamedHandleObject::opCmp(other);
    if (int c = Util::compareTexts(getId(), o->getId())) return c;
    if (int c = Util::compareTexts(name_, o->name_)) return c;
    if (int c = Util::compareTexts(parentId_, o->parentId_)) return c;
    if (int c = Util::compareTexts(description_, o->description_)) return c;
    return Util::compareBooleans(defined_, o->defined_);
}

std::string Context::toString() const {
    if (string_.empty())
        string_ = "Context(" + getId() + "," + name_ + "," + description_.value_or("") + "," + parentId_.value_or("") +
                  "," + (defined_ ? "true" : "false") + ")";
    return string_;
}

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
      contextId_(std::move(contextId)), manager_(manager), previous_(std::move(previouslyActiveContextIds)) {
    if (!manager_) throw NullPointerException();
}

// Hears the registered contexts; watches the manager weakly, since the
// contexts may outlive it.
class ContextManager::Hearer : public IContextListener {
public:
    explicit Hearer(ContextManager* m) : manager_(m) {}
    void contextChanged(const ContextEvent& e) override {
        if (Ref<ContextManager> m = manager_.lock()) m->contextChanged(e);
    }

private:
    WeakRef<ContextManager> manager_;
};

ContextManager::ContextManager() = default;
ContextManager::~ContextManager() = default;

Ref<Context> ContextManager::getContext(const std::string& contextId) {
    checkId(contextId);
    if (auto it = handleObjectsById_.find(contextId); it != handleObjectsById_.end())
        return Ref<Context>(static_cast<Context*>(it->second.get()));
    if (!hearer_) hearer_ = Ref<Hearer>(new Hearer(this));
    auto context = kit::make<Context>(contextId);
    handleObjectsById_.emplace(contextId, context);
    context->addContextListener(hearer_);
    return context;
}

std::vector<std::string> ContextManager::getDefinedContextIds() const {
    std::vector<std::string> ids;
    for (const auto& c : definedHandleObjects_) ids.push_back(c->getId());
    return ids;
}

void ContextManager::addActiveContext(const std::string& contextId) {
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
    std::set<std::string> previous = std::exchange(activeContextIds_, std::move(contextIds));
    if (hasListeners()) fireContextManagerChanged(ContextManagerEvent(this, std::nullopt, false, true, std::move(previous)));
}

void ContextManager::contextChanged(const ContextEvent& event) {
    if (!event.isDefinedChanged()) return;
    const Ref<Context>& context = event.getContext();
    const bool defined = context->isDefined();
    setDefined(context, defined);
    if (hasListeners())
        fireContextManagerChanged(ContextManagerEvent(this, context->getId(), defined, false, std::nullopt));
}

void ContextManager::fireContextManagerChanged(const ContextManagerEvent& event) {
    const auto alive = keepAlive(this);  // listeners may drop the last other reference
    const auto listeners = getListeners();  // a snapshot: listeners may change the list
    for (const auto& l : *listeners)
        static_cast<IContextManagerListener*>(l.get())->contextManagerChanged(event);
}

}  // namespace kitx::core::commands::contexts
