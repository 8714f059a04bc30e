/*
 * Tests for the catalog tree's nodes, the lazy content provider that feeds them to a viewer, the
 * selection helpers in ql::utils, and its log functions. FakeViewer records what the provider asks
 * of a viewer as strings, so one vector comparison checks both the calls and their order. tree()
 * builds a three-level tree by hand, and FakeSelection hands the helpers a TreePath selection. The
 * provider's root and the status-line callback are process-wide, so each test that sets them puts
 * them back to null before it ends.
 */
#include <gtest/gtest.h>

#include "Fixture.h"
#include "kitx/ui/viewers/TreeSelection.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/subwindow/TreeViewerSofts.h"
#include "ql/utils.h"

using namespace ql::extends;
using kit::kithelper::make;
using kit::kithelper::Object;
using kit::kithelper::Ref;

namespace {

// Each call becomes one string, "replace parent#index=child" or "count element=n", using the
// nodes' toString names, so a whole exchange is checked by a single vector comparison.
struct FakeViewer : ILazyTreeViewer {
    void replace(const Ref<Object>& parent, int index, const Ref<Object>& c) override {
        calls.push_back("replace " + parent->toString() + "#" + std::to_string(index) + "=" + c->toString());
    }
    void setChildCount(const Ref<Object>& e, int n) override {
        calls.push_back("count " + e->toString() + "=" + std::to_string(n));
    }
    std::vector<std::string> calls;
};

// Nodes filled by hand (no catalog is open here).
Ref<GuiNode> tree() {
    // The parent given to make feeds getParent and getPath, while appendChild fills the list
    // getChildren reads; each node needs both for the Paths test to hold.
    auto root = make<GuiNode>("", nullptr);
    auto a = make<GuiNode>("A", root.get());
    auto b = make<GuiNode>("B", a.get());
    b->appendChild(make<GuiNode>("C", b.get()));
    a->appendChild(b);
    root->appendChild(a);
    return root;
}

// The viewer's selection as the tree viewer reports it.
struct FakeSelection : kitx::ui::viewers::ISelectionProvider {
    void addSelectionChangedListener(const Ref<kitx::ui::viewers::ISelectionChangedListener>&) override {}
    void removeSelectionChangedListener(const Ref<kitx::ui::viewers::ISelectionChangedListener>&) override {}
    Ref<kitx::ui::viewers::ISelection> getSelection() override { return selection; }
    void setSelection(const Ref<kitx::ui::viewers::ISelection>& s) override { selection = s; }
    // The segments, root-side first, become a single TreePath wrapped in a TreeSelection, as a
    // viewer reports one selected row.
    void selectPath(std::vector<Ref<Object>> segments) {
        selection = make<kitx::ui::viewers::TreeSelection>(make<kitx::ui::viewers::TreePath>(std::move(segments)));
    }
    // Starts empty so that, with no path selected, getSelectedElement answers nothing.
    Ref<kitx::ui::viewers::ISelection> selection = kitx::ui::viewers::TreeSelection::EMPTY();
};

}  // namespace

// A path joins names from below the unnamed root with " | ", so C gives "A | B | C" and the root
// itself gives "".
TEST(GuiNode, Paths) {
    auto root = tree();
    auto a = root->getChildren()[0];
    auto b = a->getChildren()[0];
    auto c = b->getChildren()[0];
    EXPECT_EQ(root->getPath(), "");
    EXPECT_EQ(a->getPath(), "A");
    EXPECT_EQ(b->getPath(), "A | B");
    EXPECT_EQ(c->getPath(), "A | B | C");
    EXPECT_EQ(c->toString(), "C");
    EXPECT_EQ(c->getParent().get(), b.get());
    EXPECT_EQ(a->findChild("B").get(), b.get());
    EXPECT_FALSE(a->findChild("Z"));
    EXPECT_EQ(c->getChildCount(), 0);  // no catalog: stays empty
}

TEST(ContentProvider, HandsOutRowsAndCounts) {
    auto viewerRef = make<FakeViewer>();
    FakeViewer& viewer = *viewerRef;
    TreeViewerSoftsContentProvider provider(&viewer);
    auto root = tree();
    // A node given as the new input becomes the static root() that later lookups start from.
    provider.inputChanged(nullptr, nullptr, root);
    EXPECT_EQ(TreeViewerSoftsContentProvider::root().get(), root.get());
    provider.inputChanged(nullptr, root, make<Object>());  // not a node: root unchanged
    EXPECT_EQ(TreeViewerSoftsContentProvider::root().get(), root.get());

    auto a = root->getChildren()[0];
    // Row 0 of A is B: the viewer gets B in that row, then B's count of 1 for its one child C, in
    // that order.
    provider.updateElement(a, 0);
    EXPECT_EQ(viewer.calls, (std::vector<std::string>{"replace A#0=B", "count B=1"}));
    viewer.calls.clear();
    // An index past the last child, a negative index and a parent that is not a node each leave
    // the viewer untouched.
    provider.updateElement(a, 1);  // beyond the children
    provider.updateElement(a, -1);
    provider.updateElement(make<Object>(), 0);
    EXPECT_TRUE(viewer.calls.empty());
    // A non-node's count is reported as 0, whatever count the caller passed.
    provider.updateChildCount(make<Object>(), 7);
    EXPECT_EQ(viewer.calls.back().substr(viewer.calls.back().size() - 2), "=0");
    EXPECT_EQ(provider.getParent(a).get(), root.get());
    EXPECT_FALSE(provider.getParent(make<Object>()));
    // Cleared so the static root does not carry into later tests.
    TreeViewerSoftsContentProvider::root() = nullptr;
}

// A catalog that cannot be read leaves its nodes' children unknown: such a
// node is offered as a category (its plus sign), and selecting it says why
// it shows nothing, what the selection would otherwise have replaced.
TEST(ContentProvider, ANodeOfAnUnreadableCatalogIsACategoryThatSaysWhy) {
    // The softs "table" is a view, so reading programs fails and the catalog counts as unreadable.
    qltest::freshAppData("tree-unreadable");
    qltest::writeCatalogSql(
        "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
        "CREATE VIEW Quillory_softs AS SELECT 1 AS name;");
    std::vector<std::string> status;
    ql::utils::setStatusLine([&](const std::string& t) { status.push_back(t); });
    {
        ql::DB db;
        auto root = make<GuiNode>("", nullptr);
        auto games = make<GuiNode>("Games", root.get());
        root->appendChild(games);
        auto viewerRef = make<FakeViewer>();
        TreeViewerSoftsContentProvider provider(viewerRef.get());
        std::vector<std::string> plusSigns;
        provider.setPlusSignOnly([&](const Ref<Object>& node) { plusSigns.push_back(node->toString()); });
        // Before any read has failed, the status is only the node's name.
        EXPECT_EQ(ql::subwindow::TreeViewerSofts::selectionStatus(*games), "Games") << "nothing told yet";
        // Reading Games' children fails: the node is offered with a plus sign through the
        // callback, and the viewer gets no count for it.
        provider.updateElement(root, 0);
        EXPECT_TRUE(games->childrenUnknown());
        EXPECT_EQ(plusSigns, std::vector<std::string>{"Games"});
        EXPECT_EQ(viewerRef->calls, std::vector<std::string>{"replace #0=Games"}) << "no count of 0 for it";

        const std::string told = "The catalog " + qltest::catalogPath() +
                                 " cannot be read (its tables): \"Quillory_softs\" is a view, not a stored table";
        EXPECT_EQ(status, std::vector<std::string>{"error: " + told});
        EXPECT_EQ(ql::subwindow::TreeViewerSofts::selectionStatus(*games), "Games - error: " + told);
        // Read before the catalog was found unreadable, a node still tells it.
        auto known = make<GuiNode>("Known", root.get());
        known->answerNoChildren();
        EXPECT_EQ(ql::subwindow::TreeViewerSofts::selectionStatus(*known), "Known - error: " + told);
    }
    // Reset only after db's scope has ended, so the callback is not left pointing at a dead
    // vector.
    ql::utils::setStatusLine(nullptr);
}

TEST(Selection, FunctionsReadTheGivenSource) {
    // An empty source has no selection provider, so there is no node.
    EXPECT_FALSE(ql::utils::getSelectedNode({}));  // no tree installed
    auto selRef = make<FakeSelection>();
    FakeSelection& sel = *selRef;
    Ref<Object> item;
    const ql::utils::SelectionSource source{&sel, [&] { return item; }};
    auto root = tree();
    auto a = root->getChildren()[0];
    auto c = a->getChildren()[0]->getChildren()[0];
    EXPECT_FALSE(ql::utils::getSelectedElement(source));
    // A structured selection that is not a tree selection yields no path.
    sel.selection = kitx::ui::viewers::StructuredSelection::EMPTY();  // not a tree selection
    EXPECT_FALSE(ql::utils::getSelectedPath(source));
    sel.selectPath({a});
    EXPECT_EQ(ql::utils::getSelectedNode(source).get(), a.get());
    // A first-level node is a category, while the end of the three-segment path below counts as a
    // program.
    EXPECT_FALSE(ql::utils::getSelectedProgram(source));  // a category
    sel.selectPath({a, a->getChildren()[0], c});
    EXPECT_EQ(ql::utils::getSelectedProgram(source).get(), c.get());
    // A segment that is not a GuiNode still counts as a selected element but gives no node.
    sel.selectPath({make<Object>()});
    EXPECT_FALSE(ql::utils::getSelectedNode(source));  // not a node
    EXPECT_TRUE(ql::utils::getSelectedElement(source));
    // getSelectedItem answers from the source's function, not from the selection.
    item = a;
    EXPECT_EQ(ql::utils::getSelectedItem(source).get(), a.get());
}

// info answers true and error false; both print a prefixed line to stdout, "{}" comes out
// literally, and only the error reaches the status line.
TEST(Log, InfoAndError) {
    std::vector<std::string> status;
    ql::utils::setStatusLine([&](const std::string& t) { status.push_back(t); });
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ql::utils::info("loaded {}"));
    EXPECT_FALSE(ql::utils::error("broken"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info: loaded {}\nerror: broken\n");
    EXPECT_EQ(status, std::vector<std::string>{"error: broken"});
    ql::utils::setStatusLine(nullptr);
    testing::internal::CaptureStdout();
    // With the status line cleared, an error is still printed.
    ql::utils::error("no status line");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: no status line\n");
}
