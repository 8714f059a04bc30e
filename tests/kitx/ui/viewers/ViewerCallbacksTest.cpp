// Application code the viewers call in the middle of an operation (content
// and label providers, filters, comparators, selection and tree listeners)
// misbehaves: it throws, disposes the control, asks the viewer to refresh
// from inside, or removes itself. Afterwards the control is either disposed
// or the viewer shows the model again on the next refresh.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "TreeModel.h"
#include "kit/KITException.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/ui/util/SafeRunnable.h"
#include "kitx/ui/viewers/CellLabelProvider.h"
#include "kitx/ui/viewers/LabelProvider.h"
#include "kitx/ui/viewers/StructuredSelection.h"
#include "kitx/ui/viewers/TableViewer.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "kitx/ui/viewers/ViewerCell.h"
#include "kitx/ui/viewers/ViewerComparator.h"
#include "kitx/ui/viewers/ViewerFilter.h"

namespace viewers_test {
namespace {

using kit::KIT;
using kit::widgets::test::pump;
using namespace kitx::ui::viewers;

class CallbackFailure : public std::runtime_error {
public:
    CallbackFailure() : std::runtime_error("callback failed") {}
};

// The four ways a trapped callback can misbehave. Each test tries every one of them against every
// callback it lists, under every operation.
enum class Misbehaviour { Throws, DisposesControl, Refreshes, RemovesItself };

// Gives the text for SCOPED_TRACE messages only. The trailing return is reached only for a value
// outside the four enumerators.
const char* nameOf(Misbehaviour m) {
    switch (m) {
    case Misbehaviour::Throws: return "throws";
    case Misbehaviour::DisposesControl: return "disposes the control";
    case Misbehaviour::Refreshes: return "refreshes the viewer";
    case Misbehaviour::RemovesItself: return "removes itself";
    }
    return "";
}

// The one callback of a run that misbehaves, on its first call only.
struct Trap {
    // Name of the callback that misbehaves. runTrapped clears it once the operation is over, so
    // the checks that follow run with the trap disarmed.
    std::string where;
    Misbehaviour how = Misbehaviour::Throws;
    StructuredViewer* viewer = nullptr;
    std::function<void()> removeItself;
    // Counts calls to the named callback only, because the short-circuit in at() skips the
    // increment for any other name. runTrapped reads it to tell whether the operation reached that
    // callback at all.
    int calls = 0;

    // Misbehaves on the first matching call only. For example, with where == "getText", the first
    // getText call raises calls to 1 and acts. The second raises it to 2 and returns at once, so
    // nested or repeated calls run normally.
    void at(const std::string& callback) {
        if (callback != where || ++calls > 1) return;
        switch (how) {
        case Misbehaviour::Throws: throw CallbackFailure();
        // Needs viewer to be set; TrappedPieces sets it. The callback then returns normally into
        // an operation whose control is gone.
        case Misbehaviour::DisposesControl: viewer->getControl()->dispose(); break;
        // A refresh started from inside the callback, while the outer operation is still under
        // way.
        case Misbehaviour::Refreshes: viewer->refresh(); break;
        case Misbehaviour::RemovesItself:
            // Empty or doing nothing for callbacks that have nothing to take off, such as the
            // providers. In that case this misbehaviour is a plain call.
            if (removeItself) removeItself();
            break;
        }
    }
};

// Wraps the model's TreeProvider. Each method fires the trap before delegating, so a throw happens
// before any answer is produced. A disposal or refresh happens first, and then the real answer is
// still returned.
class TrappedProvider : public TreeProvider {
public:
    explicit TrappedProvider(Trap* t) : trap(t) {}
    std::vector<Ref<Object>> getElements(const Ref<Object>& input) override {
        trap->at("getElements");
        return TreeProvider::getElements(input);
    }
    std::vector<Ref<Object>> getChildren(const Ref<Object>& parent) override {
        trap->at("getChildren");
        return TreeProvider::getChildren(parent);
    }
    bool hasChildren(const Ref<Object>& e) override {
        trap->at("hasChildren");
        return TreeProvider::hasChildren(e);
    }
    // Not owned. The Trap is a local of the test loop and is shared by every trapped piece of one
    // run.
    Trap* trap;
};

class TrappedLabels : public LabelProvider {
public:
    explicit TrappedLabels(Trap* t) : trap(t) {}
    std::string getText(const Object* e) override {
        trap->at("getText");
        // Labels are the element's own string, so rows() can be compared against node names.
        return e->toString();
    }
    Trap* trap;
};

class TrappedFilter : public ViewerFilter {
public:
    explicit TrappedFilter(Trap* t) : trap(t) {}
    bool select(Viewer*, const Object*, const Object*) override {
        trap->at("select");
        // Keeps every element, so the filter changes nothing except that it gets called.
        return true;
    }
    Trap* trap;
};

class TrappedSorter : public ViewerComparator {
public:
    explicit TrappedSorter(Trap* t) : trap(t) {}
    int compare(Viewer* v, const Object* a, const Object* b) override {
        trap->at("compare");
        // Keeps the base ordering; only the call itself is trapped.
        return ViewerComparator::compare(v, a, b);
    }
    Trap* trap;
};

class TrappedSelectionListener : public ISelectionChangedListener {
public:
    explicit TrappedSelectionListener(Trap* t) : trap(t) {}
    void selectionChanged(const SelectionChangedEvent&) override { trap->at("selectionChanged"); }
    Trap* trap;
};

class TrappedTreeListener : public ITreeViewerListener {
public:
    explicit TrappedTreeListener(Trap* t) : trap(t) {}
    void treeCollapsed(const TreeExpansionEvent&) override { trap->at("treeCollapsed"); }
    void treeExpanded(const TreeExpansionEvent&) override { trap->at("treeExpanded"); }
    Trap* trap;
};

// Every trapped callback, installed on one viewer: providers, a filter, a
// comparator and a selection listener. The trap's removeItself takes off the
// one that misbehaves.
struct TrappedPieces {
    // The filter, comparator and selection listener are kept as members so that removeItself can
    // hand the same Refs back to the viewer's remove calls. The providers are not kept because no
    // removal is done for them.
    TrappedPieces(StructuredViewer* v, Trap* trap)
        : filter(make<TrappedFilter>(trap)),
          sorter(make<TrappedSorter>(trap)),
          selection(make<TrappedSelectionListener>(trap)) {
        // The trap needs the viewer for DisposesControl and Refreshes. where is still empty here,
        // so the callbacks this setup triggers do not misbehave.
        trap->viewer = v;
        v->setContentProvider(make<TrappedProvider>(trap));
        v->setLabelProvider(make<TrappedLabels>(trap));
        v->addFilter(filter);
        v->setComparator(sorter);
        v->addSelectionChangedListener(selection);
        // Covers only the filter, comparator and selection listener. The tree test replaces this
        // lambda for the tree listener's callbacks.
        trap->removeItself = [v, trap, this] {
            if (trap->where == "selectionChanged") v->removeSelectionChangedListener(selection);
            if (trap->where == "select") v->removeFilter(filter);
            if (trap->where == "compare") v->setComparator(nullptr);
        };
    }
    TrappedPieces(const TrappedPieces&) = delete;  // the trap's removeItself holds this one
    TrappedPieces& operator=(const TrappedPieces&) = delete;
    Ref<TrappedFilter> filter;
    Ref<TrappedSorter> sorter;
    Ref<TrappedSelectionListener> selection;
};

// Keeps the failures that safe runnables report out of the console.
class QuietRunner : public kitx::ui::util::ISafeRunnableRunner {
public:
    // Swallows any std::exception a safe runnable raises. This includes CallbackFailure, which is
    // a runtime_error, so failures reported through safe runnables neither print nor stop the
    // operation.
    void run(kitx::core::runtime::ISafeRunnable& code) override {
        try {
            code.run();
        } catch (const std::exception&) {
        }
    }
};

struct ViewerCallbacks : kit::widgets::test::WidgetFixture {
    // The shell is opened and events are pumped before any viewer is made. The runner is installed
    // after the base setup and reset before the base teardown, in mirror order.
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
        kitx::ui::util::SafeRunnable::setRunner(make<QuietRunner>());
    }
    void TearDown() override {
        kitx::ui::util::SafeRunnable::setRunner(nullptr);
        WidgetFixture::TearDown();
    }
    // Runs an operation with the trap armed, then judges what the
    // misbehaving callback left. Answers whether the viewer is there to be
    // checked further: false when the operation never reached the callback
    // or the callback disposed the control.
    bool runTrapped(StructuredViewer* v, Trap& trap, const std::function<void()>& operation) {
        // A default-constructed code stands for "no KIT error raised".
        kit::ErrorCode error{};
        // A callback's failure reaches the caller, or is reported (safe
        // runnables) while the operation goes on: both are fine.
        try {
            operation();
            // Pumping inside the try also catches failures from callbacks that queued events run
            // after the operation returns.
            pump(display.get());
        } catch (const CallbackFailure&) {
        } catch (const kit::KITException& e) {
            error = e.code;
        }
        // Read before disarming, because the checks below may call the callback again.
        const int calls = trap.calls;
        trap.where.clear();
        if (calls == 0) return false;  // the operation does not call it
        if (trap.how == Misbehaviour::DisposesControl) {
            // The operation ends there, at most as one on a disposed viewer does.
            EXPECT_TRUE(v->getControl()->isDisposed());
            // Raising no error is allowed. If an error is raised, it must be the disposed-widget
            // error.
            if (error != kit::ErrorCode{}) {
                EXPECT_EQ(error, KIT::ERROR_WIDGET_DISPOSED);
            }
            return false;
        }
        // Any misbehaviour other than disposal must leave no KIT error and a live control.
        EXPECT_EQ(error, kit::ErrorCode{});
        EXPECT_FALSE(v->getControl()->isDisposed());
        return !v->getControl()->isDisposed();
    }
    // Every row of a tree, depth first, with its depth as leading dots.
    static std::string rows(kit::widgets::Tree* tree) {
        std::string s;
        std::function<void(const std::vector<Ref<kit::widgets::TreeItem>>&, const std::string&)> walk =
            [&](const std::vector<Ref<kit::widgets::TreeItem>>& items, const std::string& depth) {
                for (auto& i : items) {
                    s += depth + i->getText() + " ";
                    if (i->getExpanded()) walk(i->getItems(), depth + ".");
                }
            };
        walk(tree->getItems(), "");
        return s;
    }
    static std::string rows(kit::widgets::Table* table) {
        std::string s;
        // Same trailing-space format as the tree version, with no depth marks.
        for (auto& i : table->getItems()) s += i->getText() + " ";
        return s;
    }
};

// Nine callback names that match the strings passed to Trap::at. The two expansion events exist
// only for trees.
const char* const treeCallbacks[] = {"getElements", "getChildren",      "hasChildren",  "getText",      "select",
                                     "compare",     "selectionChanged", "treeExpanded", "treeCollapsed"};
const Misbehaviour misbehaviours[] = {Misbehaviour::Throws, Misbehaviour::DisposesControl, Misbehaviour::Refreshes,
                                      Misbehaviour::RemovesItself};

// Runs 11 operations × 9 callbacks × 4 misbehaviours, which is 396 runs, each on a fresh viewer.
TEST_F(ViewerCallbacks, TreeViewerStaysWholeWhateverItsCallbacksDo) {
    struct Operation {
        const char* name;
        std::function<void(TreeViewer*, Node*)> run;
    };
    // Operations that change the model change root first and only then tell the viewer, so the
    // viewer is asked to match the model as it now is.
    const Operation operations[] = {
        {"set the input", [](TreeViewer* v, Node* root) { v->setInput(Ref<Object>(root)); }},
        {"refresh", [](TreeViewer* v, Node*) { v->refresh(); }},
        {"refresh an element", [](TreeViewer* v, Node* root) { v->refresh(root->children[0]); }},
        {"expand all", [](TreeViewer* v, Node*) { v->expandAll(); }},
        {"collapse all",
         [](TreeViewer* v, Node*) {
             // Expanding first gives collapseAll something to collapse, so treeCollapsed can be
             // reached.
             v->expandAll();
             v->collapseAll();
         }},
        {"expand one", [](TreeViewer* v, Node* root) { v->setExpandedState(root->children[0], true); }},
        {"select", [](TreeViewer* v, Node* root) { v->setSelection(make<StructuredSelection>(root->children[1])); }},
        {"reveal", [](TreeViewer* v, Node* root) { v->reveal(root->children[0]->children[1]); }},
        {"add",
         [](TreeViewer* v, Node* root) {
             auto added = root->add("z");
             v->add(Ref<Object>(root), {added});
         }},
        {"remove",
         [](TreeViewer* v, Node* root) {
             // The Ref is taken before erase so the node stays alive for v->remove.
             Ref<Node> gone = root->children[1];
             root->children.erase(root->children.begin() + 1);
             v->remove({gone});
         }},
        {"remove the selected",
         [](TreeViewer* v, Node* root) {
             v->setSelection(make<StructuredSelection>(root->children[1]));
             Ref<Node> gone = root->children[1];
             root->children.erase(root->children.begin() + 1);
             v->remove({gone});
         }},
    };
    for (const Operation& operation : operations)
        for (const char* callback : treeCallbacks)
            for (Misbehaviour how : misbehaviours) {
                SCOPED_TRACE(testing::Message() << operation.name << ", " << callback << " " << nameOf(how));
                Ref<TreeViewer> v = TreeViewer::create(shell.get(), KIT::MULTI);
                // Gives the tree a nonzero size before any item is made.
                v->getTree()->setBounds(0, 0, 200, 150);
                Trap trap;
                TrappedPieces pieces(v.get(), &trap);
                // Added here rather than in TrappedPieces, which works on a StructuredViewer and
                // has no tree listener.
                auto expansion = make<TrappedTreeListener>(&trap);
                v->addTreeListener(expansion);
                // For the expansion callbacks, removing itself means taking off this tree listener
                // instead of the pieces in TrappedPieces.
                if (std::string(callback) == "treeExpanded" || std::string(callback) == "treeCollapsed")
                    trap.removeItself = [&] { v->removeTreeListener(expansion); };
                auto root = parseTree("p(a b c) q r(s)");
                // Every other operation starts from a viewer that already shows the model. "set
                // the input" starts with no input.
                if (std::string(operation.name) != "set the input") v->setInput(root);
                // Armed only after setup, so the calls made while building and filling the viewer
                // do not misbehave.
                trap.where = callback;
                trap.how = how;
                if (!runTrapped(v.get(), trap, [&] { operation.run(v.get(), root.get()); })) {
                    // A viewer that is not going to be checked is still disposed, so that runs do
                    // not pile controls up on the shell.
                    if (!v->getControl()->isDisposed()) v->getControl()->dispose();
                    continue;
                }
                // Whole again: the next refresh shows the model as it is now.
                try {
                    // Setting the input, refreshing and expanding everything makes every node of
                    // the current model show as a row. A throw here means the viewer was left
                    // broken.
                    v->setInput(root);
                    v->refresh();
                    v->expandAll();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "unusable: " << e.what();
                }
                std::string expected;
                // Builds the fully expanded listing from the model itself. For example, after
                // "remove" takes q out, it gives "p .a .b .c r .s ".
                std::function<void(const Node&, const std::string&)> walk = [&](const Node& n,
                                                                                const std::string& depth) {
                    for (auto& c : n.children) {
                        expected += depth + c->name + " ";
                        walk(*c, depth + ".");
                    }
                };
                walk(*root, "");
                EXPECT_EQ(rows(v->getTree()), expected);
                v->getControl()->dispose();
            }
}

// Runs 8 operations × 5 callbacks × 4 misbehaviours, which is 160 runs. The table has no children
// or expansion callbacks to trap.
TEST_F(ViewerCallbacks, TableViewerStaysWholeWhateverItsCallbacksDo) {
    struct Operation {
        const char* name;
        std::function<void(TableViewer*, Node*)> run;
    };
    const Operation operations[] = {
        {"set the input", [](TableViewer* v, Node* root) { v->setInput(Ref<Object>(root)); }},
        {"refresh", [](TableViewer* v, Node*) { v->refresh(); }},
        {"refresh an element", [](TableViewer* v, Node* root) { v->refresh(root->children[1]); }},
        {"select", [](TableViewer* v, Node* root) { v->setSelection(make<StructuredSelection>(root->children[1])); }},
        {"reveal", [](TableViewer* v, Node* root) { v->reveal(root->children[2]); }},
        {"add", [](TableViewer* v, Node* root) { v->add(Ref<Object>(root->add("z"))); }},
        {"insert",
         [](TableViewer* v, Node* root) {
             // Made by hand rather than with add so it can go in at index 1. Its parent is set
             // here, and the model and the viewer both place it at index 1, so the expected order
             // is "a aa b c d ".
             auto added = make<Node>("aa");
             added->parent = root;
             root->children.insert(root->children.begin() + 1, added);
             v->insert(added, 1);
         }},
        {"remove the selected",
         [](TableViewer* v, Node* root) {
             v->setSelection(make<StructuredSelection>(root->children[1]));
             Ref<Node> gone = root->children[1];
             root->children.erase(root->children.begin() + 1);
             // The Ref held before erase keeps the removed node alive for the viewer's remove
             // call.
             v->remove(Ref<Object>(gone));
         }},
    };
    // Only the callbacks a flat table viewer can reach; there are no children, hasChildren or tree
    // events.
    const char* const tableCallbacks[] = {"getElements", "getText", "select", "compare", "selectionChanged"};
    for (const Operation& operation : operations)
        for (const char* callback : tableCallbacks)
            for (Misbehaviour how : misbehaviours) {
                SCOPED_TRACE(testing::Message() << operation.name << ", " << callback << " " << nameOf(how));
                Ref<TableViewer> v = TableViewer::create(shell.get(), KIT::MULTI);
                v->getTable()->setBounds(0, 0, 200, 150);
                Trap trap;
                TrappedPieces pieces(v.get(), &trap);
                auto root = parseTree("a b c d");
                if (std::string(operation.name) != "set the input") v->setInput(root);
                trap.where = callback;
                trap.how = how;
                if (!runTrapped(v.get(), trap, [&] { operation.run(v.get(), root.get()); })) {
                    if (!v->getControl()->isDisposed()) v->getControl()->dispose();
                    continue;
                }
                try {
                    v->setInput(root);
                    v->refresh();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "unusable: " << e.what();
                }
                std::string expected;
                // The expected rows are the model's children in their current order. The filter
                // keeps all of them, and the comparator's base order is expected to match it.
                for (auto& c : root->children) expected += c->name + " ";
                EXPECT_EQ(rows(v->getTable()), expected);
                v->getControl()->dispose();
            }
}

// A label provider that, while it answers one element's text, reveals or
// selects another element of a tree whose items are made as they are needed:
// the items made meanwhile get their labels at once, inside this label
// update. Each update writes its own item; nothing writes through a cell
// that another update has moved or emptied.
TEST_F(ViewerCallbacks, ALabelProviderThatRevealsOrSelectsStartsLabelUpdatesOfItsOwn) {
    class Revealing : public LabelProvider {
    public:
        std::string getText(const Object* e) override {
            // std::exchange clears act before running it. The label updates that act starts
            // therefore call getText again without acting a second time, and act being null
            // afterwards proves it ran.
            if (e->toString() == at && act) std::exchange(act, nullptr)();
            return "<" + e->toString() + ">";
        }
        std::string at;
        std::function<void()> act;  // run once
    };
    // Every item with data, shown or not, and whether its text is its own.
    std::function<std::string(const std::vector<Ref<kit::widgets::TreeItem>>&)> written =
        [&](const std::vector<Ref<kit::widgets::TreeItem>>& items) {
            std::string s;
            for (auto& i : items) {
                if (!i->getData()) continue;
                s += i->getText() == "<" + i->getData()->toString() + ">" ? i->getText() : "wrong:" + i->getText();
                s += " " + written(i->getItems());
            }
            return s;
        };
    struct Case {
        const char* name;
        std::function<void(TreeViewer*, Node*)> act;
        const char* made;  // what written() shows afterwards
        const char* rows;  // what rows() shows after the input was set (a refresh keeps the nodes it found collapsed)
    };
    // In the first case, revealing s makes r expand but leaves p collapsed. The third case reaches
    // t through p and b, so both expand.
    const Case cases[] = {
        {"reveal", [](TreeViewer* v, Node* root) { v->reveal(root->children[2]->children[0]); }, "<p> <q> <r> <s> ",
         "<p> <q> <r> .<s> "},
        {"select with reveal",
         [](TreeViewer* v, Node* root) {
             v->setSelection(make<StructuredSelection>(root->children[2]->children[0]), Reveal::Yes);
         },
         "<p> <q> <r> <s> ", nullptr},
        {"reveal a path two levels down",
         [](TreeViewer* v, Node* root) { v->reveal(root->children[0]->children[1]->children[0]); },
         "<p> <a> <b> <t> <c> <q> <r> ", "<p> .<a> .<b> ..<t> .<c> <q> <r> "},
    };
    for (const Case& c : cases) {
        for (bool refreshing : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.name << (refreshing ? " during a refresh" : " while the input is set"));
            Ref<TreeViewer> v = TreeViewer::create(shell.get(), KIT::MULTI);
            v->getTree()->setBounds(0, 0, 200, 150);
            v->setContentProvider(make<TreeProvider>());
            auto labels = make<Revealing>();
            v->setLabelProvider(labels);
            auto root = parseTree("p(a b(t) c) q r(s)");
            // For the refresh variant the input is set before the provider is armed, so only the
            // refresh triggers act.
            if (refreshing) v->setInput(root);
            labels->at = "r";  // its item is made, or there, before its children
            labels->act = [&] { c.act(v.get(), root.get()); };
            if (refreshing)
                v->refresh(true);
            else
                v->setInput(root);
            pump(display.get());
            // A null act means getText reached the element r and ran the case's action.
            EXPECT_EQ(labels->act, nullptr) << "the provider acted";
            auto tree = v->getTree();
            // The refresh already under way keeps the state it found, so r's child is not shown as
            // a row even though the nested call revealed it.
            if (refreshing) {
                EXPECT_EQ(rows(tree), "<p> <q> <r> ") << "the refresh under way keeps what it found";
            } else {
                EXPECT_EQ(written(tree->getItems()), c.made);
                if (c.rows) {
                    EXPECT_EQ(rows(tree), c.rows);
                } else {
                    // The selection case has no rows string. Instead it checks that exactly s
                    // ended up selected.
                    auto selected = kit::kithelper::cast<IStructuredSelection>(v->getSelection());
                    ASSERT_TRUE(selected);
                    ASSERT_EQ(selected->size(), 1);
                    EXPECT_EQ(selected->getFirstElement()->toString(), "s");
                }
            }
            // Checked for both variants, the refresh one included: no item carries a label that
            // belongs to another element.
            EXPECT_EQ(written(tree->getItems()).find("wrong"), std::string::npos) << written(tree->getItems());
            v->getControl()->dispose();
        }
    }
}

// A cell provider may keep the cell it was given. The viewer's one shared
// cell holds no row between updates: what the provider does with it then
// does nothing and answers empty values, and the labels stay as written.
TEST_F(ViewerCallbacks, ACellKeptAfterItsUpdateDoesNothing) {
    class Keeping : public ColumnLabelProvider {
    public:
        void update(ViewerCell* cell) override {
            ColumnLabelProvider::update(cell);
            // Keeps the cell past the end of update, which is outside the contract the viewer
            // expects.
            kept = Ref<ViewerCell>(cell);
        }
        Ref<ViewerCell> kept;
    };
    Ref<TreeViewer> v = TreeViewer::create(shell.get(), KIT::MULTI);
    v->setContentProvider(make<TreeProvider>());
    auto labels = make<Keeping>();
    v->setLabelProvider(labels);
    // Setting the input runs update for each row, so kept ends up holding the shared cell.
    v->setInput(parseTree("a b"));
    ASSERT_TRUE(labels->kept);
    ViewerCell* cell = labels->kept.get();
    // Every setter is called on the cell after its update has ended. The checks below show these
    // calls write nothing.
    cell->setText("late");
    cell->setImage(nullptr);
    cell->setBackground(nullptr);
    cell->setForeground(nullptr);
    cell->setFont(nullptr);
    cell->setStyleRanges(std::nullopt);
    // With no row attached, every getter gives an empty or null answer and the cell reports itself
    // as not visible.
    EXPECT_EQ(cell->getText(), "");
    EXPECT_EQ(cell->getImage(), nullptr);
    EXPECT_EQ(cell->getItem(), nullptr);
    EXPECT_EQ(cell->getControl(), nullptr);
    EXPECT_EQ(cell->getViewerRow(), nullptr);
    EXPECT_EQ(cell->getNeighbor(ViewerRow::BELOW, false), nullptr);
    EXPECT_EQ(cell->getBounds().width, 0);
    EXPECT_FALSE(cell->getTextBounds());
    EXPECT_FALSE(cell->getStyleRanges());
    EXPECT_FALSE(cell->isVisible());
    // The rows still carry the labels written during the updates; "late" was never written to any
    // row.
    EXPECT_EQ(rows(v->getTree()), "a b ");
    v->getControl()->dispose();
}

}  // namespace
}  // namespace viewers_test
