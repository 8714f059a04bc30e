/*
 * Shows a contribution manager's items as the bands of a native cool bar and keeps the item list,
 * the bar and the order items first arrived in step. Each band made by an update carries its item
 * as widget data; findCoolItem matches bands to items through that tag, and itemRemoved clears it
 * so the next update drops the band. update calls refresh first to copy the user's band order into
 * the item list. It then removes bands of items that are gone, hidden or dynamic, and fills bands
 * for visible items that have none. Redraw and the lock come back even when a fill throws.
 */
#include "kitx/ui/action/CoolBarManager.h"

#include <set>

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/CoolItem.h"
#include "kit/widgets/Menu.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/action/MenuManager.h"
#include "kitx/ui/action/ToolBarContributionItem.h"

namespace kitx::ui::action {

namespace {

using kit::kithelper::cast;
using kit::kithelper::make;
using kit::widgets::CoolBar;
using kit::widgets::CoolItem;
using kitx::core::runtime::Assert;

// Removes a band and the control it holds.
void removeBand(CoolItem* item) {
    // Guards against a band that a fill or an earlier disposal has already taken down.
    if (item->isDisposed()) return;
    // Unlike disposeCoolItem, this disposes the control as well; the ref keeps it reachable after
    // it is detached.
    Ref<kit::widgets::Control> control(item->getControl());
    item->setControl(nullptr);
    if (control && !control->isDisposed()) control->dispose();
    item->dispose();
}

}  // namespace

CoolBarManager::CoolBarManager() = default;
// The style is used only when createControl makes the bar.
CoolBarManager::CoolBarManager(int style) : barStyle_(style) {}
CoolBarManager::~CoolBarManager() = default;

void CoolBarManager::add(const Ref<IToolBarManager>& toolBarManager) {
    Assert::isNotNull(toolBarManager.get());
    ContributionManager::add(Ref<IContributionItem>(make<ToolBarContributionItem>(toolBarManager)));
}

bool CoolBarManager::allowItem(IContributionItem* item) {
    // Null and id-less items are never refused here, so any number of id-less items may be held.
    if (!item) return true;
    std::optional<std::string> id = item->getId();
    if (!id) return true;
    // Ids are unique here, with letter case counting.
    for (const auto& existing : getItems())
        if (existing->getId() == id) return false;
    return true;
}

void CoolBarManager::itemAdded(const Ref<IContributionItem>& item) {
    Assert::isNotNull(item.get());
    ContributionManager::itemAdded(item);
    // An item put back, or one with the id of an earlier one, takes that
    // one's place: the order grows only by items new to it.
    std::optional<std::string> id = item->getId();
    // Example: order [A, B] and a new item with B's id gives [A, new], so the length stays 2.
    for (auto& entry : creationOrder_)
        if (entry == item || (id && entry->getId() == id)) {
            entry = item;
            return;
        }
    // The place in the item list, clamped because that list can be longer than the order, or -1
    // for an unknown item. Example: items [A, X, B, C], order [A, B], C new: 3 clamps to 2, giving
    // [A, B, C].
    int at = std::clamp(indexOf(item), 0, static_cast<int>(creationOrder_.size()));
    creationOrder_.insert(creationOrder_.begin() + at, item);
}

void CoolBarManager::itemRemoved(const Ref<IContributionItem>& item) {
    Assert::isNotNull(item.get());
    ContributionManager::itemRemoved(item);
    // Without the tag the band no longer matches any item, so the next update's removal pass takes
    // it down.
    if (Ref<CoolItem> coolItem = findCoolItem(item.get())) coolItem->setData(nullptr);
}

bool CoolBarManager::hasLiveCoolBar() const { return coolBar_ && !coolBar_->isDisposed(); }

Ref<CoolBar> CoolBarManager::createControl(kit::widgets::Composite* parent) {
    Assert::isNotNull(parent);
    // A bar is made only once, or again after it was disposed; update(false) fills it only when
    // the manager counts as dirty.
    if (!hasLiveCoolBar()) {
        coolBar_ = CoolBar::create(parent, barStyle_);
        coolBar_->setMenu(contextMenuFor());
        coolBar_->setLocked(false);
        update(false);
    }
    return coolBar_;
}

void CoolBarManager::dispose() {
    // The items stay in the list and coolBar_ is cleared, so a later createControl builds a fresh
    // bar for them.
    if (hasLiveCoolBar()) coolBar_->dispose();
    coolBar_ = nullptr;
    for (const auto& item : getItems()) item->dispose();
    if (contextMenuManager_) {
        contextMenuManager_->dispose();
        contextMenuManager_ = nullptr;
    }
}

Ref<IMenuManager> CoolBarManager::getContextMenuManager() const { return contextMenuManager_; }

void CoolBarManager::setContextMenuManager(const Ref<IMenuManager>& manager) {
    contextMenuManager_ = cast<MenuManager>(manager);
    // A bar that already exists gets the new manager's menu at once.
    if (coolBar_ && !coolBar_->isDisposed()) coolBar_->setMenu(contextMenuFor());
}

kit::widgets::Menu* CoolBarManager::contextMenuFor() {
    // Null until both a manager and a bar exist; createControl asks again once the bar is made.
    if (!contextMenuManager_ || !coolBar_) return nullptr;
    return contextMenuManager_->createContextMenu(coolBar_.get()).get();  // the existing menu when there is one
}

bool CoolBarManager::isLayoutLocked() const { return hasLiveCoolBar() && coolBar_->getLocked(); }

void CoolBarManager::setLayoutLocked(bool locked) {
    if (hasLiveCoolBar()) coolBar_->setLocked(locked);
}

Ref<CoolItem> CoolBarManager::findCoolItem(IContributionItem* item) const {
    if (!coolBar_ || coolBar_->isDisposed() || !item) return nullptr;
    for (const auto& coolItem : coolBar_->getItems())
        if (auto data = cast<IContributionItem>(coolItem->getData()); data && sameItem(data.get(), item))
            return coolItem;
    return nullptr;
}

// Both band removals end up here, so a band is never disposed twice.
void CoolBarManager::disposeCoolItem(CoolItem* item) {
    if (item->isDisposed()) return;
    item->setData(nullptr);
    // The control stays: its item puts it into a new band.
    if (kit::widgets::Control* control = item->getControl(); control && !control->isDisposed())
        item->setControl(nullptr);
    item->dispose();
}

void CoolBarManager::setItems(const std::vector<Ref<IContributionItem>>& items) {
    // Refused before the bands go: a null item would leave the bar half torn down.
    for (const auto& item : items) Assert::isNotNull(item.get());
    if (coolBar_ && !coolBar_->isDisposed())
        for (const auto& coolItem : coolBar_->getItems()) disposeCoolItem(coolItem.get());
    internalSetItems(items);
    update(true);
}

void CoolBarManager::refresh() {
    if (!hasLiveCoolBar() || isEmpty()) return;
    // The bands in the order the user left them.
    std::vector<Ref<IContributionItem>> shown;
    std::set<IContributionItem*> seen;
    for (const auto& coolItem : coolBar_->getItems()) {
        auto data = cast<IContributionItem>(coolItem->getData());
        // Bands of items no longer held are skipped, and an item with several bands counts once.
        if (data && indexOf(data) >= 0 && seen.insert(data.get()).second) shown.push_back(data);
    }
    // Items with a band take the bands' order; the others keep their places.
    std::vector<Ref<IContributionItem>> items = getItems();
    size_t next = 0;
    // Example: items [A, B, C, D], bands of C then A: A becomes C, C becomes A, giving [C, B, A,
    // D].
    for (auto& item : items)
        if (next < shown.size() && seen.count(item.get())) item = shown[next++];
    internalSetItems(items);
}

void CoolBarManager::restoreCreationOrder() {
    // Each held item once: first those the order knows, in its order, then the rest.
    const std::vector<Ref<IContributionItem>> items = getItems();
    auto holds = [](const std::vector<Ref<IContributionItem>>& list, const Ref<IContributionItem>& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    std::vector<Ref<IContributionItem>> ordered;
    for (const auto& item : creationOrder_)
        if (holds(items, item) && !holds(ordered, item)) ordered.push_back(item);
    // Items added in a way the order never saw still appear once, after the known ones.
    for (const auto& item : items)
        if (!holds(ordered, item)) ordered.push_back(item);
    setItems(ordered);
}

void CoolBarManager::update(bool force) {
    // Nothing happens without a live bar, even when forced.
    if ((!isDirty() && !force) || !hasLiveCoolBar()) return;
    Ref<CoolBar> bar = coolBar_;
    // Redraw and the lock come back also when a fill raises.
    bool relock = false;
    kit::kithelper::OnExit restore([bar = bar.get(), &relock] {
        if (bar->isDisposed()) return;
        if (relock) bar->setLocked(true);
        bar->setRedraw(true);
    });
    bar->setRedraw(false);
    // The band order is read before any band is removed, so the user's arrangement is kept.
    refresh();
    if (bar->getLocked()) {
        bar->setLocked(false);
        relock = true;
    }

    std::vector<Ref<CoolItem>> bands = bar->getItems();
    for (auto it = bands.rbegin(); it != bands.rend(); ++it) {
        auto data = cast<IContributionItem>((*it)->getData());
        // A dynamic item always loses its bands, so its fill below builds them anew on each
        // update.
        if (!data || indexOf(data) < 0 || !data->isVisible() || data->isDynamic()) removeBand(it->get());
    }
    int position = 0;
    for (const auto& item : getItems()) {
        if (!item->isVisible()) continue;
        // New bands go right after the last existing band. Example: bands [A, C], items [A, B, C]:
        // A sets position 1, B fills at 1 and moves it to 2, and C finds its band at index 2,
        // giving 3.
        if (Ref<CoolItem> band = findCoolItem(item.get())) {
            position = bar->indexOf(band.get()) + 1;
            continue;
        }
        int before = bar->getItemCount();
        item->fill(bar.get(), position);
        int added = bar->getItemCount() - before;
        // A fill may add any number of bands, and each one is tagged so later updates find it.
        for (int i = 0; i < added; ++i) bar->getItem(position++)->setData(Ref<Object>(item));
    }
    // Wrap indices left over from removed bands are cleared once the bar is empty.
    if (bar->getItemCount() == 0 && !bar->getWrapIndices().empty()) bar->setWrapIndices({});
    setDirty(false);
}

void CoolBarManager::updateTabList() {
    if (!hasLiveCoolBar() || coolBar_->getItemCount() == 0) return;
    std::vector<kit::widgets::Control*> controls;
    // The tab order follows the bands as they are shown, and disposed controls are left out.
    for (const auto& coolItem : coolBar_->getItems())
        if (kit::widgets::Control* c = coolItem->getControl(); c && !c->isDisposed()) controls.push_back(c);
    if (!controls.empty()) coolBar_->setTabList(&controls);
}

}  // namespace kitx::ui::action
