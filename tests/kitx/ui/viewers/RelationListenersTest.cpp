// Label providers that grow the viewer's content, add to, empty or dispose
// the control's parent or an ancestor, or run the viewer's operation again
// (reveal, select, refresh, set the input: a nested label update) while the
// viewer writes its labels (support/RelationListeners.h). The viewers come
// from the headers (RelationContainers.inc).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TreeModel.h"
#include "kitx/ui/viewers/LabelProvider.h"
#include "kitx/ui/viewers/StructuredSelection.h"
#include "kitx/ui/viewers/TableViewer.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "support/DisposedWidgets.h"
#include "support/ListenerCalls.h"
#include "support/RelationListeners.h"

#include "RelationContainers.inc"
#include "kit/widgets/ListenerCalls.inc"

using namespace relation_listeners;
using kit::KIT;
using kitx::ui::viewers::LabelProvider;
using kitx::ui::viewers::Reveal;
using kitx::ui::viewers::StructuredSelection;
using kitx::ui::viewers::StructuredViewer;
using kitx::ui::viewers::TableViewer;
using kitx::ui::viewers::TreeViewer;
using viewers_test::Node;

kit::graphics::Device* api_calls::sampleDevice() { return api_calls::sampleDisplay(); }

namespace {

// Tells the hook once it is asked for the label of the element named `at`.
class Labels : public LabelProvider {
public:
    std::string getText(const kit::kithelper::Object* e) override {
        if (hook && e->toString() == at) hook(nullptr);
        return "<" + e->toString() + ">";
    }
    std::string at;
    std::function<void(kit::events::Event*)> hook;
};

// The model: p(a b(t) c) q r(s), and the element of a name.
Ref<Node> model() { return viewers_test::parseTree("p(a b(t) c) q r(s)"); }
Ref<Node> find(Node* n, const std::string& name) {
    for (const Ref<Node>& c : n->children) {
        if (c->name == name) return c;
        if (Ref<Node> f = find(c.get(), name)) return f;
    }
    return nullptr;
}

Ref<StructuredViewer> viewerOf(Sample& s) { return kit::kithelper::cast<StructuredViewer>(s.viewer); }
Node* rootOf(Sample& s) { return dynamic_cast<Node*>(s.model.get()); }
bool live(Sample& s) {
    Ref<Widget> c = s.container.lock();
    return c && !c->isDisposed() && viewerOf(s);
}

// Every item with data shows its own element's label, or none yet where
// `unwritten` allows it (a provider that failed wrote none): no update wrote
// through a row or cell another one had moved.
template <class Item>
std::string mislabelled(const std::vector<Ref<Item>>& items, bool unwritten) {
    for (const Ref<Item>& i : items) {
        if (i->getData() && i->getText() != "<" + i->getData()->toString() + ">" &&
            !(unwritten && i->getText().empty()))
            return "the item of " + i->getData()->toString() + " shows \"" + i->getText() + "\"";
        if constexpr (std::is_same_v<Item, kit::widgets::TreeItem>)
            if (std::string wrong = mislabelled(i->getItems(), unwritten); !wrong.empty()) return wrong;
    }
    return {};
}
template <class Control>
std::string mislabelledIn(Control* c, bool unwritten) {
    return mislabelled(c->getItems(), unwritten);
}

// `op` is the viewer's operation, on the element named `first` and again
// (from the label provider) on the one named `second`.
using Op = std::function<void(StructuredViewer*, Node* root, const std::string& element)>;

template <class V>
Row viewerRow(const char* container, const char* name, Op op, const char* at, const char* first, const char* second) {
    Row r = row(container, std::string("a label provider while the viewer ") + name);
    r.numbers = false;
    r.make = [at](Composite* stage) {
        Ref<V> v = V::create(stage, KIT::MULTI | KIT::BORDER);
        v->setContentProvider(kit::make<viewers_test::TreeProvider>());
        auto labels = kit::make<Labels>();
        labels->at = at;
        v->setLabelProvider(labels);
        Sample s;
        s.container = WeakRef<Widget>(v->getControl());
        s.widget = s.container;
        s.viewer = v;
        s.model = model();
        s.teller = labels;
        s.released = [labels] { labels->hook = nullptr; };
        return s;
    };
    r.listen = [](Sample& s, std::function<void(kit::events::Event*)> hook) {
        if (auto* labels = dynamic_cast<Labels*>(s.teller.get())) labels->hook = std::move(hook);
    };
    r.work = [op, first](Sample& s) {
        if (live(s)) op(viewerOf(s).get(), rootOf(s), first);
    };
    r.again = [op, second](Sample& s) {
        if (live(s)) op(viewerOf(s).get(), rootOf(s), second);
    };
    // The viewer's own content grows: a new element under the root.
    r.grow = [](Sample& s) {
        if (!live(s)) return;
        Ref<Node> added = rootOf(s)->add("grown" + std::to_string(rootOf(s)->children.size()));
        if (auto* tree = dynamic_cast<TreeViewer*>(viewerOf(s).get()))
            tree->add(s.model, {added});
        else if (auto* table = dynamic_cast<TableViewer*>(viewerOf(s).get()))
            table->add(added);
    };
    // No item shows another's label; once the labels are refreshed, each
    // shows its own.
    r.usable = [](Sample& s) -> std::string {
        Ref<Widget> c = s.container.lock();
        auto* tree = dynamic_cast<kit::widgets::Tree*>(c.get());
        auto* table = dynamic_cast<kit::widgets::Table*>(c.get());
        for (bool unwritten : {true, false}) {
            std::string wrong = tree ? mislabelledIn(tree, unwritten) : table ? mislabelledIn(table, unwritten) : "";
            if (!wrong.empty()) return wrong + (unwritten ? "" : " after a refresh");
            if (unwritten && live(s)) viewerOf(s)->refresh(true);
        }
        return {};
    };
    return r;
}

// The operations, each with the input set first but for setInput itself.
void ensureInput(StructuredViewer* v, Node* root) {
    if (v->getInput().get() != root) v->setInput(Ref<kit::kithelper::Object>(root));
}
const Op setInput = [](StructuredViewer* v, Node* root, const std::string&) {
    v->setInput(nullptr);
    v->setInput(Ref<kit::kithelper::Object>(root));
};
const Op refresh = [](StructuredViewer* v, Node* root, const std::string&) {
    ensureInput(v, root);
    v->refresh(true);
};
const Op reveal = [](StructuredViewer* v, Node* root, const std::string& element) {
    ensureInput(v, root);
    if (Ref<Node> e = find(root, element)) v->reveal(e);
};
const Op selectAndReveal = [](StructuredViewer* v, Node* root, const std::string& element) {
    ensureInput(v, root);
    if (Ref<Node> e = find(root, element)) v->setSelection(kit::make<StructuredSelection>(e), Reveal::Yes);
};

const std::vector<Row>& rows() {
    static const std::vector<Row> all = [] {
        std::vector<Row> r;
        for (auto [name, op] : {std::pair<const char*, Op>{"sets its input", setInput}, {"refreshes", refresh}}) {
            r.push_back(viewerRow<TreeViewer>("kitx::ui::viewers::TreeViewer", name, op, "q", "", ""));
            r.push_back(viewerRow<TableViewer>("kitx::ui::viewers::TableViewer", name, op, "q", "", ""));
        }
        // The label provider reveals or selects an element whose items are
        // not made yet: they are made, and labelled, inside its update.
        r.push_back(viewerRow<TreeViewer>("kitx::ui::viewers::TreeViewer", "reveals", reveal, "r", "s", "t"));
        r.push_back(viewerRow<TreeViewer>("kitx::ui::viewers::TreeViewer", "selects and reveals", selectAndReveal, "r",
                                          "s", "t"));
        r.push_back(viewerRow<TableViewer>("kitx::ui::viewers::TableViewer", "selects and reveals", selectAndReveal,
                                           "q", "r", "p"));
        return r;
    }();
    return all;
}

const std::vector<supervised::Pending>& pending() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

TEST(ViewersRelationListeners, EveryViewerHasARow) {
    EXPECT_EQ(supervised::lines(coverageProblems(containers, rows(), {})), "");
}

TEST(ViewersRelationListeners, ViewersSurviveLabelProvidersThatActOnTheirRelations) {
    supervised::expectClean("viewers-relation-listeners", pending());
}

const bool registered = (
    supervised::runs()["viewers-relation-listeners"] =
        [] { return steps(rows(), widgetLayers(), queriesAnswer(api_calls::queries), &api_calls::setEventNumbers); },
    true);

}  // namespace

int main(int argc, char** argv) { return supervised::main(argc, argv); }
