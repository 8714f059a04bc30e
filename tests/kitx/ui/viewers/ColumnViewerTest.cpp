// Column viewers over real trees and tables: labels written cell by cell,
// cell editors opened by a click or a program and placed over their cell,
// Enter that commits to the model and Escape that drops the edit, Tab between
// cells, and a table viewer that shows, sorts, filters and edits a model.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>

#include "TextCellEditor.h"
#include "TreeModel.h"
#include "kit/kithelper/exceptions.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/ui/viewers/ColumnViewerEditor.h"
#include "kitx/ui/viewers/EditingSupport.h"
#include "kitx/ui/viewers/TableViewer.h"
#include "kitx/ui/viewers/TableViewerEditor.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "kitx/ui/viewers/TreeViewerEditor.h"
#include "kit/widgets/TreeColumn.h"
#include "kitx/ui/viewers/ViewerLabel.h"

#undef OpenEvent  // <windows.h>'s kernel function, not the viewer event

namespace viewers_test {
namespace {

using kit::KIT;
using kit::graphics::Rectangle;
using kit::widgets::Event;
using kit::widgets::Item;
using kit::widgets::Table;
using kit::widgets::TableColumn;
using kit::widgets::TableItem;
using kit::widgets::test::pump;
using namespace kitx::ui::viewers;

// Column 0 edits a node's name, column 1 its number (the node's category);
// nodes named "locked" cannot be edited. Every saved value is logged.
class NodeEditing : public EditingSupport {
public:
    NodeEditing(ColumnViewer* viewer, Ref<TextEditor> editor, int column)
        : EditingSupport(viewer), editor_(std::move(editor)), column_(column) {}
    Ref<CellEditor> getCellEditor(const Ref<Object>&) override { return editor_; }
    bool canEdit(const Ref<Object>& element) override { return node(element)->name != "locked"; }
    Ref<Object> getValue(const Ref<Object>& element) override {
        return el(column_ == 0 ? node(element)->name : std::to_string(node(element)->cat));
    }
    void setValue(const Ref<Object>& element, const Ref<Object>& value) override {
        saved.push_back(value->toString());
        if (column_ == 0)
            node(element)->name = value->toString();
        else
            node(element)->cat = std::stoi(value->toString());
        getViewer()->update(element, nullptr);
    }
    static Node* node(const Ref<Object>& e) { return static_cast<Node*>(e.get()); }
    std::vector<std::string> saved;

private:
    Ref<TextEditor> editor_;
    int column_;
};

// Column 0 the name, column 1 the number.
class NodeColumns : public BaseLabelProvider, public virtual ITableLabelProvider {
public:
    Ref<kit::graphics::Image> getColumnImage(const Object*, int) override { return nullptr; }
    std::string getColumnText(const Object* e, int column) override {
        auto* n = static_cast<const Node*>(e);
        return column == 0 ? n->name : std::to_string(n->cat);
    }
};

class OpenLog : public IDoubleClickListener, public IOpenListener {
public:
    void doubleClick(const DoubleClickEvent& e) override { seen.push_back("double " + e.getSelection()->toString()); }
    void open(const OpenEvent& e) override { seen.push_back("open " + e.getSelection()->toString()); }
    std::vector<std::string> seen;
};

// A viewer with its first column editable through a text editor.
struct Editable {
    Ref<ColumnViewer> viewer;
    kit::widgets::Control* control;
    Ref<TextEditor> editor;
    Ref<NodeEditing> support;
    std::function<Ref<Item>(int)> row;  // the widget item of top-level row i
};

struct ColumnViewerTest : kit::widgets::test::WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }
    Ref<TreeViewer> makeTree(int style = KIT::MULTI) {
        Ref<TreeViewer> v = TreeViewer::create(shell.get(), style);
        v->getTree()->setBounds(0, 0, 300, 200);
        return v;
    }
    Ref<TableViewer> makeTable(int style = KIT::MULTI | KIT::FULL_SELECTION, int columns = 0) {
        Ref<TableViewer> v = TableViewer::create(shell.get(), style);
        v->getTable()->setBounds(0, 0, 300, 200);
        for (int i = 0; i < columns; ++i) TableColumn::create(v->getTable(), 0)->setWidth(80);
        return v;
    }
    Editable editable(const Ref<ColumnViewer>& v, const Ref<Node>& root, int column = 0) {
        Editable e{v, v->getControl(), make<TextEditor>(), nullptr, {}};
        v->setContentProvider(make<TreeProvider>());
        v->setInput(root);
        e.editor->create(static_cast<kit::widgets::Composite*>(e.control));
        e.support = make<NodeEditing>(v.get(), e.editor, column);
        v->getViewerColumn(column)->setEditingSupport(e.support);
        if (auto tree = cast<TreeViewer>(v))
            e.row = [t = tree->getTree()](int i) -> Ref<Item> { return t->getItem(i); };
        else
            e.row = [t = cast<TableViewer>(v)->getTable()](int i) -> Ref<Item> { return t->getItem(i); };
        return e;
    }
    // A left click inside the cell's bounds, as the control reports it.
    static void click(kit::widgets::Control* control, const Rectangle& cell, int time, int count = 1) {
        auto e = make<Event>();
        e->x = cell.x + cell.width / 2;
        e->y = cell.y + cell.height / 2;
        e->button = 1;
        e->count = count;
        e->time = time;
        control->notifyListeners(count == 2 ? KIT::MouseDoubleClick : KIT::MouseDown, e);
    }
    static Rectangle cellOf(Item* item, int column) {
        if (auto* t = dynamic_cast<TableItem*>(item)) return t->getBoundsAt(column);
        return static_cast<kit::widgets::TreeItem*>(item)->getBoundsAt(column);
    }
    template <class T>
    static Ref<T> cast(const Ref<Object>& o) {
        return kit::kithelper::cast<T>(o);
    }
};

// The same story on a tree and on a table: a click on the one selected row
// opens the editor over the cell with the model's value, Enter commits it to
// the model and the label, Escape drops it, a program can open one too.
TEST_F(ColumnViewerTest, CellEditorOpensOnActivationCommitsOnEnterCancelsOnEscape) {
    for (const char* kind : {"tree", "table"}) {
        SCOPED_TRACE(kind);
        auto root = parseTree("a b c");
        Ref<ColumnViewer> v =
            std::string(kind) == "tree" ? Ref<ColumnViewer>(makeTree()) : Ref<ColumnViewer>(makeTable());
        Editable e = editable(v, root);
        Ref<Item> b = e.row(1);

        v->setSelection(make<StructuredSelection>(root->children[1]));
        click(e.control, cellOf(b.get(), 0), 1000);
        ASSERT_TRUE(v->isCellEditorActive());
        EXPECT_TRUE(e.editor->isActivated());
        EXPECT_EQ(e.editor->text->getText(), "b");
        Rectangle placed = e.editor->getControl()->getBounds();
        EXPECT_TRUE(placed.intersectsRectangle(cellOf(b.get(), 0))) << placed.toString();

        e.editor->text->setText("bee");
        e.editor->key(u'\r');
        EXPECT_FALSE(v->isCellEditorActive());
        EXPECT_FALSE(e.editor->isActivated());
        EXPECT_EQ(root->children[1]->name, "bee");
        EXPECT_EQ(b->getText(), "bee");
        EXPECT_EQ(e.support->saved, (std::vector<std::string>{"bee"}));

        v->editElement(root->children[2], 0);
        ASSERT_TRUE(v->isCellEditorActive());
        EXPECT_EQ(v->getSelection()->toString(), "[c]");  // a program's edit selects its row
        e.editor->text->setText("cat");
        e.editor->key(u'\x1b');
        EXPECT_FALSE(v->isCellEditorActive());
        EXPECT_EQ(root->children[2]->name, "c");
        EXPECT_EQ(e.row(2)->getText(), "c");
        EXPECT_EQ(e.support->saved.size(), 1u);

        // Two selected rows: a click opens nothing; a locked element never opens.
        v->setSelection(make<StructuredSelection>(std::vector<Ref<Object>>{root->children[0], root->children[1]}));
        click(e.control, cellOf(e.row(0).get(), 0), 2000);
        EXPECT_FALSE(v->isCellEditorActive());
        auto programmatic =
            ColumnViewerEditorActivationEvent::programmatic(v->getViewerRowFromItem(e.row(0).get())->getCell(0));
        v->triggerEditorActivationEvent(programmatic);
        EXPECT_FALSE(v->isCellEditorActive()) << "nor does a program's activation over two selected rows";
        root->children[0]->name = "locked";
        v->editElement(root->children[0], 0);
        EXPECT_FALSE(v->isCellEditorActive());
        v->getControl()->dispose();
    }
}

// An activation without a cell, and an editor made without a strategy or a
// viewer, are refused with the null-argument assertion; an edit in progress
// is left as it was.
TEST_F(ColumnViewerTest, AnActivationWithoutACellAndAnEditorWithoutAStrategyAreRefused) {
    auto root = parseTree("a b");
    Ref<TableViewer> v = makeTable();
    Editable e = editable(v, root);
    v->editElement(root->children[0], 0);
    ASSERT_TRUE(v->isCellEditorActive());
    auto noCell = ColumnViewerEditorActivationEvent::programmatic(nullptr);
    EXPECT_THROW(v->triggerEditorActivationEvent(noCell), kitx::core::runtime::AssertionFailedException);
    EXPECT_TRUE(v->isCellEditorActive()) << "the open edit stays";
    e.editor->key(u'\x1b');

    for (int feature : {0, ColumnViewerEditor::KEYBOARD_ACTIVATION}) {
        SCOPED_TRACE(feature);
        EXPECT_THROW(make<TableViewerEditor>(v.get(), nullptr, feature), kitx::core::runtime::AssertionFailedException);
    }
    EXPECT_THROW(make<TableViewerEditor>(nullptr, make<ColumnViewerEditorActivationStrategy>(v.get()), 0),
                 kitx::core::runtime::AssertionFailedException);
    v->editElement(root->children[1], 0);
    EXPECT_TRUE(v->isCellEditorActive()) << "the viewer's own editor works on";
    e.editor->key(u'\x1b');
    v->getTable()->dispose();
}

// Keyboard activation hooks a key listener on the control; it goes with the
// editor whose strategy made it, whether the editor is replaced or the viewer
// ends while the control lives on.
TEST_F(ColumnViewerTest, KeyboardActivationGoesWithItsEditor) {
    Ref<Table> table = Table::create(shell.get(), KIT::MULTI | KIT::FULL_SELECTION);
    const auto keyListeners = [&] { return table->getListeners(KIT::KeyDown).size(); };
    const size_t bare = keyListeners();
    const auto keyboardEditor = [](TableViewer* v, int feature) {
        v->setColumnViewerEditor(make<TableViewerEditor>(v, make<ColumnViewerEditorActivationStrategy>(v), feature));
    };
    Ref<TableViewer> v = TableViewer::create(table.get());
    keyboardEditor(v.get(), 0);
    const size_t withViewer = keyListeners();
    keyboardEditor(v.get(), ColumnViewerEditor::KEYBOARD_ACTIVATION);
    EXPECT_EQ(keyListeners(), withViewer + 1);
    keyboardEditor(v.get(), 0);
    EXPECT_EQ(keyListeners(), withViewer) << "the replaced editor's key listener stays";
    keyboardEditor(v.get(), ColumnViewerEditor::KEYBOARD_ACTIVATION);
    v = nullptr;
    EXPECT_EQ(keyListeners(), bare) << "the ended viewer's key listener stays";
    table->dispose();
}

// The same through the list view itself: a real button press on the cell of
// the selected row (its button-up posted first, as Wine's drag detection
// waits for one).
TEST_F(ColumnViewerTest, ANativeClickOnTheSelectedRowOpensTheEditor) {
    auto root = parseTree("a b");
    Ref<TableViewer> v = makeTable(KIT::SINGLE | KIT::FULL_SELECTION, 2);
    Editable e = editable(v, root);
    v->setSelection(make<StructuredSelection>(root->children[1]));
    pump(display.get());
    Rectangle cell = cellOf(e.row(1).get(), 0);
    const LPARAM at = MAKELPARAM(cell.x + cell.width / 2, cell.y + cell.height / 2);
    // The list view reads the real pointer while it tells a click from a drag:
    // it must stand where the click is, not where an earlier test left it.
    POINT screen{cell.x + cell.width / 2, cell.y + cell.height / 2};
    ClientToScreen(v->getTable()->getHandle(), &screen);
    ASSERT_TRUE(kit::widgets::test::pointerTo(screen));
    PostMessageW(v->getTable()->getHandle(), WM_LBUTTONUP, 0, at);
    SendMessageW(v->getTable()->getHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    pump(display.get());
    ASSERT_TRUE(v->isCellEditorActive());
    EXPECT_EQ(e.editor->text->getText(), "b");
    e.editor->key(u'\x1b');
    EXPECT_FALSE(v->isCellEditorActive());
    EXPECT_EQ(root->children[1]->name, "b");
}

TEST_F(ColumnViewerTest, RefreshCancelsAnOpenEditUpdateKeepsIt) {
    auto root = parseTree("a b");
    Editable e = editable(makeTable(), root);
    e.viewer->editElement(root->children[0], 0);
    e.editor->text->setText("changed");
    e.viewer->update(root->children[0], nullptr);
    EXPECT_TRUE(e.viewer->isCellEditorActive());
    e.viewer->refresh();
    EXPECT_FALSE(e.viewer->isCellEditorActive());
    EXPECT_TRUE(e.support->saved.empty());
    EXPECT_EQ(root->children[0]->name, "a");
    // The table's own refresh with labels and reveal cancels it too.
    e.viewer->editElement(root->children[0], 0);
    ASSERT_TRUE(e.viewer->isCellEditorActive());
    kit::kithelper::cast<TableViewer>(e.viewer)->refresh(root, true, Reveal::No);
    EXPECT_FALSE(e.viewer->isCellEditorActive());
    EXPECT_TRUE(e.support->saved.empty());

    e.viewer->editElement(root->children[1], 0);
    ASSERT_TRUE(e.viewer->isCellEditorActive());
    e.row(1)->dispose();  // the edited row goes: cancelled, nothing saved
    EXPECT_FALSE(e.viewer->isCellEditorActive());
    EXPECT_TRUE(e.support->saved.empty());
}

// A second click within the double-click time on the editor cancels the edit
// and opens the element, unless the editor keeps itself on double clicks.
TEST_F(ColumnViewerTest, ADoubleClickOpensTheElementInsteadOfLeavingAnEditor) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "cancelled");
        auto root = parseTree("a b");
        Ref<TableViewer> v = makeTable();
        if (keep)
            v->setColumnViewerEditor(make<TableViewerEditor>(v.get(),
                                                             make<ColumnViewerEditorActivationStrategy>(v.get()),
                                                             ColumnViewerEditor::KEEP_EDITOR_ON_DOUBLE_CLICK));
        Editable e = editable(v, root);
        auto log = make<OpenLog>();
        v->addDoubleClickListener(log);
        v->addOpenListener(log);
        v->setSelection(make<StructuredSelection>(root->children[0]));
        click(e.control, cellOf(e.row(0).get(), 0), 5000);
        ASSERT_TRUE(v->isCellEditorActive());
        auto second = make<Event>();
        second->button = 1;
        second->time = 5000 + e.editor->getDoubleClickTimeout() - 1;
        e.editor->getControl()->notifyListeners(KIT::MouseDown, second);
        EXPECT_EQ(v->isCellEditorActive(), keep);
        const std::vector<std::string> opened{"double [a]", "open [a]"};
        EXPECT_EQ(log->seen, keep ? std::vector<std::string>() : opened);
        v->getTable()->dispose();
    }
}

// Tab moves the editor across the editable cells of a three-column table
// (the middle column cannot be edited); what happens at a row's end depends
// on the editor's features.
TEST_F(ColumnViewerTest, TabMovesBetweenEditableCellsAsTheFeaturesSay) {
    struct Case {
        const char* name;
        int feature;
        int fromRow, fromColumn, detail, stateMask;
        int toRow, toColumn;  // -1: the editor stays where it was
    };
    const int H = ColumnViewerEditor::TABBING_HORIZONTAL;
    const Case cases[] = {
        {"next skips the column that cannot be edited", H, 0, 0, KIT::TRAVERSE_TAB_NEXT, 0, 0, 2},
        {"no move past the row's end", H, 0, 2, KIT::TRAVERSE_TAB_NEXT, 0, -1, -1},
        {"cycle to the row's start", H | ColumnViewerEditor::TABBING_CYCLE_IN_ROW, 0, 2, KIT::TRAVERSE_TAB_NEXT, 0, 0,
         0},
        {"on past a row it cannot edit", H | ColumnViewerEditor::TABBING_MOVE_TO_ROW_NEIGHBOR, 0, 2,
         KIT::TRAVERSE_TAB_NEXT, 0, 2, 0},
        {"back onto an earlier row", H | ColumnViewerEditor::TABBING_MOVE_TO_ROW_NEIGHBOR, 2, 0,
         KIT::TRAVERSE_TAB_PREVIOUS, 0, 0, 2},
        {"Ctrl+Tab skips rows it cannot edit", ColumnViewerEditor::TABBING_VERTICAL, 0, 0, KIT::TRAVERSE_TAB_NEXT,
         KIT::CTRL, 2, 0},
        {"no tab handling", ColumnViewerEditor::TABBING_NONE | H, 0, 0, KIT::TRAVERSE_TAB_NEXT, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = parseTree("a locked c");
        Ref<TableViewer> v = makeTable(KIT::MULTI | KIT::FULL_SELECTION, 3);
        v->setColumnViewerEditor(
            make<TableViewerEditor>(v.get(), make<ColumnViewerEditorActivationStrategy>(v.get()), c.feature));
        v->setContentProvider(make<TreeProvider>());
        v->setInput(root);
        auto editor = make<TextEditor>();
        editor->create(v->getTable());
        auto support = make<NodeEditing>(v.get(), editor, 0);
        v->getViewerColumn(0)->setEditingSupport(support);
        v->getViewerColumn(2)->setEditingSupport(support);
        v->editElement(root->children[static_cast<size_t>(c.fromRow)], c.fromColumn);
        ASSERT_TRUE(v->isCellEditorActive());
        auto tab = make<Event>();
        tab->detail = c.detail;
        tab->stateMask = c.stateMask;
        editor->getControl()->notifyListeners(KIT::Traverse, tab);
        Ref<ViewerCell> cell = v->getColumnViewerEditor()->getEditedCell();
        ASSERT_TRUE(cell);
        const int row = v->getTable()->indexOf(static_cast<TableItem*>(cell->getItem()));
        EXPECT_EQ(row, c.toRow == -1 ? c.fromRow : c.toRow);
        EXPECT_EQ(cell->getColumnIndex(), c.toColumn == -1 ? c.fromColumn : c.toColumn);
        EXPECT_EQ(tab->doit, (c.feature & ColumnViewerEditor::TABBING_NONE) != 0);
        v->getTable()->dispose();
    }
}

// The search for the next cell asks the editing supports, application code
// that may update labels meanwhile (through the viewer's shared row): the
// search goes on in the row it started in.
TEST_F(ColumnViewerTest, TabStaysInItsRowWhileAnEditingSupportUpdatesAnother) {
    class Updating : public NodeEditing {
    public:
        using NodeEditing::NodeEditing;
        bool canEdit(const Ref<Object>& element) override {
            if (auto other = std::exchange(updateFirst, nullptr)) {
                getViewer()->update(other, nullptr);
                return false;
            }
            return NodeEditing::canEdit(element);
        }
        Ref<Object> updateFirst;  // updated, and refused, at the first question
    };
    auto root = parseTree("a b c");
    Ref<TableViewer> v = makeTable(KIT::MULTI | KIT::FULL_SELECTION, 3);
    v->setColumnViewerEditor(
        make<TableViewerEditor>(v.get(), make<ColumnViewerEditorActivationStrategy>(v.get()),
                                ColumnViewerEditor::TABBING_HORIZONTAL | ColumnViewerEditor::TABBING_CYCLE_IN_ROW));
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    auto editor = make<TextEditor>();
    editor->create(v->getTable());
    auto support = make<Updating>(v.get(), editor, 0);
    v->getViewerColumn(0)->setEditingSupport(support);
    v->getViewerColumn(2)->setEditingSupport(support);
    v->editElement(root->children[0], 0);
    ASSERT_TRUE(v->isCellEditorActive());
    support->updateFirst = root->children[2];
    auto tab = make<Event>();
    tab->detail = KIT::TRAVERSE_TAB_NEXT;
    editor->getControl()->notifyListeners(KIT::Traverse, tab);
    EXPECT_EQ(support->updateFirst, nullptr) << "the support was asked";
    // Column 2 refused, column 1 cannot be edited: the cycle comes back to
    // where it began, and the editor stays.
    Ref<ViewerCell> cell = v->getColumnViewerEditor()->getEditedCell();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->getElement()->toString(), "a");
    EXPECT_EQ(cell->getColumnIndex(), 0);
    v->getTable()->dispose();
}

// On a tree, moving past a row's end goes to the row below as the user sees
// it: into an expanded node's children.
TEST_F(ColumnViewerTest, TabOnATreeEntersExpandedChildren) {
    auto root = parseTree("a(x) b");
    Ref<TreeViewer> v = makeTree(KIT::SINGLE);
    for (int i = 0; i < 2; ++i) kit::widgets::TreeColumn::create(v->getTree(), 0)->setWidth(80);
    v->setColumnViewerEditor(make<TreeViewerEditor>(
        v.get(), make<ColumnViewerEditorActivationStrategy>(v.get()),
        ColumnViewerEditor::TABBING_HORIZONTAL | ColumnViewerEditor::TABBING_MOVE_TO_ROW_NEIGHBOR));
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    v->expandAll();
    auto editor = make<TextEditor>();
    editor->create(v->getTree());
    auto support = make<NodeEditing>(v.get(), editor, 0);
    for (int i = 0; i < 2; ++i) v->getViewerColumn(i)->setEditingSupport(support);
    v->editElement(root->children[0], 1);
    ASSERT_TRUE(v->isCellEditorActive());
    auto tab = make<Event>();
    tab->detail = KIT::TRAVERSE_TAB_NEXT;
    editor->getControl()->notifyListeners(KIT::Traverse, tab);
    Ref<ViewerCell> cell = v->getColumnViewerEditor()->getEditedCell();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->getElement()->toString(), "x");
    EXPECT_EQ(cell->getColumnIndex(), 0);
    EXPECT_EQ(v->getSelection()->toString(), "[x]");  // a traversal selects the row it moves to
}

// The table viewer's whole road over a two-column table: labels per column,
// sorted by the first column's text, filtered in order, and a cell of the
// second column edited back into the model.
TEST_F(ColumnViewerTest, TableViewerShowsSortsFiltersAndEditsAModel) {
    Ref<TableViewer> v = makeTable(KIT::MULTI | KIT::FULL_SELECTION, 2);
    auto root = parseTree("pear apple fig");
    for (size_t i = 0; i < 3; ++i) root->children[i]->cat = static_cast<int>(10 * (i + 1));
    v->setContentProvider(make<TreeProvider>());
    v->setLabelProvider(make<NodeColumns>());
    v->setInput(root);
    Table* table = v->getTable();
    auto cells = [&] {
        std::string s;
        for (auto& item : table->getItems()) s += item->getTextAt(0) + "=" + item->getTextAt(1) + " ";
        return s;
    };
    EXPECT_EQ(cells(), "pear=10 apple=20 fig=30 ");
    EXPECT_TRUE(kit::kithelper::cast<TableColumnViewerLabelProvider>(v->getLabelProvider(1)));

    class ByName : public ViewerComparator {
    public:
        int compare(Viewer*, const Object* a, const Object* b) override {
            return static_cast<const Node*>(a)->name.compare(static_cast<const Node*>(b)->name);
        }
    };
    v->setComparator(make<ByName>());
    EXPECT_EQ(cells(), "apple=20 fig=30 pear=10 ");

    class WithoutLetter : public ViewerFilter {
    public:
        bool select(Viewer*, const Object*, const Object* e) override {
            return static_cast<const Node*>(e)->name.find('g') == std::string::npos;
        }
    };
    v->addFilter(make<WithoutLetter>());
    EXPECT_EQ(cells(), "apple=20 pear=10 ");

    auto editor = make<TextEditor>();
    editor->create(table);
    auto support = make<NodeEditing>(v.get(), editor, 1);
    v->getViewerColumn(1)->setEditingSupport(support);
    v->editElement(root->children[0], 1);
    ASSERT_TRUE(v->isCellEditorActive());
    EXPECT_EQ(editor->text->getText(), "10");
    EXPECT_EQ(v->getColumnViewerEditor()->getEditedCell()->getColumnIndex(), 1);
    editor->text->setText("15");
    editor->key(u'\r');
    EXPECT_EQ(root->children[0]->cat, 15);
    EXPECT_EQ(cells(), "apple=20 pear=15 ");
    EXPECT_EQ(v->getSelection()->toString(), "[pear]");

    // An insertion while a cell is edited saves the edit first.
    v->editElement(root->children[0], 1);
    ASSERT_TRUE(v->isCellEditorActive());
    editor->text->setText("16");
    Ref<Node> kiwi = root->add("kiwi");
    v->insert(kiwi, -1);
    EXPECT_FALSE(v->isCellEditorActive());
    EXPECT_EQ(root->children[0]->cat, 16);
    EXPECT_EQ(cells(), "apple=20 kiwi=0 pear=16 ");
}

// The older editing road: per-column editors, a modifier and column
// properties give columns an editing support of their own.
TEST_F(ColumnViewerTest, CellModifierEditsThroughColumnProperties) {
    class Modifier : public ICellModifier {
    public:
        bool canModify(const Ref<Object>&, const std::string& property) override { return property == "name"; }
        Ref<Object> getValue(const Ref<Object>& e, const std::string&) override { return el(e->toString()); }
        void modify(kit::widgets::Widget* item, const std::string& property, const Ref<Object>& value) override {
            seen = property + " " + static_cast<Item*>(item)->getText() + " -> " + value->toString();
        }
        std::string seen;
    };
    auto root = parseTree("a b");
    Ref<TableViewer> v = makeTable(KIT::MULTI | KIT::FULL_SELECTION, 2);
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    auto editor = make<TextEditor>();
    editor->create(v->getTable());
    auto modifier = make<Modifier>();
    v->setCellEditors(std::vector<Ref<CellEditor>>{editor, editor});
    v->setColumnProperties(std::vector<std::string>{"name", "size"});
    v->setCellModifier(modifier);
    v->editElement(root->children[1], 1);  // "size" cannot be modified
    EXPECT_FALSE(v->isCellEditorActive());
    v->editElement(root->children[1], 0);
    ASSERT_TRUE(v->isCellEditorActive());
    editor->text->setText("bee");
    editor->key(u'\r');
    EXPECT_EQ(modifier->seen, "name b -> bee");
    Ref<ViewerColumn> first = v->getViewerColumn(0);
    EXPECT_TRUE(first->getEditingSupport()->isLegacySupport());
    v->getTable()->getColumn(1)->dispose();  // a column owner goes: the others drop the legacy support
    EXPECT_FALSE(first->getEditingSupport());
    try {
        make<NodeEditing>(nullptr, editor, 0);
        ADD_FAILURE() << "no assertion";
    } catch (const kitx::core::runtime::AssertionFailedException& e) {
        EXPECT_STREQ(e.what(), "null argument:Viewer is not allowed to be null");
    }
}

// Which cell provider a column gets, and what the wrappers answer.
TEST_F(ColumnViewerTest, ColumnsGetTheCellProviderTheirLabelProviderNeeds) {
    class Coloured : public LabelProvider, public virtual IColorProvider {
    public:
        Ref<kit::graphics::Color> getForeground(const Object*) override { return red; }
        Ref<kit::graphics::Color> getBackground(const Object*) override { return nullptr; }
        Ref<kit::graphics::Color> red =
            kit::graphics::Color::create(kit::widgets::Display::getDefault().get(), 255, 0, 0);
    };
    Ref<TreeViewer> tree = makeTree();
    Ref<TableViewer> table = makeTable();
    auto columns = make<NodeColumns>();
    EXPECT_TRUE(kit::kithelper::cast<TableColumnViewerLabelProvider>(
        CellLabelProvider::createViewerLabelProvider(table.get(), columns)));
    auto wrapped = kit::kithelper::cast<WrappedViewerLabelProvider>(
        CellLabelProvider::createViewerLabelProvider(tree.get(), columns));
    ASSERT_TRUE(wrapped);  // a tree without columns wraps per element
    EXPECT_FALSE(kit::kithelper::cast<TableColumnViewerLabelProvider>(wrapped));
    auto cellProvider = make<ColumnLabelProvider>();
    EXPECT_EQ(CellLabelProvider::createViewerLabelProvider(table.get(), cellProvider), cellProvider);
    EXPECT_EQ(cellProvider->getToolTipStyle(nullptr), 32);

    auto coloured = make<Coloured>();
    auto both = make<WrappedViewerLabelProvider>(coloured);
    EXPECT_EQ(both->getLabelProvider().get(), static_cast<ILabelProvider*>(coloured.get()));
    EXPECT_EQ(both->getColorProvider().get(), static_cast<IColorProvider*>(coloured.get()));
    EXPECT_FALSE(both->getFontProvider());
    auto none = make<WrappedViewerLabelProvider>(make<NodeColumns>());
    EXPECT_FALSE(none->getColorProvider());
    EXPECT_EQ(none->getText(el("plain").get()), "plain");  // the shared default answers

    // Through a viewer: the colour provider decides the cell's foreground.
    auto root = parseTree("a");
    tree->setContentProvider(make<TreeProvider>());
    tree->setLabelProvider(coloured);
    tree->setInput(root);
    EXPECT_EQ(tree->getTree()->getItem(0)->getForegroundAt(0)->getRGB(), coloured->red->getRGB());
    EXPECT_THROW(table->setLabelProvider(make<BaseLabelProvider>()), kitx::core::runtime::AssertionFailedException);
}

TEST_F(ColumnViewerTest, ViewerLabelReportsOnlyWhatChanged) {
    struct Case {
        std::optional<std::string> start, set;
        bool setCalled, newText;
    };
    for (const Case& c : {Case{"a", "a", true, false}, Case{"a", "b", true, true}, Case{"a", {}, false, false},
                          Case{{}, "a", true, true}}) {
        ViewerLabel label(c.start, nullptr);
        if (c.setCalled) label.setText(c.set);
        EXPECT_EQ(label.hasNewText(), c.newText) << c.start.value_or("null") << " " << c.set.value_or("null");
    }
    ViewerLabel noImage(std::string("x"), nullptr);
    EXPECT_FALSE(noImage.hasNewImage());
    auto image = kit::graphics::Image::withSize(display.get(), 4, 4);
    noImage.setImage(image);
    EXPECT_TRUE(noImage.hasNewImage());
    image->dispose();
}

// Every listener hears a label change, even after one that fails and even when
// two of them compare equal; listeners added meanwhile wait for the next one.
TEST_F(ColumnViewerTest, LabelProviderTellsEachListenerSafely) {
    struct Provider : LabelProvider {
        using BaseLabelProvider::fireLabelProviderChanged;
    };
    struct Heard : ILabelProviderListener {
        explicit Heard(std::vector<std::string>* log, Provider* p = nullptr) : log(log), provider(p) {}
        void labelProviderChanged(const LabelProviderChangedEvent&) override {
            log->push_back("heard");
            if (provider) {
                provider->addListener(make<Heard>(log));
                throw kit::kithelper::RuntimeException("listener failed");
            }
        }
        bool opEquals(const Object*) const override { return true; }
        uint32_t toHash() const override { return 1; }
        std::vector<std::string>* log;
        Provider* provider;
    };
    auto provider = make<Provider>();
    std::vector<std::string> log;
    provider->addListener(make<Heard>(&log, provider.get()));
    provider->addListener(make<Heard>(&log));
    testing::internal::CaptureStdout();
    provider->fireLabelProviderChanged(LabelProviderChangedEvent(provider.get()));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.size(), 2u) << "the failing one, the one after it; not the one added meanwhile";
    EXPECT_NE(out.find("listener failed"), std::string::npos) << out;
    EXPECT_EQ(provider->getText(nullptr), "");
    EXPECT_FALSE(provider->getImage(provider.get()));
    EXPECT_TRUE(provider->isLabelProperty(nullptr, "anything"));
    provider->dispose();
    EXPECT_FALSE(provider->isListenerAttached());
}

// A whole-label provider that sets only the text leaves the colours to the
// colour provider.
TEST_F(ColumnViewerTest, WholeLabelProviderAndColourProviderShareACell) {
    class TextOnly : public BaseLabelProvider, public virtual IViewerLabelProvider, public virtual IColorProvider {
    public:
        void updateLabel(ViewerLabel& label, const Object* element) override {
            label.setText("<" + element->toString() + ">");
        }
        Ref<kit::graphics::Color> getForeground(const Object*) override { return blue; }
        Ref<kit::graphics::Color> getBackground(const Object*) override { return nullptr; }
        Ref<kit::graphics::Color> blue =
            kit::graphics::Color::create(kit::widgets::Display::getDefault().get(), 0, 0, 255);
    };
    Ref<TableViewer> v = makeTable();
    auto provider = make<TextOnly>();
    auto wrapped = make<WrappedViewerLabelProvider>(provider);
    v->setContentProvider(make<TreeProvider>());
    v->setInput(parseTree("a"));
    v->getViewerColumn(0)->setLabelProvider(wrapped);
    v->refresh();
    Ref<TableItem> row = v->getTable()->getItem(0);
    EXPECT_EQ(row->getText(), "<a>");
    EXPECT_EQ(row->getForegroundAt(0)->getRGB(), provider->blue->getRGB());
}

// Rows and cells of a table: neighbours at the ends, column under a point,
// stepping over a hidden column.
TEST_F(ColumnViewerTest, RowsAndCellsFindTheirNeighbours) {
    Ref<TableViewer> v = makeTable(KIT::MULTI | KIT::FULL_SELECTION, 3);
    auto root = parseTree("a b");
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    Table* table = v->getTable();
    auto row = [&](int i) { return make<TableViewerRow>(table->getItem(i).get()); };
    EXPECT_FALSE(row(1)->getNeighbor(ViewerRow::BELOW, false));
    EXPECT_FALSE(row(0)->getNeighbor(ViewerRow::ABOVE, true));
    EXPECT_EQ(row(0)->getNeighbor(ViewerRow::BELOW, true)->getElement()->toString(), "b");
    try {
        row(0)->getNeighbor(ViewerRow::LEFT, true);
        ADD_FAILURE() << "no exception";
    } catch (const kit::kithelper::IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Illegal value of direction argument.");
    }
    EXPECT_EQ(row(0)->getTreePath()->toString(), TreePath(std::vector<Ref<Object>>{root->children[0]}).toString());

    table->getColumn(2)->setWidth(0);
    Ref<ViewerCell> first = row(0)->getCell(0);
    Ref<ViewerCell> right = first->getNeighbor(ViewerRow::RIGHT, true);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->getColumnIndex(), 1);
    Ref<ViewerCell> last = right->getNeighbor(ViewerRow::RIGHT, true);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->getColumnIndex(), 2);  // the last column, hidden or not
    EXPECT_FALSE(last->getNeighbor(ViewerRow::RIGHT, true));
    EXPECT_EQ(first->getNeighbor(ViewerRow::BELOW, true)->getElement()->toString(), "b");
    EXPECT_TRUE(first->opEquals(row(0)->getCell(0).get()));
    EXPECT_EQ(first->toHash(), row(0)->getCell(0)->toHash());

    EXPECT_FALSE(first->getStyleRanges());  // none set
    auto bold = make<kit::custom::StyleRange>(0, 1, nullptr, nullptr, KIT::BOLD);
    first->setStyleRanges(ViewerRow::StyleRanges{bold});
    ASSERT_TRUE(row(0)->getStyleRanges(0));
    EXPECT_EQ(row(0)->getStyleRanges(0)->at(0).get(), bold.get());  // kept on the item, seen by any row over it
    EXPECT_FALSE(row(0)->getStyleRanges(1));
    first->setStyleRanges(std::nullopt);
    EXPECT_FALSE(row(0)->getStyleRanges(0));

    Rectangle middle = table->getItem(1)->getBoundsAt(1);
    EXPECT_EQ(row(1)->getColumnIndex(kit::graphics::Point(middle.x + 2, middle.y + 2)), 1);
    Ref<TableViewer> plain = makeTable();
    plain->setContentProvider(make<TreeProvider>());
    plain->setInput(root);
    auto plainRow = make<TableViewerRow>(plain->getTable()->getItem(0).get());
    EXPECT_EQ(plainRow->getColumnIndex(kit::graphics::Point(5000, 5000)), 0);  // no columns: always the one
}

// New rows go where asked (a negative index appends), and a reset item on a
// table without columns loses column 0's text and image.
TEST_F(ColumnViewerTest, TableRowPartsAreInsertedWhereAskedAndResetClearsTheOneColumn) {
    struct OpenTableViewer : TableViewer {
        explicit OpenTableViewer(Table* table) : TableViewer(table) {}
        using TableViewer::doResetItem;
        using TableViewer::internalCreateNewRowPart;
    };
    Ref<Table> table = Table::create(shell.get(), KIT::MULTI);
    TableItem::create(table.get(), 0)->setText("old");
    Ref<OpenTableViewer> v(new OpenTableViewer(table.get()));
    kit::widgets::Item* appended = v->internalCreateNewRowPart(0, -1)->getItem();
    EXPECT_EQ(appended, table->getItem(1).get());
    kit::widgets::Item* top = v->internalCreateNewRowPart(0, 0)->getItem();
    EXPECT_EQ(top, table->getItem(0).get());
    ASSERT_EQ(table->getItemCount(), 3);
    EXPECT_EQ(table->getItem(1)->getText(), "old");

    Ref<TableItem> item = table->getItem(1);
    auto image = kit::graphics::Image::withSize(display.get(), 4, 4);
    item->setImage(image);
    v->doResetItem(item.get());
    EXPECT_EQ(item->getText(), "");
    EXPECT_FALSE(item->getImage());
    image->dispose();
}

// A control (and its columns) may outlive the viewer made on it. What the
// viewer put on them goes with its last reference, and a viewer made later on
// the same control makes columns of its own: their label providers' changes
// reach the new viewer.
TEST_F(ColumnViewerTest, AViewerDroppedFromAKeptControlLeavesItsColumnsToNoOther) {
    struct Prefixed : ColumnLabelProvider {
        std::string getText(const Object* e) override { return prefix + static_cast<const Node*>(e)->name; }
        using BaseLabelProvider::fireLabelProviderChanged;
        std::string prefix;
    };
    struct Case {
        const char* kind;
        int columns;
    };
    for (const Case c : {Case{"tree", 0}, Case{"table", 0}, Case{"table", 2}}) {
        SCOPED_TRACE(std::string(c.kind) + " with " + std::to_string(c.columns) + " columns");
        const bool isTree = std::string(c.kind) == "tree";
        Ref<kit::widgets::Control> control;
        std::vector<kit::widgets::Widget*> owners;
        if (isTree) {
            control = kit::widgets::Tree::create(shell.get(), KIT::MULTI);
        } else {
            Ref<Table> table = Table::create(shell.get(), KIT::MULTI);
            for (int i = 0; i < c.columns; ++i) owners.push_back(TableColumn::create(table.get(), 0).get());
            control = table;
        }
        if (owners.empty()) owners.push_back(control.get());
        const auto viewerOn = [&] {
            Ref<ColumnViewer> v =
                isTree ? Ref<ColumnViewer>(TreeViewer::create(static_cast<kit::widgets::Tree*>(control.get())))
                       : Ref<ColumnViewer>(TableViewer::create(static_cast<Table*>(control.get())));
            v->setContentProvider(make<TreeProvider>());
            v->setLabelProvider(make<LabelProvider>());
            v->setInput(parseTree("a b"));
            return v;
        };
        std::vector<size_t> disposeListeners;
        for (kit::widgets::Widget* o : owners) disposeListeners.push_back(o->getListeners(KIT::Dispose).size());

        viewerOn();  // its last reference dropped at once
        for (size_t i = 0; i < owners.size(); ++i) {
            EXPECT_FALSE(owners[i]->getKeyedData(ViewerColumn::COLUMN_VIEWER_KEY)) << "owner " << i;
            EXPECT_EQ(owners[i]->getListeners(KIT::Dispose).size(), disposeListeners[i]) << "owner " << i;
        }

        Ref<ColumnViewer> second = viewerOn();
        for (size_t i = 0; i < owners.size(); ++i)
            EXPECT_EQ(second->getViewerColumn(static_cast<int>(i))->getViewer(), second) << "owner " << i;
        auto prefixed = make<Prefixed>();
        second->getViewerColumn(0)->setLabelProvider(prefixed);
        prefixed->prefix = "new ";
        prefixed->fireLabelProviderChanged(LabelProviderChangedEvent(prefixed.get()));
        Ref<Item> first = isTree ? Ref<Item>(static_cast<kit::widgets::Tree*>(control.get())->getItem(0))
                                 : Ref<Item>(static_cast<Table*>(control.get())->getItem(0));
        EXPECT_EQ(first->getText(), "new a");

        second = nullptr;
        EXPECT_FALSE(prefixed->isListenerAttached()) << "the dropped viewer's column still listens to its provider";
        control->dispose();
    }
}

}  // namespace
}  // namespace viewers_test
