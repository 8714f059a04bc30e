// The list of items behind a menu, tool bar, cool bar or status line. Items
// are placed by position, next to the id of another item, or into groups
// started by group markers. The manager is dirty when its widgets need a
// rebuild; the owner's update clears the flag. Ids compare without regard to
// letter case.
#pragma once

#include <vector>

#include "kitx/ui/action/IContributionManager.h"

namespace kitx::ui::action {

class ContributionManager : public virtual IContributionManager {
public:
    ContributionManager() = default;

    // Wraps the action in a new ActionContributionItem ("Action must not be null").
    void add(const Ref<IAction>& action) override;
    // "Item must not be null".
    void add(const Ref<IContributionItem>& item) override;
    // IllegalArgumentException "Group not found: " and the name when no group
    // marker carries it.
    void appendToGroup(std::string_view groupName, const Ref<IAction>& action) override;
    void appendToGroup(std::string_view groupName, const Ref<IContributionItem>& item) override;
    void prependToGroup(std::string_view groupName, const Ref<IAction>& action) override;
    void prependToGroup(std::string_view groupName, const Ref<IContributionItem>& item) override;
    Ref<IContributionItem> find(std::string_view id) const override;
    std::vector<Ref<IContributionItem>> getItems() const override { return contributions_; }
    virtual int getSize() const { return static_cast<int>(contributions_.size()); }
    Ref<IContributionManagerOverrides> getOverrides() override;
    virtual void setOverrides(Ref<IContributionManagerOverrides> overrides) { overrides_ = std::move(overrides); }
    virtual bool hasDynamicItems() const { return dynamicItems_ > 0; }
    virtual int indexOf(std::string_view id) const;
    virtual int indexOf(const Ref<IContributionItem>& item) const;
    // IndexOutOfBoundsException "inserting <id> at <index>" past the end.
    virtual void insert(int index, const Ref<IContributionItem>& item);
    // IllegalArgumentException "can't find ID<id>" when the id is unknown.
    void insertAfter(std::string_view id, const Ref<IAction>& action) override;
    void insertAfter(std::string_view id, const Ref<IContributionItem>& item) override;
    // IllegalArgumentException "can't find ID <id>" when the id is unknown.
    void insertBefore(std::string_view id, const Ref<IAction>& action) override;
    void insertBefore(std::string_view id, const Ref<IContributionItem>& item) override;
    bool isDirty() override;
    bool isEmpty() const override { return contributions_.empty(); }
    void markDirty() override { setDirty(true); }
    virtual void setDirty(bool dirty) { dirty_ = dirty; }
    Ref<IContributionItem> remove(std::string_view id) override;
    Ref<IContributionItem> remove(const Ref<IContributionItem>& item) override;
    void removeAll() override;
    // Puts the replacement where the first item with the id (any case) is and
    // drops later items with exactly that id; false when there is none.
    virtual bool replaceItem(std::string_view id, const Ref<IContributionItem>& replacement);
    // Four lines on standard output: the manager, the item counts, dirtiness.
    virtual void dumpStatistics();

    // The same item, or an equal one (action items over the same action).
    static bool sameItem(const IContributionItem* a, const IContributionItem* b);

protected:
    // The visible items in order, without a separator that leads, trails or
    // follows another (of a run of separators the last one stays).
    std::vector<Ref<IContributionItem>> visibleItemsToShow() const;
    virtual bool allowItem(IContributionItem*) { return true; }
    // Raises the invalid-argument error when `item` is a manager, or stands
    // for one (a tool bar item, a sub-item), that is this one or holds it.
    void refuseCycle(IContributionItem* item) { refuseCycleUnder(this, item); }
    // The same for an item about to be held by `holder`.
    static void refuseCycleUnder(IContributionManager* holder, IContributionItem* item);
    // Whether `item` may be added (after refuseCycle).
    bool admits(IContributionItem* item);
    virtual void itemAdded(const Ref<IContributionItem>& item);
    virtual void itemRemoved(const Ref<IContributionItem>& item);
    // Replaces the list without parents, counting or dirtiness.
    virtual void internalSetItems(const std::vector<Ref<IContributionItem>>& items);

    // Steps of an update's walk over the widgets it found (menu items, tool
    // items) beside the items it shows.
    // The first widget from `from` on that is not disposed: code that a fill
    // or a disposal runs may dispose others.
    template <typename W>
    static size_t nextLiveWidget(const std::vector<Ref<W>>& widgets, size_t from) {
        while (from < widgets.size() && widgets[from]->isDisposed()) ++from;
        return from;
    }
    // An item moved ahead of others still has its widgets further on, and
    // its fill makes nothing while it has them: they go first, by `discard`,
    // so the fill makes them where the item now stands.
    template <typename W, typename Discard>
    static void discardLaterWidgets(const std::vector<Ref<W>>& widgets, size_t from, const IContributionItem* item,
                                    Discard discard) {
        for (size_t i = from; i < widgets.size(); ++i) {
            if (widgets[i]->isDisposed()) continue;
            Ref<IContributionItem> shown = kit::kithelper::cast<IContributionItem>(widgets[i]->getData());
            if (shown && sameItem(shown.get(), item)) discard(widgets[i].get());
        }
    }

private:
    enum class Placement { Prepend, Append };
    void addToGroup(std::string_view groupName, const Ref<IContributionItem>& item, Placement placement);
    void insertAt(size_t index, const Ref<IContributionItem>& item);

    std::vector<Ref<IContributionItem>> contributions_;
    bool dirty_ = true;
    int dynamicItems_ = 0;
    Ref<IContributionManagerOverrides> overrides_;
};

}  // namespace kitx::ui::action
