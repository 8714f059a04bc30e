// Makes a native cool bar whose bands are its items (usually tool bar
// contribution items, one tool bar each). Two items with the same id are
// not both held; the order in which items came is remembered; the bands can
// be locked in place. An update reads the user's arrangement of the bands
// back into the item list, then makes bands for new items and removes those
// of items that went.
#pragma once

#include "kitx/ui/action/ContributionManager.h"
#include "kitx/ui/action/ICoolBarManager.h"

#include "kit/widgets/CoolBar.h"
#include "kit/widgets/CoolItem.h"

namespace kitx::ui::action {

class MenuManager;

class CoolBarManager : public ContributionManager, public virtual ICoolBarManager {
public:
    CoolBarManager();
    explicit CoolBarManager(int style);
    ~CoolBarManager() override;

    using ContributionManager::add;
    // Wrapped in a new tool bar contribution item ("null argument:").
    void add(const Ref<IToolBarManager>& toolBarManager) override;
    // "null argument:" for no parent. Makes an unlocked cool bar once and updates it.
    virtual Ref<kit::widgets::CoolBar> createControl(kit::widgets::Composite* parent);
    virtual void dispose();
    Ref<IMenuManager> getContextMenuManager() const override;
    virtual Ref<kit::widgets::CoolBar> getControl() const { return coolBar_; }
    bool isLayoutLocked() const override;
    int getStyle() const override { return barStyle_; }
    // Puts the items back in the order they came and rebuilds the bands.
    virtual void refresh();
    virtual void restoreCreationOrder();
    void setContextMenuManager(const Ref<IMenuManager>& manager) override;
    // Replaces the items and rebuilds the bands; the bands' controls stay.
    virtual void setItems(const std::vector<Ref<IContributionItem>>& items);
    void setLayoutLocked(bool locked) override;
    void update(bool force) override;
    // The bands' controls in display order become the bar's tab order.
    virtual void updateTabList();

protected:
    bool allowItem(IContributionItem* item) override;
    void itemAdded(const Ref<IContributionItem>& item) override;
    void itemRemoved(const Ref<IContributionItem>& item) override;

private:
    bool hasLiveCoolBar() const;
    kit::widgets::Menu* contextMenuFor();
    Ref<kit::widgets::CoolItem> findCoolItem(IContributionItem* item) const;
    void disposeCoolItem(kit::widgets::CoolItem* item);

    std::vector<Ref<IContributionItem>> creationOrder_;
    Ref<MenuManager> contextMenuManager_;
    Ref<kit::widgets::CoolBar> coolBar_;
    int barStyle_ = 0;
};

}  // namespace kitx::ui::action
