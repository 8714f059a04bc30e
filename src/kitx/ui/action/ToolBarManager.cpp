#include "kitx/ui/action/ToolBarManager.h"

#include "kit/KIT.h"
#include "kit/accessibility/ACC.h"
#include "kit/accessibility/Accessible.h"
#include "kit/accessibility/AccessibleListener.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/CoolItem.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kitx/ui/action/MenuManager.h"

namespace kitx::ui::action {

namespace {

using kit::kithelper::cast;
using kit::widgets::ToolBar;
using kit::widgets::ToolItem;

// A run of this many new tool items or more is made with redraw off.
constexpr uint32_t REDRAW_OFF_THRESHOLD = 3;

void removeToolItem(ToolItem* item) {
    if (item->isDisposed()) return;
    if (kit::widgets::Control* control = item->getControl()) {
        Ref<kit::widgets::Control> held(control);  // detaching lets the item's hold go
        item->setControl(nullptr);
        held->dispose();
    }
    item->dispose();
}

}  // namespace

// Image-only tool items have no text of their own: screen readers read them
// by their tool tip. Other queries, and the bar itself, keep the usual answers.
class ToolBarManager::ToolItemNames final : public kit::kithelper::Object,
                                            public kit::accessibility::AccessibleAdapter {
public:
    explicit ToolItemNames(ToolBar* bar) : bar_(bar) {}
    void getName(kit::accessibility::AccessibleEvent* e) override {
        if (e->childID == kit::accessibility::ACC::ChildIdSelf) return;
        // An index outside the bar raises the bar's range error to the caller.
        ToolItem* item = bar_->getItem(e->childID);
        if (!item) return;
        std::string tip = item->getToolTipText();
        if (!tip.empty()) e->result = std::move(tip);
    }

private:
    ToolBar* bar_;  // the bar whose accessible holds this listener, so it outlives it
};

ToolBarManager::ToolBarManager() = default;
ToolBarManager::ToolBarManager(int style) : barStyle_(style) {}
ToolBarManager::~ToolBarManager() = default;

bool ToolBarManager::hasLiveToolBar() const { return toolBar_ && !toolBar_->isDisposed(); }

Ref<ToolBar> ToolBarManager::createControl(kit::widgets::Composite* parent) {
    if (!hasLiveToolBar() && parent) {
        toolBar_ = ToolBar::create(parent, barStyle_);
        toolBar_->setMenu(contextMenuFor());
        update(true);
        toolBar_->getAccessible()->addAccessibleListener(getAccessibleListener(toolBar_.get()).get());
    }
    return toolBar_;
}

Ref<ToolBarManager::ToolItemNames> ToolBarManager::getAccessibleListener(ToolBar* bar) {
    return kit::kithelper::make<ToolItemNames>(bar);
}

void ToolBarManager::dispose() {
    if (hasLiveToolBar()) toolBar_->dispose();
    toolBar_ = nullptr;
    for (const auto& item : getItems()) item->dispose();
    if (contextMenuManager_) {
        contextMenuManager_->dispose();
        setContextMenuManager(nullptr);
    }
}

void ToolBarManager::setContextMenuManager(Ref<MenuManager> manager) {
    contextMenuManager_ = std::move(manager);
    if (toolBar_ && !toolBar_->isDisposed()) toolBar_->setMenu(contextMenuFor());
}

kit::widgets::Menu* ToolBarManager::contextMenuFor() {
    if (!contextMenuManager_ || !toolBar_) return nullptr;
    return contextMenuManager_->createContextMenu(toolBar_.get()).get();  // the existing menu when there is one
}

void ToolBarManager::update(bool force) {
    if ((!isDirty() && !force) || !hasLiveToolBar()) return;
    Ref<ToolBar> bar = toolBar_;
    const int oldCount = bar->getItemCount();

    std::vector<Ref<IContributionItem>> clean = visibleItemsToShow();

    std::vector<Ref<ToolItem>> toRemove;
    for (const Ref<ToolItem>& ti : bar->getItems()) {
        auto data = cast<IContributionItem>(ti->getData());
        bool wanted = false;
        if (data && !data->isDynamic())
            for (const auto& c : clean) wanted = wanted || sameItem(c.get(), data.get());
        if (!wanted) toRemove.push_back(ti);
    }

    // Counted unsigned on purpose: fewer wanted items than kept tool items
    // also wraps to a large number and switches redraw off.
    const uint32_t kept = static_cast<uint32_t>(oldCount) - static_cast<uint32_t>(toRemove.size());
    const bool redrawOff = static_cast<uint32_t>(clean.size()) - kept >= REDRAW_OFF_THRESHOLD;
    if (redrawOff) bar->setRedraw(false);
    // Redraw comes back on also when a fill raises. A guard of its own, not a
    // scope-exit step: redraw must be back before the layout below, so it is
    // also undone early, once.
    struct RedrawGuard {
        ToolBar* bar;
        bool off;
        void restore() {
            if (off && !bar->isDisposed()) bar->setRedraw(true);
            off = false;
        }
        ~RedrawGuard() { restore(); }
    } redraw{bar.get(), redrawOff};

    for (auto it = toRemove.rbegin(); it != toRemove.rend(); ++it) removeToolItem(it->get());

    std::vector<Ref<ToolItem>> remaining = bar->getItems();
    size_t source = 0;
    int destination = 0;
    for (const auto& src : clean) {
        source = nextLiveWidget(remaining, source);
        Ref<IContributionItem> current;
        if (source < remaining.size()) current = cast<IContributionItem>(remaining[source]->getData());
        if (current && sameItem(current.get(), src.get())) {
            ++source;
            ++destination;
        } else if (current && current->isSeparator() && src->isSeparator()) {
            remaining[source]->setData(Ref<Object>(src));
            ++source;
            ++destination;
        } else {
            discardLaterWidgets(remaining, source, src.get(), removeToolItem);
            int before = bar->getItemCount();
            src->fill(bar.get(), destination);
            int added = bar->getItemCount() - before;
            for (int i = 0; i < added; ++i) bar->getItem(destination++)->setData(Ref<Object>(src));
        }
    }
    for (size_t i = remaining.size(); i-- > source;) removeToolItem(remaining[i].get());

    setDirty(false);
    redraw.restore();

    const int newCount = bar->getItemCount();
    // A forced update always lays out again.
    adjustLayout(bar.get(), force ? newCount + 1 : oldCount, newCount);
}

void ToolBarManager::adjustLayout(ToolBar* toolBar, int oldCount, int newCount) {
    if (oldCount == newCount || newCount == 0) return;
    kit::graphics::Point before = toolBar->getSize();
    toolBar->packChanged(true);
    kit::graphics::Point after = toolBar->getSize();
    if (before.x == after.x && before.y == after.y) return;
    kit::widgets::Composite* parent = toolBar->getParent();
    if (!parent) return;
    parent->layout();
    auto* coolBar = dynamic_cast<kit::widgets::CoolBar*>(parent);
    if (!coolBar) return;
    for (const auto& coolItem : coolBar->getItems()) {
        if (coolItem->getControl() != toolBar) continue;
        kit::graphics::Point size = coolItem->getSize();
        coolItem->setSize(size.x + after.x - before.x, size.y + after.y - before.y);
        return;
    }
}

}  // namespace kitx::ui::action
