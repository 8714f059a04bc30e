// Elements given to a viewer in a relation that may form a cycle: a tree
// viewer told of an element under itself, under its own child or grandchild,
// of its input under one of its elements or under itself, or of an element
// its parent shows already; a table viewer given its input as a row or an
// element it shows already. Each is tried with the viewer told only and with
// the model changed to match (a model that now goes round), with and without
// the element map, and by add, insert and a sorted add. After it the
// operations that walk the model (refresh, expanding everything or some
// levels, reveal, a selection, remove) all end, and the viewer shows a new
// input as any other. A walk that asks the model more often than a tree this
// small needs is taken for one that never ends: it gets no more children,
// and the test fails naming the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TreeModel.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/ui/viewers/LabelProvider.h"
#include "kitx/ui/viewers/StructuredSelection.h"
#include "kitx/ui/viewers/TableViewer.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "kitx/ui/viewers/ViewerComparator.h"
#include "support/RelationTries.h"

namespace viewers_test {
namespace {

using kit::KIT;
using kit::widgets::test::pump;
using namespace kitx::ui::viewers;

// The relation rows of this folder; setInput is tried by the widget input
// test.
TEST(RelationCycles, EveryRowOfThisLayerIsTried) {
    EXPECT_EQ(api_calls::untriedRows(
                  {"kitx/ui/viewers"},
                  {"Viewer.setInput(const Ref<Object>&)", "AbstractTableViewer.add(const Elements&)",
                   "AbstractTableViewer.add(const Ref<Object>&)", "AbstractTableViewer.insert(const Ref<Object>&, int)",
                   "AbstractTreeViewer.add(const Ref<Object>&, const Elements&)",
                   "AbstractTreeViewer.insert(const Ref<Object>&, const Ref<Object>&, int)"}),
              "");
}

// Named nodes with the children a test gave them besides (the model after
// an add the viewer was told of), counting every request for children.
class Model : public ITreeContentProvider {
public:
    static constexpr int budget = 60;  // far more than any walk of these trees asks
    void dispose() override {}
    void inputChanged(Viewer*, const Ref<Object>&, const Ref<Object>&) override {}
    std::vector<Ref<Object>> getElements(const Ref<Object>& input) override { return getChildren(input); }
    std::vector<Ref<Object>> getChildren(const Ref<Object>& parent) override {
        if (++requests > budget) {
            runaway = true;
            return {};
        }
        return childrenOf(parent);
    }
    Ref<Object> getParent(const Ref<Object>& e) override {
        auto n = kit::kithelper::cast<Node>(e);
        return n && n->parent ? Ref<Object>(n->parent) : nullptr;
    }
    bool hasChildren(const Ref<Object>& e) override { return !childrenOf(e).empty(); }

    std::vector<Ref<Object>> childrenOf(const Ref<Object>& parent) const {
        std::vector<Ref<Object>> out;
        if (auto n = kit::kithelper::cast<Node>(parent))
            for (const Ref<Node>& c : n->children) out.push_back(c);
        for (const auto& [p, c] : extra)
            if (p == parent.get()) out.push_back(c);
        return out;
    }
    std::vector<std::pair<const Object*, Ref<Object>>> extra;  // parents live in the tree
    int requests = 0;
    bool runaway = false;
};

enum class Told { ViewerOnly, ModelToo, ModelAndMap };
const std::pair<Told, const char*> tolds[] = {
    {Told::ViewerOnly, "the viewer told only"},
    {Told::ModelToo, "the model changed too"},
    {Told::ModelAndMap, "the model changed too, with the element map"},
};

// Runs each step with a fresh count and fails the one that walks for ever.
void runSteps(Model& model, const std::vector<std::pair<const char*, std::function<void()>>>& steps) {
    for (const auto& [name, step] : steps) {
        model.requests = 0;
        model.runaway = false;
        step();
        EXPECT_FALSE(model.runaway) << name << " asked the model " << model.requests << " times: it walks for ever";
    }
}

// A viewer of class V showing `root` (named r) through `model`.
template <class V>
Ref<V> shown(kit::widgets::Composite* parent, Told told, const Ref<Model>& model, const Ref<Node>& root) {
    Ref<V> v = V::create(parent, KIT::MULTI);
    v->getControl()->setBounds(0, 0, 300, 200);
    v->setUseHashlookup(told == Told::ModelAndMap);
    v->setContentProvider(model);
    v->setLabelProvider(make<LabelProvider>());
    root->name = "r";
    v->setInput(root);
    return v;
}

// Runs `body` for each case, each way of giving it and each way of telling,
// named in the failures.
template <class Cases, class Gives, class Body>
void eachTry(const Cases& cases, const Gives& gives, const Body& body) {
    for (const auto& c : cases)
        for (const auto& [how, give] : gives)
            for (const auto& [told, toldName] : tolds) {
                SCOPED_TRACE(std::string(c.name) + ", " + how + ", " + toldName);
                body(c, how, give, told);
            }
}

struct ViewerRelationsTest : kit::widgets::test::WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }
};

int treeItems(kit::widgets::Tree* tree) {
    int n = 0;
    std::vector<Ref<kit::widgets::TreeItem>> items = tree->getItems();
    while (!items.empty()) {
        Ref<kit::widgets::TreeItem> item = items.back();
        items.pop_back();
        ++n;
        for (const Ref<kit::widgets::TreeItem>& child : item->getItems()) items.push_back(child);
    }
    return n;
}

// The items open after expanding every level whose element is shown above
// them, or is the input: none may be (each such item shows closed).
std::string openRepeats(kit::widgets::Tree* tree, const Ref<Object>& input) {
    std::string open;
    std::vector<std::pair<Ref<kit::widgets::TreeItem>, std::vector<Ref<Object>>>> stack;
    for (const Ref<kit::widgets::TreeItem>& item : tree->getItems()) stack.push_back({item, {input}});
    while (!stack.empty()) {
        auto [item, above] = stack.back();
        stack.pop_back();
        const Ref<Object> data = item->getData();
        if (!data) continue;
        const bool repeat =
            std::any_of(above.begin(), above.end(), [&](const Ref<Object>& a) { return a->opEquals(data.get()); });
        if (repeat && item->getExpanded()) open += " " + data->toString();
        above.push_back(data);
        for (const Ref<kit::widgets::TreeItem>& child : item->getItems()) stack.push_back({child, above});
    }
    return open;
}

TEST_F(ViewerRelationsTest, ATreeViewerToldOfAnElementUnderItselfOrItsDescendantEndsEveryWalk) {
    struct Case {
        const char* name;
        // The parent and the element given under it, from the root and a, b, c, d of "a(b(c)) d".
        std::function<std::pair<Ref<Object>, Ref<Object>>(const Ref<Node>&)> pick;
    };
    const auto at = [](const Ref<Node>& root, const char* path) {
        Ref<Node> n = root;
        for (const char* p = path; *p; ++p) n = n->children[static_cast<size_t>(*p - '0')];
        return Ref<Object>(n);
    };
    const Case cases[] = {
        {"an element under itself", [&](const Ref<Node>& r) { return std::pair(at(r, "0"), at(r, "0")); }},
        {"an element under its own child", [&](const Ref<Node>& r) { return std::pair(at(r, "00"), at(r, "0")); }},
        {"an element under its grandchild", [&](const Ref<Node>& r) { return std::pair(at(r, "000"), at(r, "0")); }},
        {"the input under one of its elements", [&](const Ref<Node>& r) { return std::pair(at(r, "00"), at(r, "")); }},
        {"the input under itself", [&](const Ref<Node>& r) { return std::pair(at(r, ""), at(r, "")); }},
        {"an element its parent shows already", [&](const Ref<Node>& r) { return std::pair(at(r, "0"), at(r, "00")); }},
    };
    using Give = std::function<void(TreeViewer*, const Ref<Object>&, const Ref<Object>&)>;
    const std::pair<const char*, Give> gives[] = {
        {"add", [](TreeViewer* v, const Ref<Object>& p, const Ref<Object>& e) { v->add(p, {e}); }},
        {"add with another",
         [](TreeViewer* v, const Ref<Object>& p, const Ref<Object>& e) {
             v->add(p, {e, make<Node>("n")});
         }},
        {"insert at 0", [](TreeViewer* v, const Ref<Object>& p, const Ref<Object>& e) { v->insert(p, e, 0); }},
        {"add, sorted",
         [](TreeViewer* v, const Ref<Object>& p, const Ref<Object>& e) {
             v->setComparator(make<ViewerComparator>());
             v->add(p, {e});
         }},
    };
    eachTry(cases, gives, [&](const Case& c, const char* how, const Give& give, Told told) {
        auto model = make<Model>();
        Ref<Node> root = parseTree("a(b(c)) d");
        Ref<TreeViewer> v = shown<TreeViewer>(shell.get(), told, model, root);
        v->expandAll();
        const auto [parent, element] = c.pick(root);
        if (told != Told::ViewerOnly) model->extra.emplace_back(parent.get(), element);
        runSteps(*model, {{how, [&] { give(v.get(), parent, element); }},
                          {"refresh", [&] { v->refresh(); }},
                          {"expandAll",
                           [&] {
                               v->expandAll();
                               EXPECT_EQ(openRepeats(v->getTree(), root), "") << "open under themselves";
                           }},
                          {"expandToLevel 3", [&] { v->expandToLevel(element, 3); }},
                          {"refresh after the expansion", [&] { v->refresh(); }},
                          {"reveal", [&] { v->reveal(element); }},
                          {"setSelection", [&] { v->setSelection(make<StructuredSelection>(element), Reveal::Yes); }},
                          {"collapseAll", [&] { v->collapseAll(); }},
                          {"remove", [&] { v->remove(Elements{element}); }},
                          {"refresh after the removal", [&] { v->refresh(); }}});
        pump(display.get());
        // The viewer shows a new input as any other.
        model->extra.clear();
        Ref<Node> next = parseTree("x(y(z)) w");
        v->setInput(next);
        v->expandAll();
        EXPECT_EQ(treeItems(v->getTree()), 4);
        v->getTree()->dispose();
    });
}

TEST_F(ViewerRelationsTest, ATableViewerGivenItsInputOrAShownElementAgainEndsEveryWalk) {
    struct Case {
        const char* name;
        std::function<Ref<Object>(const Ref<Node>&)> pick;  // from the input of "a b c"
    };
    const Case cases[] = {
        {"its input as an element", [](const Ref<Node>& r) { return Ref<Object>(r); }},
        {"an element it shows already", [](const Ref<Node>& r) { return Ref<Object>(r->children[1]); }},
    };
    using Give = std::function<void(TableViewer*, const Ref<Object>&)>;
    const std::pair<const char*, Give> gives[] = {
        {"add", [](TableViewer* v, const Ref<Object>& e) { v->add(e); }},
        {"add twice at once",
         [](TableViewer* v, const Ref<Object>& e) {
             v->add(Elements{e, e});
         }},
        {"insert at 0", [](TableViewer* v, const Ref<Object>& e) { v->insert(e, 0); }},
        {"add, sorted",
         [](TableViewer* v, const Ref<Object>& e) {
             v->setComparator(make<ViewerComparator>());
             v->add(e);
         }},
    };
    eachTry(cases, gives, [&](const Case& c, const char* how, const Give& give, Told told) {
        auto model = make<Model>();
        Ref<Node> root = parseTree("a b c");
        Ref<TableViewer> v = shown<TableViewer>(shell.get(), told, model, root);
        const Ref<Object> element = c.pick(root);
        const int twice = std::string(how) == "add twice at once" ? 2 : 1;
        if (told != Told::ViewerOnly)
            for (int i = 0; i < twice; ++i) model->extra.emplace_back(root.get(), element);
        runSteps(*model, {{how, [&] { give(v.get(), element); }},
                          {"refresh", [&] { v->refresh(); }},
                          {"reveal", [&] { v->reveal(element); }},
                          {"setSelection", [&] { v->setSelection(make<StructuredSelection>(element), Reveal::Yes); }}});
        if (told != Told::ViewerOnly) {
            EXPECT_EQ(v->getTable()->getItemCount(), 3 + twice) << "a row for each element of the model";
        }
        runSteps(*model, {{"remove", [&] { v->remove(Elements{element}); }},
                          {"refresh after the removal", [&] { v->refresh(); }}});
        pump(display.get());
        model->extra.clear();
        v->setInput(parseTree("x y"));
        EXPECT_EQ(v->getTable()->getItemCount(), 2);
        EXPECT_EQ(v->getElementAt(1)->toString(), "y");
        v->getTable()->dispose();
    });
}

}  // namespace
}  // namespace viewers_test
