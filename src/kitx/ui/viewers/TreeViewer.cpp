/*
 * Implements a tree viewer over the toolkit's Tree: item operations map the abstract viewer's
 * widget calls onto TreeItems and the Tree itself. When the content provider is an
 * ILazyTreeContentProvider or ILazyTreePathContentProvider, the structural overrides take a lazy
 * road instead, where rows are never pulled. On that road the SetData event of a VIRTUAL tree
 * calls virtualLazyUpdateWidget, the provider answers through replace, setChildCount,
 * setHasChildren and remove, and expanded_ records expanded items so that a refresh can revisit
 * them. create() constructs the viewer and then runs hookControl.
 */
#include "kitx/ui/viewers/TreeViewer.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "kit/kithelper/exceptions.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/viewers/TreeViewerEditor.h"

namespace kitx::ui::viewers {

using kit::KIT;
using kit::kithelper::cast;
using kit::kithelper::make;
using kit::kithelper::WeakRef;
using kit::widgets::Control;
using kit::widgets::Event;
using kit::widgets::Item;
using kit::widgets::Tree;
using kit::widgets::TreeItem;
using kit::widgets::Widget;

namespace {
TreeItem* asTreeItem(Widget* w) { return dynamic_cast<TreeItem*>(w); }

Items toItems(const std::vector<Ref<TreeItem>>& items) { return Items(items.begin(), items.end()); }
}  // namespace

Ref<TreeViewer> TreeViewer::create(kit::widgets::Composite* parent, int style) {
    return create(Tree::create(parent, style).get());
}

Ref<TreeViewer> TreeViewer::create(Tree* tree) {
    Ref<TreeViewer> viewer(new TreeViewer(tree));
    viewer->hookControl(tree);  // second phase: registers the viewer's relays
    return viewer;
}

TreeViewer::TreeViewer(Tree* tree) : tree_(tree) {}

TreeViewer::~TreeViewer() {
    // Each item still alive and not disposed loses the Dispose listener that mapElement gave it;
    // items already freed are skipped.
    for (const auto& [key, hook] : disposeHooked_) {
        try {
            auto item = cast<Widget>(hook.item.lock());
            if (item && !item->isDisposed())
                item->removeListener(KIT::Dispose, dynamic_cast<kit::widgets::Listener*>(hook.listener.get()));
        } catch (...) {
            // Ended on a thread other than its tree's: the listener it leaves
            // finds no viewer.
        }
    }
}

Control* TreeViewer::getControl() const { return tree_.get(); }

// ---- Item operations -----------------------------------------------------------------------------

Items TreeViewer::getChildren(Widget* widget) {
    // A TreeItem gives its child items and the tree its top-level items; any other widget has
    // none.
    if (auto* item = asTreeItem(widget)) return toItems(item->getItems());
    if (widget == tree_.get()) return toItems(tree_->getItems());
    return {};
}

Ref<TreeItem> TreeViewer::rowAt(Widget* parent, int index) {
    // Bounds-checked: null for an index outside the parent's children, where childAt would ask the
    // widget directly.
    if (index < 0 || index >= getItemCount(parent)) return nullptr;
    return childAt(parent, index);
}

bool TreeViewer::onlyRowWithoutData(Widget* parent) {
    // True only for exactly one child row without an element, the single empty row that
    // setHasChildren leaves under a collapsed item; two rows, or one row with data, give false.
    Ref<TreeItem> first = rowAt(parent, 0);
    return first && !first->getData() && !rowAt(parent, 1);
}

Ref<TreeItem> TreeViewer::childAt(Widget* parent, int index) {
    if (auto* item = asTreeItem(parent)) return item->getItem(index);
    return tree_->getItem(index);
}

bool TreeViewer::getExpanded(Item* item) { return static_cast<TreeItem*>(item)->getExpanded(); }

void TreeViewer::setExpanded(Item* item, bool expand) {
    static_cast<TreeItem*>(item)->setExpanded(expand);
    // Only expansion is recorded; collapsed items leave expanded_ on the next lazy refresh.
    if (expand) noteExpanded(static_cast<TreeItem*>(item));
    // The rows that become visible ask for their data and paint at once.
    if (contentProviderIsLazy_) tree_->update();
}

int TreeViewer::getItemCount(Widget* widget) {
    if (auto* item = asTreeItem(widget)) return item->getItemCount();
    return widget == tree_.get() ? tree_->getItemCount() : 0;
}

Ref<Item> TreeViewer::getParentItem(Item* item) { return static_cast<TreeItem*>(item)->getParentItem(); }

Items TreeViewer::getSelectedItems() { return toItems(tree_->getSelection()); }

void TreeViewer::setSelectedItems(const Items& items) {
    // Unchanged selections are not written again (no native churn, no events).
    Items current = getSelectedItems();
    if (current.size() == items.size()) {
        // Keyed by element, so the check compares elements, not item identity: the same count with
        // every current row's element wanted counts as unchanged, and a current row without an
        // element forces the write.
        Ref<CustomHashtable> wanted = newHashtable(static_cast<int>(2 * items.size() + 1));
        for (const auto& i : items)
            if (Ref<Object> d = i->getData()) wanted->put(d, d);
        if (std::all_of(current.begin(), current.end(), [&](const Ref<Item>& i) {
                Ref<Object> d = i->getData();
                return d && wanted->containsKey(d.get());
            }))
            return;
    }
    std::vector<TreeItem*> raw;
    for (const auto& i : items) raw.push_back(static_cast<TreeItem*>(i.get()));
    tree_->setSelectionItems(raw);
}

Ref<Item> TreeViewer::newItem(Widget* parent, int style, int index) {
    // A provider called while the rows are made may have disposed the tree:
    // the operation that makes them cannot go on.
    if (parent->isDisposed()) KIT::error(KIT::ERROR_WIDGET_DISPOSED);
    // A negative index appends; any other index inserts at that position.
    if (auto* item = asTreeItem(parent))
        return index < 0 ? TreeItem::create(item, style) : TreeItem::create(item, style, index);
    return index < 0 ? TreeItem::create(tree_.get(), style) : TreeItem::create(tree_.get(), style, index);
}

void TreeViewer::removeAll(Control*) { tree_->removeAll(); }

void TreeViewer::showItem(Item* item) { tree_->showItem(static_cast<TreeItem*>(item)); }

// ---- Rows and columns ----------------------------------------------------------------------------

Ref<ViewerRow> TreeViewer::getViewerRowFromItem(Widget* item) {
    auto* treeItem = asTreeItem(item);
    if (!treeItem) return nullptr;
    if (isSharedRowHeld()) return make<TreeViewerRow>(treeItem);  // a label update writes through the shared one
    // Otherwise one row object is reused and re-pointed, so a returned row holds only until the
    // next call.
    if (!cachedRow_)
        cachedRow_ = make<TreeViewerRow>(treeItem);
    else
        cachedRow_->setItem(treeItem);
    return cachedRow_;
}

Ref<Widget> TreeViewer::getColumnViewerOwner(int columnIndex) {
    const int count = tree_->getColumnCount();
    // Index 0 is accepted with no columns, where the tree owns it; any other index must name an
    // existing column. Example: with 0 columns, 0 gives the tree and 1 null; with 3 columns, 2
    // gives column 2 and 3 null.
    if (columnIndex < 0 || (columnIndex > 0 && columnIndex >= count)) return nullptr;
    if (count == 0) return Ref<Widget>(tree_.get());
    return tree_->getColumn(columnIndex);
}

Ref<Item> TreeViewer::getItemAt(const kit::graphics::Point& point) { return itemAtPoint(tree_.get(), point); }

int TreeViewer::doGetColumnCount() { return tree_->getColumnCount(); }

void TreeViewer::editElement(const Ref<Object>& elementOrTreePath, int columnIndex) {
    // A plain element goes to the base class; a TreePath selects exactly that occurrence of its
    // element.
    auto path = cast<TreePath>(elementOrTreePath);
    if (!path) {
        AbstractTreeViewer::editElement(elementOrTreePath, columnIndex);
        return;
    }
    RedrawOff quiet(tree_.get());
    setSelection(make<TreeSelection>(path), Reveal::No);
    std::vector<Ref<TreeItem>> selected = tree_->getSelection();
    // An editor opens only when the path selected exactly one item.
    if (selected.size() != 1) return;
    // The row is used at once, since getViewerRowFromItem may hand back the shared, re-pointed
    // row.
    if (Ref<ViewerCell> cell = getViewerRowFromItem(selected[0].get())->getCell(columnIndex)) {
        auto activation = ColumnViewerEditorActivationEvent::programmatic(cell);
        triggerEditorActivationEvent(activation);
    }
}

Ref<ColumnViewerEditor> TreeViewer::createViewerEditor() {
    return make<TreeViewerEditor>(this, make<ColumnViewerEditorActivationStrategy>(this),
                                  ColumnViewerEditor::TABBING_NONE);
}

// ---- Set-up --------------------------------------------------------------------------------------

void TreeViewer::hookControl(Control* control) {
    AbstractTreeViewer::hookControl(control);
    // Only a VIRTUAL tree gets the Dispose and SetData relays below.
    if ((tree_->getStyle() & KIT::VIRTUAL) == 0) return;
    // The relays hold the viewer weakly: they never keep it alive and do nothing once it is gone.
    WeakRef<Object> self(static_cast<Object*>(this));
    hookUntilEnd(tree_.get(), KIT::Dispose, kit::widgets::Listener::dgListener([self](Event*) {
                     if (auto v = cast<TreeViewer>(self.lock())) {
                         // Set before unmapping, so the per-item Dispose listeners that fire while
                         // the tree goes down skip their own unmapping.
                         v->treeIsDisposed_ = true;
                         v->unmapAllElements();
                     }
                 }));
    hookUntilEnd(tree_.get(), KIT::SetData, kit::widgets::Listener::dgListener([self](Event* e) {
                     auto v = cast<TreeViewer>(self.lock());
                     if (!v || !v->contentProviderIsLazy_) return;
                     auto* item = asTreeItem(e->item.get());
                     Ref<TreeItem> parent = item ? item->getParentItem() : nullptr;
                     // A top-level row's parent is the tree itself; e->index is the row's position
                     // under that parent.
                     v->virtualLazyUpdateWidget(parent ? static_cast<Widget*>(parent.get()) : v->tree_.get(), e->index);
                 }));
}

Ref<ILazyTreeContentProvider> TreeViewer::lazyProvider() const {
    return contentProviderIsLazy_ ? cast<ILazyTreeContentProvider>(getContentProvider()) : nullptr;
}

Ref<ILazyTreePathContentProvider> TreeViewer::lazyPathProvider() const {
    return contentProviderIsLazy_ ? cast<ILazyTreePathContentProvider>(getContentProvider()) : nullptr;
}

void TreeViewer::assertContentProviderType(const Ref<IContentProvider>& provider) {
    if (cast<ILazyTreeContentProvider>(provider) || cast<ILazyTreePathContentProvider>(provider)) return;
    AbstractTreeViewer::assertContentProviderType(provider);
}

void TreeViewer::setContentProvider(const Ref<IContentProvider>& provider) {
    // A path-based provider counts as lazy too; both flags are set before the base class takes the
    // provider.
    contentProviderIsTreeBased_ = cast<ILazyTreePathContentProvider>(provider) != nullptr;
    contentProviderIsLazy_ = cast<ILazyTreeContentProvider>(provider) != nullptr || contentProviderIsTreeBased_;
    AbstractTreeViewer::setContentProvider(provider);
}

Ref<TreePath> TreeViewer::widgetPath(Widget* widget) {
    auto* item = asTreeItem(widget);
    return item ? getTreePathFromItem(item) : TreePath::EMPTY();
}

Elements TreeViewer::getRawChildren(const Ref<Object>& parent) {
    if (contentProviderIsLazy_) return {};  // a lazy viewer never pulls children
    return AbstractTreeViewer::getRawChildren(parent);
}

void TreeViewer::preservingSelection(const std::function<void()>& update, Reveal reveal) {
    // A nested call runs the update directly, so only the outermost call keeps the selection;
    // replace reads the same flag to skip its own restore.
    if (insidePreservingSelection_) {
        update();
        return;
    }
    insidePreservingSelection_ = true;
    try {
        AbstractTreeViewer::preservingSelection(update, reveal);
    } catch (...) {
        insidePreservingSelection_ = false;
        throw;
    }
    insidePreservingSelection_ = false;
}

// ---- The lazy road -------------------------------------------------------------------------------

void TreeViewer::virtualLazyUpdateWidget(Widget* widget, int index) {
    // Busy is cleared, not set: the provider's answers (replace, setChildCount)
    // must be served even when the paint happens inside another operation.
    BusyScope notBusy(this, false);
    // A provider implementing both interfaces is always asked the element-based way, here and in
    // the two methods below.
    if (auto provider = lazyProvider()) {
        provider->updateElement(widget->getData(), index);
    } else if (auto byPath = lazyPathProvider()) {
        // A row without an element has no path yet.
        if (asTreeItem(widget) && !widget->getData()) return;
        byPath->updateElement(widgetPath(widget), index);
    }
}

void TreeViewer::virtualLazyUpdateChildCount(Widget* widget, int currentChildCount) {
    BusyScope notBusy(this, false);
    if (auto provider = lazyProvider())
        provider->updateChildCount(widget->getData(), currentChildCount);
    else if (auto byPath = lazyPathProvider())
        byPath->updateChildCount(widgetPath(widget), currentChildCount);
}

void TreeViewer::virtualLazyUpdateHasChildren(TreeItem* item, int currentChildCount) {
    BusyScope notBusy(this, false);
    if (auto provider = lazyProvider()) {
        provider->updateChildCount(item->getData(), currentChildCount);
    } else if (auto byPath = lazyPathProvider()) {
        Ref<TreePath> path = getTreePathFromItem(item);
        // With no children known, the path-based provider is asked only whether any exist; with
        // some, for their count. The element-based provider is always asked for the count.
        if (currentChildCount == 0)
            byPath->updateHasChildren(path);
        else
            byPath->updateChildCount(path, currentChildCount);
    }
}

void TreeViewer::virtualMaterializeItem(TreeItem* item) {
    // Only a lazy viewer's rows without an element are filled in, and only when the parent has an
    // element to ask about.
    if (item->getData() || !contentProviderIsLazy_) return;
    Ref<TreeItem> parentItem = item->getParentItem();
    Widget* parent = parentItem ? static_cast<Widget*>(parentItem.get()) : tree_.get();
    if (!parent->getData()) return;
    // The row is named to the provider by its index under its parent item or the tree.
    virtualLazyUpdateWidget(parent, parentItem ? parentItem->indexOf(item) : tree_->indexOf(item));
}

void TreeViewer::internalInitializeTree(Control* control) {
    if (!contentProviderIsLazy_) {
        AbstractTreeViewer::internalInitializeTree(control);
        return;
    }
    // A lazy tree with an input asks only for the root's child count, starting from 0; its rows
    // are asked for later, on SetData.
    if (tree_->getData()) virtualLazyUpdateChildCount(tree_.get(), 0);
}

void TreeViewer::internalAdd(Widget* widget, const Ref<Object>& parentElementOrTreePath,
                             const Elements& childElements) {
    if (!contentProviderIsLazy_) {
        AbstractTreeViewer::internalAdd(widget, parentElementOrTreePath, childElements);
        return;
    }
    const int added = static_cast<int>(childElements.size());
    if (auto* item = asTreeItem(widget)) {
        // No items are made: the count grows by the number added and the rows are cleared, so each
        // asks again when shown. Example: 3 rows plus 2 added gives 5 rows.
        item->setItemCount(item->getItemCount() + added);
        item->clearAll(false);
    } else if (widget == tree_.get()) {
        tree_->setItemCount(tree_->getItemCount() + added);
        tree_->clearAll(false);
    }
}

void TreeViewer::createChildren(Widget* widget) {
    if (!contentProviderIsLazy_) {
        AbstractTreeViewer::createChildren(widget);
        return;
    }
    // A row without an element is asked for first; if it still has none, it has no children to
    // create.
    if (auto* item = asTreeItem(widget)) virtualMaterializeItem(item);
    if (!widget->getData()) return;
    // A lone empty row means the count is not known yet: the provider is asked for it, starting
    // from 1.
    if (onlyRowWithoutData(widget)) virtualLazyUpdateChildCount(widget, 1);
    // The provider's answers may change the number of rows: read it each time.
    for (int i = 0; i < getItemCount(widget); ++i)
        if (!childAt(widget, i)->getData()) virtualLazyUpdateWidget(widget, i);
}

void TreeViewer::updatePlus(Item* item, const Ref<Object>& element) {
    if (!contentProviderIsLazy_) {
        AbstractTreeViewer::updatePlus(item, element);
        return;
    }
    // A row without an element has nothing to ask about yet.
    if (item->getData()) virtualLazyUpdateHasChildren(static_cast<TreeItem*>(item), getItemCount(item));
}

bool TreeViewer::isExpandable(const Ref<Object>& element) {
    if (!contentProviderIsLazy_) return AbstractTreeViewer::isExpandable(element);
    // Expandable here means the filled-in item has at least one child row, a lone empty row
    // included.
    auto* item = asTreeItem(internalExpand(element, false).get());
    if (!item) return false;
    virtualMaterializeItem(item);
    return item->getItemCount() > 0;
}

Ref<Object> TreeViewer::getParentElement(const Ref<Object>& elementOrTreePath) {
    if (!contentProviderIsLazy_ || cast<TreePath>(elementOrTreePath))
        return AbstractTreeViewer::getParentElement(elementOrTreePath);
    // The viewer is busy during the provider call, so answers the provider makes while in it are
    // refused by checkBusy.
    BusyScope busy(this);
    if (auto byPath = lazyPathProvider()) {
        std::vector<Ref<TreePath>> paths = byPath->getParents(elementOrTreePath);
        // Only the first parent path is used, returned as the parent; no paths give null.
        return paths.empty() ? nullptr : Ref<Object>(paths[0]);
    }
    return lazyProvider()->getParent(elementOrTreePath);
}

void TreeViewer::internalRefreshStruct(Widget* widget, const Ref<Object>& element, bool updateLabels) {
    if (!contentProviderIsLazy_) {
        AbstractTreeViewer::internalRefreshStruct(widget, element, updateLabels);
        return;
    }
    // Every row below asks again when it is painted; nothing is pulled here.
    if (auto* item = asTreeItem(widget))
        item->clearAll(true);
    else
        tree_->clearAll(true);
    virtualRefreshExpandedItems(widget, element);
}

void TreeViewer::virtualRefreshExpandedItems(Widget* widget, const Ref<Object>& element) {
    auto* item = asTreeItem(widget);
    if (!item) {
        // With no input the tree is emptied; otherwise the provider is given the root's current
        // count.
        if (!element) {
            tree_->setItemCount(0);
            return;
        }
        virtualLazyUpdateChildCount(tree_.get(), tree_->getItemCount());
    } else {
        if (!item->getExpanded()) return;
        // The item shows a single space until the provider fills it again.
        item->setText(" ");
        Ref<TreeItem> parentItem = item->getParentItem();
        Widget* parent = parentItem ? static_cast<Widget*>(parentItem.get()) : tree_.get();
        virtualLazyUpdateWidget(parent, parentItem ? parentItem->indexOf(item) : tree_->indexOf(item));
    }
    // Only expanded children can hold rows to revisit: walk those we know of,
    // in the order of the rows, as a walk over every child would.
    std::vector<std::pair<int, Ref<TreeItem>>> children;
    // The same pass drops freed, disposed and collapsed entries from expanded_, so the list
    // shrinks as the tree changes.
    std::erase_if(expanded_, [&](const WeakRef<Object>& w) {
        auto child = cast<TreeItem>(w.lock());
        if (!child || child->isDisposed() || !child->getExpanded()) return true;
        Ref<TreeItem> p = child->getParentItem();
        if (item && p.get() == item)
            children.emplace_back(item->indexOf(child.get()), child);
        else if (!item && !p)
            children.emplace_back(tree_->indexOf(child.get()), child);
        return false;
    });
    // Sorted by index, since expanded_ keeps expansion order. Example: rows 4 then 1 expanded are
    // revisited as 1 then 4.
    std::sort(children.begin(), children.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [index, child] : children) virtualRefreshExpandedItems(child.get(), child->getData());
}

void TreeViewer::noteExpanded(TreeItem* item) {
    // Only the lazy refresh reads the list. Each item is listed once, or a
    // refresh would revisit it (and its whole subtree) once per expansion.
    if (!contentProviderIsLazy_) return;
    for (const auto& w : expanded_)
        if (w.lock().get() == static_cast<Object*>(item)) return;
    expanded_.emplace_back(static_cast<Object*>(item));
}

void TreeViewer::disassociate(Item* item) {
    // A lazy row released from its element shows a single space instead of its old label.
    if (contentProviderIsLazy_) item->setText(" ");
    AbstractTreeViewer::disassociate(item);
}

void TreeViewer::mapElement(const Ref<Object>& element, Widget* item) {
    AbstractTreeViewer::mapElement(element, item);
    // An item gets the Dispose listener once, and only in a VIRTUAL tree that uses the element
    // map.
    if ((tree_->getStyle() & KIT::VIRTUAL) == 0 || !usingElementMap() || disposeHooked_.count(item)) return;
    WeakRef<Object> self(static_cast<Object*>(this));
    // The listener holds the viewer weakly and the item raw: it forgets the item, then, unless the
    // whole tree is going down, unmaps the element still on it.
    auto listener = kit::widgets::Listener::dgListener([self, item](Event*) {
        auto v = cast<TreeViewer>(self.lock());
        if (!v) return;
        v->disposeHooked_.erase(item);
        if (v->treeIsDisposed_) return;
        if (Ref<Object> data = item->getData()) v->unmapElement(data.get(), item);
    });
    // The item is held weakly, so the destructor can tell freed or disposed items from live ones.
    disposeHooked_[item] = {WeakRef<Object>(static_cast<Object*>(item)), listener};
    item->addListener(KIT::Dispose, listener.get());
}

void TreeViewer::handleTreeExpand(Event* event) {
    auto* item = event ? asTreeItem(event->item.get()) : nullptr;
    if (item) noteExpanded(item);
    if (!contentProviderIsLazy_) {
        AbstractTreeViewer::handleTreeExpand(event);
        return;
    }
    if (!item) return;
    Ref<Object> data = item->getData();
    if (!data) return;
    // A lone empty row under the expanded item asks for the real count before the expansion is
    // announced with the item's element.
    if (onlyRowWithoutData(item)) virtualLazyUpdateChildCount(item, 1);
    fireTreeExpanded(TreeExpansionEvent(this, data));
}

// ---- Provider callbacks --------------------------------------------------------------------------

void TreeViewer::setChildCount(const Ref<Object>& elementOrTreePath, int count) {
    if (checkBusy()) return;
    preservingSelection([&] {
        // The input or an empty path sets the top-level count; otherwise every item showing the
        // element or path takes the count.
        if (internalIsInputOrEmptyPath(elementOrTreePath)) {
            tree_->setItemCount(count);
            return;
        }
        // An unchanged count changes nothing (the tree leaves it alone).
        for (auto& w : internalFindItems(elementOrTreePath))
            if (auto* item = asTreeItem(w.get())) item->setItemCount(count);
    });
}

void TreeViewer::setHasChildren(const Ref<Object>& elementOrTreePath, bool hasChildren) {
    if (checkBusy()) return;
    preservingSelection([&] {
        if (internalIsInputOrEmptyPath(elementOrTreePath)) {
            // At the top level, true asks for the count and false sets it to 0 through
            // setChildCount, which runs as a nested call inside this preservingSelection.
            if (hasChildren)
                virtualLazyUpdateChildCount(tree_.get(), tree_->getItemCount());
            else
                setChildCount(elementOrTreePath, 0);
            return;
        }
        for (auto& w : internalFindItems(elementOrTreePath)) {
            auto* item = asTreeItem(w.get());
            if (!item) continue;
            if (!hasChildren) {
                item->setItemCount(0);
            } else if (!item->getExpanded()) {
                item->setItemCount(1);
                if (Ref<TreeItem> first = item->getItem(0); first->getData()) disassociate(first.get());
                item->clearItem(0, true);
            } else {
                virtualLazyUpdateChildCount(item, item->getItemCount());
            }
        }
    });
}

Ref<ISelection> TreeViewer::updateSelectionForReplacedItem(const Items& selectedItems,
                                                           const Ref<ISelection>& oldSelection, TreeItem* item,
                                                           const Ref<Object>& element,
                                                           const Ref<Object>& parentElement) {
    auto old = cast<TreeSelection>(oldSelection);
    // The selection changes only when the row had no element, the old selection is a tree
    // selection whose size differs from the selected items, a parent element is known, and the row
    // is one of the selected items.
    if (item->getData() || !old || old->size() == static_cast<int>(selectedItems.size()) || !parentElement)
        return oldSelection;
    if (std::none_of(selectedItems.begin(), selectedItems.end(), [&](const Ref<Item>& i) { return i.get() == item; }))
        return oldSelection;
    std::vector<Ref<TreePath>> paths = old->getPaths();
    // The element sits on the row only while its path is computed and is taken off on both exits,
    // so updateItem later still finds a row without data.
    item->setData(element);
    Ref<TreePath> path;
    try {
        path = getTreePathFromItem(item);
    } catch (...) {
        item->setData(nullptr);
        throw;
    }
    item->setData(nullptr);
    paths.push_back(path);
    return make<TreeSelection>(std::move(paths), old->getElementComparer());
}

void TreeViewer::replace(const Ref<Object>& parentElementOrTreePath, int index, const Ref<Object>& element) {
    if (checkBusy()) return;
    Items selectedItems = getSelectedItems();
    Ref<ISelection> oldSelection = getSelection();
    Widgets duplicates;
    // Items already showing the element; those under the same parent are released below, so an
    // element keeps one row per parent.
    if (auto path = cast<TreePath>(parentElementOrTreePath))
        duplicates = internalFindItems(path->createChildPath(element));
    else
        duplicates = internalFindItems(element);

    auto fill = [&](Widget* parent, TreeItem* item, const Ref<Object>& parentElement) {
        oldSelection = updateSelectionForReplacedItem(selectedItems, oldSelection, item, element, parentElement);
        for (auto& w : duplicates) {
            auto* other = asTreeItem(w.get());
            if (!other || other == item || other->isDisposed()) continue;
            Ref<TreeItem> otherParent = other->getParentItem();
            // Only duplicates under this same parent, both top-level or under one parent item, are
            // cleared.
            if (otherParent.get() != asTreeItem(parent)) continue;
            const int otherIndex = otherParent ? otherParent->indexOf(other) : tree_->indexOf(other);
            disassociate(other);
            if (otherParent)
                otherParent->clearItem(otherIndex, true);
            else
                tree_->clear(otherIndex, true);
        }
        Ref<Object> oldData = item->getData();
        updateItem(item, element);
        // A different element clears the row's children so they ask again; the same element keeps
        // them.
        if (!equals(oldData.get(), element.get())) item->clearAll(true);
    };

    if (internalIsInputOrEmptyPath(parentElementOrTreePath)) {
        if (Ref<TreeItem> item = rowAt(tree_.get(), index)) fill(tree_.get(), item.get(), getRoot());
    } else {
        for (auto& w : internalFindItems(parentElementOrTreePath)) {
            auto* parentItem = asTreeItem(w.get());
            if (Ref<TreeItem> item = parentItem ? rowAt(parentItem, index) : nullptr)
                fill(parentItem, item.get(), parentItem->getData());
        }
    }
    if (insidePreservingSelection_) return;
    setSelectionToWidget(oldSelection, Reveal::No);
    Ref<ISelection> newSelection = getSelection();
    // When restoring the old selection did not reproduce it, handleInvalidSelection receives both
    // the old and the new selection.
    if (!newSelection->opEquals(oldSelection.get())) handleInvalidSelection(oldSelection, newSelection);
}

void TreeViewer::remove(const Ref<Object>& parentOrTreePath, int index) {
    if (checkBusy()) return;
    std::vector<Ref<TreePath>> selected;
    // The selected paths are read before the change, to be matched against the removed row's path
    // afterwards.
    if (auto sel = cast<TreeSelection>(getSelection())) selected = sel->getPaths();
    preservingSelection([&] {
        std::vector<Ref<TreeItem>> doomed;
        if (internalIsInputOrEmptyPath(parentOrTreePath)) {
            if (index < tree_->getItemCount()) doomed.push_back(tree_->getItem(index));
        } else {
            for (auto& w : internalFindItems(parentOrTreePath)) {
                auto* parentItem = asTreeItem(w.get());
                if (parentItem && !parentItem->isDisposed() && parentItem->getItemCount() > index)
                    doomed.push_back(parentItem->getItem(index));
            }
        }
        Ref<TreePath> removedPath;
        for (auto& item : doomed) {
            // Rows without an element are disposed with no path computed; removedPath is the path
            // of the last removed row that had one.
            if (item->getData()) {
                removedPath = getTreePathFromItem(item.get());
                disassociate(item.get());
            }
            item->dispose();
        }
        // When no removed row had an element, the selection stays as it was.
        if (!removedPath) return;
        const size_t before = selected.size();
        // Every selected path at or below the removed row is dropped. Example: removing [a, b]
        // drops [a, b] and [a, b, c] but keeps [a].
        std::erase_if(selected,
                      [&](const Ref<TreePath>& p) { return p->startsWith(removedPath.get(), getComparer().get()); });
        if (selected.size() != before) setSelection(make<TreeSelection>(selected, getComparer()), Reveal::No);
    });
}

}  // namespace kitx::ui::viewers
