// Every public operation of the tree and table viewers, called once their
// control is disposed, and of the cell editor once it is disposed, and with
// null for each object parameter (DisposedCalls.inc, generated from the
// headers; see support/DisposedCalls.h).
//
// A viewer lives as long as its control: once the control is disposed the
// viewer has dropped its providers and input, and an operation either answers
// as for an empty viewer or raises the toolkit's "Widget is disposed" where
// it needs the control. A disposed cell editor has no control and keeps its
// values. The exceptions name the operations that answer otherwise.
#include <gtest/gtest.h>

#include "Elements.h"
#include "TextCellEditor.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/ui/viewers/ColumnViewerEditor.h"
#include "kitx/ui/viewers/ColumnViewerEditorActivationStrategy.h"
#include "kitx/ui/viewers/IContentProvider.h"
#include "kitx/ui/viewers/LabelProvider.h"
#include "kitx/ui/viewers/TableViewer.h"
#include "kitx/ui/viewers/StructuredSelection.h"
#include "kitx/ui/viewers/TableViewerEditor.h"
#include "kitx/ui/viewers/TableViewerRow.h"
#include "kitx/ui/viewers/ViewerCell.h"
#include "kitx/ui/viewers/ViewerLabel.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/events/HelpEvent.h"
#include "kit/events/KeyEvent.h"
#include "kitx/ui/viewers/SelectionChangedEvent.h"
#include "kitx/ui/viewers/ViewerComparator.h"
#include "kitx/ui/viewers/ViewerFilter.h"
#include "support/DisposedWidgets.h"

namespace api_calls {
// Two top-level elements, the first with one child.
class TwoRows : public kitx::ui::viewers::ITreeContentProvider {
public:
    // Neither call has anything to release or recompute: the three elements are fixed when the
    // provider is made, so disposing the viewer or changing its input leaves them as they are.
    void dispose() override {}
    void inputChanged(kitx::ui::viewers::Viewer*, const Ref<Object>&, const Ref<Object>&) override {}
    // The input argument is ignored, so whatever setInput receives, the viewer is offered the same
    // two top-level elements, a and then b.
    std::vector<Ref<Object>> getElements(const Ref<Object>&) override { return {a_, b_}; }
    // An element counts as a only when it compares equal to the held reference a_. Then it gets
    // the one child c; b, c and any other element get an empty list.
    std::vector<Ref<Object>> getChildren(const Ref<Object>& e) override {
        return e == a_ ? std::vector<Ref<Object>>{c_} : std::vector<Ref<Object>>{};
    }
    // This mirrors getChildren: c answers a as its parent. a and b are top-level and any other
    // element is unknown, and all of these answer null.
    Ref<Object> getParent(const Ref<Object>& e) override { return e == c_ ? a_ : nullptr; }
    // This agrees with getChildren: true exactly where that method returns a non-empty list, which
    // is only for a.
    bool hasChildren(const Ref<Object>& e) override { return e == a_; }

private:
    // The elements are made once for each provider instance. Each viewer given its own TwoRows
    // therefore holds its own a, b and c, and a separately made el("a") is a different object.
    Ref<Object> a_ = viewers_test::el("a"), b_ = viewers_test::el("b"), c_ = viewers_test::el("c");
};

namespace viewers_made {
using namespace kitx::ui::viewers;
// Builds a live table viewer on the sample shell that holds rows. cell() and the ViewerRow,
// ColumnViewerEditor and viewer-event entries below take it or its first item from here.
inline Ref<TableViewer> table() {
    // MULTI is the toolkit's multi-selection style bit.
    auto v = TableViewer::create(sampleShell(), kit::KIT::MULTI);
    v->setContentProvider(kit::make<TwoRows>());
    v->setLabelProvider(kit::make<LabelProvider>());
    // The input is set last. setInput needs a content provider already in place: a disposed
    // viewer, having dropped its provider, raises on setInput. Setting the input is what gives the
    // table the item 0 that cell() and the ViewerRow entry read.
    v->setInput(viewers_test::el("input"));
    return v;
}
// A cell of a live table viewer's first row.
inline Ref<ViewerCell> cell(Fixture& f) {
    // The fixture keeps the viewer, so the viewer and the table item the row wraps outlive this
    // function. The returned cell refers to both.
    auto v = f.keep(table());
    // Item 0 is the row of the first top-level element, a.
    auto row = kit::make<TableViewerRow>(v->getTable()->getItem(0).get());
    // Column 0 holds a fresh el("a"), which has the same text as the row's element but is a
    // separate object.
    return kit::make<ViewerCell>(row, 0, viewers_test::el("a"));
}
// This one-element selection is shared by the selection-changed, double-click and open events
// built below.
inline Ref<ISelection> selection() { return kit::make<StructuredSelection>(viewers_test::el("a")); }
// select answers true for every element, so adding this filter hides nothing.
class NoFilter : public ViewerFilter {
public:
    // The viewer and parent arguments are ignored; the answer depends on neither.
    bool select(Viewer*, const Object*, const Object*) override { return true; }
};
// This provider leaves the label untouched. It exists so that calls taking an
// ITreePathLabelProvider have a live object of that interface; the interface is inherited
// virtually alongside BaseLabelProvider.
class TreePathLabels : public BaseLabelProvider, public virtual ITreePathLabelProvider {
public:
    void updateLabel(ViewerLabel&, const TreePath*) override {}
};
// This is the IViewerLabelProvider counterpart of TreePathLabels: its updateLabel likewise leaves
// the label as it is.
class ViewerLabels : public BaseLabelProvider, public virtual IViewerLabelProvider {
public:
    void updateLabel(ViewerLabel&, const Object*) override {}
};
// Makes a widget Event that the fixture keeps and whose widget is a live Button. The raw pointer
// returned stays valid for as long as the fixture does. HelpEvent and KeyEvent below are built
// from it.
inline kit::widgets::Event* event(Fixture& f) {
    auto e = f.keep(kit::make<kit::widgets::Event>());
    // Live<Button>::get hands out a raw pointer, which is wrapped in a Ref here to fill the
    // event's widget field.
    e->widget = Ref<kit::widgets::Widget>(Live<kit::widgets::Button>::get(f));
    return e.get();
}
}  // namespace viewers_made

// Specializes Live<T> for one parameter type of the generated calls. get evaluates `made` and
// passes the new Ref to kept together with the fixture, returning the T* it gives back. `made` is
// expanded inside get, so it may use the fixture parameter f, as the ViewerRow and
// ColumnViewerEditor entries do.
#define QL_LIVE_VIEWERS(T, made)                                    \
    template <>                                                     \
    struct Live<T> {                                                \
        static T* get(Fixture& f) { return kept(f, Ref<T>(made)); } \
    };
// The live objects range from a tree item and the shared text transfer to label providers, a
// filter, a one-segment path, a label, a text cell editor, a table row and a column viewer editor.
QL_LIVE_VIEWERS(kit::widgets::Item, widgets_made::treeItem())
QL_LIVE_VIEWERS(kit::dnd::Transfer, kit::dnd::TextTransfer::getInstance())
QL_LIVE_VIEWERS(kitx::ui::viewers::ILabelProvider, kit::make<kitx::ui::viewers::LabelProvider>())
QL_LIVE_VIEWERS(kitx::ui::viewers::ITreePathLabelProvider, kit::make<viewers_made::TreePathLabels>())
QL_LIVE_VIEWERS(kitx::ui::viewers::IViewerLabelProvider, kit::make<viewers_made::ViewerLabels>())
QL_LIVE_VIEWERS(kitx::ui::viewers::ViewerFilter, kit::make<viewers_made::NoFilter>())
QL_LIVE_VIEWERS(kitx::ui::viewers::TreePath,
                kit::make<kitx::ui::viewers::TreePath>(std::vector<Ref<Object>>{viewers_test::el("a")}))
QL_LIVE_VIEWERS(kitx::ui::viewers::ViewerLabel,
                kit::make<kitx::ui::viewers::ViewerLabel>(std::string("label"), nullptr))
QL_LIVE_VIEWERS(kitx::ui::viewers::CellEditor, kit::make<viewers_test::TextEditor>())
QL_LIVE_VIEWERS(kitx::ui::viewers::ViewerRow, kit::make<kitx::ui::viewers::TableViewerRow>(
                                                  f.keep(viewers_made::table())->getTable()->getItem(0).get()))
QL_LIVE_VIEWERS(kitx::ui::viewers::ColumnViewerEditor, [&f] {
    // The lambda is called at once so that several statements fit in one macro argument. The table
    // viewer is kept in the fixture first, because the editor and its activation strategy are
    // handed only its raw pointer.
    auto v = f.keep(viewers_made::table());
    // The activation strategy is made for the same viewer the editor serves.
    return kit::make<kitx::ui::viewers::TableViewerEditor>(
        v.get(), kit::make<kitx::ui::viewers::ColumnViewerEditorActivationStrategy>(v.get()), 0);
}())
#undef QL_LIVE_VIEWERS
// Events are values: kept in the fixture.
#define QL_LIVE_EVENT(T, made)                              \
    template <>                                             \
    struct Live<T> {                                        \
        static T* get(Fixture& f) { return &f.keep(made); } \
    };
QL_LIVE_EVENT(kit::events::HelpEvent, kit::events::HelpEvent(viewers_made::event(f)))
QL_LIVE_EVENT(kit::events::KeyEvent, kit::events::KeyEvent(viewers_made::event(f)))
QL_LIVE_EVENT(kitx::ui::viewers::SelectionChangedEvent,
              kitx::ui::viewers::SelectionChangedEvent(f.keep(viewers_made::table()).get(), viewers_made::selection()))
QL_LIVE_EVENT(kitx::ui::viewers::DoubleClickEvent,
              kitx::ui::viewers::DoubleClickEvent(f.keep(viewers_made::table()).get(), viewers_made::selection()))
QL_LIVE_EVENT(kitx::ui::viewers::OpenEvent,
              kitx::ui::viewers::OpenEvent(f.keep(viewers_made::table()).get(), viewers_made::selection()))
QL_LIVE_EVENT(kitx::ui::viewers::LabelProviderChangedEvent, kitx::ui::viewers::LabelProviderChangedEvent(nullptr))
QL_LIVE_EVENT(kitx::ui::viewers::ColumnViewerEditorActivationEvent,
              kitx::ui::viewers::ColumnViewerEditorActivationEvent::programmatic(viewers_made::cell(f)))
QL_LIVE_EVENT(kitx::ui::viewers::ColumnViewerEditorDeactivationEvent,
              kitx::ui::viewers::ColumnViewerEditorDeactivationEvent(viewers_made::cell(f), 1))
#undef QL_LIVE_EVENT
}  // namespace api_calls

#include "DisposedCalls.inc"

using namespace api_calls;
using namespace kitx::ui::viewers;
using kitx::core::runtime::AssertionFailedException;

// Generated calls that need a graphics device are given the sample display.
kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// Gives a newly created viewer the same content provider, label provider and input as table(),
// then returns it as a plain Object for the sample table. The viewer therefore holds rows before
// its control is disposed.
template <class V>
Ref<Object> shown(Ref<V> v) {
    v->setContentProvider(kit::make<TwoRows>());
    v->setLabelProvider(kit::make<LabelProvider>());
    // As in table(), the input comes after the content provider it needs.
    v->setInput(viewers_test::el("input"));
    return v;
}

// A viewer is disposed with its control.
Sample viewerSample(Ref<Object> (*made)()) {
    // The maker ignores the fixture. The disposer reaches the control through the Viewer interface
    // and disposes the control, not the viewer. The two Expect values and the flag complete the
    // sample in the order the Samples type takes them, and the tables below name the operations
    // that answer otherwise.
    return {[made](Fixture&) { return made(); }, [](Object* o) { dynamic_cast<Viewer*>(o)->getControl()->dispose(); },
            Expect::works(), Expect::raises<AssertionFailedException>(), true};
}

// Samples are looked up by the fully qualified class name given as each key. They are built once
// on first call and reused by every generated test.
const Samples& samples() {
    static const Samples s = {
        {"kitx::ui::viewers::TreeViewer",
         viewerSample([] { return shown(TreeViewer::create(sampleShell(), kit::KIT::MULTI)); })},
        {"kitx::ui::viewers::TableViewer",
         viewerSample([] { return shown(TableViewer::create(sampleShell(), kit::KIT::MULTI)); })},
        {"kitx::ui::viewers::CellEditor",
         {[](Fixture&) -> Ref<Object> {
              // The editor must be created on the sample shell before use: that gives it a
              // control, and its own dispose then takes that control away.
              auto e = kit::make<viewers_test::TextEditor>();
              e->create(sampleShell());
              return e;
          },
          [](Object* o) { dynamic_cast<CellEditor*>(o)->dispose(); }, Expect::works(),
          Expect::raises<AssertionFailedException>(), true}},
    };
    // A function-local static is initialised once, on the first call. The returned reference stays
    // valid for the rest of the program.
    return s;
}

// Operations that answer otherwise once the control is disposed, with their
// answer.
const Exceptions& answersDisposed() {
    // An Excuse pairs an expected answer with the reason reported for it. The answer is either a
    // toolkit error code, as here, or an Expect. Each Excuse is static because several entries
    // share it.
    static const Excuse needsControl(kit::KIT::ERROR_WIDGET_DISPOSED,
                                     "it reads or changes the control's items or columns: the toolkit's error");
    // This is used only for the two CellEditor entries, which reach the editor's control once it
    // is gone.
    static const Excuse editorControl(kit::KIT::ERROR_WIDGET_DISPOSED,
                                      "the editor's own value and focus operations reach its disposed control");
    // This is used only for Viewer.setInput, matching the order table() depends on: provider
    // first, then input.
    static const Excuse noProvider(Expect::raises<AssertionFailedException>(),
                                   "the disposed viewer dropped its content provider, which an input needs");
    // This covers the setters and the help listener whose default argument the viewer rejects with
    // an assertion, rather than the disposal itself.
    static const Excuse wrongKind(Expect::raises<AssertionFailedException>(),
                                  "the default argument is of a kind the viewer refuses");
    // This is shared by addDragSupport and addDropSupport.
    static const Excuse disposedControl(Expect::raises<kit::kithelper::IllegalArgumentException>(),
                                        "drag and drop refuse a disposed control as not valid (error 5)");
    // Each key is the declaring class, a dot and the method with its parameter list spelled as in
    // the generated calls. The two scroll entries narrow needsControl with butFor: TableViewer's
    // scrollDown and scrollUp work on a disposed control, while the tree viewer still raises the
    // disposed error. raises can also take a message, as the getTreePathFromItem entry does with
    // "null argument:".
    static const Exceptions e = {
        {"AbstractTableViewer.add(const Ref<Object>&)", needsControl},
        {"AbstractTableViewer.clear(int)", needsControl},
        {"AbstractTableViewer.getElementAt(int)", needsControl},
        {"AbstractTableViewer.insert(const Ref<Object>&, int)",
         {Expect::raises<kit::kithelper::IllegalArgumentException>(),
          "the row is made in the disposed table, which refuses the position first (error 5)"}},
        {"AbstractTableViewer.remove(const Ref<Object>&)", needsControl},
        {"AbstractTableViewer.replace(const Ref<Object>&, int)", needsControl},
        {"AbstractTableViewer.setItemCount(int)", needsControl},
        {"AbstractTreeViewer.getExpandedElements()", needsControl},
        {"AbstractTreeViewer.getExpandedTreePaths()", needsControl},
        {"AbstractTreeViewer.getVisibleExpandedElements()", needsControl},
        {"AbstractTreeViewer.setExpandedElements(const Elements&)", needsControl},
        {"AbstractTreeViewer.setExpandedTreePaths(const vector<Ref<TreePath>>&)", needsControl},
        {"AbstractTreeViewer.getTreePathFromItem(Item*)",
         {Expect::raises<AssertionFailedException>("null argument:"), "the default item holds no element"}},
        {"CellEditor.setFocus()", editorControl},
        {"CellEditor.setValue(const Ref<Object>&)", editorControl},
        {"ColumnViewer.doGetColumnCount()", needsControl},
        {"ColumnViewer.editElement(const Ref<Object>&, int)", needsControl},
        {"ColumnViewer.getCell(const Point&)", needsControl},
        {"ColumnViewer.getColumnViewerOwner(int)", needsControl},
        {"ColumnViewer.getItem(int, int)", needsControl},
        {"ColumnViewer.getItemAt(const Point&)", needsControl},
        {"ColumnViewer.getLabelProvider(int)", needsControl},
        {"ColumnViewer.getViewerColumn(int)", needsControl},
        {"ColumnViewer.getViewerRow(const Point&)", needsControl},
        {"ContentViewer.handleLabelProviderChanged(const LabelProviderChangedEvent&)", needsControl},
        {"ContentViewer.hookControl(Control*)", needsControl},
        {"ContentViewer.labelProviderChanged()", needsControl},
        {"ContentViewer.setContentProvider(const Ref<IContentProvider>&)", wrongKind},
        {"ContentViewer.setLabelProvider(const Ref<IBaseLabelProvider>&)", wrongKind},
        {"ILazyTreeViewer.replace(const Ref<Object>&, int, const Ref<Object>&)", needsControl},
        {"ILazyTreeViewer.setChildCount(const Ref<Object>&, int)", needsControl},
        {"StructuredViewer.addDragSupport(int, const vector<Ref<Transfer>>&, DragSourceListener*)", disposedControl},
        {"StructuredViewer.addDropSupport(int, const vector<Ref<Transfer>>&, DropTargetListener*)", disposedControl},
        {"StructuredViewer.addFilter(const Ref<ViewerFilter>&)", needsControl},
        {"StructuredViewer.refresh(bool)", needsControl},
        {"StructuredViewer.refresh(const Ref<Object>&)", needsControl},
        {"StructuredViewer.refresh(const Ref<Object>&, bool)", needsControl},
        {"StructuredViewer.setComparator(const Ref<ViewerComparator>&)", needsControl},
        {"StructuredViewer.setSorter(const Ref<ViewerComparator>&)", needsControl},
        {"TableViewer.refresh(bool, Reveal)", needsControl},
        {"TableViewer.refresh(const Ref<Object>&, bool, Reveal)", needsControl},
        {"TreeViewer.remove(const Ref<Object>&, int)", needsControl},
        {"TreeViewer.setHasChildren(const Ref<Object>&, bool)", needsControl},
        {"Viewer.addHelpListener(const Ref<Object>&)", wrongKind},
        {"Viewer.inputChanged(const Ref<Object>&, const Ref<Object>&)", needsControl},
        {"Viewer.refresh()", needsControl},
        {"Viewer.scrollDown(int, int)", Excuse(needsControl).butFor({"TableViewer"}, Expect::works())},
        {"Viewer.scrollUp(int, int)", Excuse(needsControl).butFor({"TableViewer"}, Expect::works())},
        {"Viewer.setInput(const Ref<Object>&)", noProvider},
    };
    // Built once like samples(); the reference stays valid for the rest of the program.
    return e;
}

// Operations whose null argument answers otherwise, with their answer.
const Exceptions& takesNull() {
    // works is shared by every excuse below that expects the call to succeed.
    static const Expect works = Expect::works();
    // This covers add and remove calls for the cell editor, selection-provider, viewer, help and
    // tree listeners when the listener is null.
    static const Excuse listenerList(Expect::raises<kit::kithelper::IllegalArgumentException>(),
                                     "a listener list refuses null");
    // The next five excuses all expect success. They differ only in the reason reported, which
    // groups the entries by why a null is harmless.
    static const Excuse none(works, "null stands for none");
    static const Excuse heldNowhere(works, "null is held nowhere: nothing is found or changed");
    static const Excuse whole(works, "null stands for the whole viewer");
    static const Excuse emptyLabel(works, "a null element gets the empty label");
    static const Excuse cellOnly(works, "the viewer's cell only holds it until the label is made");
    // This expects the same exception type as listenerList but also checks its message. It applies
    // to the drag and drop listeners, which reach the toolkit's own check.
    static const Excuse toolkitNull(Expect::raises<kit::kithelper::IllegalArgumentException>("Argument cannot be null"),
                                    "the toolkit's own null check of the listener");
    // This applies only to the transferTypes[0]=null entries; the listener parameter of the same
    // methods has its own entry under toolkitNull.
    static const Excuse noChecks(works, "the drag source and drop target take a list with null entries unchecked");
    // Each key is the operation's key followed by the name of the null parameter. "[0]" marks a
    // list parameter whose first entry is null rather than the list itself. Entries for the same
    // method can differ by parameter, as addDragSupport shows.
    static const Exceptions e = {
        {"TableViewer.create(Table*) table=null",
         {Expect::raises<AssertionFailedException>(), "the viewer's own check of the control it is given"}},
        {"TreeViewer.create(Tree*) tree=null",
         {Expect::raises<AssertionFailedException>(), "the viewer's own check of the control it is given"}},
        {"CellEditor.addListener(const Ref<ICellEditorListener>&) listener=null", listenerList},
        {"CellEditor.removeListener(const Ref<ICellEditorListener>&) listener=null", listenerList},
        {"CellEditor.addPropertyChangeListener(const Ref<IPropertyChangeListener>&) l=null", listenerList},
        {"CellEditor.removePropertyChangeListener(const Ref<IPropertyChangeListener>&) l=null", listenerList},
        {"CellEditor.setValidator(const Ref<ICellEditorValidator>&) validator=null", none},
        {"CellEditor.setValue(const Ref<Object>&) value=null", {works, "a null value is shown as an empty one"}},
        {"AbstractTableViewer.replace(const Ref<Object>&, int) element=null",
         {works, "the row is left without element"}},
        {"ColumnViewer.getViewerRowFromItem(Widget*) item=null", heldNowhere},
        {"ColumnViewer.updateCell(const Ref<ViewerRow>&, int, const Ref<Object>&) row=null", cellOnly},
        {"ColumnViewer.updateCell(const Ref<ViewerRow>&, int, const Ref<Object>&) element=null", cellOnly},
        {"ColumnViewer.setCellEditors(optional<vector<Ref<CellEditor>>>) editors[0]=null",
         {works, "a column without an editor is not edited"}},
        {"ColumnViewer.setCellModifier(const Ref<ICellModifier>&) modifier=null", none},
        {"IPostSelectionProvider.addPostSelectionChangedListener(const Ref<ISelectionChangedListener>&) listener=null",
         listenerList},
        {"IPostSelectionProvider.removePostSelectionChangedListener(const Ref<ISelectionChangedListener>&) "
         "listener=null",
         listenerList},
        {"ISelectionProvider.addSelectionChangedListener(const Ref<ISelectionChangedListener>&) listener=null",
         listenerList},
        {"ISelectionProvider.removeSelectionChangedListener(const Ref<ISelectionChangedListener>&) listener=null",
         listenerList},
        {"ISelectionProvider.setSelection(const Ref<ISelection>&) selection=null",
         {works, "a null selection deselects all"}},
        {"StructuredViewer.addDoubleClickListener(const Ref<IDoubleClickListener>&) listener=null", listenerList},
        {"StructuredViewer.removeDoubleClickListener(const Ref<IDoubleClickListener>&) listener=null", listenerList},
        {"StructuredViewer.addOpenListener(const Ref<IOpenListener>&) listener=null", listenerList},
        {"StructuredViewer.removeOpenListener(const Ref<IOpenListener>&) listener=null", listenerList},
        {"StructuredViewer.filter(const Elements&) elements[0]=null",
         {works, "without filters every element passes as it is"}},
        {"StructuredViewer.setComparator(const Ref<ViewerComparator>&) comparator=null", none},
        {"StructuredViewer.setSorter(const Ref<ViewerComparator>&) sorter=null", none},
        {"StructuredViewer.addDragSupport(int, const vector<Ref<Transfer>>&, DragSourceListener*) "
         "transferTypes[0]=null",
         noChecks},
        {"StructuredViewer.addDragSupport(int, const vector<Ref<Transfer>>&, DragSourceListener*) listener=null",
         toolkitNull},
        {"StructuredViewer.addDropSupport(int, const vector<Ref<Transfer>>&, DropTargetListener*) "
         "transferTypes[0]=null",
         noChecks},
        {"StructuredViewer.addDropSupport(int, const vector<Ref<Transfer>>&, DropTargetListener*) listener=null",
         toolkitNull},
        {"StructuredViewer.setComparer(const Ref<IElementComparer>&) comparer=null",
         {works, "null restores the elements' own equality"}},
        {"StructuredViewer.findItems(const Object*) element=null", heldNowhere},
        {"StructuredViewer.findItem(const Object*) element=null", heldNowhere},
        {"StructuredViewer.testFindItems(const Object*) element=null", heldNowhere},
        {"StructuredViewer.testFindItem(const Object*) element=null", heldNowhere},
        {"StructuredViewer.equals(const Object*, const Object*) a=null", {works, "null equals only null"}},
        {"StructuredViewer.equals(const Object*, const Object*) b=null", {works, "null equals only null"}},
        {"StructuredViewer.buildLabel(ViewerLabel&, const Object*) element=null", emptyLabel},
        {"StructuredViewer.buildLabel(ViewerLabel&, const Object*, IViewerLabelProvider&) element=null", emptyLabel},
        {"StructuredViewer.buildLabel(ViewerLabel&, const TreePath*, ITreePathLabelProvider&) path=null", emptyLabel},
        {"StructuredViewer.buildLabel(ViewerLabel&, const Object*, ILabelProvider&) element=null", emptyLabel},
        {"StructuredViewer.refresh(const Ref<Object>&) element=null", whole},
        {"StructuredViewer.refresh(const Ref<Object>&, bool) element=null", whole},
        {"TableViewer.refresh(const Ref<Object>&, bool, Reveal) element=null", whole},
        {"StructuredViewer.update(const Elements&, const vector<string>*) properties=null",
         {works, "no properties: every label is updated"}},
        {"StructuredViewer.update(const Ref<Object>&, const vector<string>*) properties=null",
         {works, "no properties: every label is updated"}},
        {"Viewer.fireHelpRequested(HelpEvent*) event=null", {works, "no help listener is handed the event"}},
        {"Viewer.removeHelpListener(const Ref<Object>&) listener=null", listenerList},
        {"Viewer.setData(const string&, const Ref<Object>&) value=null", {works, "null removes the value"}},
        {"Viewer.inputChanged(const Ref<Object>&, const Ref<Object>&) input=null", none},
        {"Viewer.inputChanged(const Ref<Object>&, const Ref<Object>&) oldInput=null", none},
        {"Viewer.setInput(const Ref<Object>&) input=null", none},
        {"Viewer.setSelection(const Ref<ISelection>&, Reveal) selection=null",
         {works, "a null selection deselects all"}},
        {"AbstractTreeViewer.indexForElement(Widget*, const Ref<Object>&) parent=null", heldNowhere},
        {"AbstractTreeViewer.indexForElement(Widget*, const Ref<Object>&) element=null", heldNowhere},
        {"AbstractTreeViewer.remove(const Ref<Object>&, const Elements&) parentElementOrTreePath=null", heldNowhere},
        {"AbstractTreeViewer.addTreeListener(const Ref<ITreeViewerListener>&) listener=null", listenerList},
        {"AbstractTreeViewer.removeTreeListener(const Ref<ITreeViewerListener>&) listener=null", listenerList},
        {"AbstractTreeViewer.expandToLevel(const Ref<Object>&, int) elementOrTreePath=null", heldNowhere},
        {"AbstractTreeViewer.getNextItem(Item*, bool) item=null", heldNowhere},
        {"AbstractTreeViewer.getPreviousItem(Item*) item=null", heldNowhere},
        {"AbstractTreeViewer.getTreePathFromItem(Item*) item=null", {works, "no item: the empty path"}},
        {"ILazyTreeViewer.replace(const Ref<Object>&, int, const Ref<Object>&) parentElementOrTreePath=null",
         heldNowhere},
        {"ILazyTreeViewer.replace(const Ref<Object>&, int, const Ref<Object>&) element=null",
         {works, "the child is left without element"}},
        {"ILazyTreeViewer.setChildCount(const Ref<Object>&, int) elementOrTreePath=null", heldNowhere},
        {"TreeViewer.remove(const Ref<Object>&, int) parentOrTreePath=null", heldNowhere},
        {"TreeViewer.setHasChildren(const Ref<Object>&, bool) elementOrTreePath=null", heldNowhere},
    };
    // Built once, on the first call, like the other two tables.
    return e;
}

// Expands to the generated disposed-control and null-argument tests under the suite name
// ViewersDisposed, given both exception tables. samples() is not an argument, and the expansion
// sits in the same unnamed namespace as all three functions.
QL_DISPOSED_AND_NULL_TESTS(ViewersDisposed, answersDisposed(), takesNull())

}  // namespace
