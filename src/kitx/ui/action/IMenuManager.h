// A contribution manager that is also an item: a menu bar, a pop-up menu or
// a sub-menu of another menu manager.
#pragma once

#include "kitx/ui/action/IContributionManager.h"
#include "kitx/ui/action/IMenuListener.h"

namespace kitx::ui::action {

class IMenuManager : public virtual IContributionManager, public virtual IContributionItem {
public:
    using IContributionItem::update;
    void update(bool force) override = 0;
    virtual void addMenuListener(const Ref<IMenuListener>& listener) = 0;
    virtual Ref<IMenuManager> findMenuUsingPath(std::string_view path) const = 0;
    virtual Ref<IContributionItem> findUsingPath(std::string_view path) const = 0;
    virtual bool getRemoveAllWhenShown() const = 0;
    bool isEnabled() override = 0;
    virtual void removeMenuListener(const Ref<IMenuListener>& listener) = 0;
    virtual void setRemoveAllWhenShown(bool removeAll) = 0;
    virtual void updateAll(bool force) = 0;
};

}  // namespace kitx::ui::action
