// Trees addressed by paths: one element shown under two parents is two
// occurrences, asked for, expanded and edited by path; expanded paths read
// back and set again.
#include <gtest/gtest.h>

#include <map>

#include "TextCellEditor.h"
#include "TreeModel.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/ui/viewers/EditingSupport.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "kitx/ui/viewers/ViewerLabel.h"

namespace viewers_test {
namespace {

using kit::KIT;
using kit::widgets::Tree;
using kit::widgets::TreeItem;
using kit::widgets::test::pump;
using namespace kitx::ui::viewers;

// A graph, not a tree: "x" is a child of both "a" and "b"; "y" is x's child.
struct Graph {
    Ref<Object> input = el("input");
    std::map<std::string, Ref<Object>> nodes{{"a", el("a")}, {"b", el("b")}, {"x", el("x")}, {"y", el("y")}};
    std::map<std::string, std::vector<std::string>> children{
        {"input", {"a", "b"}}, {"a", {"x"}}, {"b", {"x"}}, {"x", {"y"}}};

    std::vector<Ref<Object>> childrenOf(const Object* parent) {
        std::vector<Ref<Object>> out;
        for (const auto& name : children[parent ? parent->toString() : "input"]) out.push_back(nodes[name]);
        return out;
    }
    std::vector<Ref<TreePath>> parentsOf(const Ref<Object>& element) {
        std::vector<Ref<TreePath>> out;
        const std::string name = element->toString();
        if (name == "a" || name == "b") out.push_back(TreePath::EMPTY());
        if (name == "x") out = {path({"a"}), path({"b"})};
        if (name == "y") out = {path({"a", "x"}), path({"b", "x"})};
        return out;
    }
    Ref<TreePath> path(std::initializer_list<const char*> names) {
        std::vector<Ref<Object>> segments;
        for (const char* n : names) segments.push_back(nodes[n]);
        return make<TreePath>(segments);
    }
    // The parent's element, the input for the empty path.
    const Object* last(const Ref<TreePath>& p) {
        return p->getSegmentCount() == 0 ? input.get() : p->getLastSegment().get();
    }
};

class PathProvider : public ITreePathContentProvider {
public:
    explicit PathProvider(Graph* g) : graph(g) {}
    void dispose() override {}
    void inputChanged(Viewer*, const Ref<Object>&, const Ref<Object>&) override {}
    std::vector<Ref<Object>> getElements(const Ref<Object>&) override { return graph->childrenOf(nullptr); }
    std::vector<Ref<Object>> getChildren(const Ref<TreePath>& parent) override {
        asked.push_back(parent->toString());
        return graph->childrenOf(parent->getLastSegment().get());
    }
    bool hasChildren(const Ref<TreePath>& p) override { return !graph->childrenOf(graph->last(p)).empty(); }
    std::vector<Ref<TreePath>> getParents(const Ref<Object>& e) override { return graph->parentsOf(e); }
    Graph* graph;  // non-owning: the test's
    std::vector<std::string> asked;
};

class LazyPathProvider : public ILazyTreePathContentProvider {
public:
    explicit LazyPathProvider(Graph* g) : graph(g) {}
    void dispose() override {}
    void inputChanged(Viewer* v, const Ref<Object>&, const Ref<Object>&) override {
        viewer = dynamic_cast<TreeViewer*>(v);
    }
    void updateElement(const Ref<TreePath>& parent, int index) override {
        requests.push_back("element " + parent->toString() + "#" + std::to_string(index));
        auto kids = graph->childrenOf(graph->last(parent));
        if (index >= static_cast<int>(kids.size())) return;
        Ref<Object> child = kids[static_cast<size_t>(index)];
        viewer->replace(parent, index, child);
        viewer->setChildCount(parent->createChildPath(child), static_cast<int>(graph->childrenOf(child.get()).size()));
    }
    void updateChildCount(const Ref<TreePath>& p, int current) override {
        requests.push_back("count " + p->toString() + ":" + std::to_string(current));
        viewer->setChildCount(p, static_cast<int>(graph->childrenOf(graph->last(p)).size()));
    }
    void updateHasChildren(const Ref<TreePath>& p) override {
        requests.push_back("has " + p->toString());
        viewer->setHasChildren(p, !graph->childrenOf(graph->last(p)).empty());
    }
    std::vector<Ref<TreePath>> getParents(const Ref<Object>& e) override { return graph->parentsOf(e); }
    Graph* graph;  // non-owning: the test's
    TreeViewer* viewer = nullptr;  // non-owning: the viewer owns its provider
    std::vector<std::string> requests;
};

struct PathViewerTest : kit::widgets::test::WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }
    Ref<TreeViewer> makeViewer(int style) {
        Ref<TreeViewer> v = TreeViewer::create(shell.get(), style);
        v->getTree()->setBounds(0, 0, 300, 200);
        return v;
    }
    void paint(TreeViewer* v) {
        UpdateWindow(v->getTree()->topHandle());
        pump(display.get());
    }
    // "a(x(y)) b(x)": the items' texts, expanded items' children in brackets.
    static std::string shape(const std::vector<Ref<TreeItem>>& items) {
        std::string s;
        for (const auto& i : items) {
            if (!s.empty()) s += " ";
            s += i->getText();
            if (i->getExpanded()) s += "(" + shape(i->getItems()) + ")";
        }
        return s;
    }
    static std::string paths(const std::vector<Ref<TreePath>>& list) {
        std::string s;
        for (const auto& p : list) s += p->toString() + " ";
        return s;
    }
    Graph graph;
};

TEST_F(PathViewerTest, OneElementUnderTwoParentsExpandsByPath) {
    Ref<TreeViewer> v = makeViewer(KIT::MULTI);
    auto provider = make<PathProvider>(&graph);
    v->setContentProvider(provider);
    v->setInput(graph.input);
    v->setExpandedTreePaths({graph.path({"b"}), graph.path({"b", "x"})});
    EXPECT_EQ(shape(v->getTree()->getItems()), "a b(x(y))");
    EXPECT_EQ(paths(v->getExpandedTreePaths()), paths({graph.path({"b"}), graph.path({"b", "x"})}));
    EXPECT_EQ(provider->asked.back(), graph.path({"b", "x"})->toString());  // the children of this occurrence

    // Exactly the listed paths: b is collapsed, a/x is reached through a.
    v->setExpandedTreePaths({graph.path({"a"}), graph.path({"a", "x"})});
    EXPECT_EQ(shape(v->getTree()->getItems()), "a(x(y)) b");
    // b/x stays expanded under the collapsed b: all expanded elements see it,
    // the visible ones do not.
    std::string all, visible;
    for (auto& e : v->getExpandedElements()) all += e->toString() + " ";
    for (auto& e : v->getVisibleExpandedElements()) visible += e->toString() + " ";
    EXPECT_EQ(all, "a x x ");
    EXPECT_EQ(visible, "a x ");
    // Without an element map the first occurrence in the tree's order is found.
    EXPECT_EQ(v->testFindItem(graph.nodes["x"].get()).get(), v->getTree()->getItem(0)->getItem(0).get());

    v->setSelection(make<TreeSelection>(graph.path({"a", "x", "y"})), Reveal::Yes);
    auto selection = kit::kithelper::cast<ITreeSelection>(v->getSelection());
    ASSERT_EQ(selection->getPaths().size(), 1u);
    EXPECT_EQ(selection->getPaths()[0]->toString(), graph.path({"a", "x", "y"})->toString());

    // A label provider by path tells the two occurrences of x apart (the
    // column viewer takes only providers that are also plain label providers).
    class PathLabels : public LabelProvider, public virtual ITreePathLabelProvider {
    public:
        void updateLabel(ViewerLabel& label, const TreePath* p) override {
            std::string text;
            for (int i = 0; i < p->getSegmentCount(); ++i) text += (i ? "/" : "") + p->getSegment(i)->toString();
            label.setText(text);
        }
    };
    v->setLabelProvider(make<PathLabels>());
    EXPECT_EQ(shape(v->getTree()->getItems()), "a(a/x(a/x/y)) b");
    v->setExpandedState(graph.path({"b"}), true);
    EXPECT_EQ(v->getTree()->getItem(1)->getItem(0)->getText(), "b/x");

    // A path handed to the label step is labelled as a path by such a
    // provider, and by its last segment by a plain one.
    ViewerLabel byPath("", nullptr);
    v->buildLabel(byPath, graph.path({"b", "x"}).get());
    EXPECT_EQ(byPath.getText(), std::optional<std::string>("b/x"));
    v->setLabelProvider(make<LabelProvider>());
    ViewerLabel bySegment("", nullptr);
    v->buildLabel(bySegment, graph.path({"b", "x"}).get());
    EXPECT_EQ(bySegment.getText(), std::optional<std::string>("x"));
}

TEST_F(PathViewerTest, LazyPathProviderIsAskedByPath) {
    Ref<TreeViewer> v = makeViewer(KIT::VIRTUAL | KIT::MULTI);
    auto provider = make<LazyPathProvider>(&graph);
    v->setContentProvider(provider);
    v->setInput(graph.input);
    paint(v.get());
    Tree* tree = v->getTree();
    ASSERT_EQ(tree->getItemCount(), 2);
    EXPECT_EQ(tree->getItem(1)->getText(), "b");
    EXPECT_EQ(provider->requests.front(), "count " + TreePath::EMPTY()->toString() + ":0");

    v->expandToLevel(graph.path({"b"}), 1);
    paint(v.get());
    Ref<TreeItem> bx = tree->getItem(1)->getItem(0);
    EXPECT_EQ(bx->getText(), "x");
    std::vector<std::string> asked = provider->requests;
    EXPECT_NE(std::find(asked.begin(), asked.end(), "element " + graph.path({"b"})->toString() + "#0"), asked.end());
    EXPECT_EQ(v->getTreePathFromItem(bx.get())->toString(), graph.path({"b", "x"})->toString());
    EXPECT_FALSE(tree->getItem(0)->getExpanded());  // the same element under a stays apart
}

// The shared element has children that depend on where it is shown: y under
// a/x, z under c/x, none under b/x. Each occurrence's expand button and
// children come from its own path, whichever occurrence was made first.
TEST_F(PathViewerTest, ChildrenAndExpandButtonsComeFromEachOccurrencesPath) {
    class Placed : public PathProvider {
    public:
        using PathProvider::PathProvider;
        std::vector<Ref<Object>> getElements(const Ref<Object>&) override {
            return {graph->nodes["a"], graph->nodes["b"], graph->nodes["c"]};
        }
        std::vector<Ref<Object>> getChildren(const Ref<TreePath>& parent) override {
            const std::string p = parent->toString();
            if (p == graph->path({"a", "x"})->toString()) return {graph->nodes["y"]};
            if (p == graph->path({"c", "x"})->toString()) return {graph->nodes["z"]};
            if (parent->getSegmentCount() == 1) return {graph->nodes["x"]};
            return {};
        }
        bool hasChildren(const Ref<TreePath>& p) override { return !getChildren(p).empty(); }
    };
    graph.nodes["c"] = el("c");
    graph.nodes["z"] = el("z");
    Ref<TreeViewer> v = makeViewer(KIT::MULTI);
    v->setUseHashlookup(true);
    v->setContentProvider(make<Placed>(&graph));
    v->setInput(graph.input);
    v->setExpandedTreePaths({graph.path({"a"}), graph.path({"a", "x"})});
    EXPECT_EQ(shape(v->getTree()->getItems()), "a(x(y)) b c");
    v->setExpandedState(graph.path({"b"}), true);
    v->setExpandedState(graph.path({"c"}), true);
    EXPECT_EQ(v->getTree()->getItem(1)->getItem(0)->getItemCount(), 0) << "b/x has no children: no expand button";
    EXPECT_EQ(v->getTree()->getItem(2)->getItem(0)->getItemCount(), 1) << "c/x has one: its expand button";
    v->setExpandedState(graph.path({"c", "x"}), true);
    EXPECT_EQ(shape(v->getTree()->getItems()), "a(x(y)) b(x) c(x(z))");
    EXPECT_EQ(v->testFindItems(graph.nodes["x"].get()).size(), 3u) << "one map entry holds the three items";
    v->setComparer(make<CaseInsensitive>());  // the map is re-hashed under the new comparer
    EXPECT_EQ(v->testFindItems(el("X").get()).size(), 3u);
    v->refresh();
    EXPECT_EQ(shape(v->getTree()->getItems()), "a(x(y)) b(x) c(x(z))") << "a refresh asks each place again";

    // Items leave the entry one by one; the last one takes the entry along.
    v->remove(Elements{graph.path({"b", "x"})});
    EXPECT_EQ(v->testFindItems(el("x").get()).size(), 2u);
    v->remove(Elements{graph.path({"a", "x"})});
    EXPECT_EQ(v->testFindItems(el("x").get()).size(), 1u);
    v->remove(Elements{graph.path({"c", "x"})});
    EXPECT_TRUE(v->testFindItems(el("x").get()).empty());
    try {
        v->setUseHashlookup(false);
        ADD_FAILURE() << "no assertion";
    } catch (const kitx::core::runtime::AssertionFailedException& e) {
        EXPECT_EQ(e.msg, "assertion failed: Can only enable the hash look up before input has been set");
    }
    EXPECT_TRUE(v->testFindItem(graph.nodes["a"].get())) << "the map stays as it was";
}

// An editor opened on one occurrence of a shared element: that row is the
// one selected and edited.
TEST_F(PathViewerTest, EditingAPathEditsThatOccurrence) {
    class Names : public EditingSupport {
    public:
        Names(ColumnViewer* v, Ref<TextEditor> e) : EditingSupport(v), editor(std::move(e)) {}
        Ref<CellEditor> getCellEditor(const Ref<Object>&) override { return editor; }
        bool canEdit(const Ref<Object>&) override { return true; }
        Ref<Object> getValue(const Ref<Object>& e) override { return el(e->toString()); }
        void setValue(const Ref<Object>&, const Ref<Object>& value) override { saved = value->toString(); }
        Ref<TextEditor> editor;
        std::string saved;
    };
    Ref<TreeViewer> v = makeViewer(KIT::SINGLE);
    v->setContentProvider(make<PathProvider>(&graph));
    v->setInput(graph.input);
    v->expandAll();
    auto editor = make<TextEditor>();
    editor->create(v->getTree());
    auto support = make<Names>(v.get(), editor);
    v->getViewerColumn(0)->setEditingSupport(support);
    v->editElement(graph.path({"b", "x"}), 0);
    ASSERT_TRUE(v->isCellEditorActive());
    Ref<TreeItem> selected = v->getTree()->getSelection().at(0);
    EXPECT_EQ(selected.get(), v->getTree()->getItem(1)->getItem(0).get());
    editor->text->setText("x2");
    editor->key(u'\r');
    EXPECT_EQ(support->saved, "x2");
    EXPECT_FALSE(v->isCellEditorActive());
}

}  // namespace
}  // namespace viewers_test
