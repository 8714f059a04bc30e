/*
 * Stores the item's manager as a weak reference and casts it back on read, and formats the item as
 * its class name and id.
 */
#include "kitx/ui/action/ContributionItem.h"

#include "kitx/ui/action/IContributionManager.h"

namespace kitx::ui::action {

Ref<IContributionManager> ContributionItem::getParent() const {
    return kit::kithelper::cast<IContributionManager>(parent_.lock());
}

void ContributionItem::setParent(IContributionManager* parent) {
    parent_ = kit::kithelper::WeakRef<Object>(static_cast<Object*>(parent));
}

// An item with no id prints as "(id=)".
std::string ContributionItem::toString() const { return className() + "(id=" + id_.value_or("") + ")"; }

}  // namespace kitx::ui::action
