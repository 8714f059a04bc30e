// The model side of tree viewers: keeps a tree of widget items in step with a
// tree-shaped content provider. Children are created when a node is first
// expanded; a collapsed expandable node holds one dummy child (an item without
// data); refresh updates a node's children in place, re-using items. Every
// widget access goes through the item operations a concrete viewer supplies.
//
// Arguments named elementOrTreePath take an element or a TreePath.
#pragma once

#include "kitx/ui/viewers/ColumnViewer.h"
#include "kitx/ui/viewers/TreeSelection.h"

namespace kitx::ui::viewers {

class AbstractTreeViewer;

class TreeExpansionEvent {
public:
    TreeExpansionEvent(AbstractTreeViewer* source, Ref<Object> element)
        : source_(source), element_(std::move(element)) {}
    AbstractTreeViewer* getTreeViewer() const { return source_; }
    const Ref<Object>& getElement() const { return element_; }
    // The runtime's event text: "<class name>[source=<source's text>]".
    std::string toString() const;

private:
    AbstractTreeViewer* source_;  // non-owning: lives while delivered
    Ref<Object> element_;
};

class ITreeViewerListener : public virtual Object {
public:
    virtual void treeCollapsed(const TreeExpansionEvent& event) = 0;
    virtual void treeExpanded(const TreeExpansionEvent& event) = 0;
};

using Items = std::vector<Ref<kit::widgets::Item>>;

class AbstractTreeViewer : public ColumnViewer {
public:
    // A tree path is labelled as a path by a provider that labels paths, and
    // by its last segment otherwise; any other element as the base labels it.
    void buildLabel(ViewerLabel& label, const Object* elementOrPath) override;
    using StructuredViewer::buildLabel;
    static constexpr int ALL_LEVELS = -1;

    virtual void add(const Ref<Object>& parentElementOrTreePath, const Elements& childElements);
    // Where the element belongs among the parent's children: after those that
    // sort alike; the end without a comparator.
    virtual int indexForElement(kit::widgets::Widget* parent, const Ref<Object>& element);
    virtual void remove(const Elements& elementsOrTreePaths);
    // The elements among the parent's children; a parent whose children are
    // not made yet only has its expand button checked.
    virtual void remove(const Ref<Object>& parentElementOrTreePath, const Elements& elements);
    // At `position` among the parent's children (-1: at the end); with a sorter
    // or filters set, as add.
    virtual void insert(const Ref<Object>& parentElementOrTreePath, const Ref<Object>& element, int position);
    virtual void addTreeListener(const Ref<ITreeViewerListener>& listener);
    virtual void removeTreeListener(const Ref<ITreeViewerListener>& listener);
    virtual void collapseAll();
    virtual void collapseToLevel(const Ref<Object>& elementOrTreePath, int level);
    virtual void expandAll() { expandToLevel(ALL_LEVELS); }
    virtual void expandToLevel(int level) { expandToLevel(getRoot(), level); }
    virtual void expandToLevel(const Ref<Object>& elementOrTreePath, int level);
    virtual bool getExpandedState(const Ref<Object>& elementOrTreePath);
    // Expands (making its children first) or collapses the element's item;
    // refused while busy.
    virtual void setExpandedState(const Ref<Object>& elementOrTreePath, bool expanded);
    // Every expanded item's element, also under collapsed parents (pre-order).
    virtual Elements getExpandedElements();
    // The same, but only where the user can see them (under expanded items).
    virtual Elements getVisibleExpandedElements();
    // The paths of every expanded item that has an element.
    virtual std::vector<Ref<TreePath>> getExpandedTreePaths();
    // Expands exactly the listed paths (and what leads to them) among the
    // items walked; others met on the way are collapsed.
    virtual void setExpandedTreePaths(const std::vector<Ref<TreePath>>& treePaths);
    // Shows the item after (before) the one at a display point; that item,
    // or null when there is none at the point.
    Ref<kit::widgets::Item> scrollDown(int x, int y) override;
    Ref<kit::widgets::Item> scrollUp(int x, int y) override;
    // Expands exactly the listed elements (and the ancestors needed to reach
    // them) among the items walked; others met on the way are collapsed.
    virtual void setExpandedElements(const Elements& elements);
    virtual void setAutoExpandLevel(int level) { autoExpandLevel_ = level; }
    // The next visible item (into an expanded item's children when asked); the
    // walk stops at the top level.
    Ref<kit::widgets::Item> getNextItem(kit::widgets::Item* item, bool includeChildren);
    // The previous visible item; null for a top-level item.
    Ref<kit::widgets::Item> getPreviousItem(kit::widgets::Item* item);
    int getAutoExpandLevel() const { return autoExpandLevel_; }

    void reveal(const Ref<Object>& elementOrTreePath) override;
    Ref<ISelection> getSelection() override;
    Ref<TreePath> getTreePathFromItem(kit::widgets::Item* item);

protected:
    AbstractTreeViewer();

    // ---- Item operations of the concrete viewer ----
    virtual Items getChildren(kit::widgets::Widget* widget) = 0;
    virtual bool getExpanded(kit::widgets::Item* item) = 0;
    virtual void setExpanded(kit::widgets::Item* item, bool expand) = 0;
    virtual int getItemCount(kit::widgets::Widget* widget) = 0;
    virtual Ref<kit::widgets::Item> getParentItem(kit::widgets::Item* item) = 0;
    virtual Items getSelectedItems() = 0;
    virtual void setSelectedItems(const Items& items) = 0;
    // index -1: at the end.
    virtual Ref<kit::widgets::Item> newItem(kit::widgets::Widget* parent, int style, int index) = 0;
    virtual void removeAll(kit::widgets::Control* control) = 0;
    virtual void showItem(kit::widgets::Item* item) = 0;

    // ---- Structure ----
    void hookControl(kit::widgets::Control* control) override;
    void inputChanged(const Ref<Object>& input, const Ref<Object>& oldInput) override;
    virtual void internalInitializeTree(kit::widgets::Control* control);
    virtual void createChildren(kit::widgets::Widget* widget);
    void createTreeItem(kit::widgets::Widget* parent, const Ref<Object>& element, int index);
    virtual void updatePlus(kit::widgets::Item* item, const Ref<Object>& element);
    // The refresh of one node's direct children, re-using items in place.
    virtual void updateChildren(kit::widgets::Widget* widget, const Ref<Object>& parent,
                                const Elements* elementChildren, bool updateLabels);
    void internalRefresh(const Ref<Object>& element) override { internalRefresh(element, true); }
    void internalRefresh(const Ref<Object>& element, bool updateLabels) override;
    virtual void internalRefresh(kit::widgets::Widget* widget, const Ref<Object>& element, bool doStruct,
                                 bool updateLabels);
    virtual void internalRefreshStruct(kit::widgets::Widget* widget, const Ref<Object>& element, bool updateLabels);
    void doUpdateItem(kit::widgets::Widget* item, const Ref<Object>& element, bool fullMap) override;
    virtual bool isExpandable(const Ref<Object>& element);
    // Whether the element shown by this item has children. A path-based
    // provider is asked by the item's own path: one element under two
    // parents may have children in one place and none in the other.
    bool isExpandable(kit::widgets::Item* item, const Ref<Object>& element);
    // A collapsed node: its children with elements go (they are made again
    // on the next expansion); one dummy stays while it has children.
    void updateCollapsedChildren(kit::widgets::Item* item, const Ref<Object>& element);
    virtual void internalAdd(kit::widgets::Widget* widget, const Ref<Object>& parentElementOrTreePath,
                             const Elements& childElements);
    // The new children in their sorted places; an element already shown
    // there is refreshed, not added twice.
    void createAddedElements(kit::widgets::Widget* widget, const Elements& elements, ViewerComparator* comparator,
                             const TreePath* parentPath);
    // Binary search from lastInsertion: the index of an item that sorts
    // alike, else where the element belongs.
    int insertionPosition(const Items& items, ViewerComparator* comparator, int lastInsertion, const Object* element,
                          const TreePath* parentPath);
    bool itemExists(const Items& items, const Ref<Object>& element);
    void internalRemove(const Ref<Object>& parentElementOrTreePath, const Elements& elements);
    Ref<TreePath> internalGetSorterParentPath(kit::widgets::Widget* widget, ViewerComparator* comparator);
    int internalCompare(ViewerComparator* comparator, const TreePath* parentPath, const Object* e1, const Object* e2);
    // The path of the element as shown by this item (its parent item's path
    // and the element), whether or not the item holds the element yet.
    Ref<TreePath> itemPath(kit::widgets::Item* item, const Ref<Object>& element);
    // What to ask for a node's children: the item's path for a path-based
    // provider, else the element.
    Ref<Object> childrenParent(kit::widgets::Widget* widget, const Ref<Object>& element);
    // A tree needs a provider that can answer children (AssertionFailedException otherwise).
    void assertContentProviderType(const Ref<IContentProvider>& provider) override;
    Elements getRawChildren(const Ref<Object>& parentElementOrTreePath) override;
    Elements getSortedChildren(const Ref<Object>& parentElementOrTreePath) override;
    virtual Ref<Object> getParentElement(const Ref<Object>& elementOrTreePath);
    // The argument when it is a path, else the path of the element's item, else
    // a path of the element alone.
    Ref<TreePath> pathOf(const Ref<Object>& elementOrTreePath);

    // ---- Finding items ----
    Widgets internalFindItems(const Ref<Object>& elementOrTreePath);
    Ref<kit::widgets::Widget> internalFindItem(const TreePath* path);
    Ref<kit::widgets::Widget> internalGetWidgetToSelect(const Ref<Object>& elementOrTreePath);
    Ref<kit::widgets::Item> internalFindChild(kit::widgets::Widget* parent, const Object* element);
    bool internalIsInputOrEmptyPath(const Ref<Object>& elementOrTreePath);
    Ref<kit::widgets::Widget> internalExpand(const Ref<Object>& elementOrTreePath, bool expand);
    void internalExpandToLevel(kit::widgets::Widget* widget, int level);
    // Whether an item above `item`, or the input, shows `element`.
    bool openAbove(kit::widgets::Item* item, const Object* element);
    void internalCollapseToLevel(kit::widgets::Widget* widget, int level);
    void internalRemove(const Elements& elementsOrTreePaths);
    // Disassociates the item (when it has data) and disposes it.
    void disposeItem(kit::widgets::Item* item);
    // An equal element takes the item over without losing its children's map entries.
    void associate(const Ref<Object>& element, kit::widgets::Item* item) override;
    // With the element map in use, the item's descendants leave the map too.
    void disassociate(kit::widgets::Item* item) override;
    // Labels of every existing item; nothing is created or removed.
    void labelProviderChanged() override;

    // ---- Selection and events ----
    Ref<kit::widgets::Widget> doFindInputItem(const Object* element) override;
    Ref<kit::widgets::Widget> doFindItem(const Object* element) override;
    Elements getSelectionFromWidget() override;
    using StructuredViewer::setSelectionToWidget;
    void setSelectionToWidget(const Ref<ISelection>& selection, Reveal reveal) override;
    void setSelectionToWidget(const Elements* elementsOrPaths, Reveal reveal) override;
    virtual void handleTreeExpand(kit::widgets::Event* event);
    virtual void handleTreeCollapse(kit::widgets::Event* event);
    void fireTreeExpanded(const TreeExpansionEvent& event);
    void fireTreeCollapsed(const TreeExpansionEvent& event);
    void handleDoubleSelect(kit::widgets::Event* event) override;

private:
    enum class Descent { Everywhere, ExpandedOnly };
    // Pre-order over the items; visits the expanded ones.
    void walkExpanded(Descent descent, const std::function<void(kit::widgets::Item*)>& visit);

    Ref<kitx::core::runtime::ListenerList> treeListeners_;
    int autoExpandLevel_ = 0;
};

}  // namespace kitx::ui::viewers
