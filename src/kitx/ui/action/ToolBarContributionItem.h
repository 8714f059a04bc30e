// Puts a whole tool bar manager into a cool bar as one band: the manager's
// tool bar in a cool item sized to it, the band's hidden tool items as a
// chevron menu, and the cool bar's context menu lent to the tool bar. It
// remembers the band's last size and how many tool items it shows at least.
// After dispose every operation is ignored (getters answer -1, null, false).
#pragma once

#include "kitx/ui/action/ContributionItem.h"
#include "kitx/ui/action/IToolBarContributionItem.h"
#include "kitx/ui/action/ToolBarManager.h"

#include "kit/widgets/CoolItem.h"
#include "kit/widgets/Event.h"

namespace kitx::ui::action {

class MenuManager;

class ToolBarContributionItem : public ContributionItem, public IToolBarContributionItem {
public:
    // A new manager of style 0.
    ToolBarContributionItem();
    // The manager must be a ToolBarManager ("assertion failed: ").
    explicit ToolBarContributionItem(const Ref<IToolBarManager>& manager, std::optional<std::string> id = std::nullopt);
    ~ToolBarContributionItem() override;

    void dispose() override;
    using ContributionItem::fill;
    // Makes the manager's tool bar in the cool bar and, when it has tool
    // items, the band that holds it.
    void fill(kit::widgets::CoolBar* coolBar, int index) override;
    void saveWidgetState() override;
    bool isVisible() override;
    using ContributionItem::update;
    void update(const std::optional<std::string>& propertyName) override;

    int getSavedHeight() const override;
    int getSavedWidth() const override;
    int getMinimumVisibleItems() const override;
    Ref<IToolBarManager> getToolBarManager() const override;
    bool hasChevron() const override;
    void setSavedHeight(int height) override;
    void setSavedWidth(int width) override;
    void setMinimumVisibleItems(int count) override;
    void setHasChevron(bool chevron) override;
    // The base's parent manager.
    Ref<IContributionManager> getParent() const override { return ContributionItem::getParent(); }
    Ref<kit::widgets::CoolItem> getCoolItem() const { return coolItem_; }

protected:
    virtual void handleContextMenu(kit::widgets::Event* event);
    virtual void showOverflowMenu(kit::widgets::Event* event);
    // Sizes the band to the tool bar; a band without tool items goes.
    virtual void resizeCoolItem(bool changeCurrentSize);

private:
    class Listener;

    Ref<MenuManager> overflowMenuManager_;
    Ref<kit::widgets::CoolItem> coolItem_;
    int savedHeight_ = -1;
    int savedWidth_ = -1;
    bool disposed_ = false;
    int minimumVisibleItems_ = -1;
    Ref<ToolBarManager> toolBarManager_;
    bool chevronEnabled_ = true;
};

}  // namespace kitx::ui::action
