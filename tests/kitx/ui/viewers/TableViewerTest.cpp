// Table viewers over a real table: rows from a structured provider, refreshed
// in place, added in sorted order, removed; a VIRTUAL table asks a lazy
// provider only for the rows it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <string>
#include <functional>

#include "TreeModel.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/ui/viewers/TableViewer.h"
#include "kitx/ui/viewers/ViewerFilter.h"

namespace viewers_test {
namespace {

using kit::KIT;
using kit::widgets::Table;
using kit::widgets::test::pump;
using namespace kitx::ui::viewers;

struct TableViewerTest : kit::widgets::test::WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }
    Ref<TableViewer> makeViewer(int style) {
        Ref<TableViewer> v = TableViewer::create(shell.get(), style);
        v->getTable()->setBounds(0, 0, 300, 200);
        return v;
    }
    static std::string texts(Table* table) {
        std::string s;
        for (auto& i : table->getItems()) s += i->getText() + " ";
        return s;
    }
};

TEST_F(TableViewerTest, RowsRefreshInPlaceSortAndRemove) {
    auto v = makeViewer(KIT::MULTI);
    v->setUseHashlookup(true);
    auto root = parseTree("a b c");
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    Table* table = v->getTable();
    EXPECT_EQ(texts(table), "a b c ");
    auto before = table->getItems();
    v->setSelection(make<StructuredSelection>(root->children[1]));
    std::swap(root->children[0], root->children[2]);
    v->refresh();
    EXPECT_EQ(texts(table), "c b a ");
    auto after = table->getItems();
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(after[i].get(), before[i].get()) << i;  // rows re-used
    EXPECT_EQ(v->getSelection()->toString(), "[b]");
    EXPECT_EQ(v->getElementAt(1)->toString(), "b");
    EXPECT_FALSE(v->getElementAt(3));

    v->insert(el("z"), -1);
    EXPECT_EQ(texts(table), "c b a z ");
    v->remove(v->getElementAt(3));
    v->remove(root->children[1]);
    EXPECT_EQ(texts(table), "c a ");
    EXPECT_TRUE(v->getSelection()->isEmpty());
    v->setComparator(make<ViewerComparator>());
    EXPECT_EQ(texts(table), "a b c ");  // refreshed from the model, sorted
    v->add(el("bb"));
    EXPECT_EQ(texts(table), "a b bb c ");
}

// Rejects one name; counts the calls it gets after it has ended.
class RejectsOne : public ViewerFilter {
public:
    RejectsOne(std::string n, int* late) : name(std::move(n)), callsAfterEnd(late) {}
    ~RejectsOne() override { ended = true; }
    bool select(Viewer*, const Object*, const Object* e) override {
        if (ended) ++*callsAfterEnd;
        return e->toString() != name;
    }
    std::string name;
    int* callsAfterEnd;
    bool ended = false;
};

// The first time it is asked, runs `change` (which adds or removes filters
// of the viewer it serves).
class ChangesTheFilters : public ViewerFilter {
public:
    bool select(Viewer*, const Object*, const Object*) override {
        if (change) std::exchange(change, nullptr)();
        return true;
    }
    std::function<void()> change;
};

TEST_F(TableViewerTest, AFilterThatAddsOrRemovesFiltersWhileItRunsLeavesTheViewerWhole) {
    for (bool adds : {true, false}) {
        int callsAfterEnd = 0;
        auto v = makeViewer(0);
        v->setContentProvider(make<TreeProvider>());
        v->setInput(parseTree("a b c"));
        auto changing = make<ChangesTheFilters>();
        v->addFilter(changing);
        RejectsOne* rejectsB = nullptr;
        {
            auto filter = make<RejectsOne>("b", &callsAfterEnd);
            rejectsB = filter.get();
            v->addFilter(filter);  // the viewer alone holds it
        }
        if (adds)
            changing->change = [&] { v->addFilter(make<RejectsOne>("c", &callsAfterEnd)); };
        else
            changing->change = [&] { v->removeFilter(Ref<ViewerFilter>(rejectsB)); };
        v->refresh();
        EXPECT_EQ(callsAfterEnd, 0) << adds;
        v->refresh();
        EXPECT_EQ(texts(v->getTable()), adds ? "a " : "a b c ") << adds;
    }
}

class LazyRows : public ILazyContentProvider {
public:
    void dispose() override {}
    void inputChanged(Viewer* v, const Ref<Object>&, const Ref<Object>&) override {
        viewer = dynamic_cast<TableViewer*>(v);
    }
    void updateElement(int index) override {
        requests.push_back(index);
        viewer->replace(el("row " + std::to_string(index)), index);
    }
    TableViewer* viewer = nullptr;  // non-owning: the viewer owns its provider
    std::vector<int> requests;
};

TEST_F(TableViewerTest, LazyTableAsksOnlyForShownRows) {
    auto v = makeViewer(KIT::VIRTUAL | KIT::MULTI);
    auto provider = make<LazyRows>();
    v->setContentProvider(provider);
    v->setInput(make<Node>("input"));
    v->setItemCount(1000);
    UpdateWindow(v->getTable()->topHandle());
    pump(display.get());
    EXPECT_GT(provider->requests.size(), 0u);
    EXPECT_LT(provider->requests.size(), 40u);
    std::vector<int> distinct = provider->requests;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "each shown row is asked once";
    EXPECT_EQ(v->getTable()->getItem(0)->getText(), "row 0");
    EXPECT_EQ(v->getElementAt(0)->toString(), "row 0");
    v->setItemCount(2);
    EXPECT_EQ(v->getTable()->getItemCount(), 2);
}

class Heard : public ISelectionChangedListener {
public:
    void selectionChanged(const SelectionChangedEvent& e) override { seen.push_back(e.getSelection()->toString()); }
    std::vector<std::string> seen;
};

// A click on a row: the viewer's selection listeners hear at once, its
// post-selection listeners once the click has been handled.
TEST_F(TableViewerTest, PostSelectionFollowsOnceTheClickIsHandled) {
    auto v = makeViewer(KIT::SINGLE);
    v->setContentProvider(make<TreeProvider>());
    v->setInput(parseTree("a b"));
    auto now = make<Heard>(), later = make<Heard>();
    v->addSelectionChangedListener(now);
    v->addPostSelectionChangedListener(later);
    v->getTable()->setSelectionIndex(1);
    auto click = make<kit::widgets::Event>();
    click->item = v->getTable()->getItem(1);
    v->getTable()->notifyListeners(KIT::Selection, click);
    EXPECT_EQ(now->seen, std::vector<std::string>{"[b]"});
    EXPECT_TRUE(later->seen.empty());
    pump(display.get());
    EXPECT_EQ(later->seen, std::vector<std::string>{"[b]"});
}

// A virtual table over a structured provider keeps its elements by row:
// added and removed elements move the rows after them.
TEST_F(TableViewerTest, VirtualRowsFollowAddedAndRemovedElements) {
    auto root = parseTree("a b c");
    auto v = makeViewer(KIT::VIRTUAL | KIT::MULTI);
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    Table* table = v->getTable();
    auto shown = [&] {
        UpdateWindow(table->topHandle());
        pump(display.get());
        return texts(table);
    };
    EXPECT_EQ(shown(), "a b c ");
    v->insert(el("x"), 1);
    EXPECT_EQ(shown(), "a x b c ");
    v->remove(root->children[1]);
    EXPECT_EQ(shown(), "a x c ");
    v->setItemCount(0);
    EXPECT_EQ(table->getItemCount(), 0);
    v->setItemCount(2);
    EXPECT_EQ(shown(), "  ");  // rows past the cache have no element
}

// Rows of a virtual table that were never shown are selected by index: from
// the viewer's cache for a structured provider, by asking a lazy provider
// row by row until the elements are found.
TEST_F(TableViewerTest, VirtualSelectionReachesRowsNeverShown) {
    auto root = make<Node>("input");
    for (int i = 0; i < 500; ++i) root->add("row " + std::to_string(i));
    auto v = makeViewer(KIT::VIRTUAL | KIT::MULTI);
    v->setContentProvider(make<TreeProvider>());
    v->setInput(root);
    pump(display.get());
    Ref<Object> distant = root->children[400];
    v->setSelection(make<StructuredSelection>(distant));
    EXPECT_EQ(v->getTable()->getSelectionIndices(), std::vector<int>{400});
    EXPECT_EQ(v->getSelection()->toString(), "[row 400]");

    auto lazy = makeViewer(KIT::VIRTUAL | KIT::MULTI);
    auto provider = make<LazyRows>();
    lazy->setContentProvider(provider);
    lazy->setInput(make<Node>("input"));
    lazy->setItemCount(300);
    provider->requests.clear();
    lazy->setSelection(make<StructuredSelection>(el("row 250")));
    EXPECT_EQ(lazy->getTable()->getSelectionIndices(), std::vector<int>{250});
    ASSERT_GE(provider->requests.size(), 251u);
    EXPECT_EQ(provider->requests[250], 250);  // asked in order until found
    provider->requests.clear();
    EXPECT_EQ(lazy->getSelection()->toString(), "[row 250]");
    EXPECT_EQ(provider->requests, std::vector<int>{250});  // the selected row is asked again
}

}  // namespace
}  // namespace viewers_test
