// Makes a native tool bar on request and, on every update, reconciles its
// tool items with the visible items: kept items keep their tool items, new
// ones fill in at their place, obsolete tool items go, runs of separators
// collapse. A size change packs the bar and resizes the cool item holding it.
// Every tool item carries the contribution item that made it as its data.
#pragma once

#include "kitx/ui/action/ContributionManager.h"
#include "kitx/ui/action/IToolBarManager.h"
#include "kitx/ui/action/MenuManager.h"

#include "kit/widgets/ToolBar.h"

namespace kitx::ui::action {

class ToolBarManager : public ContributionManager, public virtual IToolBarManager {
public:
    ToolBarManager();
    explicit ToolBarManager(int style);
    ~ToolBarManager() override;

    // Makes the bar in `parent` once and fills it; the live bar when there is
    // one; null for a null parent and no bar.
    virtual Ref<kit::widgets::ToolBar> createControl(kit::widgets::Composite* parent);
    // Disposes the bar, every item's widgets and the context menu manager;
    // the items stay.
    virtual void dispose();
    virtual Ref<kit::widgets::ToolBar> getControl() const { return toolBar_; }
    void update(bool force) override;
    virtual Ref<MenuManager> getContextMenuManager() const { return contextMenuManager_; }
    virtual void setContextMenuManager(Ref<MenuManager> manager);
    virtual int getStyle() const { return barStyle_; }

protected:
    // Packs the bar after a change in its number of items and grows or
    // shrinks the cool item that holds it by as much.
    virtual void adjustLayout(kit::widgets::ToolBar* toolBar, int oldCount, int newCount);
    // Names each tool item of `bar` by its tool tip for accessibility clients.
    class ToolItemNames;
    virtual Ref<ToolItemNames> getAccessibleListener(kit::widgets::ToolBar* bar);

private:
    bool hasLiveToolBar() const;
    kit::widgets::Menu* contextMenuFor();

    int barStyle_ = 0;
    Ref<kit::widgets::ToolBar> toolBar_;
    Ref<MenuManager> contextMenuManager_;
};

}  // namespace kitx::ui::action
