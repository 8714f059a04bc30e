/*
 * Keeps a tree control's items in step with the elements of a tree content provider. Items are
 * made lazily: an expandable item that has not been opened holds one child item without data, a
 * placeholder, and createChildren swaps it for the real, filtered and sorted children. Refresh,
 * add, insert and remove match the existing items against fresh children by element and by
 * position. Expansion climbs the provider's parent chain to an element that has an item, then
 * comes back down making each level. Elements and tree paths are accepted alike; a path's items
 * are found through its last segment and checked against the path built from item data.
 */
#include "kitx/ui/viewers/AbstractTreeViewer.h"

#include <algorithm>
#include <functional>

#include "kit/KIT.h"
#include "kit/custom/BusyIndicator.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Item.h"
#include "kit/widgets/Listener.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/util/SafeRunnable.h"
#include "kitx/ui/viewers/ItemRows.h"
#include "kitx/ui/viewers/SafeNotify.h"

namespace kitx::ui::viewers {

using kit::kithelper::cast;
using kit::kithelper::make;
using kit::kithelper::WeakRef;
using kit::widgets::Control;
using kit::widgets::Event;
using kit::widgets::Item;
using kit::widgets::Widget;
using kitx::core::runtime::Assert;
using kitx::core::runtime::ListenerList;

namespace {
// Null for any widget that is not an item; the methods below use that to tell the tree control
// from its rows.
Item* asItem(Widget* w) { return dynamic_cast<Item*>(w); }
// Whether a walk goes on below the current widget: always for ALL_LEVELS, otherwise only while the
// count is 2 or more, so a level of 1 touches the widget alone.
bool deeper(int level) { return level == AbstractTreeViewer::ALL_LEVELS || level > 1; }
// ALL_LEVELS is passed down unchanged; a count drops by one per level, e.g. 3 for the start
// widget, 2 for its children, 1 for its grandchildren, where the walk stops.
int nextLevel(int level) { return level == AbstractTreeViewer::ALL_LEVELS ? level : level - 1; }
}  // namespace

// The tree listener list exists from construction, so add, remove and the fire methods never find
// it missing.
AbstractTreeViewer::AbstractTreeViewer() : treeListeners_(make<ListenerList>()) {}

void AbstractTreeViewer::addTreeListener(const Ref<ITreeViewerListener>& l) { treeListeners_->add(l); }
void AbstractTreeViewer::removeTreeListener(const Ref<ITreeViewerListener>& l) { treeListeners_->remove(l); }

void AbstractTreeViewer::hookControl(Control* control) {
    ColumnViewer::hookControl(control);
    // The handlers hold the viewer only weakly: once it is gone, lock yields nothing and expand or
    // collapse events are dropped instead of reaching a destroyed viewer.
    WeakRef<Object> self(static_cast<Object*>(this));
    hookUntilEnd(control, kit::KIT::Expand, kit::widgets::Listener::dgListener([self](Event* e) {
                     if (auto v = cast<AbstractTreeViewer>(self.lock())) v->handleTreeExpand(e);
                 }));
    hookUntilEnd(control, kit::KIT::Collapse, kit::widgets::Listener::dgListener([self](Event* e) {
                     if (auto v = cast<AbstractTreeViewer>(self.lock())) v->handleTreeCollapse(e);
                 }));
}

void AbstractTreeViewer::inputChanged(const Ref<Object>& input, const Ref<Object>&) {
    // Every item is discarded and rebuilt for the new input, all inside preservingSelection.
    preservingSelection([&] {
        Control* tree = getControl();
        RedrawOff quiet(tree);  // the items of the new input are built unseen
        removeAll(tree);
        // createChildren takes the control's own data as the parent element, so the root must be
        // stored on the control before the first children are made.
        tree->setData(getRoot());
        internalInitializeTree(tree);
    });
    (void)input;
}

void AbstractTreeViewer::internalInitializeTree(Control* control) {
    // The top-level items are made first; expansion to autoExpandLevel_ then opens them, making
    // deeper children as it goes.
    createChildren(control);
    internalExpandToLevel(control, autoExpandLevel_);
}

// ---- Tree paths and finding items ----------------------------------------------------------------

Ref<TreePath> AbstractTreeViewer::getTreePathFromItem(Item* item) {
    // Walks from the item up through its parent items, putting each one's element in front, so the
    // path runs from the top-level element down to the item's own: C under B under A gives [A, B,
    // C]. The root is not a segment, and every item on the way must hold an element, so a
    // placeholder fails the assertion.
    Elements segments;
    for (Ref<Item> i(item); i; i = getParentItem(i.get())) {
        Ref<Object> data = i->getData();
        Assert::isNotNull(data.get());
        segments.insert(segments.begin(), data);
    }
    return make<TreePath>(std::move(segments));
}

Widgets AbstractTreeViewer::internalFindItems(const Ref<Object>& elementOrTreePath) {
    // A path names at most one item, so the result has zero or one widget; a plain element yields
    // every item that shows it.
    if (auto path = cast<TreePath>(elementOrTreePath)) {
        Ref<Widget> item = internalFindItem(path.get());
        return item ? Widgets{item} : Widgets{};
    }
    return findItems(elementOrTreePath.get());
}

Ref<Widget> AbstractTreeViewer::internalFindItem(const TreePath* path) {
    Ref<Object> last = path->getLastSegment();
    // An empty path has no last segment, and so no item here.
    if (!last) return nullptr;
    // The candidates are the items that show the last segment; the one whose full item path equals
    // the given path by opEquals is the answer.
    for (const auto& w : findItems(last.get())) {
        Item* item = asItem(w.get());
        if (item && getTreePathFromItem(item)->opEquals(path)) return w;
    }
    return nullptr;
}

Ref<Widget> AbstractTreeViewer::internalGetWidgetToSelect(const Ref<Object>& elementOrTreePath) {
    if (auto path = cast<TreePath>(elementOrTreePath)) {
        // Unlike internalFindItem, an empty path stands for the control itself, and paths are
        // compared under the viewer's comparer instead of opEquals.
        if (path->getSegmentCount() == 0) return Ref<Widget>(getControl());
        for (const auto& w : findItems(path->getLastSegment().get())) {
            Item* item = asItem(w.get());
            if (item && path->equals(getTreePathFromItem(item).get(), getComparer().get())) return w;
        }
        return nullptr;
    }
    return findItem(elementOrTreePath.get());
}

Ref<Item> AbstractTreeViewer::internalFindChild(Widget* parent, const Object* element) {
    // Only direct children are searched, and placeholders, having no element, never match.
    for (const auto& child : getChildren(parent)) {
        Ref<Object> data = child->getData();
        if (data && equals(data.get(), element)) return child;
    }
    return nullptr;
}

bool AbstractTreeViewer::internalIsInputOrEmptyPath(const Ref<Object>& elementOrTreePath) {
    // True for the root itself (by opEquals) or for a path with no segments; both mean that the
    // control is the parent.
    if (elementOrTreePath && getRoot() && elementOrTreePath->opEquals(getRoot().get())) return true;
    auto path = cast<TreePath>(elementOrTreePath);
    return path && path->getSegmentCount() == 0;
}

Ref<Widget> AbstractTreeViewer::doFindInputItem(const Object* element) {
    Ref<Object> root = getRoot();
    // Only the root can be the input's item, and its widget is the control itself.
    if (root && equals(root.get(), element)) return Ref<Widget>(getControl());
    return nullptr;
}

Ref<Widget> AbstractTreeViewer::doFindItem(const Object* element) {
    // Without a map: a depth-first, pre-order search of the items that exist
    // (children pushed last first, so the first child is visited first).
    std::vector<Ref<Item>> stack;
    Items top = getChildren(getControl());
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        Ref<Item> item = stack.back();
        stack.pop_back();
        Ref<Object> data = item->getData();
        // Placeholders are passed over and the first match in pre-order wins; elements whose items
        // were never made, under parents never opened, are not found.
        if (data && equals(data.get(), element)) return item;
        Items children = getChildren(item.get());
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

// ---- Content -------------------------------------------------------------------------------------

void AbstractTreeViewer::assertContentProviderType(const Ref<IContentProvider>& provider) {
    // Either provider kind passes; any other fails the assertion.
    Assert::isTrue(cast<ITreeContentProvider>(provider) != nullptr ||
                   cast<ITreePathContentProvider>(provider) != nullptr);
}

Elements AbstractTreeViewer::getRawChildren(const Ref<Object>& parentElementOrTreePath) {
    BusyScope busy(this);
    // A path is cut to its last segment for the null and root checks, but a path-aware provider is
    // handed the whole path, or the one pathOf builds for an element.
    Ref<Object> element = parentElementOrTreePath;
    if (auto path = cast<TreePath>(element)) element = path->getLastSegment();
    if (!element) return {};
    // The root's children are asked for through StructuredViewer, whichever provider kind is set.
    if (equals(element.get(), getRoot().get())) return StructuredViewer::getRawChildren(element);
    // A path-aware provider is tried before a plain tree provider; a provider of neither kind
    // yields no children.
    if (auto byPath = cast<ITreePathContentProvider>(getContentProvider())) {
        Elements children = byPath->getChildren(pathOf(parentElementOrTreePath));
        assertElementsNotNull(children);
        return children;
    }
    if (auto provider = cast<ITreeContentProvider>(getContentProvider())) {
        Elements children = provider->getChildren(element);
        assertElementsNotNull(children);
        return children;
    }
    return {};
}

Elements AbstractTreeViewer::getSortedChildren(const Ref<Object>& parentElementOrTreePath) {
    Elements children = getFilteredChildren(parentElementOrTreePath);
    Ref<ViewerComparator> comparator = getComparator();
    if (!comparator) return children;
    // A path sorter needs the parent's tree path: a path argument is used as it is, an element's
    // path is built from its item, and an element with no item leaves it null.
    if (auto pathSorter = cast<TreePathViewerSorter>(comparator)) {
        Ref<TreePath> parentPath = cast<TreePath>(parentElementOrTreePath);
        if (!parentPath)
            if (Item* item = asItem(internalGetWidgetToSelect(parentElementOrTreePath).get()))
                parentPath = getTreePathFromItem(item);
        pathSorter->sort(this, parentPath.get(), children);
    } else {
        comparator->sort(this, children);
    }
    return children;
}

Ref<TreePath> AbstractTreeViewer::pathOf(const Ref<Object>& elementOrTreePath) {
    // A path comes back unchanged, an element with an item gets that item's full path, and an
    // element with no item becomes a one-segment path: X gives [X].
    if (auto path = cast<TreePath>(elementOrTreePath)) return path;
    if (Item* item = asItem(findItem(elementOrTreePath.get()).get())) return getTreePathFromItem(item);
    return make<TreePath>(std::vector<Ref<Object>>{elementOrTreePath});
}

bool AbstractTreeViewer::isExpandable(const Ref<Object>& element) {
    // A path-aware provider is asked with the full path, a plain tree provider with the element, a
    // path being cut to its last segment; a null element or a missing provider gives false.
    if (auto byPath = cast<ITreePathContentProvider>(getContentProvider()))
        return element && byPath->hasChildren(pathOf(element));
    auto provider = cast<ITreeContentProvider>(getContentProvider());
    Ref<Object> e = element;
    if (auto path = cast<TreePath>(e)) e = path->getLastSegment();
    return provider && e && provider->hasChildren(e);
}

bool AbstractTreeViewer::isExpandable(Item* item, const Ref<Object>& element) {
    // A path-aware provider must see the item's real position, so the path is built from the
    // item's parent plus the element, not found from the element alone.
    if (cast<ITreePathContentProvider>(getContentProvider())) return isExpandable(itemPath(item, element));
    return isExpandable(element);
}

Ref<TreePath> AbstractTreeViewer::itemPath(Item* item, const Ref<Object>& element) {
    Ref<Item> parent = getParentItem(item);
    // A top-level item has no parent item, so its path starts from the empty path: element E there
    // gives [E].
    return (parent ? getTreePathFromItem(parent.get()) : TreePath::EMPTY())->createChildPath(element);
}

Ref<Object> AbstractTreeViewer::childrenParent(Widget* widget, const Ref<Object>& element) {
    Item* item = asItem(widget);
    // What the content provider receives as the parent: a tree path for an item when the provider
    // is path-aware, otherwise the element, and always the element for the control.
    if (item && cast<ITreePathContentProvider>(getContentProvider())) return itemPath(item, element);
    return element;
}

Ref<Object> AbstractTreeViewer::getParentElement(const Ref<Object>& elementOrTreePath) {
    // For a path the parent is its parent path, itself a TreePath rather than an element.
    if (auto path = cast<TreePath>(elementOrTreePath)) return path->getParentPath();
    if (auto byPath = cast<ITreePathContentProvider>(getContentProvider())) {
        std::vector<Ref<TreePath>> paths = byPath->getParents(elementOrTreePath);
        // Of several parent paths only the first is used; an empty one means the element sits at
        // the top, whose parent is the root.
        if (paths.empty()) return nullptr;
        return paths[0]->getSegmentCount() == 0 ? getRoot() : paths[0]->getLastSegment();
    }
    if (auto tree = cast<ITreeContentProvider>(getContentProvider())) return tree->getParent(elementOrTreePath);
    if (auto lazy = cast<ILazyTreeContentProvider>(getContentProvider())) return lazy->getParent(elementOrTreePath);
    return nullptr;
}

// ---- Items ---------------------------------------------------------------------------------------

void AbstractTreeViewer::associate(const Ref<Object>& element, Item* item) {
    Ref<Object> data = item->getData();
    // The item already shows an object that is equal but not the same: the map is moved to the new
    // object and the data swapped, bypassing the base class's association.
    if (data && data != element && equals(data.get(), element.get())) {
        unmapElement(data.get(), item);
        item->setData(element);
        mapElement(element, item);
        return;
    }
    StructuredViewer::associate(element, item);
}

void AbstractTreeViewer::disassociate(Item* item) {
    StructuredViewer::disassociate(item);
    // Children are walked only when the element map is in use; each child with an element is
    // disassociated in turn, placeholders skipped.
    if (!usingElementMap()) return;
    for (auto& child : getChildren(item))
        if (child->getData()) disassociate(child.get());
}

void AbstractTreeViewer::labelProviderChanged() {
    Control* control = getControl();
    RedrawOff quiet(control);
    // Labels only: doStruct false makes the refresh visit existing items without adding, removing
    // or reordering any.
    internalRefresh(control, getRoot(), /*doStruct=*/false, /*updateLabels=*/true);
}

void AbstractTreeViewer::disposeItem(Item* item) {
    // An item is unmapped while it still holds its element; a placeholder has none and is only
    // disposed.
    if (item->getData()) disassociate(item);
    item->dispose();
}

void AbstractTreeViewer::createTreeItem(Widget* parent, const Ref<Object>& element, int index) {
    Ref<Item> item = newItem(parent, 0, index);
    // The element is bound and labelled first, so updatePlus sees it as the item's own data and
    // adds a placeholder when the element has children.
    updateItem(item.get(), element);
    updatePlus(item.get(), element);
}

void AbstractTreeViewer::updatePlus(Item* item, const Ref<Object>& element) {
    // hasPlus counts any child, placeholder or real; needsPlus is the provider's answer for this
    // item's element.
    const bool hasPlus = getItemCount(item) > 0;
    const bool needsPlus = isExpandable(item, element);
    Ref<Object> data = item->getData();
    // Same element as before: the children change only when the two answers differ, and all of
    // them are removed when the element no longer has children.
    if (data && equals(data.get(), element.get())) {
        if (hasPlus == needsPlus) return;
        if (!needsPlus) {
            for (auto& child : getChildren(item)) disposeItem(child.get());
        } else if (!getExpanded(item)) {
            // An open item's children are made already (every one of them
            // filtered out): a placeholder would show as an empty row.
            newItem(item, 0, -1);
        }
        return;
    }
    // A new element on the item: it is closed and cleared, then given a placeholder only when the
    // new element has children.
    setExpanded(item, false);
    for (auto& child : getChildren(item)) disposeItem(child.get());
    if (needsPlus) newItem(item, 0, -1);
}

void AbstractTreeViewer::createChildren(Widget* widget) {
    BusyScope busy(this);
    Items existing = getChildren(widget);
    // A first child with an element means the real children were made already; only a placeholder,
    // or no child at all, leads on.
    if (!existing.empty() && existing[0]->getData()) return;
    // The provider may take a while: the busy cursor shows meanwhile.
    auto work = kit::kithelper::Runnable::fromDelegate([&] {
        for (auto& dummy : existing) {
            if (dummy->getData()) {
                disassociate(dummy.get());
                // disassociate must leave the item without data, or the assertion fails.
                Assert::isTrueWithMessage(dummy->getData() == nullptr, "Second or later child is non -null");
            }
            dummy->dispose();
        }
        Ref<Object> data = widget->getData();
        // A widget with no element gets no children, its old ones having been disposed above.
        if (!data) return;
        for (const auto& child : getSortedChildren(childrenParent(widget, data))) createTreeItem(widget, child, -1);
    });
    kit::custom::BusyIndicator::showWhile(widget->getDisplay(), work.get());
}

void AbstractTreeViewer::updateCollapsedChildren(Item* item, const Ref<Object>& element) {
    // At most one data-less child is kept as the placeholder, and only when the element has
    // children; every child with an element goes, so [A, dummy, dummy] under an expandable element
    // becomes [dummy].
    const bool needDummy = isExpandable(item, element);
    bool haveDummy = false;
    for (auto& child : getChildren(item)) {
        if (child->getData()) {
            disposeItem(child.get());
        } else if (needDummy && !haveDummy) {
            haveDummy = true;
        } else {
            child->dispose();
        }
    }
    if (needDummy && !haveDummy) newItem(item, 0, -1);
}

void AbstractTreeViewer::updateChildren(Widget* widget, const Ref<Object>& parent, const Elements* elementChildren,
                                        bool updateLabels) {
    Item* widgetItem = asItem(widget);
    // The children of a closed item are not reconciled: they are dropped, to be made again on the
    // next expansion.
    if (widgetItem && !getExpanded(widgetItem)) {
        updateCollapsedChildren(widgetItem, parent);
        return;
    }
    Elements sorted;
    if (!elementChildren) {
        sorted = getSortedChildren(childrenParent(widget, parent));
        elementChildren = &sorted;
    }
    Control* tree = getControl();
    // The old count is taken only for the control (-1 otherwise) and serves the repaint check at
    // the end.
    const int oldCount = widget == tree ? getItemCount(tree) : -1;
    Items items = getChildren(widget);

    Ref<CustomHashtable> expanded = newHashtable(CustomHashtable::DEFAULT_CAPACITY);
    // Expansion is remembered by element, not by row, so an element that changes position keeps
    // its open state.
    for (auto& item : items)
        if (Ref<Object> data = item->getData(); data && getExpanded(item.get())) expanded->put(data, data);

    const size_t count = elementChildren->size();
    size_t min = std::min(count, items.size());
    // toDispose is how many items exceed the new child count; none go when there are at least as
    // many children as items.
    size_t toDispose = items.size() - min;
    if (toDispose > 0) {
        // Items whose element is gone go first; surplus items at the end always go.
        Ref<CustomHashtable> children = newHashtable(static_cast<int>(2 * count));
        for (const auto& e : *elementChildren) children->put(e, e);
        // An item goes when it has no element, when its element is not among the new children, or
        // when the items from i on are no more than those still to go. With items [A, B, C, D, E]
        // and children [A, C, E], B and D are disposed and [A, C, E] stay.
        for (size_t i = 0; toDispose > 0 && i < items.size();) {
            Ref<Object> data = items[i]->getData();
            if (!data || items.size() - i <= toDispose || !children->containsKey(data.get())) {
                disposeItem(items[i].get());
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
                --toDispose;
            } else {
                ++i;
            }
        }
        min = std::min(count, items.size());
    }
    // First pass, row by row: an item whose element equals the new one but is another object is
    // rebound in place, an item showing a different element is unmapped and blanked, and
    // placeholders and identical elements are left.
    for (size_t i = 0; i < min; ++i) {
        Item* item = items[i].get();
        Ref<Object> old = item->getData();
        const Ref<Object>& next = (*elementChildren)[i];
        if (!old || old == next) continue;
        if (equals(old.get(), next.get())) {
            unmapElement(old.get(), item);
            item->setData(next);
            mapElement(next, item);
        } else {
            disassociate(item);
            item->setImage(nullptr);
            item->setText("");
        }
    }
    // The second pass starts only after every row has let go of its old element: blanked rows are
    // bound to their new element and fully labelled, while kept rows are relabelled only when
    // updateLabels asks.
    for (size_t i = 0; i < min; ++i) {
        Item* item = items[i].get();
        const Ref<Object>& next = (*elementChildren)[i];
        if (!item->getData()) {
            associate(next, item);
            updatePlus(item, next);
            updateItem(item, next);
        } else {
            updatePlus(item, next);
            if (updateLabels) updateItem(item, next);
        }
    }
    // Each reused row takes the expansion its new element had before, and is closed if that
    // element was not open.
    for (size_t i = 0; i < min; ++i) setExpanded(items[i].get(), expanded->containsKey((*elementChildren)[i].get()));
    if (min < count) {
        // The missing children are made at their own index, after the reused rows.
        for (size_t i = min; i < count; ++i) createTreeItem(widget, (*elementChildren)[i], static_cast<int>(i));
        if (expanded->size() > 0) {
            Items now = getChildren(widget);
            // New items whose element was open before are opened again, found by index among the
            // widget's current children.
            for (size_t i = min; i < count && i < now.size(); ++i)
                if (expanded->containsKey((*elementChildren)[i].get())) setExpanded(now[i].get(), true);
        }
    }
    if (widget == tree && oldCount == 0 && getItemCount(tree) > 0) {
        // The first items of an empty control are painted at once.
        tree->setRedraw(false);
        tree->setRedraw(true);
    }
}

void AbstractTreeViewer::internalRefresh(const Ref<Object>& element, bool updateLabels) {
    // A null element refreshes everything from the control down, with the root as its element.
    if (!element) {
        internalRefresh(getControl(), getRoot(), true, updateLabels);
        return;
    }
    // Every item showing the element is refreshed, structure included.
    for (const auto& w : internalFindItems(element)) internalRefresh(w.get(), element, true, updateLabels);
}

void AbstractTreeViewer::internalRefresh(Widget* widget, const Ref<Object>& element, bool doStruct, bool updateLabels) {
    if (Item* item = asItem(widget)) {
        if (doStruct) updatePlus(item, element);
        // Labels are rebuilt when asked or when the item holds an object not equal to the element;
        // otherwise the element is only associated again.
        if (updateLabels || !equals(item->getData().get(), element.get()))
            doUpdateItem(item, element, true);
        else
            associate(element, item);
    }
    // A structural refresh reconciles the children; otherwise only the labels of existing rows
    // with elements are walked, and nothing is added or removed.
    if (doStruct) {
        internalRefreshStruct(widget, element, updateLabels);
        return;
    }
    for (auto& child : getChildren(widget))
        if (Ref<Object> data = child->getData()) internalRefresh(child.get(), data, false, updateLabels);
}

void AbstractTreeViewer::internalRefreshStruct(Widget* widget, const Ref<Object>& element, bool updateLabels) {
    updateChildren(widget, element, nullptr, updateLabels);
    // The recursion reaches only children that have elements; under a closed child, updateChildren
    // disposes those, so the walk stops there.
    for (auto& child : getChildren(widget))
        if (Ref<Object> data = child->getData()) internalRefreshStruct(child.get(), data, updateLabels);
}

void AbstractTreeViewer::buildLabel(ViewerLabel& label, const Object* elementOrPath) {
    const auto* path = dynamic_cast<const TreePath*>(elementOrPath);
    // A plain element is labelled by the base class; a path uses the path-aware label provider
    // when there is one, or else its last segment.
    if (!path) {
        StructuredViewer::buildLabel(label, elementOrPath);
        return;
    }
    if (auto byPath = cast<ITreePathLabelProvider>(getLabelProvider())) {
        StructuredViewer::buildLabel(label, path, *byPath);
        return;
    }
    StructuredViewer::buildLabel(label, path->getLastSegment().get());
}

void AbstractTreeViewer::doUpdateItem(Widget* widget, const Ref<Object>& element, bool fullMap) {
    Item* item = asItem(widget);
    if (!item) return;
    BusyScope busy(this);
    // fullMap goes through associate, which can rebind an equal object; otherwise the old element
    // is unmapped and the new one set and mapped directly.
    if (fullMap) {
        associate(element, item);
    } else {
        if (Ref<Object> old = item->getData()) unmapElement(old.get(), item);
        item->setData(element);
        mapElement(element, item);
    }
    // The labels come from application code: a failing provider is reported
    // and the refresh or add that asked goes on.
    const auto alive = keepAlive(item);  // a label provider may dispose the item
    util::SafeRunnable::run("An error has occurred. See error log for more details.", [&] {
        // If the item was disposed before the call ran, only the element's mapping to it is
        // dropped and no columns are updated.
        if (item->isDisposed()) {
            unmapElement(element.get(), item);
            return;
        }
        updateColumns(item, element);
    });
}

// ---- Expansion -----------------------------------------------------------------------------------

Ref<Widget> AbstractTreeViewer::internalExpand(const Ref<Object>& elementOrTreePath, bool expand) {
    // A null argument has no item.
    if (!elementOrTreePath) return nullptr;
    // Climb the parents (from the application's provider) to the nearest
    // element with an item, or to the root; parents that come back round to
    // an element already met name no item.
    std::vector<Ref<Object>> chain{elementOrTreePath};  // each entry's parent follows it
    Ref<Widget> w;
    for (;;) {
        const Ref<Object> top = chain.back();
        w = internalGetWidgetToSelect(top);
        // Climbing stops at an entry that already has a widget, or at the root; a missing parent,
        // or one equal to an entry already in the chain, means no item.
        if (w || equals(top.get(), getRoot().get())) break;
        Ref<Object> parent = getParentElement(top);
        if (!parent) return nullptr;
        for (const auto& met : chain)
            if (equals(met.get(), parent.get())) return nullptr;
        chain.push_back(std::move(parent));
    }
    // Then down again, making each level's children on the way.
    for (size_t k = chain.size() - 1; k-- > 0;) {
        if (!w) return nullptr;
        const Ref<Widget> pw = w;
        createChildren(pw.get());
        Ref<Object> element = chain[k];
        // An entry may be a path, since a path's parent is a path; its last segment is what the
        // child items show.
        if (auto path = cast<TreePath>(element)) element = path->getLastSegment();
        w = internalFindChild(pw.get(), element.get());
        // On the last step the closed items from pw up to the first open one are opened from the
        // top down: for C under B under A, A and then B. The found item itself stays as it was.
        if (k == 0 && expand) {
            std::vector<Ref<Item>> closed;
            for (Ref<Item> i(asItem(pw.get())); i && !getExpanded(i.get()); i = getParentItem(i.get()))
                closed.push_back(i);
            for (auto it = closed.rbegin(); it != closed.rend(); ++it) setExpanded(it->get(), true);
        }
    }
    return w;
}

void AbstractTreeViewer::internalExpandToLevel(Widget* widget, int level) {
    // Zero or negative levels do nothing, ALL_LEVELS excepted.
    if (level != ALL_LEVELS && level <= 0) return;
    Item* item = asItem(widget);
    if (item) {
        Ref<Object> data = item->getData();
        // An item whose element has no children is left as it is.
        if (data && !isExpandable(item, data)) return;
        // Every level of a model that holds an element under itself (or
        // under one below it) would be without end: an element already open
        // above, or the input, shows closed there.
        if (data && level == ALL_LEVELS && openAbove(item, data.get())) return;
    }
    // The control itself is never set expanded: from it, level 1 makes the top rows only, and
    // level 2 also opens each of them onto its children.
    createChildren(widget);
    if (item) setExpanded(item, true);
    if (!deeper(level)) return;
    for (auto& child : getChildren(widget)) internalExpandToLevel(child.get(), nextLevel(level));
}

bool AbstractTreeViewer::openAbove(Item* item, const Object* element) {
    // True when an ancestor item shows an equal element, or when the element is the root.
    for (Ref<Item> above = getParentItem(item); above; above = getParentItem(above.get()))
        if (Ref<Object> data = above->getData(); data && equals(data.get(), element)) return true;
    Ref<Object> root = getRoot();
    return root && equals(root.get(), element);
}

void AbstractTreeViewer::internalCollapseToLevel(Widget* widget, int level) {
    if (level != ALL_LEVELS && level <= 0) return;
    // Collapsing only closes items; their children stay made.
    if (Item* item = asItem(widget)) setExpanded(item, false);
    if (!deeper(level)) return;
    for (auto& child : getChildren(widget)) internalCollapseToLevel(child.get(), nextLevel(level));
}

void AbstractTreeViewer::expandToLevel(const Ref<Object>& elementOrTreePath, int level) {
    if (checkBusy()) return;
    // expand true opens the ancestors of the found item before its own levels are opened.
    if (Ref<Widget> w = internalExpand(elementOrTreePath, true)) internalExpandToLevel(w.get(), level);
}

void AbstractTreeViewer::collapseAll() {
    if (Ref<Object> root = getRoot()) collapseToLevel(root, ALL_LEVELS);
}

void AbstractTreeViewer::collapseToLevel(const Ref<Object>& elementOrTreePath, int level) {
    Assert::isNotNull(elementOrTreePath.get());
    // Nothing happens for an element without a widget; no items are made to find it.
    if (Ref<Widget> w = internalGetWidgetToSelect(elementOrTreePath)) internalCollapseToLevel(w.get(), level);
}

bool AbstractTreeViewer::getExpandedState(const Ref<Object>& elementOrTreePath) {
    Assert::isNotNull(elementOrTreePath.get());
    Item* item = asItem(internalGetWidgetToSelect(elementOrTreePath).get());
    // False when no item shows the element, the control included.
    return item && getExpanded(item);
}

void AbstractTreeViewer::setExpandedState(const Ref<Object>& elementOrTreePath, bool expanded) {
    Assert::isNotNull(elementOrTreePath.get());
    if (checkBusy()) return;
    // The item is made to exist without its ancestors being opened.
    Ref<Widget> widget = internalExpand(elementOrTreePath, false);
    Item* item = asItem(widget.get());
    if (!item) return;
    // Children are made before opening, so the item never opens onto its placeholder.
    if (expanded) createChildren(item);
    setExpanded(item, expanded);
}

// Everywhere visits every expanded item, even under closed ones; ExpandedOnly does not go below a
// closed item. Both visit in pre-order, first child first.
void AbstractTreeViewer::walkExpanded(Descent descent, const std::function<void(Item*)>& visit) {
    std::vector<Ref<Item>> stack;
    Items top = getChildren(getControl());
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        Ref<Item> item = stack.back();
        stack.pop_back();
        const bool expanded = getExpanded(item.get());
        if (expanded) visit(item.get());
        if (!expanded && descent == Descent::ExpandedOnly) continue;
        Items children = getChildren(item.get());
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}

Elements AbstractTreeViewer::getExpandedElements() {
    Elements out;
    walkExpanded(Descent::Everywhere, [&](Item* item) {
        // Rows without an element are left out.
        if (Ref<Object> data = item->getData()) out.push_back(data);
    });
    return out;
}

Elements AbstractTreeViewer::getVisibleExpandedElements() {
    Elements out;
    walkExpanded(Descent::ExpandedOnly, [&](Item* item) {
        if (Ref<Object> data = item->getData()) out.push_back(data);
    });
    return out;
}

std::vector<Ref<TreePath>> AbstractTreeViewer::getExpandedTreePaths() {
    std::vector<Ref<TreePath>> out;
    walkExpanded(Descent::Everywhere, [&](Item* item) {
        // A row without an element (a placeholder) has no path.
        for (Ref<Item> i(item); i; i = getParentItem(i.get()))
            if (!i->getData()) return;
        out.push_back(getTreePathFromItem(item));
    });
    return out;
}

namespace {

// Tree paths as keys of an element table: equal and hashed segment by
// segment under the viewer's comparer.
class PathComparer : public IElementComparer {
public:
    explicit PathComparer(Ref<IElementComparer> comparer) : comparer_(std::move(comparer)) {}
    // Objects that are not both paths are never equal, and a non-path hashes to 0.
    bool equals(const Object* a, const Object* b) const override {
        auto* pa = dynamic_cast<const TreePath*>(a);
        auto* pb = dynamic_cast<const TreePath*>(b);
        return pa && pb && pa->equals(pb, comparer_.get());
    }
    uint32_t hashCode(const Object* element) const override {
        auto* path = dynamic_cast<const TreePath*>(element);
        return path ? path->hashCode(comparer_.get()) : 0;
    }

private:
    Ref<IElementComparer> comparer_;
};

}  // namespace

void AbstractTreeViewer::setExpandedTreePaths(const std::vector<Ref<TreePath>>& treePaths) {
    for (const auto& p : treePaths) Assert::isNotNull(p.get());
    if (checkBusy()) return;
    auto wanted = make<CustomHashtable>(static_cast<int>(2 * treePaths.size() + 1), make<PathComparer>(getComparer()));
    for (const auto& path : treePaths) {
        // Making each path's items first, without opening anything, lets the walk below reach
        // them.
        internalExpand(path, false);
        wanted->put(path, path);
    }
    std::function<void(Widget*, const Ref<TreePath>&)> walk = [&](Widget* widget, const Ref<TreePath>& current) {
        for (auto& child : getChildren(widget)) {
            Ref<Object> data = child->getData();
            if (!data) continue;  // no element, no path: nothing below is matched
            Ref<TreePath> childPath = current->createChildPath(data);
            // A matched path is taken out of the table, so each wanted path opens one row at most;
            // every visited row that is not wanted is closed.
            const bool expand = wanted->remove(childPath.get()) != nullptr;
            if (expand != getExpanded(child.get())) {
                if (expand) createChildren(child.get());
                setExpanded(child.get(), expand);
            }
            // Once every wanted path is matched the walk stops going deeper: rows still visited at
            // the current levels are closed, while those below them keep their state.
            if (wanted->size() > 0) walk(child.get(), childPath);
        }
    };
    walk(getControl(), TreePath::EMPTY());
}

Ref<Item> AbstractTreeViewer::scrollDown(int x, int y) {
    // For the row under the point, its next row is shown, or the row itself at the end; the result
    // is that next row, or null.
    Ref<Item> item = getItem(x, y);
    if (!item) return nullptr;
    Ref<Item> next = getNextItem(item.get(), true);
    showItem(next ? next.get() : item.get());
    return next;
}

Ref<Item> AbstractTreeViewer::scrollUp(int x, int y) {
    // As scrollDown, with the row above.
    Ref<Item> item = getItem(x, y);
    if (!item) return nullptr;
    Ref<Item> previous = getPreviousItem(item.get());
    showItem(previous ? previous.get() : item.get());
    return previous;
}

// ---- Add, insert and remove ---------------------------------------------------------------------

void AbstractTreeViewer::insert(const Ref<Object>& parentElementOrTreePath, const Ref<Object>& element, int position) {
    Assert::isNotNull(parentElementOrTreePath.get());
    Assert::isNotNull(element.get());
    if (checkBusy()) return;
    // With sorting or filtering a position cannot hold, so the element goes through add and
    // position is ignored.
    if (getComparator() || hasFilters()) {
        add(parentElementOrTreePath, {element});
        return;
    }
    Control* control = getControl();
    const bool atInput = internalIsInputOrEmptyPath(parentElementOrTreePath);
    // The control stands for the input; otherwise every item showing the parent gets the child.
    Widgets widgets = atInput ? Widgets{Ref<Widget>(control)} : internalFindItems(parentElementOrTreePath);
    Ref<Object> parent = parentElementOrTreePath;
    if (auto path = cast<TreePath>(parent)) parent = path->getLastSegment();
    for (const auto& w : widgets) {
        Item* item = asItem(w.get());
        if (!item) {
            // -1 means after the control's last row.
            createTreeItem(control, element, position == -1 ? getItemCount(control) : position);
            continue;
        }
        Items children = getChildren(item);
        // A parent that is open, or whose children are already made, gets the new row; a closed
        // parent with only a placeholder, or with no child, just has its expand button refreshed.
        if (getExpanded(item) || (!children.empty() && children[0]->getData()))
            createTreeItem(item, element, position == -1 ? static_cast<int>(children.size()) : position);
        else
            updatePlus(item, parent);
    }
}

void AbstractTreeViewer::add(const Ref<Object>& parentElementOrTreePath, const Elements& childElements) {
    Assert::isNotNull(parentElementOrTreePath.get());
    assertElementsNotNull(childElements);
    if (checkBusy()) return;
    Widgets widgets = internalIsInputOrEmptyPath(parentElementOrTreePath) ? Widgets{Ref<Widget>(getControl())}
                                                                          : internalFindItems(parentElementOrTreePath);
    for (const auto& widget : widgets) internalAdd(widget.get(), parentElementOrTreePath, childElements);
}

void AbstractTreeViewer::internalAdd(Widget* widget, const Ref<Object>& parentElementOrTreePath,
                                     const Elements& childElements) {
    Ref<Object> parent = parentElementOrTreePath;
    if (auto path = cast<TreePath>(parent)) parent = path->getLastSegment();
    if (Item* item = asItem(widget); item && !getExpanded(item)) {
        // Children made earlier go, so the next expansion makes them again,
        // the new ones included; a dummy keeps the expand button.
        updateCollapsedChildren(item, parent);
        return;
    }
    if (childElements.empty()) return;
    Elements filtered;
    for (const auto& element : childElements) {
        bool keep = true;
        // A child is kept only when every filter selects it, each filter given the parent argument
        // as passed, path or element.
        for (const auto& f : getFilters())
            if (!(keep = f->select(this, parentElementOrTreePath.get(), element.get()))) break;
        if (keep) filtered.push_back(element);
    }
    Ref<ViewerComparator> comparator = getComparator();
    // A parent path is built only for a path sorter and a parent item; otherwise it is null.
    Ref<TreePath> parentPath = internalGetSorterParentPath(widget, comparator.get());
    if (comparator) {
        if (auto pathSorter = cast<TreePathViewerSorter>(comparator))
            pathSorter->sort(this, parentPath.get(), filtered);
        else
            comparator->sort(this, filtered);
    }
    createAddedElements(widget, filtered, comparator.get(), parentPath.get());
}

void AbstractTreeViewer::createAddedElements(Widget* widget, const Elements& elements, ViewerComparator* comparator,
                                             const TreePath* parentPath) {
    // A single element equal to the widget's own is not added under itself.
    if (elements.size() == 1 && equals(elements[0].get(), widget->getData().get())) return;
    Items items = getChildren(widget);
    // With no rows yet, the sorted elements are simply appended.
    if (items.empty()) {
        for (const auto& e : elements) createTreeItem(widget, e, -1);
        return;
    }
    if (!comparator) {
        for (const auto& e : elements) {
            // Without a comparator, an element already shown among the rows is refreshed and any
            // other is appended.
            if (itemExists(items, e))
                internalRefresh(e);
            else
                createTreeItem(widget, e, -1);
        }
        return;
    }
    int lastInsertion = 0;
    int newItems = 0;
    for (const auto& element : elements) {
        const int count = static_cast<int>(items.size());
        // The elements come sorted, so each search starts at the previous insertion point.
        const int index = insertionPosition(items, comparator, lastInsertion, element.get(), parentPath);
        lastInsertion = index;
        // Past every existing row: appended.
        if (index == count) {
            createTreeItem(widget, element, -1);
            ++newItems;
            continue;
        }
        // Items that sort alike: one already showing the element is refreshed.
        int at = index;
        bool known = false;
        for (; at < count; ++at) {
            Ref<Object> data = items[static_cast<size_t>(at)]->getData();
            if (internalCompare(comparator, parentPath, element.get(), data.get()) != 0) break;
            if (data && data->opEquals(element.get())) {
                known = true;
                break;
            }
        }
        if (known) {
            internalRefresh(element);
        } else {
            // items lists only the rows from before, so newItems shifts the index past the rows
            // made so far. With rows [b, d] and elements [a, c], a is made at 0, and c is searched
            // to index 1 and made at 1 + 1 = 2, giving [a, b, c, d].
            createTreeItem(widget, element, at == count ? -1 : at + newItems);
            ++newItems;
        }
    }
}

int AbstractTreeViewer::insertionPosition(const Items& items, ViewerComparator* comparator, int lastInsertion,
                                          const Object* element, const TreePath* parentPath) {
    // Without a comparator the new row goes at the end.
    if (!comparator) return static_cast<int>(items.size());
    int min = lastInsertion;
    int max = static_cast<int>(items.size()) - 1;
    // A binary search of the rows from lastInsertion to the last, comparing each row's element
    // with the new one: an equal row's index is returned, any one of a run of equals; otherwise
    // the first row that sorts after it, or the row count.
    while (min <= max) {
        const int mid = (min + max) / 2;
        const int c =
            internalCompare(comparator, parentPath, items[static_cast<size_t>(mid)]->getData().get(), element);
        if (c == 0) return mid;
        if (c < 0)
            min = mid + 1;
        else
            max = mid - 1;
    }
    return min;
}

int AbstractTreeViewer::indexForElement(Widget* parent, const Ref<Object>& element) {
    Items items = getChildren(parent);
    const int count = static_cast<int>(items.size());
    Ref<ViewerComparator> comparator = getComparator();
    // Without a comparator new rows go after all rows.
    if (!comparator) return count;
    Ref<TreePath> parentPath = internalGetSorterParentPath(parent, comparator.get());
    int index = insertionPosition(items, comparator.get(), 0, element.get(), parentPath.get());
    // Past every item that sorts alike (none when the search found no equal one).
    while (index < count && internalCompare(comparator.get(), parentPath.get(),
                                            items[static_cast<size_t>(index)]->getData().get(), element.get()) == 0)
        ++index;
    return index;
}

bool AbstractTreeViewer::itemExists(const Items& items, const Ref<Object>& element) {
    // With the element map, no mapped item means no such row, and a single item counts only when
    // it has the same parent item as the given rows; several items, or one that is not an Item,
    // fall through to the linear scan.
    if (usingElementMap()) {
        Widgets found = findItems(element.get());
        if (found.empty()) return false;
        if (found.size() == 1 && !items.empty())
            if (Item* item = asItem(found[0].get())) return getParentItem(item) == getParentItem(items[0].get());
    }
    for (const auto& item : items)
        if (Ref<Object> data = item->getData(); data && data->opEquals(element.get())) return true;
    return false;
}

Ref<TreePath> AbstractTreeViewer::internalGetSorterParentPath(Widget* widget, ViewerComparator* comparator) {
    // Only a path sorter takes a parent path, and the control gives none.
    if (!dynamic_cast<TreePathViewerSorter*>(comparator)) return nullptr;
    Item* item = asItem(widget);
    return item ? getTreePathFromItem(item) : nullptr;
}

int AbstractTreeViewer::internalCompare(ViewerComparator* comparator, const TreePath* parentPath, const Object* e1,
                                        const Object* e2) {
    // A path sorter compares under the parent path; any other comparator without it.
    if (auto* pathSorter = dynamic_cast<TreePathViewerSorter*>(comparator))
        return pathSorter->compare(this, parentPath, e1, e2);
    return comparator->compare(this, e1, e2);
}

void AbstractTreeViewer::remove(const Elements& elementsOrTreePaths) {
    assertElementsNotNull(elementsOrTreePaths);
    // An empty list, or a busy viewer, leaves everything untouched, the selection included.
    if (elementsOrTreePaths.empty() || checkBusy()) return;
    preservingSelection([&] { internalRemove(elementsOrTreePaths); });
}

void AbstractTreeViewer::remove(const Ref<Object>& parentElementOrTreePath, const Elements& elements) {
    assertElementsNotNull(elements);
    if (elements.empty() || checkBusy()) return;
    preservingSelection([&] { internalRemove(parentElementOrTreePath, elements); });
}

void AbstractTreeViewer::internalRemove(const Ref<Object>& parentElementOrTreePath, const Elements& elements) {
    Ref<CustomHashtable> gone = newHashtable(static_cast<int>(2 * elements.size() + 1));
    for (const auto& e : elements) gone->put(e, e);
    Ref<Object> parent = parentElementOrTreePath;
    if (auto path = cast<TreePath>(parent)) parent = path->getLastSegment();
    Widgets widgets = internalIsInputOrEmptyPath(parentElementOrTreePath) ? Widgets{Ref<Widget>(getControl())}
                                                                          : internalFindItems(parentElementOrTreePath);
    for (const auto& w : widgets) {
        // Widgets that are already disposed are skipped.
        if (w->isDisposed()) continue;
        Items children = getChildren(w.get());
        // A parent showing only its placeholder has no rows to remove; its expand button is
        // refreshed instead.
        if (Item* item = asItem(w.get()); item && children.size() == 1 && !children[0]->getData()) {
            updatePlus(item, parent);
            continue;
        }
        // Only direct children are removed.
        for (auto& child : children)
            if (Ref<Object> data = child->getData(); data && gone->containsKey(data.get())) disposeItem(child.get());
    }
}

void AbstractTreeViewer::internalRemove(const Elements& elementsOrTreePaths) {
    Ref<Object> input = getInput();
    for (const auto& arg : elementsOrTreePaths) {
        // Removing the input clears the viewer and ends the call; the elements after it are not
        // processed.
        if (equals(arg.get(), input.get())) {
            setInput(nullptr);
            return;
        }
        Widgets items = internalFindItems(arg);
        // Every item that shows the element is disposed.
        if (!items.empty()) {
            for (auto& w : items)
                if (Item* item = asItem(w.get()); item && !item->isDisposed()) disposeItem(item);
            continue;
        }
        // An element without an item may sit under a parent whose children were never made, so
        // that parent's expand button is refreshed to follow the provider; the root, the input and
        // an empty path are skipped.
        Ref<Object> parent = getParentElement(arg);
        if (!parent || equals(parent.get(), getRoot().get()) || internalIsInputOrEmptyPath(parent)) continue;
        for (auto& w : internalFindItems(parent))
            if (Item* item = asItem(w.get())) updatePlus(item, parent);
    }
}

// ---- Expansion state and navigation --------------------------------------------------------------

void AbstractTreeViewer::setExpandedElements(const Elements& elements) {
    assertElementsNotNull(elements);
    if (checkBusy()) return;
    Ref<CustomHashtable> wanted = newHashtable(static_cast<int>(2 * elements.size() + 1));
    for (const auto& e : elements) {
        // Each element's items are made first, without opening anything, so the walk below can
        // reach them.
        internalExpand(e, false);
        wanted->put(e, e);
    }
    std::function<void(Widget*)> walk = [&](Widget* widget) {
        for (auto& child : getChildren(widget)) {
            Ref<Object> data = child->getData();
            if (!data) continue;
            // A matched element is taken out of the table, so only its first row met in pre-order
            // opens; every other visited row is closed.
            const bool expand = wanted->remove(data.get()) != nullptr;
            if (expand != getExpanded(child.get())) {
                if (expand) createChildren(child.get());
                setExpanded(child.get(), expand);
            }
            if (wanted->size() > 0) walk(child.get());
        }
    };
    walk(getControl());
}

Ref<Item> AbstractTreeViewer::getNextItem(Item* item, bool includeChildren) {
    if (!item) return nullptr;
    // An open item's first child comes next.
    if (includeChildren && getExpanded(item)) {
        Items children = getChildren(item);
        if (!children.empty()) return children.front();
    }
    Ref<Item> parent = getParentItem(item);
    // Siblings are found through the parent item; an item without one yields null.
    if (!parent) return nullptr;
    Items siblings = getChildren(parent.get());
    // Otherwise the next sibling; for the last child, the search climbs to the parent's next
    // sibling without entering the parent's children again.
    for (size_t i = 0; i + 1 < siblings.size(); ++i)
        if (siblings[i].get() == item) return siblings[i + 1];
    return getNextItem(parent.get(), false);
}

Ref<Item> AbstractTreeViewer::getPreviousItem(Item* item) {
    Ref<Item> parent = item ? getParentItem(item) : nullptr;
    if (!parent) return nullptr;
    Items siblings = getChildren(parent.get());
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const Ref<Item>& s) { return s.get() == item; });
    // The first child's previous row is its parent; an item not found among its parent's children
    // also yields the parent.
    if (it == siblings.begin() || it == siblings.end()) return parent;
    Ref<Item> previous = *(it - 1);
    // From the previous sibling, down through its last children while they are open, to the
    // deepest last row showing.
    for (Items children; getExpanded(previous.get()) && !(children = getChildren(previous.get())).empty();)
        previous = children.back();
    return previous;
}

// ---- Selection -----------------------------------------------------------------------------------

Ref<ISelection> AbstractTreeViewer::getSelection() {
    Control* control = getControl();
    // A missing or disposed control gives the empty selection.
    if (!control || control->isDisposed()) return TreeSelection::EMPTY();
    std::vector<Ref<TreePath>> paths;
    for (auto& item : getSelectedItems())
        if (item->getData()) paths.push_back(getTreePathFromItem(item.get()));
    return make<TreeSelection>(std::move(paths), getComparer());
}

Elements AbstractTreeViewer::getSelectionFromWidget() {
    Elements out;
    for (auto& item : getSelectedItems())
        if (Ref<Object> data = item->getData()) out.push_back(data);
    return out;
}

void AbstractTreeViewer::setSelectionToWidget(const Ref<ISelection>& selection, Reveal reveal) {
    // A tree selection is turned into its paths, so each one can find its own row.
    if (auto tree = cast<ITreeSelection>(selection)) {
        Elements paths;
        for (auto& p : tree->getPaths()) paths.push_back(p);
        setSelectionToWidget(&paths, reveal);
        return;
    }
    StructuredViewer::setSelectionToWidget(selection, reveal);
}

void AbstractTreeViewer::setSelectionToWidget(const Elements* elementsOrPaths, Reveal reveal) {
    Items selected;
    if (elementsOrPaths) {
        for (const auto& entry : *elementsOrPaths) {
            // Each entry's item is made to exist without its ancestors being opened.
            Ref<Widget> w = internalExpand(entry, false);
            if (!asItem(w.get()))
                if (auto path = cast<TreePath>(entry)) w = internalExpand(path->getLastSegment(), false);
            if (Item* item = asItem(w.get())) selected.push_back(Ref<Item>(item));
        }
    }
    setSelectedItems(selected);
    // Rows are shown in reverse, so the first selected row is the last one scrolled to.
    if (reveal == Reveal::Yes)
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) showItem(it->get());
}

void AbstractTreeViewer::reveal(const Ref<Object>& elementOrTreePath) {
    Assert::isNotNull(elementOrTreePath.get());
    // The ancestors are opened so the row can be shown.
    if (Item* item = asItem(internalExpand(elementOrTreePath, true).get())) showItem(item);
}

void AbstractTreeViewer::handleDoubleSelect(Event* event) {
    Control* control = getControl();
    if (!control || control->isDisposed()) return;
    Item* item = event ? asItem(event->item.get()) : nullptr;
    Ref<ISelection> selection;
    // An event without a usable row falls back on the widget's current selection, which
    // updateSelection is given; otherwise the clicked row's path alone is the selection.
    if (!item || item->isDisposed() || !item->getData()) {
        selection = getSelection();
        updateSelection(selection);
    } else {
        selection = make<TreeSelection>(getTreePathFromItem(item));
    }
    fireDoubleClick(DoubleClickEvent(this, selection));
}

// ---- Expansion events ----------------------------------------------------------------------------

std::string TreeExpansionEvent::toString() const {
    // A null source is written as "null".
    return "kitx.ui.viewers.TreeExpansionEvent[source=" + (source_ ? source_->toString() : std::string("null")) + "]";
}

void AbstractTreeViewer::handleTreeExpand(Event* event) {
    Item* item = event ? asItem(event->item.get()) : nullptr;
    if (!item) return;
    // Children are made before the listeners hear of the expansion; a row without an element
    // reports nothing.
    createChildren(item);
    if (Ref<Object> data = item->getData()) fireTreeExpanded(TreeExpansionEvent(this, data));
}

void AbstractTreeViewer::handleTreeCollapse(Event* event) {
    Item* item = event ? asItem(event->item.get()) : nullptr;
    if (!item) return;
    // A row without an element reports no collapse.
    if (Ref<Object> data = item->getData()) fireTreeCollapsed(TreeExpansionEvent(this, data));
}

void AbstractTreeViewer::fireTreeExpanded(const TreeExpansionEvent& event) {
    BusyScope busy(this);
    notifySafely<ITreeViewerListener>(*treeListeners_, [&](auto& l) { l.treeExpanded(event); });
}

void AbstractTreeViewer::fireTreeCollapsed(const TreeExpansionEvent& event) {
    BusyScope busy(this);
    notifySafely<ITreeViewerListener>(*treeListeners_, [&](auto& l) { l.treeCollapsed(event); });
}

}  // namespace kitx::ui::viewers
