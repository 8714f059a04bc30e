// A named set of bindings with an optional parent: the active scheme and its
// ancestors decide which bindings count.
#pragma once

#include <optional>
#include <string>

#include "kit/kithelper/utils.h"
#include "kitx/core/commands/common/AbstractBitSetEvent.h"
#include "kitx/core/commands/common/NamedHandleObjectWithParent.h"

namespace kitx::ui::bindings {

using kit::kithelper::Object;
using kit::kithelper::Ref;

// Declared ahead so that SchemeEvent can hold a Ref<Scheme> before Scheme is complete.
class Scheme;

class SchemeEvent : public kitx::core::commands::common::AbstractNamedHandleEvent {
public:
    // The bit under which the event records a parent-id change; isParentIdChanged tests for it.
    static constexpr int CHANGED_PARENT_ID = 4;
    // A null scheme raises NullPointerException.
    SchemeEvent(const Ref<Scheme>& scheme, bool definedChanged, bool nameChanged, bool descriptionChanged,
                bool parentIdChanged);
    const Ref<Scheme>& getScheme() const { return scheme_; }
    bool isParentIdChanged() const { return has(CHANGED_PARENT_ID); }

private:
    // Never null once the event is constructed, because the constructor rejects a null scheme.
    Ref<Scheme> scheme_;
};

// Receives every event that fireSchemeChanged sends, including those sent by define and undefine.
class ISchemeListener : public Object {
public:
    virtual void schemeChanged(const SchemeEvent& event) = 0;
};

class Scheme : public kitx::core::commands::common::NamedHandleObjectWithParent, public kit::kithelper::Comparable {
public:
    explicit Scheme(std::string id) : NamedHandleObjectWithParent(std::move(id), "scheme") {}

    // A null listener raises NullPointerException.
    void addSchemeListener(const Ref<ISchemeListener>& listener);
    // Rejects a null listener the same way addSchemeListener does.
    void removeSchemeListener(const Ref<ISchemeListener>& listener);

    // Replaces the name, description and parent id, then notifies listeners with the flags of what
    // changed.
    void define(std::string name, std::optional<std::string> description, std::optional<std::string> parentId);
    void undefine() override;

    int opCmp(const Object* other) const override;
    // Delegates to opCmp so that both comparison entry points agree.
    int compareWith(const Object* other) const override { return opCmp(other); }
    std::string toString() const override;

    // Public, so any caller can notify the current listeners of an event it builds.
    void fireSchemeChanged(const SchemeEvent& event);
};

}  // namespace kitx::ui::bindings
