// Tree viewers over real native trees: providers told in order, refresh that
// re-uses items and keeps (or shrinks) the selection, expansion to a level,
// sorting and filtering through the label provider, and the lazy road over a
// VIRTUAL tree (rows asked for only when painted or expanded).
#include <gtest/gtest.h>

#include <cstring>

#include <optional>
#include <stdexcept>

#include "TreeModel.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Cursor.h"
#include "kit/widgets/Shell.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DragSource.h"
#include "kit/dnd/DragSourceListener.h"
#include "kit/dnd/DropTarget.h"
#include "kit/dnd/DropTargetEffect.h"
#include "kit/dnd/DropTargetAdapter.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/events/HelpEvent.h"
#include "kit/events/HelpListener.h"
#include "kit/internal/win32/OS.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/ui/util/SafeRunnable.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "kitx/ui/viewers/ViewerLabel.h"
#include "kitx/ui/viewers/TreeViewerRow.h"

namespace viewers_test {
namespace {

using kit::KIT;
using kit::widgets::Tree;
using kit::widgets::TreeItem;
using kit::widgets::test::pump;
using namespace kitx::ui::viewers;

// Keeps the text of each selection it hears; an empty selection reads "<empty selection>".
class SelectionLog : public ISelectionChangedListener {
public:
    void selectionChanged(const SelectionChangedEvent& e) override { seen.push_back(e.getSelection()->toString()); }
    std::vector<std::string> seen;
};

// Each test starts with the shell opened and its pending messages handled, so the viewers' native
// controls exist and can paint.
struct TreeViewerTest : kit::widgets::test::WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }
    // A fixed 300 by 200 area bounds how many rows are visible, which the lazy tests count on when
    // they expect fewer than 40 rows to be asked for.
    Ref<TreeViewer> makeViewer(int style = KIT::MULTI) {
        Ref<TreeViewer> v = TreeViewer::create(shell.get(), style);
        v->getTree()->setBounds(0, 0, 300, 200);
        return v;
    }
    // UpdateWindow paints the native tree at once, which is what makes a virtual tree ask for the
    // rows it shows; the pump then handles whatever that painting queued.
    void paint(TreeViewer* v) {
        UpdateWindow(v->getTree()->topHandle());
        pump(display.get());
    }
    // Top-level items only, each followed by a space: two rows give "a b ", and a row without text
    // still adds its space.
    static std::string texts(Tree* tree) {
        std::string s;
        for (auto& i : tree->getItems()) s += i->getText() + " ";
        return s;
    }
    // Returned as Ref<Object> so it can be passed straight to viewer calls that take the base
    // type.
    static Ref<Object> child(const Ref<Node>& n, size_t i) { return n->children[i]; }
};

// ---- Content viewer ------------------------------------------------------------------------------

TEST_F(TreeViewerTest, ProvidersAreToldInOrderAndOwned) {
    auto v = makeViewer();
    auto root = parseTree("a b");
    root->name = "R";
    // The root is renamed "R" so the provider log can show it; setting an input before there is
    // any content provider raises an assertion failure.
    EXPECT_THROW(v->setInput(root), kitx::core::runtime::AssertionFailedException);
    struct FlatProvider : kitx::ui::viewers::IStructuredContentProvider {
        void dispose() override {}
        void inputChanged(kitx::ui::viewers::Viewer*, const Ref<Object>&, const Ref<Object>&) override {}
        std::vector<Ref<Object>> getElements(const Ref<Object>&) override { return {}; }
    };
    EXPECT_THROW(v->setContentProvider(make<FlatProvider>()), kitx::core::runtime::AssertionFailedException)
        << "a provider without children cannot fill a tree";
    auto first = make<TreeProvider>(), second = make<TreeProvider>();
    v->setContentProvider(first);
    EXPECT_TRUE(first->log.empty());  // the first provider hears of the input only at setInput
    v->setInput(root);
    v->setContentProvider(second);
    // Replacing the provider tells the old one that the input goes (old 'R', new null) and then
    // disposes it; the new one is told the input arrives from null.
    EXPECT_EQ(first->log, (std::vector<std::string>{"inputChanged null 'R'", "inputChanged 'R' null", "dispose"}));
    EXPECT_EQ(second->log, (std::vector<std::string>{"inputChanged null 'R'"}));
    EXPECT_EQ(texts(v->getTree()), "a b ");

    Ref<IBaseLabelProvider> defaultLabels = v->getLabelProvider();
    EXPECT_EQ(v->getLabelProvider(), defaultLabels);
    // Setting a key to null removes it and removing an absent key changes nothing, so only "j" is
    // left.
    v->setData("k", el("1"));
    v->setData("j", el("2"));
    v->setData("k", nullptr);
    v->setData("absent", nullptr);
    EXPECT_EQ(v->dataCount(), 1);
    EXPECT_EQ(v->getData("j")->toString(), "2");

    // Disposing the control disposes the current provider and leaves the viewer with no input.
    v->getTree()->dispose();
    EXPECT_EQ(second->log.back(), "dispose");
    EXPECT_FALSE(v->getInput());
}

TEST_F(TreeViewerTest, FailingSelectionListenerDoesNotStopTheOthers) {
    auto v = makeViewer();
    auto root = parseTree("a b");
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    class Throws : public ISelectionChangedListener {
        void selectionChanged(const SelectionChangedEvent&) override { throw std::runtime_error("listener fault"); }
    };
    auto log = make<SelectionLog>();
    // The throwing listener is added first: "[b]" reaching the log shows that the other listener
    // still ran, and nothing reached the test either.
    v->addSelectionChangedListener(make<Throws>());
    v->addSelectionChangedListener(log);
    v->setSelection(make<StructuredSelection>(child(root, 1)));
    EXPECT_EQ(log->seen, (std::vector<std::string>{"[b]"}));
}

TEST_F(TreeViewerTest, HelpRequestsReachViewerListenersWithTheViewerAsData) {
    auto v = makeViewer();
    Tree* tree = v->getTree();
    class HelpLog : public kit::events::HelpListener, public Object {
    public:
        void helpRequested(kit::events::HelpEvent* e) override { data.push_back(e->data.get()); }
        std::vector<Object*> data;
    };
    // F1 on the control, as the system reports it.
    auto pressF1 = [&] {
        // Filled as the system fills WM_HELP for a window, cbSize included; sent straight to the
        // tree's handle.
        HELPINFO info{};
        info.cbSize = sizeof info;
        info.iContextType = HELPINFO_WINDOW;
        info.hItemHandle = tree->getHandle();
        SendMessageW(tree->getHandle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        // The help event is deferred to the end of the dispatch of a queued
        // message, as after the real F1 key.
        PostMessageW(tree->getHandle(), WM_NULL, 0, 0);
        pump(display.get());
    };
    auto first = make<HelpLog>(), second = make<HelpLog>();
    // The viewer hooks the tree's Help event only once it has a help listener.
    EXPECT_FALSE(tree->hooks(KIT::Help));
    v->addHelpListener(first);
    v->addHelpListener(second);
    // However many listeners are added, the tree carries one relay that hands each of them the
    // event.
    EXPECT_EQ(tree->getListeners(KIT::Help).size(), 1u) << "one relay however many listeners";
    pressF1();
    // Cast so the pointer compares equal to the Object part of the viewer, which the relay puts in
    // the event's data.
    Object* viewer = static_cast<Object*>(v.get());
    EXPECT_EQ(first->data, std::vector<Object*>{viewer});
    EXPECT_EQ(second->data, std::vector<Object*>{viewer});

    v->removeHelpListener(first);
    EXPECT_TRUE(tree->hooks(KIT::Help));
    v->removeHelpListener(second);
    EXPECT_FALSE(tree->hooks(KIT::Help)) << "the last listener gone, the relay is unhooked";
    // With no listener left, this press reaches neither log, so second's count stays at 1.
    pressF1();
    EXPECT_EQ(second->data.size(), 1u);
    v->addHelpListener(second);
    pressF1();
    EXPECT_EQ(second->data.size(), 2u) << "hooked again";
}

TEST_F(TreeViewerTest, DragAndDropSupportSitOnTheControl) {
    auto v = makeViewer();
    Tree* tree = v->getTree();
    std::vector<Ref<kit::dnd::Transfer>> text{kit::dnd::TextTransfer::getInstance()};
    struct Drag : kit::dnd::DragSourceAdapter, Object {};
    struct Drop : kit::dnd::DropTargetAdapter, Object {};
    auto drag = make<Drag>();
    auto drop = make<Drop>();
    // Each support call puts a drag source or drop target on the tree under its DND key, which is
    // how the test fetches them back.
    v->addDragSupport(kit::dnd::DND::OperationCopy, text, drag.get());
    v->addDropSupport(kit::dnd::DND::OperationMove, text, drop.get());
    auto source = kit::kithelper::cast<kit::dnd::DragSource>(tree->getKeyedData(kit::dnd::DND::DragSourceKey));
    auto target = kit::kithelper::cast<kit::dnd::DropTarget>(tree->getKeyedData(kit::dnd::DND::DropTargetKey));
    ASSERT_TRUE(source && target);
    EXPECT_EQ(source->getStyle(), kit::dnd::DND::OperationCopy);
    EXPECT_EQ(target->getStyle(), kit::dnd::DND::OperationMove);
    EXPECT_EQ(source->getTransfer(), text);
    EXPECT_EQ(target->getTransfer(), text);
    // The drag source's listeners are exactly the adapter passed to addDragSupport.
    EXPECT_EQ(source->getDragListeners(), std::vector<kit::dnd::DragSourceListener*>{drag.get()});
}

TEST_F(TreeViewerTest, RefreshFromInsideTheProviderIsIgnoredAndLoggedOnce) {
    auto v = makeViewer();
    class Reentrant : public TreeProvider {
    public:
        std::vector<Ref<Object>> getChildren(const Ref<Object>& parent) override {
            // Two refreshes on each call while the viewer is filling its rows: both are ignored,
            // and the warning must still appear only once.
            if (viewer) viewer->refresh();
            if (viewer) viewer->refresh();
            return TreeProvider::getChildren(parent);
        }
        TreeViewer* viewer = nullptr;
    };
    auto provider = make<Reentrant>();
    v->setContentProvider(provider);
    provider->viewer = v.get();
    // Standard output is captured around setInput alone, since the viewer writes its warning
    // there.
    testing::internal::CaptureStdout();
    v->setInput(parseTree("a b"));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string warning =
        "Ignored reentrant call while viewer is busy. This is only logged once per viewer "
        "instance, but similar calls will still be ignored.\n";
    // rfind at position 0 tests a prefix: the output starts with the warning, followed directly by
    // the exception report.
    EXPECT_EQ(out.rfind(warning + "Exception of type kit.kithelper.RuntimeException in ", 0), 0u) << out;
    // Searching from position 1 finds any second copy after the first.
    EXPECT_EQ(out.find(warning, 1), std::string::npos) << "logged once";
    EXPECT_EQ(texts(v->getTree()), "a b ");
}

// ---- Refresh -------------------------------------------------------------------------------------

TEST_F(TreeViewerTest, RefreshReusesItemsAndKeepsOrShrinksTheSelection) {
    auto v = makeViewer();
    // Hash lookup lets the viewer find an element's item directly, which findItem below relies on.
    v->setUseHashlookup(true);
    auto root = parseTree("a b c");
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    auto before = v->getTree()->getItems();
    auto log = make<SelectionLog>(), post = make<SelectionLog>();
    v->setSelection(make<StructuredSelection>(child(root, 1)));
    v->addSelectionChangedListener(log);
    v->addPostSelectionChangedListener(post);

    // The model is reordered in place; the viewer only learns of it through refresh.
    std::swap(root->children[0], root->children[2]);  // c b a
    v->refresh();
    auto after = v->getTree()->getItems();
    ASSERT_EQ(after.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(after[i].get(), before[i].get()) << i;  // re-used in place
    EXPECT_EQ(texts(v->getTree()), "c b a ");
    EXPECT_EQ(v->getSelection()->toString(), "[b]");
    EXPECT_TRUE(log->seen.empty());  // unchanged selection: nobody is told

    // b, the selected element, leaves the model.
    root->children.erase(root->children.begin() + 1);  // c a: the selected b goes
    v->refresh();
    after = v->getTree()->getItems();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(before[1]->isDisposed());  // only b's item went
    EXPECT_EQ(after[0].get(), before[0].get());
    EXPECT_EQ(after[1].get(), before[2].get());
    // The selection shrinks to empty and each selection listener hears it once; the post-selection
    // listener already matches without a pump here.
    EXPECT_EQ(log->seen, (std::vector<std::string>{"<empty selection>"}));
    EXPECT_EQ(post->seen, log->seen);
    EXPECT_FALSE(v->findItem(before[1].get()));
}

TEST_F(TreeViewerTest, ExpandToLevelTwoStopsAtTheGrandchildren) {
    auto v = makeViewer();
    v->setUseHashlookup(true);
    // Shape: a holds b and e, b holds c, c holds d.
    auto root = parseTree("a(b(c(d)) e)");
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    Ref<Node> a = root->children[0], b = a->children[0], c = b->children[0];
    // Level 2 from a opens a and its children (b), so c is made but stays closed and d never gets
    // an item.
    v->expandToLevel(a, 2);
    struct Case {
        Ref<Node> node;
        bool expanded;
    };
    for (const Case& k : {Case{a, true}, Case{b, true}, Case{c, false}})
        EXPECT_EQ(v->getExpandedState(k.node), k.expanded) << k.node->name;
    // Because c was never expanded, nothing has asked for its child.
    EXPECT_FALSE(v->findItem(c->children[0].get()));  // d not created
    v->collapseAll();
    EXPECT_FALSE(v->getExpandedState(a));
    v->expandAll();
    EXPECT_TRUE(v->getExpandedState(c));
    // A removed node takes its descendants out of the element map too.
    v->remove(Elements{a});
    // After a's removal, neither child nor grandchild is found in the map.
    EXPECT_FALSE(v->findItem(b.get()));
    EXPECT_FALSE(v->findItem(c.get()));
}

// Reaching an element climbs its parents until one has an item; parents
// that come back round to an element already met name no item at all.
TEST_F(TreeViewerTest, ReachingAnElementWhoseParentsGoRoundFindsNothing) {
    auto v = makeViewer();
    auto root = parseTree("a(b(c(d)) e)");
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    Ref<Node> a = root->children[0], b = a->children[0], c = b->children[0];
    auto itself = make<Node>("itself");
    // A node that is its own parent: the climb meets itself at once.
    itself->parent = itself.get();
    auto p = make<Node>("p"), q = make<Node>("q"), r = make<Node>("r");
    p->parent = q.get();  // p and q are each other's parent
    q->parent = p.get();
    r->parent = p.get();
    // r climbs into the p and q loop without coming back to r, so the viewer has to notice an
    // element already met on the way.
    for (const Ref<Node>& lost : {itself, p, r}) {
        SCOPED_TRACE(lost->name);
        // Every call has to return without creating items or opening anything for a lost node.
        v->expandToLevel(lost, 1);
        v->setExpandedState(lost, true);
        v->reveal(lost);
        EXPECT_FALSE(v->getExpandedState(lost));
        EXPECT_FALSE(v->findItem(lost.get()));
    }
    // An ordinary climb still reaches a node whose items do not exist yet,
    // opening the nodes above it.
    v->expandToLevel(c, 1);
    for (const Ref<Node>& open : {a, b, c}) EXPECT_TRUE(v->getExpandedState(open)) << open->name;
    // c was opened too, so its child d now has an item.
    EXPECT_TRUE(v->findItem(c->children[0].get()));
}

// A label provider's change rewrites the labels of the items there are and
// builds nothing; a refresh of no element rebuilds from the input.
TEST_F(TreeViewerTest, LabelChangesRewriteLabelsOnly) {
    struct Prefixed : LabelProvider {
        // The prefix is read at label time, so changing it only shows once the viewer relabels.
        std::string getText(const Object* e) override { return prefix + e->toString(); }
        using BaseLabelProvider::fireLabelProviderChanged;
        std::string prefix;
    };
    auto v = makeViewer();
    auto root = parseTree("a b");
    auto labels = make<Prefixed>();
    v->setContentProvider(make<TreeProvider>());
    v->setLabelProvider(labels);
    v->setInput(root);
    // c goes into the model only; the label change below must not build a row for it.
    root->add("c");
    labels->prefix = "*";
    labels->fireLabelProviderChanged(LabelProviderChangedEvent(labels.get()));
    EXPECT_EQ(texts(v->getTree()), "*a *b ");
    // A null element means the whole input, so the rebuild adds c with the current prefix.
    v->refresh(Ref<Object>());
    EXPECT_EQ(texts(v->getTree()), "*a *b *c ");
}

TEST_F(TreeViewerTest, InsertNavigationAndExpandedElements) {
    auto v = makeViewer();
    v->setUseHashlookup(true);
    auto root = parseTree("a(b c) d(e)");
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    Ref<Node> a = root->children[0], d = root->children[1];
    // Only a is opened; d stays closed.
    v->setExpandedElements({a});
    EXPECT_TRUE(v->getExpandedState(a));
    EXPECT_FALSE(v->getExpandedState(d));
    // findItem gives the widget; getNextItem and getPreviousItem take it as an Item.
    auto item = [&](const Ref<Object>& e) { return static_cast<kit::widgets::Item*>(v->findItem(e.get()).get()); };
    Ref<Object> b = a->children[0], c = a->children[1];
    // The walk stops at the top: the last child of a has no next item although d follows.
    struct Case {
        Ref<Object> from;
        bool includeChildren;
        std::string next;
    };
    // a with children gives its first child b; b gives its sibling c; c, a's last child, gives
    // nothing; a without children gives nothing either, although d comes next.
    for (const Case& k : {Case{a, true, "b"}, Case{b, true, "c"}, Case{c, true, ""}, Case{a, false, ""}}) {
        auto next = v->getNextItem(item(k.from), k.includeChildren);
        EXPECT_EQ(next ? next->getData()->toString() : "", k.next) << k.from->toString();
    }
    EXPECT_EQ(v->getPreviousItem(item(c))->getData()->toString(), "b");
    EXPECT_EQ(v->getPreviousItem(item(b))->getData()->toString(), "a");
    // d has no previous item although a is before it, as the walk does not cross the top level.
    EXPECT_FALSE(v->getPreviousItem(item(d)));

    // Index -1 appends at the end; index 0 puts the element first.
    v->insert(root, el("z"), -1);
    EXPECT_EQ(texts(v->getTree()), "a d z ");
    v->insert(root, el("y"), 0);
    EXPECT_EQ(texts(v->getTree()), "y a d z ");
    v->setComparator(make<ViewerComparator>());
    v->insert(root, el("b2"), -1);  // with a sorter: added in order
    // Setting the comparator rebuilt the rows from the model, so y and z, which were only in the
    // viewer, are gone; b2 lands between a and d.
    EXPECT_EQ(texts(v->getTree()), "a b2 d ");
}

TEST_F(TreeViewerTest, RowNeighboursAboveAndBelow) {
    auto v = makeViewer();
    v->setUseHashlookup(true);
    // Shape: a holds b and d, b holds c, and e is top-level; expandAll makes every row.
    auto root = parseTree("a(b(c) d) e");
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    v->expandAll();
    // Each character of the path names a child, starting at the root: "abc" is c under b under a.
    auto row = [&](const std::string& path) {
        Ref<Object> e = root;
        for (char c : path)
            for (auto& n : static_cast<Node*>(e.get())->children)
                if (n->name == std::string(1, c)) e = n;
        return make<TreeViewerRow>(static_cast<TreeItem*>(v->findItem(e.get()).get()));
    };
    struct Case {
        std::string from;
        int direction;
        bool sameLevel;
        std::string to;
    };
    // With sameLevel the walk skips descendants (a goes straight to e); without it, it goes into
    // open children or up to the next row.
    const Case cases[] = {
        {"abc", TreeViewerRow::BELOW, false, "d"},  // the last child of a last child: up to the next sibling
        {"ad", TreeViewerRow::BELOW, false, "e"},  {"e", TreeViewerRow::BELOW, false, ""},
        {"a", TreeViewerRow::BELOW, false, "b"},   {"a", TreeViewerRow::BELOW, true, "e"},
        {"e", TreeViewerRow::ABOVE, false, "d"},   {"e", TreeViewerRow::ABOVE, true, "a"},
        {"ab", TreeViewerRow::ABOVE, true, "a"},   {"ad", TreeViewerRow::ABOVE, false, "c"},
        {"a", TreeViewerRow::ABOVE, false, ""},
    };
    for (const Case& c : cases) {
        auto n = row(c.from)->getNeighbor(c.direction, c.sameLevel);
        EXPECT_EQ(n ? n->getElement()->toString() : "", c.to) << c.from << " " << c.direction << c.sameLevel;
    }
    EXPECT_EQ(row("abc")->getTreePath()->toString(), "[a, b, c]");
    EXPECT_EQ(row("a")->getCreationIndex(3), 3);  // no columns: the row's own answer
    EXPECT_EQ(row("a")->getVisualIndex(2), 2);
    try {
        // LEFT is not one of the directions a tree row accepts.
        row("a")->getNeighbor(TreeViewerRow::LEFT, true);
        ADD_FAILURE() << "no error";
    } catch (const kit::kithelper::IllegalArgumentException& e) {
        EXPECT_EQ(e.msg, "Illegal value of direction argument.");
    }
}

// ---- Sorting and filtering -----------------------------------------------------------------------

class ByCategory : public ViewerSorter {
public:
    // The cast expects every element to be a Named; the category is the one given to Node's
    // constructor.
    int category(const Object* e) override { return static_cast<const Named*>(e)->cat; }
};

class Relabel : public LabelProvider {
public:
    std::string getText(const Object* e) override {
        const std::string n = e->toString();
        // Labels chosen so that sorting by label (b 1, z 2, a 3) differs from both model order and
        // name order.
        return n == "a" ? "3" : n == "b" ? "1" : n == "z" ? "2" : n;
    }
};

TEST_F(TreeViewerTest, SortsByCategoryThenLabelAndFiltersKeepOrder) {
    auto v = makeViewer();
    auto root = make<Node>("");
    root->add("a", 1);
    root->add("b", 1);
    root->add("z", 0);
    v->setContentProvider(make<TreeProvider>());
    v->setLabelProvider(make<Relabel>());
    v->setInput(root);
    // Model order a b z, shown through the relabelling.
    EXPECT_EQ(texts(v->getTree()), "3 1 2 ");
    auto sorter = make<ByCategory>();
    v->setComparator(sorter);
    EXPECT_EQ(texts(v->getTree()), "2 1 3 ");  // z (category 0), then b and a by label
    v->setComparator(nullptr);
    class Rejects : public ViewerFilter {
        bool select(Viewer*, const Object*, const Object* e) override { return e->toString() != "b"; }
    };
    auto filter = make<Rejects>();
    v->addFilter(filter);
    // The filter looks at the element's text, not its label, so it hides b, whose label is "1".
    EXPECT_EQ(texts(v->getTree()), "3 2 ");
    v->removeFilter(filter);
    EXPECT_EQ(texts(v->getTree()), "3 1 2 ");
    // setFilters replaces the whole list, so the same filter can be put back after removal.
    v->setFilters({filter});
    EXPECT_EQ(texts(v->getTree()), "3 2 ");
    v->setFilters({});
    EXPECT_EQ(v->getFilters().size(), 0u);
    EXPECT_EQ(texts(v->getTree()), "3 1 2 ");
}

// An item whose children are all filtered out shows no rows under it;
// removing one of those hidden children (or another change that corrects its
// expand button) must not put an empty row under an open item, and the item
// gets its expand button back.
TEST_F(TreeViewerTest, AnOpenItemWithEveryChildFilteredShowsNoPlaceholder) {
    class HidesX : public ViewerFilter {
        bool select(Viewer*, const Object*, const Object* e) override {
            // Hides every element whose text contains 'x', which here means every child of p.
            return e->toString().find('x') == std::string::npos;
        }
    };
    // Once with p opened before the filter, once with p never opened.
    for (const bool open : {true, false}) {
        auto v = makeViewer();
        auto root = parseTree("p(ax bx cx)");
        v->setContentProvider(make<TreeProvider>());
        v->setInput(root);
        Ref<Node> p = root->children[0];
        if (open) v->expandAll();
        v->addFilter(make<HidesX>());
        Ref<Object> removed = child(p, 1);
        p->children.erase(p->children.begin() + 1);
        // The viewer is told after the model already dropped bx, while the filter is in place.
        v->remove(std::vector<Ref<Object>>{removed});
        auto item = v->getTree()->getItem(0);
        // An open item left with no rows is no longer open, as a new item
        // without rows: no empty row shows under an open item, and the item
        // keeps its expand button either way.
        if (item->getExpanded()) {
            for (auto& c : item->getItems())
                EXPECT_NE(c->getData(), nullptr) << "an empty row shows under the open item";
        }
        EXPECT_FALSE(item->getExpanded());
        // The one child row is the placeholder that gives p its expand button.
        EXPECT_EQ(item->getItemCount(), 1) << "the item keeps its expand button";
        // Disposed so the next iteration starts with a tree of its own.
        v->getTree()->dispose();
    }
}

TEST_F(TreeViewerTest, AddPlacesNewChildrenAndNeverLosesOrDoublesThem) {
    auto v = makeViewer();
    auto root = parseTree("p(b d) q");
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    Ref<Node> p = root->children[0];
    v->setExpandedState(p, true);
    v->setExpandedState(p, false);  // p's children stay made while it is collapsed

    // Added to the model and the viewer while p is collapsed: seen on the next expansion.
    Ref<Node> e = p->add("e");
    // e joins while p is collapsed, with its other children already made; it must show when p
    // opens.
    v->add(p, {e});
    v->setExpandedState(p, true);
    EXPECT_EQ(texts(v->getTree()), "p q ");
    std::string under;
    for (auto& i : v->getTree()->getItem(0)->getItems()) under += i->getText() + " ";
    EXPECT_EQ(under, "b d e ");

    // With a sorter, each new child at its sorted place; one already shown is not added twice.
    v->setComparator(make<ByCategory>());
    Ref<Node> a = p->add("a"), c = p->add("c");
    // c and a are new and d is already shown: every node has category 0, so they sort by label,
    // and d is not made twice.
    v->add(p, {c, a, p->children[1]});
    under.clear();
    for (auto& i : v->getTree()->getItem(0)->getItems()) under += i->getText() + " ";
    EXPECT_EQ(under, "a b c d e ");
    // Without one, an element already shown is refreshed, not added again.
    v->setComparator(nullptr);
    // q is already a top-level row, so it is refreshed and not added a second time.
    v->add(root, {root->children[1]});
    EXPECT_EQ(texts(v->getTree()), "p q ");
    // Without a sorter a new element would go at the end: after p and q that is index 2.
    EXPECT_EQ(v->indexForElement(v->getTree(), el("r")), 2) << "without a sorter: the end";

    // Removed from under one parent: that parent's items only.
    v->remove(p, {p->children[1], root->children[1]});
    under.clear();
    for (auto& i : v->getTree()->getItem(0)->getItems()) under += i->getText() + " ";
    EXPECT_EQ(under, "b e a c ");  // d gone; the model order again, without the sorter
    EXPECT_EQ(texts(v->getTree()), "p q ") << "q is not p's child";
}

// A label provider that fails for one element while armed.
class FailingLabels : public LabelProvider {
public:
    std::string getText(const Object* e) override {
        const std::string n = e->toString();
        // Fails only for the one chosen element, and only while armed.
        if (armed && n == failFor) throw std::runtime_error("label fault");
        return prefix + n;
    }
    bool armed = false;
    std::string failFor, prefix;
};

// Records the failures of safe runnables instead of reporting them.
class RecordingRunner : public kitx::ui::util::ISafeRunnableRunner {
public:
    // Catches what the code throws and keeps its message; installed through
    // SafeRunnable::setRunner, it takes the place of the default reporting.
    void run(kitx::core::runtime::ISafeRunnable& code) override {
        try {
            code.run();
        } catch (const std::exception& e) {
            failures.push_back(e.what());
        }
    }
    std::vector<std::string> failures;
};

TEST_F(TreeViewerTest, AFailingLabelUpdateIsReportedAndTheOperationGoesOn) {
    auto v = makeViewer();
    auto root = parseTree("p(a b) q");
    auto labels = make<FailingLabels>();
    v->setContentProvider(make<TreeProvider>());
    v->setLabelProvider(labels);
    v->setInput(root);
    v->expandAll();
    auto runner = make<RecordingRunner>();
    kitx::ui::util::SafeRunnable::setRunner(runner);
    // The destructor puts the default runner back when the test ends, even when an ASSERT leaves
    // early.
    struct Restore {
        ~Restore() { kitx::ui::util::SafeRunnable::setRunner(nullptr); }
    } restore;
    labels->armed = true;

    // The label of a refreshed element below the root, and of an added element already shown.
    labels->failFor = "p";
    // The label of p fails during its refresh; the runner absorbs it, so nothing reaches the test.
    EXPECT_NO_THROW(v->refresh(root->children[0]));
    labels->failFor = "q";
    // Adding q, already shown, relabels it, and that label fails too.
    EXPECT_NO_THROW(v->add(root, {root->children[1]}));
    EXPECT_EQ(runner->failures, (std::vector<std::string>{"label fault", "label fault"}));

    // Nothing stays busy: the next refresh relabels every row.
    labels->armed = false;
    labels->prefix = "+";
    // A full refresh with the new prefix works, so the failures left nothing marked busy.
    v->refresh();
    EXPECT_EQ(texts(v->getTree()), "+p +q ");
    EXPECT_EQ(v->getTree()->getItem(0)->getItem(0)->getText(), "+a");
    // The clean refresh adds no failure.
    EXPECT_EQ(runner->failures.size(), 2u);
}

TEST_F(TreeViewerTest, ChildrenAreMadeUnderTheBusyCursor) {
    class Watching : public TreeProvider {
    public:
        std::vector<Ref<Object>> getChildren(const Ref<Object>& parent) override {
            // Records the shell's cursor at the moment the viewer asks for children.
            if (shell) cursors.push_back(shell->getCursor().get());
            return TreeProvider::getChildren(parent);
        }
        kit::widgets::Shell* shell = nullptr;
        std::vector<kit::graphics::Cursor*> cursors;
    };
    auto v = makeViewer();
    auto root = parseTree("p(a)");
    auto provider = make<Watching>();
    v->setContentProvider(provider);
    v->setInput(root);
    // Set after setInput, so only the fetch that expansion causes is recorded.
    provider->shell = shell.get();
    v->setExpandedState(root->children[0], true);
    Ref<kit::graphics::Cursor> wait = display->getSystemCursor(1);  // the wait cursor
    // Exactly one fetch, made under the wait cursor, and afterwards the shell has no cursor of its
    // own again.
    EXPECT_EQ(provider->cursors, std::vector<kit::graphics::Cursor*>{wait.get()});
    EXPECT_EQ(shell->getCursor(), nullptr) << "put back afterwards";
}

// The colour and font collector a structured viewer keeps for one label
// update: a colour provider's answer is written every time (null resets the
// default); a decorating provider's colours only when it gave some.
TEST_F(TreeViewerTest, ColourCollectorWritesProviderAndDecoratorColours) {
    Ref<kit::graphics::Color> red = kit::graphics::Color::create(display.get(), 255, 0, 0);
    // Gives a red background to a and null for every other colour.
    class RedA : public LabelProvider, public virtual IColorProvider {
    public:
        explicit RedA(Ref<kit::graphics::Color> c) : red(std::move(c)) {}
        Ref<kit::graphics::Color> getForeground(const Object*) override { return nullptr; }
        Ref<kit::graphics::Color> getBackground(const Object* e) override {
            return e->toString() == "a" ? red : nullptr;
        }
        Ref<kit::graphics::Color> red;
    };
    class Decorating : public LabelProvider, public virtual IViewerLabelProvider {
    public:
        explicit Decorating(Ref<kit::graphics::Color> c) : red(std::move(c)) {}
        // Sets the text and, for a only, a red background on the label being built.
        void updateLabel(ViewerLabel& label, const Object* e) override {
            label.setText("*" + e->toString());
            if (e->toString() == "a") label.setBackground(red);
        }
        Ref<kit::graphics::Color> red;
    };
    auto v = makeViewer();
    auto root = parseTree("a b");
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    Ref<TreeItem> a = v->getTree()->getItem(0), b = v->getTree()->getItem(1);
    // b's default background, taken before any provider colours an item.
    const Ref<kit::graphics::Color> plain = b->getBackground();

    v->setLabelProvider(make<RedA>(red));
    auto* collector = v->getColorAndFontCollector();
    // A label provider that gives colours makes the viewer use the collector variant that asks
    // providers.
    ASSERT_TRUE(dynamic_cast<StructuredViewer::ColorAndFontCollectorWithProviders*>(collector));
    // Collected for a (red) and applied to item a; then collected for b (null) and applied to a
    // again, which resets a to the default.
    collector->setFontsAndColors(root->children[0].get());
    collector->applyFontsAndColors(a.get());
    EXPECT_TRUE(a->getBackground()->getRGB() == red->getRGB());
    collector->setFontsAndColors(root->children[1].get());
    collector->applyFontsAndColors(a.get());
    EXPECT_TRUE(a->getBackground()->getRGB() == plain->getRGB()) << "a null colour resets the default";

    v->setLabelProvider(make<Decorating>(red));
    collector = v->getColorAndFontCollector();
    // buildLabel runs the decorating provider into the label and the collector; b gets no colour,
    // so applying to b leaves it plain.
    ViewerLabel label(b->getText(), nullptr);
    v->buildLabel(label, root->children[1].get());
    EXPECT_EQ(label.getText(), "*b");
    collector->applyFontsAndColors(b.get());
    EXPECT_TRUE(b->getBackground()->getRGB() == plain->getRGB()) << "no colour given: left as it is";
    ViewerLabel decorated(a->getText(), nullptr);
    // Built for a and then applied to item b: the collector holds the colours of the last label
    // built, whatever item they go to.
    v->buildLabel(decorated, root->children[0].get());
    collector->applyFontsAndColors(b.get());
    EXPECT_TRUE(b->getBackground()->getRGB() == red->getRGB());
}

// ---- The lazy road -------------------------------------------------------------------------------

struct LazyTree {
    // The lazy tree fixture: the viewer, its recording provider, and the model it shows.
    Ref<TreeViewer> viewer;
    Ref<LazyProvider> provider = make<LazyProvider>();
    Ref<Node> root;
};

// Builds a virtual viewer with hash lookup over `root` and paints it once, so the rows on screen
// have already been asked for.
LazyTree lazy(TreeViewerTest& t, const Ref<Node>& root) {
    LazyTree l;
    l.root = root;
    l.viewer = t.makeViewer(KIT::VIRTUAL | KIT::MULTI);
    l.viewer->setUseHashlookup(true);
    l.viewer->setContentProvider(l.provider);
    l.viewer->setInput(root);
    t.paint(l.viewer.get());
    return l;
}

TEST_F(TreeViewerTest, LazyRowsAreAskedForOnlyWhenPainted) {
    auto root = make<Node>("root");
    for (int i = 0; i < 1000; ++i) root->add("n" + std::to_string(i));
    LazyTree l = lazy(*this, root);
    // The first request is the root's count, asked while the viewer holds none.
    EXPECT_EQ(l.provider->countRequests.front(), "root:0");
    EXPECT_GT(l.provider->elementRequests.size(), 0u);
    EXPECT_LT(l.provider->elementRequests.size(), 40u);  // the rows on screen, not the thousand
    // The count covers all thousand children even though only the painted rows have data.
    EXPECT_EQ(l.viewer->getTree()->getItemCount(), 1000);
    EXPECT_EQ(l.viewer->getTree()->getItem(0)->getText(), "n0");
}

TEST_F(TreeViewerTest, LazyNodeWhoseOnlyChildHasNoDataAsksItsCountOnce) {
    // After the paint, a has one row with no data: the count came with a's own row, but x was
    // never asked for.
    LazyTree l = lazy(*this, parseTree("a(x) b"));
    Ref<TreeItem> a = l.viewer->getTree()->getItem(0);
    ASSERT_EQ(a->getItemCount(), 1);
    ASSERT_FALSE(a->getItem(0)->getData());
    l.provider->countRequests.clear();
    auto expand = make<kit::widgets::Event>();
    expand->item = a;
    // An Expand event sent straight to the tree asks a's count once, with the current count of 1.
    l.viewer->getTree()->notifyListeners(KIT::Expand, expand);
    EXPECT_EQ(l.provider->countRequests, (std::vector<std::string>{"a:1"}));
}

// Learns, at the first row it is asked for under `shrinking`, that the node
// has fewer children now than rows, and says so before answering.
struct ShrinkingProvider : LazyProvider {
    void updateElement(const Ref<Object>& parent, int index) override {
        // Cleared first so that this shrink happens once, at the first row asked under that node.
        if (shrinking && parent == shrinking) {
            shrinking = nullptr;
            // Reports the smaller count before answering the row, so rows past it are gone before
            // they would be asked for.
            viewer->setChildCount(parent, static_cast<int>(cast<Node>(parent)->children.size()));
        }
        LazyProvider::updateElement(parent, index);
    }
    Ref<Object> shrinking;
};

TEST_F(TreeViewerTest, LazyRowsThatGoWhileTheirSiblingsAreFilledAreNotAskedFor) {
    auto provider = make<ShrinkingProvider>();
    auto root = parseTree("a(x y z) b");
    auto v = makeViewer(KIT::VIRTUAL | KIT::MULTI);
    v->setUseHashlookup(true);
    v->setContentProvider(provider);
    v->setInput(root);
    paint(v.get());
    Ref<Node> a = root->children[0];
    ASSERT_EQ(v->getTree()->getItem(0)->getItemCount(), 3);
    // Keeps x only.
    a->children.resize(1);  // y and z are gone from the model
    provider->shrinking = a;
    // Opening a asks for its rows; the first request shrinks the count from 3 to 1.
    v->expandToLevel(a, 1);
    Ref<TreeItem> item = v->getTree()->getItem(0);
    EXPECT_TRUE(item->getExpanded());
    ASSERT_EQ(item->getItemCount(), 1);
    EXPECT_EQ(item->getItem(0)->getText(), "x");
}

// A viewer of a virtual tree hooks each item it maps to take it out of the
// map when the item goes; when the viewer ends before the tree, the items
// the tree keeps hold none of those listeners.
TEST_F(TreeViewerTest, ItemsOfAVirtualTreeKeepNoListenerOfAnEndedViewer) {
    Ref<Tree> tree;
    std::vector<Ref<TreeItem>> items;
    // Counts the Dispose listeners on every item captured below.
    const auto disposeListeners = [&] {
        size_t n = 0;
        for (const auto& item : items) n += item->getListeners(KIT::Dispose).size();
        return n;
    };
    {
        auto v = makeViewer(KIT::VIRTUAL | KIT::MULTI);
        v->setUseHashlookup(true);
        v->setContentProvider(make<TreeProvider>());
        v->setInput(parseTree("a b c"));
        paint(v.get());
        // The tree and its items are held here so they can be examined once the viewer's scope has
        // ended.
        tree = Ref<Tree>(v->getTree());
        for (int i = 0; i < tree->getItemCount(); ++i) items.push_back(tree->getItem(i));
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(disposeListeners(), 3u) << "each mapped item is hooked once";
    }
    // With the viewer's scope over, no dispose listener of it is left on the items.
    EXPECT_EQ(disposeListeners(), 0u);
    tree->dispose();
}

TEST_F(TreeViewerTest, LazyCountsAndPlaceholders) {
    LazyTree l = lazy(*this, parseTree("a(x y) b"));
    Tree* tree = l.viewer->getTree();
    Ref<Node> a = l.root->children[0];
    Ref<TreeItem> itemA = tree->getItem(0);
    l.provider->elementRequests.clear();
    l.provider->countRequests.clear();
    l.viewer->setChildCount(a, 1);  // an expand button, nothing asked for
    EXPECT_EQ(itemA->getItemCount(), 1);
    // No children clears a's rows; having children again gives one placeholder without data, and
    // the provider is never asked.
    l.viewer->setHasChildren(a, false);
    EXPECT_EQ(itemA->getItemCount(), 0);
    l.viewer->setHasChildren(a, true);
    EXPECT_EQ(itemA->getItemCount(), 1);
    EXPECT_FALSE(itemA->getItem(0)->getData());
    EXPECT_TRUE(l.provider->elementRequests.empty());
    EXPECT_TRUE(l.provider->countRequests.empty());
    l.viewer->setChildCount(l.root, 0);  // the input: the tree empties
    EXPECT_EQ(tree->getItemCount(), 0);
    // Telling the input it has children asks its count: the empty root name and current count 0
    // give ":0", and the answer is 2.
    l.viewer->setHasChildren(l.root, true);
    EXPECT_EQ(l.provider->countRequests, (std::vector<std::string>{":0"}));
    EXPECT_EQ(tree->getItemCount(), 2);
}

TEST_F(TreeViewerTest, ReplacingASelectedRowWithoutDataKeepsItSelected) {
    auto root = parseTree("a b c");
    root->name = "root";
    auto provider = make<LazyProvider>();
    // b's row stays without data, so the selection below lands on a row the viewer knows no
    // element for.
    provider->withholdFor = "b";
    LazyTree l;
    l.viewer = makeViewer(KIT::VIRTUAL | KIT::MULTI);
    l.viewer->setUseHashlookup(true);
    l.viewer->setContentProvider(provider);
    l.viewer->setInput(root);
    paint(l.viewer.get());
    Tree* tree = l.viewer->getTree();
    Ref<TreeItem> b = tree->getItem(1);
    ASSERT_FALSE(b->getData());
    // A selected row without data gives an empty viewer selection.
    tree->setSelection(b.get());
    EXPECT_TRUE(l.viewer->getSelection()->isEmpty());
    // Once replace supplies b, the same item is still selected and now reads as "[b]".
    l.viewer->replace(root, 1, child(root, 1));
    EXPECT_EQ(l.viewer->getSelection()->toString(), "[b]");
    ASSERT_EQ(tree->getSelection().size(), 1u);
    EXPECT_EQ(tree->getSelection()[0].get(), b.get());
}

TEST_F(TreeViewerTest, RemovingASelectedParentDropsItsSelectedDescendants) {
    LazyTree l = lazy(*this, parseTree("a(x y) b"));
    Ref<Node> a = l.root->children[0], b = l.root->children[1];
    l.viewer->expandToLevel(a, 1);
    paint(l.viewer.get());
    auto path = [](std::initializer_list<Ref<Object>> s) { return make<TreePath>(std::vector<Ref<Object>>(s)); };
    // Selects a, x under a, and b, each by its full path.
    l.viewer->setSelection(
        make<TreeSelection>(std::vector<Ref<TreePath>>{path({a}), path({a, a->children[0]}), path({b})}, nullptr));
    ASSERT_EQ(l.viewer->getTree()->getSelectionCount(), 3);
    auto log = make<SelectionLog>();
    l.viewer->addSelectionChangedListener(log);
    // Removing row 0 of the root removes a; its selected child x leaves the selection with it, and
    // listeners end up hearing "[b]".
    l.viewer->remove(l.root, 0);
    EXPECT_EQ(l.viewer->getSelection()->toString(), "[b]");
    EXPECT_FALSE(log->seen.empty());
    EXPECT_EQ(log->seen.back(), "[b]");
    EXPECT_EQ(l.viewer->getTree()->getItemCount(), 1);
}

// Labels as the catalog's: an icon and the tree's own colours. The tree's
// first icon re-measures every row, so the rows still without data ask for it
// while the first row's labels are being set.
class IconLabels : public LabelProvider, public virtual IColorProvider {
public:
    // Every element gets the same icon and null colours.
    explicit IconLabels(Ref<kit::graphics::Image> icon) : icon_(std::move(icon)) {}
    Ref<kit::graphics::Image> getImage(const Object*) override { return icon_; }
    Ref<kit::graphics::Color> getForeground(const Object*) override { return nullptr; }
    Ref<kit::graphics::Color> getBackground(const Object*) override { return nullptr; }

private:
    Ref<kit::graphics::Image> icon_;
};

// The point of an item's expand button, found by hit-testing along its row.
std::optional<POINT> expanderOf(Tree* tree, TreeItem* item) {
    // FALSE asks TVM_GETITEMRECT for the whole row, not only the text.
    RECT row{};
    // TVM_GETITEMRECT takes the item in the rectangle's first bytes.
    const HTREEITEM handle = item->getHandle();
    static_assert(sizeof(handle) <= sizeof(row));
    // The message reads the item handle from the rectangle it is given and writes the row's bounds
    // over it.
    std::memcpy(&row, &handle, sizeof(handle));
    if (!SendMessageW(tree->getHandle(), TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row))) return std::nullopt;
    // Hit-tests each x across the middle of the row until the hit falls on this item's button;
    // without a button, nothing.
    for (int x = 0; x < row.right; ++x) {
        TVHITTESTINFO hit{};
        hit.pt = {x, (row.top + row.bottom) / 2};
        SendMessageW(tree->getHandle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.hItem == item->getHandle() && (hit.flags & TVHT_ONITEMBUTTON)) return hit.pt;
    }
    return std::nullopt;
}

TEST_F(TreeViewerTest, LazyAddGrowsTheCountAndTheRowsAskAgain) {
    LazyTree l;
    l.root = parseTree("a b");
    l.viewer = makeViewer(KIT::VIRTUAL | KIT::MULTI);
    l.viewer->setContentProvider(l.provider);
    l.viewer->setInput(l.root);
    paint(l.viewer.get());
    Ref<Node> c = l.root->add("c");
    // The root's count grows from 2 to 3, and the next paint asks for row 2.
    l.viewer->add(l.root, {c});
    paint(l.viewer.get());
    Tree* tree = l.viewer->getTree();
    ASSERT_EQ(tree->getItemCount(), 3);
    EXPECT_EQ(tree->getItem(2)->getText(), "c");
}

TEST_F(TreeViewerTest, EveryLazyRowGetsItsExpanderAndOpensByKeyMouseAndProgram) {
    auto root = parseTree("a(x) b(y) c(z)");
    root->name = "root";
    LazyTree l;
    l.root = root;
    l.viewer = makeViewer(KIT::VIRTUAL | KIT::SINGLE);
    l.viewer->setUseHashlookup(true);
    l.viewer->setContentProvider(l.provider);
    // A 16 by 16 icon, the same for each row.
    l.viewer->setLabelProvider(make<IconLabels>(kit::graphics::Image::withSize(display.get(), 16, 16)));
    l.viewer->setInput(root);
    paint(l.viewer.get());
    Tree* tree = l.viewer->getTree();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tree->getItem(i)->getText(), root->children[static_cast<size_t>(i)]->name);
        // Each row's count came with the row itself, so every row has a placeholder child and its
        // expander.
        EXPECT_EQ(tree->getItem(i)->getItemCount(), 1) << "row " << i << " has an expand button";
    }

    // (Home needs the focus, which a test window may not have: the
    // end-to-end test presses it.)
    HWND h = tree->getHandle();
    Ref<TreeItem> a = tree->getItem(0);
    tree->setSelection(a.get());
    // Right on the selected collapsed row expands it, which is when its child is asked for.
    SendMessageW(h, WM_KEYDOWN, VK_RIGHT, 0);
    paint(l.viewer.get());
    EXPECT_TRUE(a->getExpanded()) << "Right on the first row";
    EXPECT_EQ(a->getItem(0)->getText(), "x");

    Ref<TreeItem> b = tree->getItem(1);
    std::optional<POINT> button = expanderOf(tree, b.get());
    ASSERT_TRUE(button);
    // Press and release at the button's point, as a click.
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button->x, button->y));
    SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(button->x, button->y));
    paint(l.viewer.get());
    EXPECT_TRUE(b->getExpanded()) << "a click on its expand button";
    EXPECT_EQ(b->getItem(0)->getText(), "y");

    // The third row opened by the program alone.
    l.viewer->expandToLevel(root->children[2], 1);
    paint(l.viewer.get());
    Ref<TreeItem> c = tree->getItem(2);
    EXPECT_TRUE(c->getExpanded()) << "the program";
    EXPECT_EQ(c->getItem(0)->getText(), "z");
}

TEST_F(TreeViewerTest, LazyRefreshOfReorderedChildrenCreatesNoRows) {
    LazyTree l = lazy(*this, parseTree("a b c"));
    Tree* tree = l.viewer->getTree();
    // a and c change places in the model.
    std::swap(l.root->children[0], l.root->children[2]);
    l.provider->countRequests.clear();
    l.viewer->refresh();
    paint(l.viewer.get());
    EXPECT_EQ(tree->getItemCount(), 3);
    // The root's name is empty and the viewer held 3 rows, hence ":3".
    EXPECT_EQ(l.provider->countRequests.front(), ":3");  // the root is asked its count again
    EXPECT_EQ(texts(tree), "c b a ");
}

// A refresh revisits each expanded row once, in row order, however often it
// was expanded before.
TEST_F(TreeViewerTest, LazyRefreshRevisitsEachExpandedRowOnceInRowOrder) {
    LazyTree l = lazy(*this, parseTree("a(x) b(y) c(z)"));
    Ref<Node> a = l.root->children[0], c = l.root->children[2];
    // c is opened once; a is opened, closed, and then opened twice more.
    l.viewer->setExpandedState(c, true);
    l.viewer->setExpandedState(a, true);
    l.viewer->setExpandedState(a, false);
    l.viewer->setExpandedState(a, true);
    l.viewer->setExpandedState(a, true);
    paint(l.viewer.get());
    l.provider->elementRequests.clear();
    l.viewer->refresh();
    // Requests under the root read "#index": row 0 (a) before row 2 (c), though c was opened
    // first, and each only once.
    EXPECT_EQ(l.provider->elementRequests, (std::vector<std::string>{"#0", "#2"}));
}

}  // namespace
}  // namespace viewers_test
