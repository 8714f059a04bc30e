// Registers contexts by identifier and keeps the set of active ones.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kitx/core/commands/contexts/Context.h"

namespace kitx::core::commands::contexts {

class ContextManager;

class ContextManagerEvent : public common::AbstractBitSetEvent {
public:
    static constexpr int CHANGED_ACTIVE_CONTEXTS = 1;
    static constexpr int CHANGED_CONTEXT_DEFINED = 2;

    // A null manager raises NullPointerException.
    ContextManagerEvent(ContextManager* manager, std::optional<std::string> contextId, bool contextIdAdded,
                        bool activeContextsChanged, std::optional<std::set<std::string>> previouslyActiveContextIds);

    ContextManager* getContextManager() const { return manager_; }  // non-owning: lives during delivery
    const std::optional<std::string>& getContextId() const { return contextId_; }
    const std::optional<std::set<std::string>>& getPreviouslyActiveContextIds() const { return previous_; }
    bool isActiveContextsChanged() const { return has(CHANGED_ACTIVE_CONTEXTS); }
    bool isContextDefined() const { return has(CHANGED_CONTEXT_DEFINED); }

private:
    std::optional<std::string> contextId_;
    ContextManager* manager_;
    std::optional<std::set<std::string>> previous_;
};

class IContextManagerListener : public Object {
public:
    virtual void contextManagerChanged(const ContextManagerEvent& event) = 0;
};

class ContextManager : public common::HandleObjectManager {
public:
    ContextManager();
    ~ContextManager() override;

    void addContextManagerListener(const Ref<IContextManagerListener>& l) { addListener(l); }
    void removeContextManagerListener(const Ref<IContextManagerListener>& l) { removeListener(l); }

    // The registered context, or a new undefined one. An empty identifier
    // raises IllegalArgumentException.
    Ref<Context> getContext(const std::string& contextId);
    std::vector<std::string> getDefinedContextIds() const;

    // A copy: later changes do not show through it.
    std::set<std::string> getActiveContextIds() const { return activeContextIds_; }
    // Each tells the listeners once when the set changed, nothing otherwise.
    void addActiveContext(const std::string& contextId);
    void removeActiveContext(const std::string& contextId);
    void setActiveContextIds(std::set<std::string> contextIds);

    void fireContextManagerChanged(const ContextManagerEvent& event);

private:
    class Hearer;
    void contextChanged(const ContextEvent& event);

    std::set<std::string> activeContextIds_;
    Ref<Hearer> hearer_;
};

}  // namespace kitx::core::commands::contexts
