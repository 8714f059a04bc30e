// A situation in which key bindings apply ("dialog", "window"). Contexts
// form a tree through their parents' identifiers.
#pragma once

#include <optional>
#include <string>

#include "kit/kithelper/utils.h"
#include "kitx/core/commands/common/AbstractBitSetEvent.h"
#include "kitx/core/commands/common/NamedHandleObjectWithParent.h"

namespace kitx::core::commands::contexts {

using kit::kithelper::Object;
using kit::kithelper::Ref;
using kit::kithelper::WeakRef;

class Context;

class ContextEvent : public common::AbstractNamedHandleEvent {
public:
    static constexpr int CHANGED_PARENT_ID = 4;
    // A null context raises NullPointerException.
    ContextEvent(const Ref<Context>& context, bool definedChanged, bool nameChanged, bool descriptionChanged,
                 bool parentIdChanged);
    const Ref<Context>& getContext() const { return context_; }
    bool isParentIdChanged() const { return has(CHANGED_PARENT_ID); }

private:
    Ref<Context> context_;
};

class IContextListener : public Object {
public:
    virtual void contextChanged(const ContextEvent& event) = 0;
};

class Context : public common::NamedHandleObjectWithParent, public kit::kithelper::Comparable {
public:
    explicit Context(std::string id) : NamedHandleObjectWithParent(std::move(id), "context") {}

    // A null listener raises NullPointerException.
    void addContextListener(const Ref<IContextListener>& listener);
    void removeContextListener(const Ref<IContextListener>& listener);

    // Sets the attributes and reports what changed. No parent: a root.
    void define(std::string name, std::optional<std::string> description, std::optional<std::string> parentId);
    void undefine() override;

    int opCmp(const Object* other) const override;
    int compareWith(const Object* other) const override { return opCmp(other); }
    std::string toString() const override;

    void fireContextChanged(const ContextEvent& event);
};

}  // namespace kitx::core::commands::contexts
