// The base of viewers whose model is a structure of elements (lists, tables,
// trees): keeps the map from elements to the widget items that show them,
// filters and sorts children, builds labels through the label provider, keeps
// the selection stable across refreshes and reports selection, post-selection,
// double-click and open events. Finding, creating and selecting items is left
// to subclasses.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kitx/ui/util/OpenStrategy.h"
#include "kitx/ui/viewers/CustomHashtable.h"
#include "kitx/ui/viewers/StructuredSelection.h"
#include "kitx/ui/viewers/Viewer.h"
#include "kitx/ui/viewers/ViewerComparator.h"
#include "kitx/ui/viewers/ViewerFilter.h"
#include "kitx/ui/viewers/ViewerLabel.h"
#include "kit/widgets/Event.h"

namespace kit::widgets {
class Item;
class TableItem;
class TreeItem;
class Widget;
}  // namespace kit::widgets
namespace kit::custom {
class TableTreeItem;
}
namespace kit::graphics {
class Color;
class Font;
}  // namespace kit::graphics
namespace kit::dnd {
class DragSourceListener;
class DropTargetListener;
class Transfer;
}  // namespace kit::dnd

namespace kitx::ui::viewers {

using Elements = std::vector<Ref<Object>>;
using Widgets = std::vector<Ref<kit::widgets::Widget>>;

class StructuredViewer : public ContentViewer, public virtual IPostSelectionProvider {
public:
    // Collects the colours and font of one item's label update, then writes
    // them into the item. This plain kind writes only what decorating label
    // providers (IViewerLabelProvider) gave.
    class ColorAndFontCollector : public Object {
    public:
        virtual void clear();
        virtual void setFontsAndColors(const Object* element) {}
        virtual void setUsedDecorators() { usedDecorators_ = true; }
        virtual void applyFontsAndColors(kit::widgets::TableItem* item);
        virtual void applyFontsAndColors(kit::widgets::TreeItem* item);
        virtual void applyFontsAndColors(kit::custom::TableTreeItem* item);
        virtual void setBackground(Ref<kit::graphics::Color> color) { background_ = std::move(color); }
        virtual void setFont(Ref<kit::graphics::Font> font) { font_ = std::move(font); }
        virtual void setForeground(Ref<kit::graphics::Color> color) { foreground_ = std::move(color); }
        const Ref<kit::graphics::Color>& getBackground() const { return background_; }
        const Ref<kit::graphics::Color>& getForeground() const { return foreground_; }
        const Ref<kit::graphics::Font>& getFont() const { return font_; }

    protected:
        template <typename I>
        void applyDecorations(I* item);
        Ref<kit::graphics::Color> foreground_, background_;
        Ref<kit::graphics::Font> font_;
        bool usedDecorators_ = false;
    };
    // The kind for a label provider that is a colour or font provider: its
    // answers are written every time (null resets the item's default).
    class ColorAndFontCollectorWithProviders : public ColorAndFontCollector {
    public:
        explicit ColorAndFontCollectorWithProviders(const Ref<IBaseLabelProvider>& provider);
        void setFontsAndColors(const Object* element) override;
        void applyFontsAndColors(kit::widgets::TableItem* item) override;
        void applyFontsAndColors(kit::widgets::TreeItem* item) override;
        void applyFontsAndColors(kit::custom::TableTreeItem* item) override;

    private:
        template <typename I>
        void apply(I* item);
        Ref<IColorProvider> colorProvider_;
        Ref<IFontProvider> fontProvider_;
    };

    // ---- Listeners ----
    virtual void addDoubleClickListener(const Ref<IDoubleClickListener>& listener);
    virtual void removeDoubleClickListener(const Ref<IDoubleClickListener>& listener);
    virtual void addOpenListener(const Ref<IOpenListener>& listener);
    virtual void removeOpenListener(const Ref<IOpenListener>& listener);
    void addPostSelectionChangedListener(const Ref<ISelectionChangedListener>& listener) override;
    void removePostSelectionChangedListener(const Ref<ISelectionChangedListener>& listener) override;
    virtual void fireDoubleClick(const DoubleClickEvent& event);
    virtual void fireOpen(const OpenEvent& event);
    virtual void firePostSelectionChanged(const SelectionChangedEvent& event);

    // ---- Filters and sorting ----
    virtual void addFilter(const Ref<ViewerFilter>& filter);
    // Nothing when the filter is not set (same object); otherwise removes it and
    // refreshes.
    virtual void removeFilter(const Ref<ViewerFilter>& filter);
    // An empty list resets the filters; otherwise they replace the current ones.
    virtual void setFilters(const std::vector<Ref<ViewerFilter>>& filters);
    virtual void resetFilters();
    virtual std::vector<Ref<ViewerFilter>> getFilters() const { return filters_; }
    bool hasFilters() const { return !filters_.empty(); }
    // Elements added later: kept when every filter selects them, in order.
    virtual Elements filter(const Elements& elements);
    virtual void setComparator(const Ref<ViewerComparator>& comparator);
    void setSorter(const Ref<ViewerComparator>& sorter) { setComparator(sorter); }
    virtual Ref<ViewerComparator> getComparator() const { return sorter_; }
    // The comparator when it is a ViewerSorter, else null.
    Ref<ViewerSorter> getSorter() const { return kit::kithelper::cast<ViewerSorter>(sorter_); }
    // ---- Drag and drop ----
    // A drag source (drop target) on the control for the operations and
    // transfer types, with the listener; the control keeps it.
    virtual void addDragSupport(int operations, const std::vector<Ref<kit::dnd::Transfer>>& transferTypes,
                                kit::dnd::DragSourceListener* listener);
    virtual void addDropSupport(int operations, const std::vector<Ref<kit::dnd::Transfer>>& transferTypes,
                                kit::dnd::DropTargetListener* listener);

    // ---- Element map ----
    // Only before an input is set.
    virtual void setUseHashlookup(bool enable);
    // Re-hashes the map under the new comparer.
    virtual void setComparer(const Ref<IElementComparer>& comparer);
    const Ref<IElementComparer>& getComparer() const { return comparer_; }
    bool usingElementMap() const { return elementMap_ != nullptr; }
    // The items that show the element (the input's item alone for the input).
    Widgets findItems(const Object* element);
    Ref<kit::widgets::Widget> findItem(const Object* element);
    Widgets testFindItems(const Object* element);
    Ref<kit::widgets::Widget> testFindItem(const Object* element);
    virtual bool equals(const Object* a, const Object* b) const;

    // ---- Input, refresh, update ----
    void setInput(const Ref<Object>& input) override;
    void setContentProvider(const Ref<IContentProvider>& provider) override;
    // Picks the colour and font collector for the provider, then sets it.
    void setLabelProvider(const Ref<IBaseLabelProvider>& provider) override;
    ColorAndFontCollector* getColorAndFontCollector() const { return colorAndFontCollector_.get(); }
    // Fills the label from the label provider; a decorating provider's
    // colours and font go to the collector.
    virtual void buildLabel(ViewerLabel& label, const Object* element);
    virtual void buildLabel(ViewerLabel& label, const Object* element, IViewerLabelProvider& provider);
    virtual void buildLabel(ViewerLabel& label, const TreePath* path, ITreePathLabelProvider& provider);
    virtual void buildLabel(ViewerLabel& label, const Object* element, ILabelProvider& provider);
    void refresh() override { refresh(getRoot()); }
    virtual void refresh(bool updateLabels) { refresh(getRoot(), updateLabels); }
    virtual void refresh(const Ref<Object>& element);
    virtual void refresh(const Ref<Object>& element, bool updateLabels);
    virtual Ref<Object> getRoot() const { return getInput(); }
    // Labels of the elements' items; a sorter or filter property refreshes the
    // whole viewer once and stops.
    virtual void update(const Elements& elements, const std::vector<std::string>* properties);
    virtual void update(const Ref<Object>& element, const std::vector<std::string>* properties);

    // ---- Selection ----
    // A new selection of the widget's selected elements; the shared empty
    // selection without a usable control.
    Ref<ISelection> getSelection() override;
    using Viewer::setSelection;
    void setSelection(const Ref<ISelection>& selection, Reveal reveal) override;
    virtual void reveal(const Ref<Object>& element) = 0;

    // Re-entrant calls from providers and listeners while the viewer is busy
    // (refresh, update, tree changes) are refused; the first is logged.
    bool isBusy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }
    bool checkBusy();

protected:
    StructuredViewer();

    void handleDispose() override;
    void hookControl(kit::widgets::Control* control) override;
    void handleLabelProviderChanged(const LabelProviderChangedEvent& event) override;
    virtual void assertContentProviderType(const Ref<IContentProvider>& provider);
    void assertElementsNotNull(const Elements& elements);

    virtual Ref<kit::widgets::Widget> doFindInputItem(const Object* element) = 0;
    virtual Ref<kit::widgets::Widget> doFindItem(const Object* element) = 0;
    // Ties the item to the element and writes the element's label into it.
    virtual void doUpdateItem(kit::widgets::Widget* item, const Ref<Object>& element, bool fullMap) = 0;
    virtual Elements getSelectionFromWidget() = 0;
    virtual void internalRefresh(const Ref<Object>& element) = 0;
    virtual void internalRefresh(const Ref<Object>& element, bool updateLabels);
    // A null list clears the widget selection.
    virtual void setSelectionToWidget(const Elements* elements, Reveal reveal) = 0;
    virtual void setSelectionToWidget(const Ref<ISelection>& selection, Reveal reveal);

    virtual Elements getRawChildren(const Ref<Object>& parent);
    virtual Elements getFilteredChildren(const Ref<Object>& parent);
    virtual Elements getSortedChildren(const Ref<Object>& parent);

    virtual void associate(const Ref<Object>& element, kit::widgets::Item* item);
    virtual void disassociate(kit::widgets::Item* item);
    virtual void mapElement(const Ref<Object>& element, kit::widgets::Widget* item);
    void unmapElement(const Object* element);
    void unmapElement(const Object* element, kit::widgets::Widget* item);
    void unmapAllElements();
    Ref<CustomHashtable> newHashtable(int capacity) const;

    // Runs the update, then restores the old selection to the widget unless
    // the update set one itself; listeners hear of a selection that changed.
    virtual void preservingSelection(const std::function<void()>& update, Reveal reveal = Reveal::No);
    virtual void handleInvalidSelection(const Ref<ISelection>& invalid, const Ref<ISelection>& newSelection);
    virtual void updateSelection(const Ref<ISelection>& selection);
    virtual void handleSelect(kit::widgets::Event* event);
    virtual void handlePostSelect(kit::widgets::Event* event);
    virtual void handleDoubleSelect(kit::widgets::Event* event);
    virtual void handleOpen(kit::widgets::Event* event);

    // The label update of one item inside a safe runnable.
    void updateItem(kit::widgets::Widget* item, const Ref<Object>& element);
    void refreshItem(kit::widgets::Widget* item, const Ref<Object>& element) { updateItem(item, element); }
    virtual bool needsRefilter(const Object* element, const std::string& property);
    virtual void internalUpdate(kit::widgets::Widget* item, const Ref<Object>& element,
                                const std::vector<std::string>* properties);

    bool inChange() const { return inChange_; }

private:
    friend class StructuredViewerEvents;  // the open strategy's relay
    Ref<CustomHashtable> elementMap_;
    Ref<IElementComparer> comparer_;
    Ref<ViewerComparator> sorter_;
    std::vector<Ref<ViewerFilter>> filters_;
    bool inChange_ = false;
    bool restoreSelection_ = false;
    bool refreshOccurred_ = false;
    bool busy_ = false;
    bool busyLogged_ = false;
    Ref<kitx::core::runtime::ListenerList> doubleClickListeners_, openListeners_, postSelectionChangedListeners_;
    Ref<kitx::ui::util::OpenStrategy> openStrategy_;
    Ref<ColorAndFontCollector> colorAndFontCollector_;
};

}  // namespace kitx::ui::viewers
