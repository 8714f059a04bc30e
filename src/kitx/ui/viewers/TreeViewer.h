// The tree viewer over the toolkit's Tree. With an ILazyTreeContentProvider
// over a VIRTUAL tree it runs lazily: the provider is asked for one row
// (updateElement) or one child count (updateChildCount) at a time, when the
// native tree is about to paint that row or expands that node, and answers
// through replace and setChildCount.
#pragma once

#include <unordered_map>

#include "kitx/ui/viewers/AbstractTreeViewer.h"
#include "kitx/ui/viewers/TreeViewerRow.h"

namespace kit::widgets {
class Composite;
class Tree;
class TreeItem;
}  // namespace kit::widgets

namespace kitx::ui::viewers {

class TreeViewer : public AbstractTreeViewer, public virtual ILazyTreeViewer {
public:
    static Ref<TreeViewer> create(kit::widgets::Composite* parent, int style);
    static Ref<TreeViewer> create(kit::widgets::Tree* tree);
    // Takes its listeners off the items that outlive it (its tree lives on).
    ~TreeViewer() override;

    kit::widgets::Control* getControl() const override;
    kit::widgets::Tree* getTree() const { return tree_.get(); }

    void setContentProvider(const Ref<IContentProvider>& provider) override;
    // Refused while busy. The input (or an empty path) sets the top-level count.
    void setChildCount(const Ref<Object>& elementOrTreePath, int count) override;
    // Gives row `index` of the parent its element and label. A selected row
    // whose element arrives late stays selected.
    void replace(const Ref<Object>& parentElementOrTreePath, int index, const Ref<Object>& element) override;
    // Removes row `index` of the parent; its selected descendants leave the
    // selection.
    virtual void remove(const Ref<Object>& parentOrTreePath, int index);
    // Without children: no rows; with: a collapsed node gets one placeholder
    // row (its expand button), an expanded one asks its count again.
    virtual void setHasChildren(const Ref<Object>& elementOrTreePath, bool hasChildren);
    using AbstractTreeViewer::remove;

    // ---- Rows and columns ----
    // One row object, re-pointed to each item asked for.
    Ref<ViewerRow> getViewerRowFromItem(kit::widgets::Widget* item) override;
    Ref<kit::widgets::Widget> getColumnViewerOwner(int columnIndex) override;
    // With one row selected, a point in any of its cells finds it.
    Ref<kit::widgets::Item> getItemAt(const kit::graphics::Point& point) override;
    int doGetColumnCount() override;
    // A path selects exactly that occurrence before its cell is edited.
    void editElement(const Ref<Object>& elementOrTreePath, int columnIndex) override;

protected:
    explicit TreeViewer(kit::widgets::Tree* tree);

    Items getChildren(kit::widgets::Widget* widget) override;
    bool getExpanded(kit::widgets::Item* item) override;
    void setExpanded(kit::widgets::Item* item, bool expand) override;
    int getItemCount(kit::widgets::Widget* widget) override;
    Ref<kit::widgets::Item> getParentItem(kit::widgets::Item* item) override;
    Items getSelectedItems() override;
    void setSelectedItems(const Items& items) override;
    Ref<kit::widgets::Item> newItem(kit::widgets::Widget* parent, int style, int index) override;
    void removeAll(kit::widgets::Control* control) override;
    void showItem(kit::widgets::Item* item) override;

    void hookControl(kit::widgets::Control* control) override;
    // Clicks on a cell of the one selected row; no Tab handling.
    Ref<ColumnViewerEditor> createViewerEditor() override;
    void assertContentProviderType(const Ref<IContentProvider>& provider) override;
    Elements getRawChildren(const Ref<Object>& parent) override;
    void preservingSelection(const std::function<void()>& update, Reveal reveal = Reveal::No) override;

    // ---- Lazy replacements ----
    void internalInitializeTree(kit::widgets::Control* control) override;
    void createChildren(kit::widgets::Widget* widget) override;
    // Lazy: the node's count grows by the added elements and its rows ask again.
    void internalAdd(kit::widgets::Widget* widget, const Ref<Object>& parentElementOrTreePath,
                     const Elements& childElements) override;
    void updatePlus(kit::widgets::Item* item, const Ref<Object>& element) override;
    bool isExpandable(const Ref<Object>& element) override;
    Ref<Object> getParentElement(const Ref<Object>& elementOrTreePath) override;
    void internalRefreshStruct(kit::widgets::Widget* widget, const Ref<Object>& element, bool updateLabels) override;
    void disassociate(kit::widgets::Item* item) override;
    void mapElement(const Ref<Object>& element, kit::widgets::Widget* item) override;
    void handleTreeExpand(kit::widgets::Event* event) override;

    void virtualLazyUpdateWidget(kit::widgets::Widget* widget, int index);
    void virtualLazyUpdateChildCount(kit::widgets::Widget* widget, int currentChildCount);
    void virtualMaterializeItem(kit::widgets::TreeItem* item);
    void virtualRefreshExpandedItems(kit::widgets::Widget* widget, const Ref<Object>& element);

private:
    Ref<ILazyTreeContentProvider> lazyProvider() const;
    Ref<ILazyTreePathContentProvider> lazyPathProvider() const;
    // The item's path, or the empty path for the tree.
    Ref<TreePath> widgetPath(kit::widgets::Widget* widget);
    // Element-based: the child count; by path: whether there are children
    // when none are known yet, else the count.
    void virtualLazyUpdateHasChildren(kit::widgets::TreeItem* item, int currentChildCount);
    Ref<kit::widgets::TreeItem> childAt(kit::widgets::Widget* parent, int index);
    // Row `index` of the parent, or null when there is none.
    Ref<kit::widgets::TreeItem> rowAt(kit::widgets::Widget* parent, int index);
    // The parent has exactly one row and it has no element yet (a placeholder).
    bool onlyRowWithoutData(kit::widgets::Widget* parent);
    // Adds the item to the expanded items a lazy refresh revisits.
    void noteExpanded(kit::widgets::TreeItem* item);
    Ref<ISelection> updateSelectionForReplacedItem(const Items& selectedItems, const Ref<ISelection>& oldSelection,
                                                   kit::widgets::TreeItem* item, const Ref<Object>& element,
                                                   const Ref<Object>& parentElement);

    Ref<kit::widgets::Tree> tree_;
    Ref<TreeViewerRow> cachedRow_;
    bool treeIsDisposed_ = false;
    bool contentProviderIsLazy_ = false;
    bool contentProviderIsTreeBased_ = false;  // lazy, addressed by paths
    bool insidePreservingSelection_ = false;
    // The items with an unmapping dispose listener: the item (watched) and
    // the listener, taken off the items that outlive the viewer when it ends.
    struct ItemHook {
        kit::kithelper::WeakRef<Object> item;
        Ref<Object> listener;
    };
    std::unordered_map<const kit::widgets::Widget*, ItemHook> disposeHooked_;
    // Items expanded through the viewer or by the user, so that a lazy refresh
    // revisits them without making an object for every row of a large node.
    std::vector<kit::kithelper::WeakRef<Object>> expanded_;
};

}  // namespace kitx::ui::viewers
