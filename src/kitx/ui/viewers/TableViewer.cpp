/*
 * Adapts a table-shaped widget to the structured viewer: rows hold elements, and the map from
 * elements to rows is kept in step as rows are added, inserted, removed, cleared and refreshed.
 * AbstractTableViewer carries all the logic and reaches the widget only through the do* methods,
 * which TableViewer forwards to a Table. In a virtual table the VirtualManager keeps a cache of
 * elements by row index, and a SetData listener fills each row from that cache, or from a lazy
 * content provider, when the table asks for it. Selection and refresh both have separate virtual
 * paths that read the cache or call the lazy provider row by row.
 */
#include "kitx/ui/viewers/TableViewer.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/viewers/TableViewerEditor.h"

namespace kitx::ui::viewers {

using kit::KIT;
using kit::kithelper::cast;
using kit::kithelper::WeakRef;
using kit::widgets::Control;
using kit::widgets::Event;
using kit::widgets::Item;
using kit::widgets::Table;
using kit::widgets::TableItem;
using kit::widgets::Widget;
using kitx::core::runtime::Assert;

namespace {
Item* asItem(Widget* w) { return dynamic_cast<Item*>(w); }

}  // namespace

// ---- Abstract table viewer -----------------------------------------------------------------------

Ref<ILazyContentProvider> AbstractTableViewer::lazyProvider() const {
    return cast<ILazyContentProvider>(getContentProvider());
}

void AbstractTableViewer::hookControl(Control* control) {
    ColumnViewer::hookControl(control);
    // Only a table created with the VIRTUAL style gets a virtual manager; every later virtual
    // branch tests virtualManager_ or isVirtual().
    if (control->getStyle() & KIT::VIRTUAL) virtualManager_ = VirtualManager::create(this);
}

// ---- Virtual manager -----------------------------------------------------------------------------

Ref<AbstractTableViewer::VirtualManager> AbstractTableViewer::VirtualManager::create(AbstractTableViewer* viewer) {
    Ref<VirtualManager> manager(new VirtualManager(viewer));
    // A weak reference, so the listener held by the control does not keep the viewer alive; a
    // viewer already gone, or one without a manager, makes the event a no-op.
    WeakRef<Object> self(static_cast<Object*>(viewer));
    viewer->hookUntilEnd(viewer->getControl(), KIT::SetData, kit::widgets::Listener::dgListener([self](Event* e) {
                             auto v = cast<AbstractTableViewer>(self.lock());
                             if (!v || !v->virtualManager_) return;
                             Item* item = asItem(e->item.get());
                             // The row's own index when the event names an item, else the index
                             // the event carries.
                             const int index = item ? v->doIndexOf(item) : e->index;
                             Ref<Object> element = v->virtualManager_->resolveElement(index);
                             if (!element) {
                                 if (auto provider = v->lazyProvider()) {
                                     // Cleared, not set: the provider's replace must be
                                     // served.
                                     BusyScope notBusy(v.get(), false);
                                     // The busy flag is lowered for this call only, so the
                                     // replace() the provider makes in answer passes checkBusy().
                                     provider->updateElement(index);
                                 }
                                 return;  // a row without an element stays empty
                             }
                             // Ties the row to the element in the map before its label is written.
                             v->associate(element, item);
                             v->updateItem(item, element);
                         }));
    return manager;
}

Ref<Object> AbstractTableViewer::VirtualManager::resolveElement(int index) {
    // Any index outside the cache, negative or past its end, yields null rather than failing.
    if (index < 0 || index >= static_cast<int>(cachedElements_.size())) return nullptr;
    return cachedElements_[static_cast<size_t>(index)];
}

void AbstractTableViewer::VirtualManager::notVisibleAdded(const Ref<Object>& element, int index) {
    const int count = viewer_->doGetItemCount();
    adjustCacheSize(count);
    // The position is clamped to the row count, after the cache was sized to that count; for
    // example a count of 3 and an index of 5 put the element at 3, and the table then grows to 4
    // rows.
    const size_t at = static_cast<size_t>(std::clamp(index, 0, count));
    cachedElements_.insert(cachedElements_.begin() + static_cast<std::ptrdiff_t>(at), element);
    viewer_->doSetItemCount(count + 1);
}

void AbstractTableViewer::VirtualManager::removeIndices(std::vector<int> indices) {
    // Sorting and dropping duplicates before erasing from the back keeps each remaining index
    // valid; for example [2, 0, 2] becomes [0, 2], and 2 is erased before 0.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        if (*it >= 0 && *it < static_cast<int>(cachedElements_.size()))
            cachedElements_.erase(cachedElements_.begin() + *it);
}

void AbstractTableViewer::VirtualManager::removeIndicesFromTo(int from, int to) {
    // The range is inclusive at both ends and is clamped to the cache; an empty or inverted range
    // erases nothing.
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(cachedElements_.size()) - 1);
    if (from > to) return;
    cachedElements_.erase(cachedElements_.begin() + from, cachedElements_.begin() + to + 1);
}

// Linear scan returning the first cached entry equal to the element, skipping empty slots; -1 when
// none matches.
int AbstractTableViewer::VirtualManager::find(const Object* element) {
    for (size_t i = 0; i < cachedElements_.size(); ++i)
        if (cachedElements_[i] && kit::kithelper::objectsEqual(cachedElements_[i].get(), element))
            return static_cast<int>(i);
    return -1;
}

void AbstractTableViewer::VirtualManager::adjustCacheSize(int count) {
    // A negative count is ignored; growing pads the cache with null entries, which are rows whose
    // element is not yet known.
    if (count >= 0 && static_cast<size_t>(count) != cachedElements_.size())
        cachedElements_.resize(static_cast<size_t>(count));
}

void AbstractTableViewer::inputChanged(const Ref<Object>&, const Ref<Object>&) {
    RedrawOff quiet(getControl());
    // The root is rebuilt inside preservingSelection so the old selection is put back where its
    // elements still have rows.
    preservingSelection([&] { internalRefresh(getRoot()); });
}

void AbstractTableViewer::assertContentProviderType(const Ref<IContentProvider>& provider) {
    // A table accepts either a structured provider or a lazy provider; any other kind fails the
    // assertion.
    Assert::isTrue(cast<IStructuredContentProvider>(provider) || cast<ILazyContentProvider>(provider));
}

Elements AbstractTableViewer::getRawChildren(const Ref<Object>& parent) {
    Assert::isTrueWithMessage(!lazyProvider(), "Cannot get raw children with an ILazyContentProvider");
    // The viewer stays busy while the provider answers, so calls the provider makes back into the
    // viewer are refused.
    BusyScope busy(this, true);
    return StructuredViewer::getRawChildren(parent);
}

Ref<Widget> AbstractTableViewer::doFindInputItem(const Object* element) {
    Ref<Object> root = getRoot();
    // The control itself stands for the root input.
    return root && equals(root.get(), element) ? Ref<Widget>(getControl()) : nullptr;
}

Ref<Widget> AbstractTableViewer::doFindItem(const Object* element) {
    // A linear scan over every row, comparing row data with equals(); the first match is returned.
    for (auto& item : doGetItems())
        if (Ref<Object> data = item->getData(); data && equals(data.get(), element)) return item;
    return nullptr;
}

void AbstractTableViewer::doUpdateItem(Widget* widget, const Ref<Object>& element, bool fullMap) {
    Item* item = asItem(widget);
    if (!item) return;
    BusyScope busy(this, true);
    // With fullMap the base associate() is used; otherwise the row's previous element is unmapped
    // from this row alone before the new element is stored and mapped.
    if (fullMap) {
        associate(element, item);
    } else {
        if (Ref<Object> old = item->getData()) unmapElement(old.get(), item);
        item->setData(element);
        mapElement(element, item);
    }
    // Column labels are written only while the row is still alive.
    if (!item->isDisposed()) updateColumns(item, element);
}

Elements AbstractTableViewer::getSelectionFromWidget() {
    if (isVirtual()) return virtualSelection();
    Elements out;
    for (auto& item : doGetSelection())
        if (Ref<Object> data = item->getData()) out.push_back(data);
    return out;
}

Ref<Object> AbstractTableViewer::getElementAt(int index) {
    if (index < 0 || index >= doGetItemCount()) return nullptr;
    return doGetItem(index)->getData();
}

void AbstractTableViewer::reveal(const Ref<Object>& element) {
    Assert::isNotNull(element.get());
    // An element that has no row is not revealed, and no error is raised.
    if (Item* item = asItem(findItem(element.get()).get())) doShowItem(item);
}

// ---- Add, insert, remove, replace ----------------------------------------------------------------

int AbstractTableViewer::indexForElement(const Ref<Object>& element) {
    // Without a comparator, new elements go to the end. With one, a binary search runs over the
    // rows' data and equal elements are placed after their run; for example rows [1, 3, 3, 5] and
    // element 3 probe mid 1, which is equal, and then step to 3.
    Ref<ViewerComparator> comparator = getComparator();
    const int count = doGetItemCount();
    if (!comparator) return count;
    int min = 0, max = count - 1;
    while (min <= max) {
        const int mid = (min + max) / 2;
        const int c = comparator->compare(this, doGetItem(mid)->getData().get(), element.get());
        if (c == 0) {
            int i = mid + 1;
            while (i < count && comparator->compare(this, doGetItem(i)->getData().get(), element.get()) == 0) ++i;
            return i;
        }
        if (c < 0)
            min = mid + 1;
        else
            max = mid - 1;
    }
    // When no row is equal, min is the insertion point; for example rows [1, 3, 5] and element 4
    // end with min 2.
    return min;
}

void AbstractTableViewer::createItem(const Ref<Object>& element, int index) {
    if (virtualManager_) {
        // A virtual row is filled when shown: keep the element for it; the
        // rows after it move down and ask again.
        virtualManager_->notVisibleAdded(element, index);
        // Clearing every row makes the table ask for data again, so shifted rows are refilled from
        // the cache by the SetData listener.
        doClearAll();
        return;
    }
    Ref<ViewerRow> row = internalCreateNewRowPart(0, index);
    // In a plain table the new row is created at the index and then labelled and mapped.
    updateItem(row->getItem(), element);
}

void AbstractTableViewer::add(const Elements& elements) {
    assertElementsNotNull(elements);
    if (checkBusy()) return;
    // Only elements that pass every filter are added, each at the index the comparator picks.
    for (const auto& e : filter(elements)) createItem(e, indexForElement(e));
}

void AbstractTableViewer::insert(const Ref<Object>& element, int position) {
    // As add, which a sorted or filtered table takes: no row without element.
    Assert::isNotNull(element.get());
    applyEditorValue();  // an open edit is saved before the rows move
    if (getComparator() || hasFilters()) {
        add(element);
        return;
    }
    // A position of -1 means after the last row.
    if (position == -1) position = doGetItemCount();
    if (checkBusy()) return;
    createItem(element, position);
}

void AbstractTableViewer::remove(const Elements& elements) {
    assertElementsNotNull(elements);
    // An empty list does nothing; the removal runs inside preservingSelection so the elements that
    // survive stay selected.
    if (checkBusy() || elements.empty()) return;
    preservingSelection([&] { internalRemove(elements); });
}

void AbstractTableViewer::internalRemove(const Elements& elements) {
    Ref<Object> input = getInput();
    for (const auto& e : elements) {
        // When any element is the input itself, the input is cleared with busy lowered, so
        // setInput() is not refused, and nothing else is removed.
        if (!equals(e.get(), input.get())) continue;
        BusyScope notBusy(this, false);
        setInput(nullptr);
        return;
    }
    std::vector<int> indices;
    for (const auto& e : elements) {
        if (Item* item = asItem(findItem(e.get()).get())) {
            disassociate(item);
            indices.push_back(doIndexOf(item));
        } else if (virtualManager_) {
            // In a virtual table an element without a row can still sit in the cache; its cache
            // index is removed as well.
            if (int at = virtualManager_->find(e.get()); at >= 0) indices.push_back(at);
        }
    }
    // The cache is cut at the same indices as the table so that cache positions keep matching
    // rows.
    if (virtualManager_) virtualManager_->removeIndices(indices);
    doRemove(indices);
    if (doGetItemCount() == 0) doRemoveAll();
}

void AbstractTableViewer::setItemCount(int count) {
    if (checkBusy()) return;
    const int old = doGetItemCount();
    if (count < old) {
        // Rows that go take their elements out of the map first.
        for (int i = count; i < old; ++i)
            if (Ref<Item> row = doGetItem(i); row->getData()) disassociate(row.get());
    }
    doSetItemCount(count);
    // Rows past the cache have no element yet: the cache is only cut to the
    // rows the table kept (a count the table clamped is no size to pad it to).
    if (virtualManager_) {
        const int rows = doGetItemCount();
        // The cache is only shrunk here, never padded; extra rows get their elements through
        // replace() or the SetData listener.
        if (rows >= 0 && static_cast<size_t>(rows) < virtualManager_->cachedElements().size())
            virtualManager_->adjustCacheSize(rows);
    }
    getControl()->redraw();
}

void AbstractTableViewer::replace(const Ref<Object>& element, int index) {
    if (checkBusy()) return;
    // An index outside the rows is ignored; otherwise the row is mapped to the element and
    // relabelled.
    if (index < 0 || index >= doGetItemCount()) return;
    Ref<Item> row = doGetItem(index);
    updateItem(row.get(), element);
}

void AbstractTableViewer::clear(int index) {
    Ref<Item> row = doGetItem(index);
    // The row's element leaves the map before the widget clears the row.
    if (row->getData()) disassociate(row.get());
    doClear(index);
}

// ---- Refresh and selection -----------------------------------------------------------------------

void AbstractTableViewer::internalRefresh(const Ref<Object>& element, bool updateLabels) {
    applyEditorValue();  // an open edit is saved, not lost with its row
    // A null element or the root rebuilds every row; any other element only relabels its row, and
    // only when it has one.
    if (!element || equals(element.get(), getRoot().get())) {
        if (isVirtual())
            internalVirtualRefreshAll();
        else
            internalRefreshAll(updateLabels);
        return;
    }
    if (Ref<Widget> row = findItem(element.get()); asItem(row.get())) updateItem(row.get(), element);
}

void AbstractTableViewer::internalRefreshAll(bool updateLabels) {
    // Rows are matched to the sorted, filtered children by position: equal pairs are kept,
    // mismatched rows are cleared, rows beyond the children are dropped, and missing rows are
    // created. For example rows [a, b, c, d] and children [a, x, c] keep a and c, clear b, drop d
    // and then write x into row 1.
    Elements children = getSortedChildren(getRoot());
    std::vector<Ref<Item>> items = doGetItems();
    const size_t min = std::min(children.size(), items.size());
    for (size_t i = 0; i < min; ++i) {
        Item* row = items[i].get();
        if (equals(children[i].get(), row->getData().get())) {
            if (updateLabels)
                updateItem(row, children[i]);
            else
                associate(children[i], row);
        } else {
            // A mismatched row is unmapped and emptied now and refilled in the later pass, so rows
            // are not created or removed for it.
            if (row->getData()) disassociate(row);
            doClear(static_cast<int>(i));
        }
    }
    if (items.size() > min) {
        // Surplus rows are unmapped from the last backwards, then removed as one range.
        for (size_t i = items.size(); i-- > min;)
            if (items[i]->getData()) disassociate(items[i].get());
        doRemove(static_cast<int>(min), static_cast<int>(items.size()) - 1);
    }
    if (doGetItemCount() == 0) doRemoveAll();
    for (size_t i = 0; i < min; ++i)
        if (!items[i]->getData()) updateItem(items[i].get(), children[i]);
    for (size_t i = min; i < children.size(); ++i) createItem(children[i], static_cast<int>(i));
}

void AbstractTableViewer::internalVirtualRefreshAll() {
    Ref<Object> root = getRoot();
    // Only a structured provider with an input reloads the cache and sets the row count; a lazy
    // provider keeps the count it set through setItemCount().
    if (!lazyProvider() && cast<IStructuredContentProvider>(getContentProvider()) && root) {
        virtualManager_->setCachedElements(getSortedChildren(root));
        doSetItemCount(static_cast<int>(virtualManager_->cachedElements().size()));
    }
    doClearAll();  // every visible row asks again
}

void AbstractTableViewer::setSelectionToWidget(const Elements* elements, Reveal reveal) {
    if (!elements) {
        doDeselectAll();
        return;
    }
    if (isVirtual()) {
        virtualSetSelectionToWidget(*elements, reveal);
        return;
    }
    if (reveal == Reveal::Yes) {
        std::vector<Ref<Item>> rows;
        for (const auto& e : *elements)
            if (Item* item = asItem(findItem(e.get()).get())) rows.push_back(Ref<Item>(item));
        doSetSelection(rows);
        return;
    }
    doDeselectAll();
    std::vector<int> indices;
    std::vector<Ref<Item>> items = doGetItems();
    // Each element selects at most its first matching row, found by a scan over all rows; elements
    // without a row are ignored.
    for (const auto& e : *elements)
        for (size_t i = 0; i < items.size(); ++i)
            if (Ref<Object> data = items[i]->getData(); data && equals(data.get(), e.get())) {
                indices.push_back(static_cast<int>(i));
                break;
            }
    if (!indices.empty()) doSelect(indices);
}

Elements AbstractTableViewer::virtualSelection() {
    Ref<ILazyContentProvider> lazy = lazyProvider();
    Elements out;
    for (int index : doGetSelectionIndices()) {
        Ref<Object> element;
        // A lazy provider writes the row through replace(), so the element is then read back from
        // the row itself.
        if (lazy) {
            BusyScope notBusy(this, false);  // the provider answers through replace
            lazy->updateElement(index);
        } else {
            element = virtualManager_->resolveElement(index);
        }
        // Row data is also the fallback when the cache has no entry for the index.
        if (!element && index < doGetItemCount()) element = doGetItem(index)->getData();
        if (element) out.push_back(element);
    }
    return out;
}

void AbstractTableViewer::virtualSetSelectionToWidget(const Elements& elements, Reveal reveal) {
    std::vector<int> indices;
    Ref<Item> firstRow;
    Elements wanted;
    for (const auto& e : elements) {
        // Elements that already have rows are selected directly; the rest are searched for below.
        if (Ref<Widget> w = findItem(e.get()); Item* row = asItem(w.get())) {
            if (!firstRow) firstRow = Ref<Item>(row);
            indices.push_back(doIndexOf(row));
        } else {
            wanted.push_back(e);
        }
    }
    // Removes one matching entry, so each wanted element selects a single row even if it appears
    // in several.
    auto takeWanted = [&](const Object* element) {
        auto it =
            std::find_if(wanted.begin(), wanted.end(), [&](const Ref<Object>& w) { return equals(w.get(), element); });
        if (it == wanted.end()) return false;
        wanted.erase(it);
        return true;
    };
    if (Ref<ILazyContentProvider> lazy = lazyProvider()) {
        // Rows are filled from the top one at a time until every wanted element is found or the
        // rows run out.
        for (int i = 0; !wanted.empty() && i < doGetItemCount(); ++i) {
            {
                BusyScope notBusy(this, false);  // the provider answers through replace
                lazy->updateElement(i);
            }
            Ref<Item> row = doGetItem(i);
            if (Ref<Object> data = row->getData(); data && takeWanted(data.get())) indices.push_back(i);
        }
    } else {
        const Elements& cache = virtualManager_->cachedElements();
        for (size_t i = 0; !wanted.empty() && i < cache.size(); ++i) {
            const Ref<Object>& cached = cache[i];
            if (!cached || !takeWanted(cached.get())) continue;
            indices.push_back(static_cast<int>(i));
            (void)doGetItem(static_cast<int>(i))->getText();  // the table asks for the row's data
        }
    }
    doDeselectAll();
    if (!indices.empty()) doSelect(indices);
    // Only a row that already existed is shown; rows found by the scans are selected without being
    // revealed.
    if (reveal == Reveal::Yes && firstRow) doShowItem(firstRow.get());
}

Ref<Widget> AbstractTableViewer::getColumnViewerOwner(int columnIndex) {
    const int count = doGetColumnCount();
    // Index 0 is valid even for a table without columns and then returns the control; for example
    // with 0 columns, index 1 gives null.
    if (columnIndex < 0 || (columnIndex > 0 && columnIndex >= count)) return nullptr;
    if (count == 0) return Ref<Widget>(getControl());
    return doGetColumn(columnIndex);
}

// ---- Table viewer --------------------------------------------------------------------------------

Ref<TableViewer> TableViewer::create(kit::widgets::Composite* parent, int style) {
    return create(Table::create(parent, style).get());
}

Ref<TableViewer> TableViewer::create(Table* table) {
    Ref<TableViewer> viewer(new TableViewer(table));
    // Hooking after construction lets virtual calls such as getControl() reach TableViewer's
    // overrides, which they could not do from inside the constructor.
    viewer->hookControl(table);  // second phase: registers the viewer's relays
    return viewer;
}

TableViewer::TableViewer(Table* table) : table_(table) {}

Control* TableViewer::getControl() const { return table_.get(); }

int TableViewer::doIndexOf(Item* item) { return table_->indexOf(static_cast<TableItem*>(item)); }
int TableViewer::doGetItemCount() { return table_->getItemCount(); }
void TableViewer::doSetItemCount(int count) { table_->setItemCount(count); }

std::vector<Ref<Item>> TableViewer::doGetItems() {
    auto items = table_->getItems();
    return std::vector<Ref<Item>>(items.begin(), items.end());
}

Ref<Item> TableViewer::doGetItem(int index) { return table_->getItem(index); }

std::vector<Ref<Item>> TableViewer::doGetSelection() {
    auto items = table_->getSelection();
    return std::vector<Ref<Item>>(items.begin(), items.end());
}

void TableViewer::doClearAll() { table_->clearAll(); }
void TableViewer::doRemove(int start, int end) { table_->removeRange(start, end); }
void TableViewer::doRemoveAll() { table_->removeAll(); }
void TableViewer::doRemove(const std::vector<int>& indices) {
    // An empty list makes no call on the table.
    if (!indices.empty()) table_->removeIndices(indices);
}
void TableViewer::doShowItem(Item* item) { table_->showItem(static_cast<TableItem*>(item)); }
void TableViewer::doDeselectAll() { table_->deselectAll(); }

void TableViewer::doSetSelection(const std::vector<Ref<Item>>& items) {
    std::vector<TableItem*> raw;
    for (const auto& i : items) raw.push_back(static_cast<TableItem*>(i.get()));
    table_->setSelectionItems(raw);  // deselects, selects, focuses and shows
}

void TableViewer::doSetSelection(const std::vector<int>& indices) { table_->setSelectionIndices(indices); }
void TableViewer::doShowSelection() { table_->showSelection(); }

void TableViewer::doClear(int index) { table_->clear(index); }
void TableViewer::doSelect(const std::vector<int>& indices) { table_->selectIndices(indices); }

Ref<ViewerRow> TableViewer::internalCreateNewRowPart(int style, int index) {
    Ref<TableItem> item =
        index < 0 ? TableItem::create(table_.get(), style) : TableItem::create(table_.get(), style, index);
    return getViewerRowFromItem(item.get());
}

bool TableViewer::isVirtual() { return (table_->getStyle() & KIT::VIRTUAL) != 0; }

std::vector<int> TableViewer::doGetSelectionIndices() { return table_->getSelectionIndices(); }

Ref<Widget> TableViewer::doGetColumn(int index) { return table_->getColumn(index); }

void TableViewer::doResetItem(Item* item) {
    auto* row = static_cast<TableItem*>(item);
    // A table without columns still has column 0 to clear.
    const int columns = std::max(1, table_->getColumnCount());
    for (int i = 0; i < columns; ++i) {
        row->setTextAt(i, "");
        // Images are reset only where one is set.
        if (row->getImageAt(i)) row->setImageAt(i, nullptr);
    }
}

void TableViewer::refresh(const Ref<Object>& element, bool updateLabels, Reveal reveal) {
    if (checkBusy()) return;
    // An open cell editor is cancelled before the rows it edits are rebuilt.
    if (isCellEditorActive()) cancelEditing();
    preservingSelection([&] { internalRefresh(element, updateLabels); }, reveal);
}

Ref<ViewerRow> TableViewer::getViewerRowFromItem(Widget* item) {
    auto* tableItem = dynamic_cast<TableItem*>(item);
    // Items that are not table items have no viewer row.
    if (!tableItem) return nullptr;
    // A label update writes through the shared row: this request gets one of its own.
    if (isSharedRowHeld()) return kit::kithelper::make<TableViewerRow>(tableItem);
    // Otherwise the single cached row object is pointed at the new item and returned, so callers
    // must not keep it across requests.
    if (!cachedRow_)
        cachedRow_ = kit::kithelper::make<TableViewerRow>(tableItem);
    else
        cachedRow_->setItem(tableItem);
    return cachedRow_;
}

Ref<Item> TableViewer::getItemAt(const kit::graphics::Point& point) { return itemAtPoint(table_.get(), point); }

int TableViewer::doGetColumnCount() { return table_->getColumnCount(); }

Ref<ColumnViewerEditor> TableViewer::createViewerEditor() {
    // Cell editing here has no tabbing between cells.
    return kit::kithelper::make<TableViewerEditor>(
        this, kit::kithelper::make<ColumnViewerEditorActivationStrategy>(this), ColumnViewerEditor::TABBING_NONE);
}

}  // namespace kitx::ui::viewers
