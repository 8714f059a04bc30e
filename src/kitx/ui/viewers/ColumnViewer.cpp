/*
 * Gives tree and table viewers their cell-level behaviour. It maps control points to items, rows
 * and cells, makes one ViewerColumn per column owner on first use, and writes labels column by
 * column through those columns. A new column wraps the viewer's label provider. When a cell
 * modifier is set, the column also gets a LegacyEditingSupport, which reads and writes through the
 * cell editors, modifier and column properties. Mouse-downs and double clicks on the control
 * become activation events for the viewer editor made in hookControl. Label writes go through one
 * shared ViewerCell, and labelUpdateHolds_ marks it as taken, so nested or virtual updates use
 * cells of their own.
 */
#include "kitx/ui/viewers/ColumnViewer.h"

#include "kit/KIT.h"
#include "kit/kithelper/Scopes.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Item.h"
#include "kit/widgets/Listener.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/viewers/ColumnViewerEditor.h"
#include "kitx/ui/viewers/EditingSupport.h"
#include "kitx/ui/viewers/ItemRows.h"

namespace kitx::ui::viewers {

using kit::KIT;
using kit::graphics::Point;
using kit::kithelper::cast;
using kit::kithelper::make;
using kit::kithelper::WeakRef;
using kit::widgets::Event;
using kit::widgets::Item;
using kit::widgets::Widget;
using kitx::core::runtime::Assert;

namespace {

// Edits through the viewer's cell editors and cell modifier, one column
// property per column index.
class LegacyEditingSupport : public EditingSupport {
public:
    // index_ selects both the cell editor and the column property, so both lists are read at the
    // same position.
    LegacyEditingSupport(ColumnViewer* viewer, int columnIndex) : EditingSupport(viewer), index_(columnIndex) {}

    Ref<CellEditor> getCellEditor(const Ref<Object>&) override {
        Ref<ColumnViewer> v = getViewer();
        // With no viewer, no cell editors, or index_ past the end, there is no editor: with two
        // editors, column 2 gets null.
        if (!v || !v->getCellEditors() || index_ >= static_cast<int>(v->getCellEditors()->size())) return nullptr;
        return (*v->getCellEditors())[static_cast<size_t>(index_)];
    }
    bool canEdit(const Ref<Object>& element) override {
        Ref<ColumnViewer> v = getViewer();
        const std::string* property = propertyOf(v.get());
        // Without a property the cell is not editable; otherwise the modifier decides by the
        // property name.
        return property && v->getCellModifier()->canModify(element, *property);
    }
    Ref<Object> getValue(const Ref<Object>& element) override {
        Ref<ColumnViewer> v = getViewer();
        const std::string* property = propertyOf(v.get());
        return property ? v->getCellModifier()->getValue(element, *property) : nullptr;
    }
    void setValue(const Ref<Object>& element, const Ref<Object>& value) override {
        Ref<ColumnViewer> v = getViewer();
        // The modifier gets the widget item that findItem returns for the element, not the element
        // itself.
        if (const std::string* property = propertyOf(v.get()))
            v->getCellModifier()->modify(v->findItem(element.get()).get(), *property, value);
    }
    // Answering true lets clearLegacyEditingSetup remove these supports while leaving supports the
    // application set itself.
    bool isLegacySupport() const override { return true; }

private:
    // The column's property, or null when there is none (or no modifier).
    const std::string* propertyOf(ColumnViewer* v) const {
        // The modifier is checked here as well, so callers may dereference getCellModifier once a
        // property is returned.
        if (!v || !v->getCellModifier() || !v->getColumnProperties()) return nullptr;
        const auto& properties = *v->getColumnProperties();
        // With properties {"name", "size"}, index 1 gives "size" and index 2 gives null.
        return index_ < static_cast<int>(properties.size()) ? &properties[static_cast<size_t>(index_)] : nullptr;
    }

    int index_;
};

}  // namespace

// madeColumns_ is held by shared_ptr so the end-of-life lambda below keeps its own reference to
// the list.
ColumnViewer::ColumnViewer()
    : cell_(make<ViewerCell>(nullptr, 0, nullptr)), madeColumns_(std::make_shared<MadeColumns>()) {
    // A control (or column) that outlives the viewer keeps none of its
    // columns: the next viewer made on it makes its own.
    untilEnd([made = madeColumns_] {
        // Pairs whose owner or column has already gone are skipped; only live columns are taken
        // off live owners.
        for (const auto& [owner, column] : *made) {
            auto w = cast<Widget>(owner.lock());
            auto c = cast<ViewerColumn>(column.lock());
            if (w && c) c->takeOff(w.get());
        }
    });
}

// The order matters: hookEditingSupport returns at once unless createViewerEditor has already
// produced an editor.
void ColumnViewer::hookControl(kit::widgets::Control* control) {
    StructuredViewer::hookControl(control);
    viewerEditor_ = createViewerEditor();
    hookEditingSupport(control);
}

void ColumnViewer::hookEditingSupport(kit::widgets::Control* control) {
    if (!viewerEditor_) return;
    // The listener holds the viewer weakly, so events arriving after the viewer has gone are
    // ignored.
    WeakRef<Object> self(static_cast<Object*>(this));
    // A double click also arrives as a second mouse-down: that one is left
    // to the double-click handler.
    auto relay = kit::widgets::Listener::dgListener([self](Event* e) {
        auto v = cast<ColumnViewer>(self.lock());
        if (!v) return;
        // A double click arrives as mouse-down (count 1), mouse-down (count 2), then double-click.
        // The first and the last reach handleMouseDown.
        if (e->type == KIT::MouseDoubleClick || e->count != 2) v->handleMouseDown(e);
    });
    // One relay serves both event types. It looks up viewerEditor_ on each event, so an editor set
    // later by setColumnViewerEditor is used.
    hookUntilEnd(control, KIT::MouseDown, relay);
    hookUntilEnd(control, KIT::MouseDoubleClick, relay);
}

void ColumnViewer::handleMouseDown(Event* event) {
    // The event's x and y are used as control coordinates as they are. A click that hits no cell
    // does nothing.
    Ref<ViewerCell> cell = getCell(Point(event->x, event->y));
    if (!cell) return;
    auto activation = ColumnViewerEditorActivationEvent::fromMouse(cell, event);
    triggerEditorActivationEvent(activation);
}

Ref<ViewerCell> ColumnViewer::getCell(const Point& point) {
    Ref<ViewerRow> row = getViewerRow(point);
    return row ? row->getCell(point) : nullptr;
}

Ref<ViewerRow> ColumnViewer::getViewerRow(const Point& point) {
    Ref<Item> item = getItemAt(point);
    return item ? getViewerRowFromItem(item.get()) : nullptr;
}

Ref<Item> ColumnViewer::getItem(int x, int y) {
    // Unlike getCell and getViewerRow, this takes display coordinates and converts them first. It
    // needs a control.
    Point local = getControl()->toControl(x, y);
    return getItemAt(local);
}

Ref<ViewerColumn> ColumnViewer::getViewerColumn(int columnIndex) {
    Ref<Widget> owner = getColumnViewerOwner(columnIndex);
    if (!owner || owner->isDisposed()) return nullptr;
    // A column already stored on the owner under this key is reused, so repeated calls answer the
    // same column.
    auto column = cast<ViewerColumn>(owner->getKeyedData(ViewerColumn::COLUMN_VIEWER_KEY));
    if (!column) {
        column = ViewerColumn::create(this, owner.get());
        // Only the columns still on a live owner are remembered.
        std::erase_if(*madeColumns_, [](const auto& made) { return made.first.expired() || made.second.expired(); });
        madeColumns_->emplace_back(WeakRef<Object>(static_cast<Object*>(owner.get())),
                                   WeakRef<Object>(static_cast<Object*>(column.get())));
        column->setLabelProvider(CellLabelProvider::createViewerLabelProvider(this, getLabelProvider()),
                                 ProviderHook::Skip);
        setupEditingSupport(columnIndex, column.get());
    }
    // An existing column without support gains legacy editing once a modifier has been set. A
    // later setCellModifier therefore takes effect at the next lookup.
    if (!column->getEditingSupport() && cellModifier_) setupEditingSupport(columnIndex, column.get());
    return column;
}

void ColumnViewer::setupEditingSupport(int columnIndex, ViewerColumn* column) {
    // Does nothing without a cell modifier; with one, it replaces whatever support the column had.
    if (cellModifier_) column->setEditingSupport(make<LegacyEditingSupport>(this, columnIndex));
}

Ref<CellLabelProvider> ColumnViewer::getLabelProvider(int columnIndex) {
    Ref<ViewerColumn> column = getViewerColumn(columnIndex);
    return column ? column->getLabelProvider() : nullptr;
}

void ColumnViewer::setLabelProvider(const Ref<IBaseLabelProvider>& provider) {
    // Only table, plain or cell label providers are accepted.
    Assert::isTrue(cast<ITableLabelProvider>(provider) || cast<ILabelProvider>(provider) ||
                   cast<CellLabelProvider>(provider));
    // The loop ends at the first index whose column is null, for example at 3 when there are three
    // columns.
    for (int i = 0;; ++i) {
        Ref<ViewerColumn> column = getViewerColumn(i);
        if (!column) break;
        column->setLabelProvider(CellLabelProvider::createViewerLabelProvider(this, provider), ProviderHook::Skip);
    }
    // The base viewer stores the provider after the columns have been rewrapped; a cell provider
    // is then initialised with no column.
    StructuredViewer::setLabelProvider(provider);
    if (auto cellProvider = cast<CellLabelProvider>(provider)) cellProvider->initialize(this, nullptr);
}

// A cell provider is disposed against this viewer; any other kind goes to the base viewer.
void ColumnViewer::disposeLabelProvider(const Ref<IBaseLabelProvider>& provider) {
    Assert::isNotNull(provider.get());
    if (auto cellProvider = cast<CellLabelProvider>(provider))
        cellProvider->dispose(this, nullptr);
    else
        StructuredViewer::disposeLabelProvider(provider);
}

// Each call overwrites the one shared cell, so the returned pointer shows only the latest row,
// column and element.
ViewerCell* ColumnViewer::updateCell(const Ref<ViewerRow>& row, int columnIndex, const Ref<Object>& element) {
    cell_->update(row, columnIndex, element);
    return cell_.get();
}

void ColumnViewer::updateColumns(Item* item, const Ref<Object>& element) {
    // A control with no columns counts as one, so column 0 still gets its label.
    const int columns = std::max(doGetColumnCount(), 1);
    // Label providers are application code: one may reveal or select an
    // element, which makes items and writes their labels at once, or ask for
    // rows. The update under way keeps the shared row and cell until it
    // ends; the updates it starts work on rows and cells of their own, and
    // row requests meanwhile get new rows (getViewerRowFromItem sees the hold).
    // A virtual control asks for other rows while this one's labels are set
    // (the first image of a tree re-measures every row, and each row without
    // data asks for it), and always works on a row and cells of its own.
    kit::widgets::Control* control = getControl();
    const bool isVirtual = control && (control->getStyle() & KIT::VIRTUAL) != 0;
    // Read before the FlagScope below sets the flag, so only the outermost update sees false.
    const bool nested = labelUpdateHolds_;
    Ref<ViewerRow> row = getViewerRowFromItem(item);
    // A virtual control gets a copy so that other rows' requests cannot re-target the row in use.
    if (isVirtual && row) row = row->clone();
    // The flag stays set across the whole loop, including the early return.
    kit::kithelper::FlagScope holding(labelUpdateHolds_);
    for (int i = 0; i < columns; ++i) {
        Ref<ViewerColumn> column = getViewerColumn(i);
        if (!column) continue;
        Ref<ViewerCell> ownCell;
        ViewerCell* cell = nullptr;
        // Nested updates always get a fresh cell. The outermost update writes the shared cell. A
        // virtual outermost update still re-points the shared cell but refreshes a fresh one.
        if (nested) {
            ownCell = make<ViewerCell>(row, i, element);
            cell = ownCell.get();
        } else {
            cell = updateCell(row, i, element);
            if (isVirtual) {
                ownCell = make<ViewerCell>(row, i, element);
                cell = ownCell.get();
            }
        }
        column->refresh(cell);
        // Cleared after each column, so between updates the shared cell holds no row.
        if (!nested) updateCell(nullptr, 0, nullptr);  // the shared cell holds no row between updates
        // A label provider may dispose the item. The element is then unmapped and the remaining
        // columns are skipped.
        if (item->isDisposed()) {
            unmapElement(element.get(), item);
            return;
        }
    }
}

bool ColumnViewer::isSharedRowHeld() const { return labelUpdateHolds_; }

// ---- Editing -------------------------------------------------------------------------------------

void ColumnViewer::cancelEditing() {
    // Without a viewer editor, this and the calls below do nothing or answer false.
    if (viewerEditor_) viewerEditor_->cancelEditing();
}

void ColumnViewer::applyEditorValue() {
    if (viewerEditor_) viewerEditor_->applyEditorValue();
}

bool ColumnViewer::isCellEditorActive() { return viewerEditor_ && viewerEditor_->isCellEditorActive(); }

void ColumnViewer::triggerEditorActivationEvent(ColumnViewerEditorActivationEvent& event) {
    if (viewerEditor_) viewerEditor_->handleEditorActivationEvent(event);
}

void ColumnViewer::setColumnViewerEditor(const Ref<ColumnViewerEditor>& editor) {
    // Replaces the editor that createViewerEditor made; it must not be null.
    Assert::isNotNull(editor.get());
    viewerEditor_ = editor;
}

void ColumnViewer::editElement(const Ref<Object>& element, int columnIndex) {
    if (!viewerEditor_) return;
    RedrawOff quiet(getControl());
    setSelection(make<StructuredSelection>(element), Reveal::Yes);
    Ref<Widget> item = findItem(element.get());
    Ref<ViewerRow> row = item ? getViewerRowFromItem(item.get()) : nullptr;
    // If the element has no item, row or cell at that column, nothing opens. The activation still
    // has to pass the editor's strategy.
    if (Ref<ViewerCell> cell = row ? row->getCell(columnIndex) : nullptr) {
        auto activation = ColumnViewerEditorActivationEvent::programmatic(cell);
        triggerEditorActivationEvent(activation);
    }
}

void ColumnViewer::clearLegacyEditingSetup() {
    kit::widgets::Control* control = getControl();
    // Only acts while the control is live and cell editors are set.
    if (!control || control->isDisposed() || !cellEditors_) return;
    const int columns = std::max(doGetColumnCount(), 1);
    for (int i = 0; i < columns; ++i) {
        Ref<ViewerColumn> column = getViewerColumn(i);
        // Only legacy supports are removed; supports the application installed stay.
        if (column && column->getEditingSupport() && column->getEditingSupport()->isLegacySupport())
            column->setEditingSupport(nullptr);
    }
}

// ---- Refresh -------------------------------------------------------------------------------------

void ColumnViewer::refresh(const Ref<Object>& element) {
    // A call made while the viewer is busy is refused before the editor is touched.
    if (checkBusy()) return;
    // An open editor is cancelled, not saved, before the refresh.
    if (isCellEditorActive()) cancelEditing();
    StructuredViewer::refresh(element);
}

void ColumnViewer::refresh(const Ref<Object>& element, bool updateLabels) {
    if (checkBusy()) return;
    if (isCellEditorActive()) cancelEditing();
    StructuredViewer::refresh(element, updateLabels);
}

}  // namespace kitx::ui::viewers
