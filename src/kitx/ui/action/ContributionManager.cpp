/*
 * Keeps a manager's ordered list of contribution items and lets callers add, insert, find, replace
 * and remove them, wrapping bare actions in ActionContributionItem. Additions pass through admits,
 * which refuses an item that would make a manager hold itself and then asks allowItem. Additions
 * and removals also pass through itemAdded and itemRemoved, which set or clear the item's parent,
 * mark the manager dirty and count dynamic items. Lookups by id ignore case. Group markers split
 * the list into groups, which appendToGroup and prependToGroup target.
 */
#include "kitx/ui/action/ContributionManager.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"
#include "kitx/core/runtime/Assert.h"
#include "kit/KIT.h"
#include "kitx/ui/action/ActionContributionItem.h"
#include "kitx/ui/action/MenuManager.h"
#include "kitx/ui/action/SubContributionItem.h"
#include "kitx/ui/action/ToolBarContributionItem.h"

namespace kitx::ui::action {

namespace {

// The manager that holds `manager` as one of its items, or null.
Ref<IContributionManager> holderOf(IContributionManager* manager) {
    // Walking up stops at null: a manager that is neither a menu manager nor an item has no known
    // holder.
    if (auto* menu = dynamic_cast<MenuManager*>(manager)) return menu->getParent();
    if (auto* item = dynamic_cast<ContributionItem*>(manager)) return item->getParent();
    return nullptr;
}

// The manager an item stands for: the item itself when it is one, a tool bar
// item's tool bar manager, a sub-item's inner item's; or null.
Ref<IContributionManager> managerOf(IContributionItem* item) {
    Ref<IContributionItem> held(item);
    while (auto* sub = dynamic_cast<SubContributionItem*>(held.get())) held = sub->getInnerItem();
    if (auto* bar = dynamic_cast<ToolBarContributionItem*>(held.get()))
        return kit::kithelper::cast<IContributionManager>(bar->getToolBarManager());
    return kit::kithelper::cast<IContributionManager>(held);
}

using kit::kithelper::IllegalArgumentException;
using kitx::core::runtime::Assert;
namespace strings = kit::kithelper::utils;

bool sameId(const std::optional<std::string>& itemId, std::string_view id) {
    // An item without an id never matches, while "File" matches "file".
    return itemId && strings::equalsIgnoreCase(*itemId, id);
}

Ref<IContributionItem> wrap(const Ref<IAction>& action) {
    Assert::isNotNullWithMessage(action.get(), "Action must not be null");
    return kit::kithelper::make<ActionContributionItem>(action);
}

}  // namespace

bool ContributionManager::sameItem(const IContributionItem* a, const IContributionItem* b) {
    // Two nulls count as the same item, but a null first argument never equals a non-null second.
    return a == b || (a && a->opEquals(b));
}

// Hidden items (hidden separators included) are skipped without dropping a pending separator. A
// visible separator is kept only when a shown item precedes it and another follows, and
// consecutive separators collapse to the last one. For example, [s1, A, s2, s3, B, s4] yields [A,
// s3, B].
std::vector<Ref<IContributionItem>> ContributionManager::visibleItemsToShow() const {
    std::vector<Ref<IContributionItem>> shown;
    Ref<IContributionItem> separator;
    for (const auto& item : contributions_) {
        if (!item->isVisible()) continue;
        if (item->isSeparator()) {
            separator = item;
            continue;
        }
        if (separator && !shown.empty()) shown.push_back(separator);
        separator = nullptr;
        shown.push_back(item);
    }
    return shown;
}

void ContributionManager::add(const Ref<IAction>& action) { add(wrap(action)); }

void ContributionManager::add(const Ref<IContributionItem>& item) {
    Assert::isNotNullWithMessage(item.get(), "Item must not be null");
    // An item that allowItem refuses is dropped without error, but a cycle is still reported.
    if (!admits(item.get())) return;
    contributions_.push_back(item);
    itemAdded(item);
}

void ContributionManager::appendToGroup(std::string_view groupName, const Ref<IAction>& action) {
    addToGroup(groupName, wrap(action), Placement::Append);
}
void ContributionManager::appendToGroup(std::string_view groupName, const Ref<IContributionItem>& item) {
    addToGroup(groupName, item, Placement::Append);
}
void ContributionManager::prependToGroup(std::string_view groupName, const Ref<IAction>& action) {
    addToGroup(groupName, wrap(action), Placement::Prepend);
}
void ContributionManager::prependToGroup(std::string_view groupName, const Ref<IContributionItem>& item) {
    addToGroup(groupName, item, Placement::Prepend);
}

void ContributionManager::addToGroup(std::string_view groupName, const Ref<IContributionItem>& item,
                                     Placement placement) {
    Assert::isNotNullWithMessage(item.get(), "Item must not be null");
    for (size_t i = 0; i < contributions_.size(); ++i) {
        const Ref<IContributionItem>& marker = contributions_[i];
        // Only the first group marker with a matching id is used.
        if (!marker->isGroupMarker() || !sameId(marker->getId(), groupName)) continue;
        // Prepend puts the item right after the marker.
        size_t at = i + 1;
        // Only the next group marker ends the group; other separators belong to it.
        if (placement == Placement::Append)
            while (at < contributions_.size() && !contributions_[at]->isGroupMarker()) ++at;
        if (admits(item.get())) insertAt(at, item);
        return;
    }
    // A missing group throws even when the item would have been refused.
    throw IllegalArgumentException("Group not found: " + std::string(groupName));
}

Ref<IContributionItem> ContributionManager::find(std::string_view id) const {
    for (const auto& item : contributions_)
        if (sameId(item->getId(), id)) return item;
    return nullptr;
}

Ref<IContributionManagerOverrides> ContributionManager::getOverrides() {
    // The neutral overrides are made on first request and then reused.
    if (!overrides_) overrides_ = kit::kithelper::make<NoOverrides>();
    return overrides_;
}

int ContributionManager::indexOf(std::string_view id) const {
    for (size_t i = 0; i < contributions_.size(); ++i)
        if (sameId(contributions_[i]->getId(), id)) return static_cast<int>(i);
    return -1;
}

int ContributionManager::indexOf(const Ref<IContributionItem>& item) const {
    for (size_t i = 0; i < contributions_.size(); ++i)
        if (sameItem(contributions_[i].get(), item.get())) return static_cast<int>(i);
    return -1;
}

void ContributionManager::insert(int index, const Ref<IContributionItem>& item) {
    Assert::isNotNullWithMessage(item.get(), "Item must not be null");
    // An index equal to the size appends. A negative index throws IllegalArgumentException, and
    // one past the size throws IndexOutOfBoundsException.
    if (index < 0)
        throw IllegalArgumentException("inserting " + item->getId().value_or("") + " at " + std::to_string(index));
    if (static_cast<size_t>(index) > contributions_.size())
        throw kit::kithelper::IndexOutOfBoundsException("inserting " + item->getId().value_or("") + " at " +
                                                        std::to_string(index));
    if (admits(item.get())) insertAt(static_cast<size_t>(index), item);
}

void ContributionManager::insertAt(size_t index, const Ref<IContributionItem>& item) {
    contributions_.insert(contributions_.begin() + static_cast<std::ptrdiff_t>(index), item);
    itemAdded(item);
}

void ContributionManager::insertAfter(std::string_view id, const Ref<IAction>& action) {
    insertAfter(id, wrap(action));
}

void ContributionManager::insertAfter(std::string_view id, const Ref<IContributionItem>& item) {
    Assert::isNotNullWithMessage(item.get(), "Item must not be null");
    Ref<IContributionItem> reference = find(id);
    if (!reference) throw IllegalArgumentException("can't find ID" + std::string(id));
    // The position comes from the item's equality, not from its id.
    int at = indexOf(reference);
    if (at >= 0 && admits(item.get())) insertAt(static_cast<size_t>(at) + 1, item);
}

void ContributionManager::insertBefore(std::string_view id, const Ref<IAction>& action) {
    insertBefore(id, wrap(action));
}

void ContributionManager::insertBefore(std::string_view id, const Ref<IContributionItem>& item) {
    Assert::isNotNullWithMessage(item.get(), "Item must not be null");
    Ref<IContributionItem> reference = find(id);
    if (!reference) throw IllegalArgumentException("can't find ID " + std::string(id));
    int at = indexOf(reference);
    if (at >= 0 && admits(item.get())) insertAt(static_cast<size_t>(at), item);
}

bool ContributionManager::isDirty() {
    if (dirty_) return true;
    // Items are asked only while some dynamic item is counted.
    if (hasDynamicItems())
        for (const auto& item : contributions_)
            if (item->isDirty()) return true;
    return false;
}

Ref<IContributionItem> ContributionManager::remove(std::string_view id) {
    Ref<IContributionItem> item = find(id);
    return item ? remove(item) : nullptr;
}

Ref<IContributionItem> ContributionManager::remove(const Ref<IContributionItem>& item) {
    // The first entry equal to the given item is removed. Null comes back when there is none.
    int at = indexOf(item);
    if (at < 0) return nullptr;
    contributions_.erase(contributions_.begin() + at);
    itemRemoved(item);
    return item;
}

void ContributionManager::removeAll() {
    // Moving the list out first means each itemRemoved sees an empty list while its parent changes
    // run.
    std::vector<Ref<IContributionItem>> items = std::move(contributions_);
    contributions_.clear();
    for (const auto& item : items) itemRemoved(item);
    dynamicItems_ = 0;
    markDirty();
}

bool ContributionManager::replaceItem(std::string_view id, const Ref<IContributionItem>& replacement) {
    Assert::isNotNullWithMessage(replacement.get(), "Item must not be null");
    // The cycle check runs before anything changes.
    refuseCycle(replacement.get());
    const int found = indexOf(id);
    if (found < 0) return false;
    Ref<IContributionItem> old = contributions_[static_cast<size_t>(found)];
    // The items' parent changes run their code, which may change the list:
    // every step below finds its place in the list as it is then.
    itemRemoved(old);
    const auto place = std::find(contributions_.begin(), contributions_.end(), old);
    // Still true: the id was found, even though the old item has since been taken out.
    if (place == contributions_.end()) return true;  // taken out meanwhile: nothing left to replace
    const size_t at = static_cast<size_t>(place - contributions_.begin());
    *place = replacement;
    itemAdded(replacement);
    // Later duplicates go only when their id matches exactly.
    for (size_t i = contributions_.size(); i > at + 1;) {
        // When an itemRemoved shrinks the list so that i runs past its end, the walk restarts from
        // the new end.
        if (--i >= contributions_.size()) {
            i = contributions_.size();
            continue;
        }
        auto itemId = contributions_[i]->getId();
        // Exact, case-sensitive comparison, unlike the case-blind indexOf(id) that found the first
        // item.
        if (itemId && *itemId == id) {
            Ref<IContributionItem> dropped = contributions_[i];
            contributions_.erase(contributions_.begin() + static_cast<std::ptrdiff_t>(i));
            itemRemoved(dropped);
        }
    }
    return true;
}

// Prints the manager's text, its item count, its visible count and the dirty flag to standard
// output.
void ContributionManager::dumpStatistics() {
    int visible = 0;
    for (const auto& item : contributions_) visible += item->isVisible() ? 1 : 0;
    std::string text = toString() + "\n   Number of elements: " + std::to_string(contributions_.size()) +
                       "\n   Number of visible elements: " + std::to_string(visible) +
                       "\n   Is dirty: " + (isDirty() ? "true" : "false") + "\n";
    std::fputs(text.c_str(), stdout);
}

void ContributionManager::itemAdded(const Ref<IContributionItem>& item) {
    item->setParent(this);
    markDirty();
    if (item->isDynamic()) ++dynamicItems_;
}

void ContributionManager::itemRemoved(const Ref<IContributionItem>& item) {
    item->setParent(nullptr);
    markDirty();
    // The count stays right only if the item answers isDynamic the same way as when it was added.
    if (item->isDynamic()) --dynamicItems_;
}

// Items that allowItem refuses are left out, and no parent is set and nothing is marked dirty.
void ContributionManager::internalSetItems(const std::vector<Ref<IContributionItem>>& items) {
    // Refused before the list changes: every walk of the list reads its items.
    for (const auto& item : items) {
        Assert::isNotNullWithMessage(item.get(), "Item must not be null");
        refuseCycle(item.get());
    }
    contributions_.clear();
    for (const auto& item : items)
        if (allowItem(item.get())) contributions_.push_back(item);
}

void ContributionManager::refuseCycleUnder(IContributionManager* holder, IContributionItem* item) {
    // A manager given as an item of itself or of a manager inside it would
    // hold itself: every walk of the items (or up the parents) would go round
    // for ever.
    const Ref<IContributionManager> stands = managerOf(item);
    IContributionManager* manager = stands.get();
    // An item that stands for no manager cannot form a cycle.
    if (!manager) return;
    IContributionManager* at = holder;
    Ref<IContributionManager> held;
    // Walks up from the holder through holderOf. Reaching the item's manager means the holder sits
    // inside it.
    while (at) {
        if (at == manager) kit::KIT::error(kit::KIT::ERROR_ARGUMENT_NOT_VALID);
        held = holderOf(at);
        at = held.get();
    }
    // A manager that knows no holder of its own (a tool bar manager under a
    // tool bar item) is found from below: down from the manager through the
    // items that stand for managers, each looked into once.
    std::vector<Ref<IContributionManager>> pending{stands};
    // The seen set visits each manager once, so shared or already cyclic managers below cannot
    // loop this search.
    std::unordered_set<IContributionManager*> seen{manager};
    while (!pending.empty()) {
        const Ref<IContributionManager> next = std::move(pending.back());
        pending.pop_back();
        for (const auto& below : next->getItems()) {
            Ref<IContributionManager> inner = managerOf(below.get());
            if (!inner) continue;
            // Finding the holder below the item's manager is the same cycle, discovered from the
            // other side.
            if (inner.get() == holder) kit::KIT::error(kit::KIT::ERROR_ARGUMENT_NOT_VALID);
            if (seen.insert(inner.get()).second) pending.push_back(std::move(inner));
        }
    }
}

bool ContributionManager::admits(IContributionItem* item) {
    // A cycle is reported before allowItem is asked.
    refuseCycle(item);
    return allowItem(item);
}

}  // namespace kitx::ui::action
