// Table viewers: a flat list of rows, one element per row, filled from an
// IStructuredContentProvider (all elements at once) or, for a VIRTUAL table,
// from an ILazyContentProvider (one row at a time, when it is about to be
// shown). The abstract viewer works through item operations; TableViewer
// supplies them over the toolkit's Table.
#pragma once

#include "kitx/ui/viewers/ColumnViewer.h"
#include "kitx/ui/viewers/TableViewerRow.h"

namespace kit::widgets {
class Composite;
class Table;
}  // namespace kit::widgets

namespace kitx::ui::viewers {

class AbstractTableViewer : public ColumnViewer {
public:
    // The element cache of a VIRTUAL table (index = row) and its answers to
    // the table's requests for row data.
    class VirtualManager : public Object {
    public:
        // Registers for the table's data requests.
        static Ref<VirtualManager> create(AbstractTableViewer* viewer);
        // The cached element of the row, null beyond the cache.
        virtual Ref<Object> resolveElement(int index);
        // The element goes in at `index`; the table gains a row.
        virtual void notVisibleAdded(const Ref<Object>& element, int index);
        virtual void removeIndices(std::vector<int> indices);
        // Rows from..to (inclusive) leave the cache.
        virtual void removeIndicesFromTo(int from, int to);
        // The first cached index of the element, -1 when absent.
        virtual int find(const Object* element);
        // Cut or padded with rows that have no element yet.
        virtual void adjustCacheSize(int count);
        const Elements& cachedElements() const { return cachedElements_; }
        void setCachedElements(Elements elements) { cachedElements_ = std::move(elements); }

    private:
        explicit VirtualManager(AbstractTableViewer* viewer) : viewer_(viewer) {}
        AbstractTableViewer* viewer_;  // non-owning: the viewer owns its manager
        Elements cachedElements_;
    };

    virtual void add(const Elements& elements);
    void add(const Ref<Object>& element) { add(Elements{element}); }
    // The element of row `index`; null outside the rows or for a row without one.
    virtual Ref<Object> getElementAt(int index);
    // At `position` (-1: at the end); with a sorter or filters set, as add.
    virtual void insert(const Ref<Object>& element, int position);
    virtual void remove(const Elements& elements);
    void remove(const Ref<Object>& element) { remove(Elements{element}); }
    // Lazy tables: the number of rows.
    virtual void setItemCount(int count);
    // Gives row `index` its element and label (the lazy provider's answer).
    virtual void replace(const Ref<Object>& element, int index);
    virtual void clear(int index);
    void reveal(const Ref<Object>& element) override;
    // The control itself without columns, else the table column; null for
    // an index that does not exist.
    Ref<kit::widgets::Widget> getColumnViewerOwner(int columnIndex) override;

protected:
    AbstractTableViewer() = default;

    virtual int doIndexOf(kit::widgets::Item* item) = 0;
    virtual int doGetItemCount() = 0;
    virtual void doSetItemCount(int count) = 0;
    virtual std::vector<Ref<kit::widgets::Item>> doGetItems() = 0;
    virtual Ref<kit::widgets::Item> doGetItem(int index) = 0;
    virtual std::vector<Ref<kit::widgets::Item>> doGetSelection() = 0;
    virtual std::vector<int> doGetSelectionIndices() = 0;
    virtual Ref<kit::widgets::Widget> doGetColumn(int index) = 0;
    // Empties every cell of the row (column 0 when there are no columns).
    virtual void doResetItem(kit::widgets::Item* item) = 0;
    virtual void doClearAll() = 0;
    virtual void doRemove(int start, int end) = 0;
    virtual void doRemoveAll() = 0;
    virtual void doRemove(const std::vector<int>& indices) = 0;
    virtual void doShowItem(kit::widgets::Item* item) = 0;
    virtual void doDeselectAll() = 0;
    virtual void doSetSelection(const std::vector<Ref<kit::widgets::Item>>& items) = 0;
    virtual void doSetSelection(const std::vector<int>& indices) = 0;
    virtual void doShowSelection() = 0;
    virtual void doClear(int index) = 0;
    virtual void doSelect(const std::vector<int>& indices) = 0;
    // The row of a new item at `index` (at the end when negative).
    virtual Ref<ViewerRow> internalCreateNewRowPart(int style, int index) = 0;
    virtual bool isVirtual() = 0;

    void hookControl(kit::widgets::Control* control) override;
    void inputChanged(const Ref<Object>& input, const Ref<Object>& oldInput) override;
    void assertContentProviderType(const Ref<IContentProvider>& provider) override;
    Elements getRawChildren(const Ref<Object>& parent) override;
    Ref<kit::widgets::Widget> doFindInputItem(const Object* element) override;
    Ref<kit::widgets::Widget> doFindItem(const Object* element) override;
    void doUpdateItem(kit::widgets::Widget* item, const Ref<Object>& element, bool fullMap) override;
    Elements getSelectionFromWidget() override;
    void internalRefresh(const Ref<Object>& element) override { internalRefresh(element, true); }
    void internalRefresh(const Ref<Object>& element, bool updateLabels) override;
    using StructuredViewer::setSelectionToWidget;
    void setSelectionToWidget(const Elements* elements, Reveal reveal) override;

    int indexForElement(const Ref<Object>& element);
    void createItem(const Ref<Object>& element, int index);
    void internalRefreshAll(bool updateLabels);
    void internalVirtualRefreshAll();
    void internalRemove(const Elements& elements);
    // A VIRTUAL table: rows without an item yet are found through the cache
    // or, with a lazy provider, by asking for rows in order.
    void virtualSetSelectionToWidget(const Elements& elements, Reveal reveal);
    Elements virtualSelection();

private:
    Ref<ILazyContentProvider> lazyProvider() const;
    // Only for a VIRTUAL table.
    Ref<VirtualManager> virtualManager_;
};

class TableViewer : public AbstractTableViewer {
public:
    static Ref<TableViewer> create(kit::widgets::Composite* parent, int style);
    static Ref<TableViewer> create(kit::widgets::Table* table);

    kit::widgets::Control* getControl() const override;
    kit::widgets::Table* getTable() const { return table_.get(); }

    // Refused while busy; an open cell editor is cancelled first.
    virtual void refresh(const Ref<Object>& element, bool updateLabels, Reveal reveal);
    virtual void refresh(bool updateLabels, Reveal reveal) { refresh(getRoot(), updateLabels, reveal); }
    using AbstractTableViewer::refresh;

    // ---- Rows and columns ----
    // One row object, re-pointed to each item asked for.
    Ref<ViewerRow> getViewerRowFromItem(kit::widgets::Widget* item) override;
    // With one row selected, a point in any of its cells finds it.
    Ref<kit::widgets::Item> getItemAt(const kit::graphics::Point& point) override;
    int doGetColumnCount() override;

protected:
    explicit TableViewer(kit::widgets::Table* table);

    int doIndexOf(kit::widgets::Item* item) override;
    int doGetItemCount() override;
    void doSetItemCount(int count) override;
    std::vector<Ref<kit::widgets::Item>> doGetItems() override;
    Ref<kit::widgets::Item> doGetItem(int index) override;
    std::vector<Ref<kit::widgets::Item>> doGetSelection() override;
    std::vector<int> doGetSelectionIndices() override;
    Ref<kit::widgets::Widget> doGetColumn(int index) override;
    void doResetItem(kit::widgets::Item* item) override;
    void doClearAll() override;
    void doRemove(int start, int end) override;
    void doRemoveAll() override;
    void doRemove(const std::vector<int>& indices) override;
    void doShowItem(kit::widgets::Item* item) override;
    void doDeselectAll() override;
    void doSetSelection(const std::vector<Ref<kit::widgets::Item>>& items) override;
    void doSetSelection(const std::vector<int>& indices) override;
    void doShowSelection() override;
    void doClear(int index) override;
    void doSelect(const std::vector<int>& indices) override;
    Ref<ViewerRow> internalCreateNewRowPart(int style, int index) override;
    bool isVirtual() override;
    // Clicks on a cell of the one selected row; no Tab handling.
    Ref<ColumnViewerEditor> createViewerEditor() override;

private:
    Ref<kit::widgets::Table> table_;
    Ref<TableViewerRow> cachedRow_;
};

}  // namespace kitx::ui::viewers
