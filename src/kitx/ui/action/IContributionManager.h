// An ordered list of contribution items that a manager turns into widgets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kitx/ui/action/IAction.h"
#include "kitx/ui/action/IContributionItem.h"
#include "kitx/ui/action/IContributionManagerOverrides.h"

namespace kitx::ui::action {

// The insertion methods come in pairs, one taking an action and one taking an item. A position is
// named either by an item id (insertAfter, insertBefore, remove) or by a group name
// (appendToGroup, prependToGroup).
class IContributionManager : public virtual Object {
public:
    virtual void add(const Ref<IAction>& action) = 0;
    virtual void add(const Ref<IContributionItem>& item) = 0;
    virtual void appendToGroup(std::string_view groupName, const Ref<IAction>& action) = 0;
    virtual void appendToGroup(std::string_view groupName, const Ref<IContributionItem>& item) = 0;
    virtual Ref<IContributionItem> find(std::string_view id) const = 0;
    virtual std::vector<Ref<IContributionItem>> getItems() const = 0;
    // This is not const because MenuManager works out its answer on the first call, from its
    // parent manager or a NoOverrides, and then keeps it.
    virtual Ref<IContributionManagerOverrides> getOverrides() = 0;
    virtual void insertAfter(std::string_view id, const Ref<IAction>& action) = 0;
    virtual void insertAfter(std::string_view id, const Ref<IContributionItem>& item) = 0;
    virtual void insertBefore(std::string_view id, const Ref<IAction>& action) = 0;
    virtual void insertBefore(std::string_view id, const Ref<IContributionItem>& item) = 0;
    virtual bool isDirty() = 0;
    virtual bool isEmpty() const = 0;
    // MenuManager's version also marks its parent manager, so dirtiness climbs to the top menu.
    virtual void markDirty() = 0;
    virtual void prependToGroup(std::string_view groupName, const Ref<IAction>& action) = 0;
    virtual void prependToGroup(std::string_view groupName, const Ref<IContributionItem>& item) = 0;
    virtual Ref<IContributionItem> remove(std::string_view id) = 0;
    virtual Ref<IContributionItem> remove(const Ref<IContributionItem>& item) = 0;
    virtual void removeAll() = 0;
    // In MenuManager, a true force rebuilds the widgets even when the manager is not dirty.
    virtual void update(bool force) = 0;
};

}  // namespace kitx::ui::action
