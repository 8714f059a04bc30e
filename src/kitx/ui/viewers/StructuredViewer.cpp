/*
 * Implements the structured viewer. It asks a structured content provider for children, passes
 * them through the filters and the optional comparator, and keeps an optional map from each
 * element to the widget items showing it. It also turns the control's selection, post-selection
 * and open events into viewer events. Refreshes and updates run inside preservingSelection, which
 * saves the selection, restores it afterwards and reports any net change. While labels are built,
 * a colour-and-font collector gathers decorations between buildLabel and the item's
 * applyFontsAndColors. Refresh and update calls made while busy_ is set are refused, and the first
 * refusal is logged.
 */
#include "kitx/ui/viewers/StructuredViewer.h"

#include <algorithm>
#include <cstdio>

#include "kit/KIT.h"
#include "kit/dnd/DragSource.h"
#include "kit/dnd/DropTarget.h"
#include "kit/dnd/DropTargetEffect.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Item.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Color.h"
#include "kit/custom/TableTreeItem.h"
#include "kit/widgets/TreeItem.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Listener.h"
#include "kit/events/SelectionAdapter.h"
#include "kitx/core/runtime/Assert.h"
#include "kit/kithelper/exceptions.h"
#include "kitx/core/runtime/Status.h"
#include "kitx/ui/util/OpenStrategy.h"
#include "kitx/ui/util/Policy.h"
#include "kitx/ui/util/SafeRunnable.h"
#include "kitx/ui/viewers/SafeNotify.h"

namespace kitx::ui::viewers {

using kit::KIT;
using kit::kithelper::cast;
using kit::kithelper::make;
using kit::kithelper::WeakRef;
using kit::widgets::Event;
using kit::widgets::Item;
using kit::widgets::Widget;
using kitx::core::runtime::Assert;
using kitx::core::runtime::ListenerList;

namespace {

// The map's value for an element shown by several items.
class ItemArray : public Object {
public:
    // mapElement and unmapElement never edit an existing ItemArray. They put a new one into the
    // map instead.
    Widgets items;
};

}  // namespace

// The three listener lists are built with no mode argument. The plain collector stays in place
// until setLabelProvider installs one for a colour or font provider.
StructuredViewer::StructuredViewer()
    : doubleClickListeners_(make<ListenerList>()),
      openListeners_(make<ListenerList>()),
      postSelectionChangedListeners_(make<ListenerList>()),
      colorAndFontCollector_(make<ColorAndFontCollector>()) {}

// ---- Colours and fonts of a label update ---------------------------------------------------------

void StructuredViewer::ColorAndFontCollector::clear() {
    // apply steps call this after every item, so one item's values never reach the next item.
    foreground_ = nullptr;
    background_ = nullptr;
    font_ = nullptr;
    usedDecorators_ = false;
}

template <typename I>
void StructuredViewer::ColorAndFontCollector::applyDecorations(I* item) {
    // Only collectDecorations sets usedDecorators_. With a plain ILabelProvider nothing is
    // applied, and the item keeps its current colours and font.
    if (usedDecorators_) {
        if (background_) item->setBackground(background_.get());
        if (foreground_) item->setForeground(foreground_.get());
        if (font_) item->setFont(font_.get());
    }
    clear();
}

void StructuredViewer::ColorAndFontCollector::applyFontsAndColors(kit::widgets::TableItem* item) {
    applyDecorations(item);
}
void StructuredViewer::ColorAndFontCollector::applyFontsAndColors(kit::widgets::TreeItem* item) {
    applyDecorations(item);
}
void StructuredViewer::ColorAndFontCollector::applyFontsAndColors(kit::custom::TableTreeItem* item) {
    applyDecorations(item);
}

// Either cast may come back null: a provider that only gives colours leaves fontProvider_ null,
// and the reverse also holds.
StructuredViewer::ColorAndFontCollectorWithProviders::ColorAndFontCollectorWithProviders(
    const Ref<IBaseLabelProvider>& provider)
    : colorProvider_(cast<IColorProvider>(provider)), fontProvider_(cast<IFontProvider>(provider)) {}

// Values already taken from a decorating label are kept, and the providers only fill the gaps. For
// example, if a decorator set a background, only the foreground and the font are asked for.
void StructuredViewer::ColorAndFontCollectorWithProviders::setFontsAndColors(const Object* element) {
    if (fontProvider_ && !font_) font_ = fontProvider_->getFont(element);
    if (!colorProvider_) return;
    if (!background_) background_ = colorProvider_->getBackground(element);
    if (!foreground_) foreground_ = colorProvider_->getForeground(element);
}

template <typename I>
void StructuredViewer::ColorAndFontCollectorWithProviders::apply(I* item) {
    // A provider's null answer resets the item to the control's default.
    if (colorProvider_) {
        item->setBackground(background_.get());
        item->setForeground(foreground_.get());
    } else if (usedDecorators_) {
        if (background_) item->setBackground(background_.get());
        if (foreground_) item->setForeground(foreground_.get());
    }
    // A font provider's answer is always applied, even null. Without a font provider, only a
    // decorator's non-null font is applied.
    if (fontProvider_)
        item->setFont(font_.get());
    else if (usedDecorators_ && font_)
        item->setFont(font_.get());
    // Clearing also happens when nothing was applied, so values collected for one item never carry
    // over to the next.
    clear();
}

void StructuredViewer::ColorAndFontCollectorWithProviders::applyFontsAndColors(kit::widgets::TableItem* item) {
    apply(item);
}
void StructuredViewer::ColorAndFontCollectorWithProviders::applyFontsAndColors(kit::widgets::TreeItem* item) {
    apply(item);
}
void StructuredViewer::ColorAndFontCollectorWithProviders::applyFontsAndColors(kit::custom::TableTreeItem* item) {
    apply(item);
}

// The collector kind is chosen before the base class takes the provider, so the matching collector
// is already in place. If the provider gives neither colours nor fonts, the plain collector is
// used.
void StructuredViewer::setLabelProvider(const Ref<IBaseLabelProvider>& provider) {
    if (cast<IColorProvider>(provider) || cast<IFontProvider>(provider))
        colorAndFontCollector_ = make<ColorAndFontCollectorWithProviders>(provider);
    else
        colorAndFontCollector_ = make<ColorAndFontCollector>();
    ContentViewer::setLabelProvider(provider);
}

// A decorating IViewerLabelProvider is tried first. A provider of neither kind leaves the label
// untouched.
void StructuredViewer::buildLabel(ViewerLabel& label, const Object* element) {
    Ref<IBaseLabelProvider> provider = getLabelProvider();
    if (auto decorating = cast<IViewerLabelProvider>(provider))
        buildLabel(label, element, *decorating);
    else if (auto plain = cast<ILabelProvider>(provider))
        buildLabel(label, element, *plain);
}

namespace {
// A decorating provider's colours and font, when it gave any, go to the collector.
void collectDecorations(StructuredViewer::ColorAndFontCollector& collector, const ViewerLabel& label) {
    // The flag is set even when the label carries nothing new. Only the values the label marks as
    // new are stored.
    collector.setUsedDecorators();
    if (label.hasNewBackground()) collector.setBackground(label.getBackground());
    if (label.hasNewForeground()) collector.setForeground(label.getForeground());
    if (label.hasNewFont()) collector.setFont(label.getFont());
}
}  // namespace

void StructuredViewer::buildLabel(ViewerLabel& label, const Object* element, IViewerLabelProvider& provider) {
    provider.updateLabel(label, element);
    collectDecorations(*colorAndFontCollector_, label);
}

void StructuredViewer::buildLabel(ViewerLabel& label, const TreePath* path, ITreePathLabelProvider& provider) {
    provider.updateLabel(label, path);
    collectDecorations(*colorAndFontCollector_, label);
}

// A plain provider gives only text and an image and puts nothing into the collector. Colours can
// then come only from provider interfaces, through ColorAndFontCollectorWithProviders.
void StructuredViewer::buildLabel(ViewerLabel& label, const Object* element, ILabelProvider& provider) {
    label.setText(provider.getText(element));
    label.setImage(provider.getImage(element));
}

// ---- Listeners -----------------------------------------------------------------------------------

void StructuredViewer::addDoubleClickListener(const Ref<IDoubleClickListener>& l) { doubleClickListeners_->add(l); }
void StructuredViewer::removeDoubleClickListener(const Ref<IDoubleClickListener>& l) {
    doubleClickListeners_->remove(l);
}
void StructuredViewer::addOpenListener(const Ref<IOpenListener>& l) { openListeners_->add(l); }
void StructuredViewer::removeOpenListener(const Ref<IOpenListener>& l) { openListeners_->remove(l); }
void StructuredViewer::addPostSelectionChangedListener(const Ref<ISelectionChangedListener>& l) {
    postSelectionChangedListeners_->add(l);
}
void StructuredViewer::removePostSelectionChangedListener(const Ref<ISelectionChangedListener>& l) {
    postSelectionChangedListeners_->remove(l);
}

// Each fire method passes its list to notifySafely, which works on a snapshot, so one listener
// that throws does not stop the rest.
void StructuredViewer::fireDoubleClick(const DoubleClickEvent& event) {
    notifySafely<IDoubleClickListener>(*doubleClickListeners_, [&](auto& l) { l.doubleClick(event); });
}
void StructuredViewer::fireOpen(const OpenEvent& event) {
    notifySafely<IOpenListener>(*openListeners_, [&](auto& l) { l.open(event); });
}
void StructuredViewer::firePostSelectionChanged(const SelectionChangedEvent& event) {
    notifySafely<ISelectionChangedListener>(*postSelectionChangedListeners_,
                                            [&](auto& l) { l.selectionChanged(event); });
}

// ---- Filters and sorting -------------------------------------------------------------------------

void StructuredViewer::addFilter(const Ref<ViewerFilter>& filter) {
    // Each add or remove refreshes the whole viewer, whereas setFilters replaces the whole list
    // with a single refresh.
    Assert::isNotNull(filter.get());
    filters_.push_back(filter);
    refresh();
}

void StructuredViewer::removeFilter(const Ref<ViewerFilter>& filter) {
    Assert::isNotNull(filter.get());
    auto it = std::find(filters_.begin(), filters_.end(), filter);
    // A filter that is not in the list is ignored without a refresh. Matching uses ==, as
    // std::find does.
    if (it == filters_.end()) return;
    filters_.erase(it);
    refresh();
}

void StructuredViewer::setFilters(const std::vector<Ref<ViewerFilter>>& filters) {
    // An empty list goes through resetFilters, which skips the refresh when no filters were set.
    if (filters.empty()) {
        resetFilters();
        return;
    }
    for (const auto& f : filters) Assert::isNotNull(f.get());
    filters_ = filters;
    refresh();
}

void StructuredViewer::resetFilters() {
    if (filters_.empty()) return;
    filters_.clear();
    refresh();
}

// Unlike getFilteredChildren, this asks each filter's select about each element, with the root as
// parent, and stops at the first filter that rejects it. With filters A and B, if A rejects x then
// B is never asked about x. Order among the kept elements is preserved.
Elements StructuredViewer::filter(const Elements& elements) {
    if (filters_.empty()) return elements;
    Ref<Object> parent = getRoot();
    const std::vector<Ref<ViewerFilter>> filters = filters_;  // see getFilteredChildren
    Elements out;
    for (const auto& e : elements) {
        bool keep = true;
        for (const auto& f : filters)
            if (!(keep = f->select(this, parent.get(), e.get()))) break;
        if (keep) out.push_back(e);
    }
    return out;
}

void StructuredViewer::setComparator(const Ref<ViewerComparator>& comparator) {
    // Setting the same comparator again does nothing, not even a refresh. Passing nullptr turns
    // sorting off.
    if (comparator == sorter_) return;
    sorter_ = comparator;
    refresh();
}

// ---- Element map ---------------------------------------------------------------------------------

void StructuredViewer::setUseHashlookup(bool enable) {
    // Turning the map on after input would give an empty map while items already exist, and
    // findItems consults only the map once there is one. Turning it off is checked the same way.
    Assert::isTrueWithMessage(getInput() == nullptr, "Can only enable the hash look up before input has been set");
    elementMap_ = enable ? newHashtable(CustomHashtable::DEFAULT_CAPACITY) : nullptr;
}

void StructuredViewer::setComparer(const Ref<IElementComparer>& comparer) {
    comparer_ = comparer;
    // The live map is rebuilt under the new comparer, because entries hashed under the old
    // comparer might not be found under the new one.
    if (elementMap_) elementMap_ = make<CustomHashtable>(*elementMap_, comparer);
}

Ref<CustomHashtable> StructuredViewer::newHashtable(int capacity) const {
    return make<CustomHashtable>(capacity, comparer_);
}

bool StructuredViewer::equals(const Object* a, const Object* b) const { return elementsEqual(comparer_.get(), a, b); }

void StructuredViewer::unmapAllElements() {
    // The table is replaced by a new one rather than cleared, and a disabled map stays null.
    if (elementMap_) elementMap_ = newHashtable(CustomHashtable::DEFAULT_CAPACITY);
}

// Rebinds an item. If the item showed another element, that element's entry for this item is
// dropped first. The mapping is then added even when the data did not change, and mapElement
// ignores the repeat.
void StructuredViewer::associate(const Ref<Object>& element, Item* item) {
    Ref<Object> data = item->getData();
    if (data != element) {
        if (data) disassociate(item);
        item->setData(element);
    }
    mapElement(element, item);
}

void StructuredViewer::disassociate(Item* item) {
    Ref<Object> element = item->getData();
    Assert::isNotNull(element.get());
    unmapElement(element.get(), item);
    item->setData(nullptr);
}

// Each map value is either one Widget or, once a second item shows the same element, an ItemArray.
// For example, element e shown in t1 and then t2 stores t1 and then {t1, t2}, and mapping t1 again
// changes nothing.
void StructuredViewer::mapElement(const Ref<Object>& element, Widget* item) {
    if (!elementMap_) return;
    Ref<Object> existing = elementMap_->get(element.get());
    Ref<Widget> itemRef(item);
    if (!existing) {
        elementMap_->put(element, itemRef);
    } else if (auto array = cast<ItemArray>(existing)) {
        if (std::find(array->items.begin(), array->items.end(), itemRef) != array->items.end()) return;
        auto grown = make<ItemArray>();
        grown->items = array->items;
        grown->items.push_back(itemRef);
        elementMap_->put(element, grown);
    } else if (existing.get() != static_cast<Object*>(item)) {
        auto pair = make<ItemArray>();
        pair->items = {cast<Widget>(existing), itemRef};
        elementMap_->put(element, pair);
    }
}

void StructuredViewer::unmapElement(const Object* element) {
    if (elementMap_) elementMap_->remove(element);
}

// Removes one item from an element's entry. An item that does not match leaves the entry alone.
// Removing from {t1, t2} leaves a new one-item array {t2}, not a bare t2, and removing t2 after
// that drops the key.
void StructuredViewer::unmapElement(const Object* element, Widget* item) {
    if (!elementMap_) return;
    Ref<Object> existing = elementMap_->get(element);
    if (!existing) return;
    auto array = cast<ItemArray>(existing);
    if (!array) {
        if (existing.get() == static_cast<Object*>(item)) elementMap_->remove(element);
        return;
    }
    auto it =
        std::find_if(array->items.begin(), array->items.end(), [&](const Ref<Widget>& w) { return w.get() == item; });
    if (it == array->items.end()) return;
    if (array->items.size() == 1) {
        elementMap_->remove(element);
        return;
    }
    auto shrunk = make<ItemArray>();
    shrunk->items = array->items;
    shrunk->items.erase(shrunk->items.begin() + (it - array->items.begin()));
    // put takes a Ref key, so the const pointer from the caller is wrapped back into one.
    elementMap_->put(Ref<Object>(const_cast<Object*>(element)), shrunk);
}

// Lookup order: first the input's own item, then the map when it is enabled, and otherwise
// doFindItem. The map's answer is final even when it is empty, because the doFindItem search is
// reached only when there is no map.
Widgets StructuredViewer::findItems(const Object* element) {
    if (Ref<Widget> input = doFindInputItem(element)) return {input};
    if (elementMap_) {
        Ref<Object> value = elementMap_->get(element);
        if (!value) return {};
        if (auto array = cast<ItemArray>(value)) return array->items;  // a copy: the map keeps its own
        return {cast<Widget>(value)};
    }
    if (Ref<Widget> item = doFindItem(element)) return {item};
    return {};
}

// When an element has several items, the first returned is the earliest one still mapped, since
// arrays keep insertion order.
Ref<Widget> StructuredViewer::findItem(const Object* element) {
    Widgets items = findItems(element);
    return items.empty() ? nullptr : items.front();
}

Widgets StructuredViewer::testFindItems(const Object* element) { return findItems(element); }
Ref<Widget> StructuredViewer::testFindItem(const Object* element) { return findItem(element); }

// ---- Input, refresh, update ----------------------------------------------------------------------

void StructuredViewer::setInput(const Ref<Object>& input) {
    // The map is emptied before the base class sets the input, so entries for the old input's
    // items are not mixed with the new ones.
    unmapAllElements();
    ContentViewer::setInput(input);
}

void StructuredViewer::setContentProvider(const Ref<IContentProvider>& provider) {
    assertContentProviderType(provider);
    ContentViewer::setContentProvider(provider);
}

void StructuredViewer::assertContentProviderType(const Ref<IContentProvider>& provider) {
    Assert::isTrue(cast<IStructuredContentProvider>(provider) != nullptr);
}

void StructuredViewer::assertElementsNotNull(const Elements& elements) {
    for (const auto& e : elements) Assert::isNotNull(e.get());
}

// Refused while busy. Otherwise the selection is saved and restored around the refresh.
void StructuredViewer::refresh(const Ref<Object>& element) {
    if (checkBusy()) return;
    preservingSelection([&] { internalRefresh(element); });
}

void StructuredViewer::refresh(const Ref<Object>& element, bool updateLabels) {
    if (checkBusy()) return;
    preservingSelection([&] { internalRefresh(element, updateLabels); });
}

// This overload ignores updateLabels and does the plain refresh.
void StructuredViewer::internalRefresh(const Ref<Object>& element, bool) { internalRefresh(element); }

Elements StructuredViewer::getRawChildren(const Ref<Object>& parent) {
    // A null parent, or a content provider of another kind, gives no children. A null child trips
    // an assertion.
    if (!parent) return {};
    auto provider = cast<IStructuredContentProvider>(getContentProvider());
    if (!provider) return {};
    Elements children = provider->getElements(parent);
    assertElementsNotNull(children);
    return children;
}

Elements StructuredViewer::getFilteredChildren(const Ref<Object>& parent) {
    Elements children = getRawChildren(parent);
    // A filter may add or remove filters while it runs: this pass keeps the
    // ones it started with.
    const std::vector<Ref<ViewerFilter>> filters = filters_;
    // Each filter's output is the next filter's input, so the order of filters_ can change the
    // result.
    for (const auto& f : filters) children = f->filter(this, parent.get(), children);
    return children;
}

// Sorting runs after filtering, on the filtered list only.
Elements StructuredViewer::getSortedChildren(const Ref<Object>& parent) {
    Elements children = getFilteredChildren(parent);
    if (sorter_) sorter_->sort(this, children);
    return children;
}

// refreshOccurred_ is cleared for this batch and restored on every exit, including a throw, so a
// nested batch leaves the caller's flag as it was. Once one element's update has refreshed from
// the root, the remaining elements are skipped.
void StructuredViewer::update(const Elements& elements, const std::vector<std::string>* properties) {
    const bool saved = std::exchange(refreshOccurred_, false);
    try {
        for (const auto& e : elements) {
            update(e, properties);
            if (refreshOccurred_) break;
        }
    } catch (...) {
        refreshOccurred_ = saved;
        throw;
    }
    refreshOccurred_ = saved;
}

void StructuredViewer::update(const Ref<Object>& element, const std::vector<std::string>* properties) {
    Assert::isNotNull(element.get());
    if (checkBusy()) return;
    // Only a call that began with the flag clear stops early. For example, an element shown by
    // three items stops after the first item whose update refreshed the root.
    const bool mayStop = !refreshOccurred_;
    for (const auto& item : findItems(element.get())) {
        internalUpdate(item.get(), element, properties);
        if (mayStop && refreshOccurred_) return;
    }
}

bool StructuredViewer::needsRefilter(const Object* element, const std::string& property) {
    if (sorter_ && sorter_->isSorterProperty(element, property)) return true;
    const std::vector<Ref<ViewerFilter>> filters = filters_;  // see getFilteredChildren
    for (const auto& f : filters)
        if (f->isFilterProperty(element, property)) return true;
    return false;
}

void StructuredViewer::internalUpdate(Widget* item, const Ref<Object>& element,
                                      const std::vector<std::string>* properties) {
    // If any listed property matters to the sorter or a filter, the whole viewer is refreshed from
    // the root instead of this item. The flag then tells the callers above to stop.
    if (properties) {
        for (const auto& p : *properties) {
            if (!needsRefilter(element.get(), p)) continue;
            preservingSelection([&] {
                internalRefresh(getRoot());
                refreshOccurred_ = true;
            });
            return;
        }
    }
    // Null properties means everything changed, so the label is always redrawn. An empty list
    // redraws nothing, because no property is then a label property.
    bool needsUpdate = properties == nullptr;
    if (!needsUpdate) {
        Ref<IBaseLabelProvider> provider = getLabelProvider();
        for (const auto& p : *properties)
            if ((needsUpdate = provider->isLabelProperty(element.get(), p))) break;
    }
    if (needsUpdate) updateItem(item, element);
}

void StructuredViewer::addDragSupport(int operations, const std::vector<Ref<kit::dnd::Transfer>>& transferTypes,
                                      kit::dnd::DragSourceListener* listener) {
    // Each call makes a new DragSource on the control and does not store it, and addDropSupport
    // does the same with a DropTarget.
    Ref<kit::dnd::DragSource> source = kit::dnd::DragSource::create(getControl(), operations);
    source->setTransfer(transferTypes);
    source->addDragListener(listener);
}

void StructuredViewer::addDropSupport(int operations, const std::vector<Ref<kit::dnd::Transfer>>& transferTypes,
                                      kit::dnd::DropTargetListener* listener) {
    Ref<kit::dnd::DropTarget> target = kit::dnd::DropTarget::create(getControl(), operations);
    target->setTransfer(transferTypes);
    target->addDropListener(listener);
}

void StructuredViewer::updateItem(Widget* item, const Ref<Object>& element) {
    // Holding the item here keeps it alive even if doUpdateItem disposes it.
    const auto alive = keepAlive(item);  // a label provider may dispose the item
    // A failure in the label code is reported by SafeRunnable and does not reach the caller.
    util::SafeRunnable::run("An error has occurred. See error log for more details.",
                            [&] { doUpdateItem(item, element, true); });
}

void StructuredViewer::handleLabelProviderChanged(const LabelProviderChangedEvent& event) {
    // An event that lists elements updates just those, with all properties. An event without a
    // list goes to the base class.
    if (event.hasElements())
        update(event.getElements(), nullptr);
    else
        ContentViewer::handleLabelProviderChanged(event);
}

// ---- Selection -----------------------------------------------------------------------------------

Ref<ISelection> StructuredViewer::getSelection() {
    kit::widgets::Control* control = getControl();
    // With no live control the shared empty selection is returned, so callers always get a
    // selection object.
    if (!control || control->isDisposed()) return StructuredSelection::EMPTY();
    return make<StructuredSelection>(getSelectionFromWidget(), comparer_);
}

void StructuredViewer::setSelection(const Ref<ISelection>& selection, Reveal reveal) {
    kit::widgets::Control* control = getControl();
    if (!control || control->isDisposed()) return;
    // Inside preservingSelection the new selection is applied but not announced. Clearing
    // restoreSelection_ stops the saved selection from overwriting it when the update ends.
    if (inChange_) {
        restoreSelection_ = false;
        setSelectionToWidget(selection, reveal);
        return;
    }
    setSelectionToWidget(selection, reveal);
    // The selection is read back from the widget, so the events carry what the widget ends up
    // showing rather than what was requested.
    Ref<ISelection> now = getSelection();
    updateSelection(now);
    firePostSelectionChanged(SelectionChangedEvent(this, now));
}

void StructuredViewer::setSelectionToWidget(const Ref<ISelection>& selection, Reveal reveal) {
    // A selection that is not structured is passed on as a null list.
    if (auto structured = cast<IStructuredSelection>(selection)) {
        Elements list = structured->toList();
        setSelectionToWidget(&list, reveal);
    } else {
        setSelectionToWidget(static_cast<const Elements*>(nullptr), reveal);
    }
}

// Steps: save the selection, set inChange_ so that plain selection events are dropped and
// setSelection stays quiet, run the update, then restore. restore runs both on success and before
// a throw is rethrown. If the widget's selection then differs from the saved one,
// handleInvalidSelection announces it.
void StructuredViewer::preservingSelection(const std::function<void()>& update, Reveal reveal) {
    Ref<ISelection> oldSelection = getSelection();
    inChange_ = restoreSelection_ = true;
    auto restore = [&] {
        inChange_ = false;
        if (restoreSelection_) setSelectionToWidget(oldSelection, reveal);
        Ref<ISelection> newSelection = getSelection();
        // The comparison goes through opEquals, which uses a comparer only when both selections
        // hold the same one.
        if (!newSelection->opEquals(oldSelection.get())) handleInvalidSelection(oldSelection, newSelection);
    };
    try {
        update();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Both selection-changed and post-selection-changed listeners hear of the new selection. The old
// selection is not used here.
void StructuredViewer::handleInvalidSelection(const Ref<ISelection>&, const Ref<ISelection>& newSelection) {
    updateSelection(newSelection);
    firePostSelectionChanged(SelectionChangedEvent(this, newSelection));
}

void StructuredViewer::updateSelection(const Ref<ISelection>& selection) {
    fireSelectionChanged(SelectionChangedEvent(this, selection));
}

void StructuredViewer::handleSelect(Event*) {
    kit::widgets::Control* control = getControl();
    if (control && !control->isDisposed()) updateSelection(getSelection());
}

// Unlike the other handlers, this one fires without checking the control.
void StructuredViewer::handlePostSelect(Event*) {
    firePostSelectionChanged(SelectionChangedEvent(this, getSelection()));
}

// If the event names an item that has data, the double-click carries just that element and no
// selection change is fired. Otherwise the current selection is announced first and then passed
// on.
void StructuredViewer::handleDoubleSelect(Event* event) {
    kit::widgets::Control* control = getControl();
    if (!control || control->isDisposed()) return;
    Ref<ISelection> selection;
    Widget* item = event ? event->item.get() : nullptr;
    if (item && !item->isDisposed() && item->getData()) {
        selection = make<StructuredSelection>(item->getData());
    } else {
        selection = getSelection();
        updateSelection(selection);
    }
    fireDoubleClick(DoubleClickEvent(this, selection));
}

void StructuredViewer::handleOpen(Event*) {
    kit::widgets::Control* control = getControl();
    if (control && !control->isDisposed()) fireOpen(OpenEvent(this, getSelection()));
}

// Returns true while busy_ is set. The warning is logged only on the first refusal for each
// viewer, and later calls are refused without logging.
bool StructuredViewer::checkBusy() {
    if (!busy_) return false;
    if (!busyLogged_) {
        busyLogged_ = true;
        constexpr int WARNING_SEVERITY = 2;  // IStatus's warning
        // The exception carries the place of the refused call into the log.
        util::Policy::getLog()->log(kitx::core::runtime::Status(
            WARNING_SEVERITY, util::Policy::KITX,
            "Ignored reentrant call while viewer is busy. This is only logged once per viewer instance, "
            "but similar calls will still be ignored.",
            kit::kithelper::make<kit::kithelper::RuntimeException>()));
    }
    return true;
}

// Outside the anonymous namespace only to reach the viewer's protected handlers.
class StructuredViewerEvents {
public:
    // The Selection stream carries both Selection and DefaultSelection events, and deliver tells
    // them apart by event type.
    enum class Stream { Selection, PostSelection, Open };
    static void deliver(StructuredViewer* v, Stream stream, Event* e) {
        // PostSelection and Open go straight to their handlers. In the Selection stream,
        // DefaultSelection becomes a double-click, and a plain selection is dropped while
        // inChange_ is set, because preservingSelection reports the net change itself.
        if (stream == Stream::PostSelection)
            v->handlePostSelect(e);
        else if (stream == Stream::Open)
            v->handleOpen(e);
        else if (e->type == KIT::DefaultSelection)
            v->handleDoubleSelect(e);
        else if (!v->inChange_)
            v->handleSelect(e);
    }
};

namespace {

// Hands an event of one of the open strategy's streams to the viewer.
void relay(const WeakRef<Object>& viewer, StructuredViewerEvents::Stream stream, kit::events::SelectionEvent* e,
           kit::EventType type) {
    // The relays hold only a weak reference, so an event for a viewer that no longer exists does
    // nothing.
    auto v = cast<StructuredViewer>(viewer.lock());
    if (!v) return;
    // A fresh widget Event copies the fields the handlers read (item, detail and state mask) and
    // takes the type given by the caller.
    auto raw = make<Event>();
    raw->type = type;
    raw->item = e->item;
    raw->detail = e->detail;
    raw->stateMask = e->stateMask;
    StructuredViewerEvents::deliver(v.get(), stream, raw.get());
}

// The selection and post-selection streams; the viewer is watched weakly.
class SelectionRelay : public kit::events::SelectionAdapter {
public:
    // Both callbacks go down the single stream this relay was built for, tagged as Selection or
    // DefaultSelection.
    SelectionRelay(WeakRef<Object> viewer, StructuredViewerEvents::Stream stream)
        : viewer_(std::move(viewer)), stream_(stream) {}
    void widgetSelected(kit::events::SelectionEvent* e) override { relay(viewer_, stream_, e, KIT::Selection); }
    void widgetDefaultSelected(kit::events::SelectionEvent* e) override {
        relay(viewer_, stream_, e, KIT::DefaultSelection);
    }

private:
    WeakRef<Object> viewer_;
    StructuredViewerEvents::Stream stream_;
};

class OpenRelay : public util::IOpenEventListener {
public:
    explicit OpenRelay(WeakRef<Object> viewer) : viewer_(std::move(viewer)) {}
    // Open events are tagged DefaultSelection, but deliver picks handleOpen by stream, not by
    // type.
    void handleOpen(kit::events::SelectionEvent* e) override {
        relay(viewer_, StructuredViewerEvents::Stream::Open, e, KIT::DefaultSelection);
    }

private:
    WeakRef<Object> viewer_;
};

}  // namespace

void StructuredViewer::hookControl(kit::widgets::Control* control) {
    ContentViewer::hookControl(control);
    // The viewer is passed to the relays only as a weak reference.
    WeakRef<Object> self(static_cast<Object*>(this));
    using Stream = StructuredViewerEvents::Stream;
    // A click selects at once and posts once it is handled; arrow keys post
    // after a pause; a double click or Enter reports double-click and open.
    openStrategy_ = util::OpenStrategy::create(control);
    // The lambda captures the strategy by copy, so it can still unhook that strategy whatever
    // openStrategy_ holds by then.
    untilEnd([strategy = openStrategy_] { strategy->unhook(); });
    // Selection and post-selection use separate relay objects that differ only in their stream.
    openStrategy_->addSelectionListener(make<SelectionRelay>(self, Stream::Selection).get());
    openStrategy_->addPostSelectionListener(make<SelectionRelay>(self, Stream::PostSelection).get());
    openStrategy_->addOpenListener(make<OpenRelay>(self));
}

// After the base class handles disposal, the sorter, comparer, filters and all listeners are
// dropped. elementMap_ becomes a new one-slot table, built after comparer_ is cleared so it has no
// comparer, and this happens even when the map had been disabled.
void StructuredViewer::handleDispose() {
    ContentViewer::handleDispose();
    sorter_ = nullptr;
    comparer_ = nullptr;
    filters_.clear();
    elementMap_ = newHashtable(1);
    openListeners_->clear();
    doubleClickListeners_->clear();
    postSelectionChangedListeners_->clear();
    // Any pending colours and font in the collector are discarded.
    colorAndFontCollector_->clear();
}

}  // namespace kitx::ui::viewers
