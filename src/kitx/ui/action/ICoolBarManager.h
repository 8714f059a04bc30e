// A contribution manager whose widget is a cool bar of movable bands.
#pragma once

#include "kitx/ui/action/IContributionManager.h"
#include "kitx/ui/action/IToolBarManager.h"

namespace kitx::ui::action {

class IMenuManager;

class ICoolBarManager : public virtual IContributionManager {
public:
    using IContributionManager::add;
    virtual void add(const Ref<IToolBarManager>& toolBarManager) = 0;
    virtual Ref<IMenuManager> getContextMenuManager() const = 0;
    virtual bool isLayoutLocked() const = 0;
    virtual int getStyle() const = 0;
    virtual void setContextMenuManager(const Ref<IMenuManager>& manager) = 0;
    virtual void setLayoutLocked(bool locked) = 0;
};

}  // namespace kitx::ui::action
