// A contribution item that puts a whole tool bar manager into a cool bar as
// one band, as the cool bar manager sees it: the band's remembered size, how
// many tool items it shows at least, its chevron, the manager it shows and
// the manager that holds it.
#pragma once

#include "kitx/ui/action/IContributionItem.h"
#include "kitx/ui/action/IToolBarManager.h"

namespace kitx::ui::action {

class IToolBarContributionItem : public virtual IContributionItem {
public:
    virtual int getSavedHeight() const = 0;
    virtual int getSavedWidth() const = 0;
    virtual int getMinimumVisibleItems() const = 0;
    virtual bool hasChevron() const = 0;
    virtual void setSavedHeight(int height) = 0;
    virtual void setSavedWidth(int width) = 0;
    // -1: the band is at least as wide as the whole tool bar.
    virtual void setMinimumVisibleItems(int count) = 0;
    virtual void setHasChevron(bool chevron) = 0;
    virtual Ref<IToolBarManager> getToolBarManager() const = 0;
    // The manager that holds the item, or null.
    virtual Ref<IContributionManager> getParent() const = 0;
};

}  // namespace kitx::ui::action
