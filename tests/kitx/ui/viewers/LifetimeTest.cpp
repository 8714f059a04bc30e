// The viewers made and ended, many times, in each way they can end: their
// control disposed, its parent disposed, its shell closed, its display
// released, and the viewer's last reference dropped while its control lives
// on. Afterwards the process holds what it held before (support/Lifetimes.h),
// and a control that outlives its viewers holds none of their listeners (nor
// their columns).
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "TreeModel.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/Tree.h"
#include "kitx/ui/viewers/LabelProvider.h"
#include "kitx/ui/viewers/StructuredSelection.h"
#include "kitx/ui/viewers/TableViewer.h"
#include "kitx/ui/viewers/TableViewerEditor.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "kitx/ui/viewers/TreeViewerEditor.h"
#include "support/LifetimeWays.h"

#include "LifetimeClasses.inc"

namespace {

using namespace kitx::ui::viewers;
using namespace qltest::lifetimes::widget_ways;
using kit::widgets::Table;
using kit::widgets::Tree;
using qltest::lifetimes::Row;
using qltest::lifetimes::Way;
using viewers_test::Node;
using viewers_test::parseTree;
using viewers_test::TreeProvider;

// A viewer given a provider, labels and an input of a few rows, one with a
// child.
template <class V>
Ref<V> filled(Ref<V> v) {
    v->setContentProvider(kit::kithelper::make<TreeProvider>());
    v->setLabelProvider(kit::kithelper::make<LabelProvider>());
    v->setInput(parseTree("a b(c) d"));
    v->setSelection(
        kit::kithelper::make<StructuredSelection>(Ref<kit::kithelper::Object>(kit::kithelper::make<Node>("b"))));
    return v;
}

using ViewerMaker = std::function<Ref<Viewer>(Composite*)>;

Ref<Viewer> tableViewer(Composite* p) {
    return filled(TableViewer::create(p, KIT::MULTI | KIT::FULL_SELECTION | KIT::CHECK));
}

Ref<Viewer> treeViewer(Composite* p) {
    Ref<TreeViewer> v = filled(TreeViewer::create(p, KIT::MULTI | KIT::CHECK));
    v->expandAll();
    return v;
}

// The controls that outlive the viewers made over them.
Table* keptTable() {
    static Ref<Table> t = Table::create(host(), KIT::MULTI);
    return t.get();
}

Tree* keptTree() {
    static Ref<Tree> t = Tree::create(host(), KIT::MULTI);
    return t.get();
}

// Gives the viewer an editor that opens on a key: its strategy hooks the
// control beyond the viewer's own listeners.
template <class Editor, class V>
void opensOnAKey(V* v) {
    v->setColumnViewerEditor(kit::kithelper::make<Editor>(
        v, kit::kithelper::make<ColumnViewerEditorActivationStrategy>(v), ColumnViewerEditor::KEYBOARD_ACTIVATION));
}

// The listeners the kept controls hold, of every event.
long long keptListeners() { return listenersHeldBy({keptTable(), keptTree()}); }

std::vector<Way> ways(const ViewerMaker& make, const std::function<void()>& dropped) {
    return {
        {"its control disposed",
         [make] {
             Ref<Viewer> v = make(host());
             v->getControl()->dispose();
         }},
        {"its control's parent disposed",
         [make] {
             Ref<Composite> c = Composite::create(host(), KIT::NONE);
             Ref<Viewer> v = make(c.get());
             c->dispose();
         }},
        {"its last reference dropped, its control kept", dropped},
        {"its shell closed",
         [make] {
             Ref<Shell> s = Shell::create(display(), KIT::SHELL_TRIM);
             std::vector<Ref<Viewer>> held;
             for (int i = 0; i < kPerContainer; ++i) held.push_back(make(s.get()));
             s->close();
         },
         kShellRuns, kShellWhy, false},
        {"its display released",
         [make] {
             onOwnDisplay([&](Display* d) {
                 Ref<Shell> s = Shell::create(d);
                 for (int i = 0; i < kPerContainer; ++i) make(s.get());
             });
         },
         kDisplayRuns, kDisplayWhy, false},
    };
}

const std::vector<Row>& rows() {
    static const std::vector<Row> r = [] {
        std::vector<Row> out = {
            {"kitx::ui::viewers::TableViewer", ways(tableViewer,
                                                    [] {
                                                        opensOnAKey<TableViewerEditor>(
                                                            filled(TableViewer::create(keptTable())).get());
                                                        keptTable()->removeAll();
                                                    })},
            {"kitx::ui::viewers::TreeViewer", ways(treeViewer,
                                                   [] {
                                                       Ref<TreeViewer> v = filled(TreeViewer::create(keptTree()));
                                                       v->expandAll();
                                                       opensOnAKey<TreeViewerEditor>(v.get());
                                                       keptTree()->removeAll();
                                                   })},
        };
        // A table or tree with its items costs tens of milliseconds under Wine.
        for (Row& row : out)
            for (Way& way : row.ways)
                if (way.times > 30) {
                    way.times = 30;
                    way.why = "a table or tree with its items is dear under Wine";
                }
        return out;
    }();
    return r;
}

TEST(ViewerLifetimes, EveryClassHasARow) {
    EXPECT_EQ(qltest::lifetimes::joined(qltest::lifetimes::coverageProblems(lifetime_classes::viewers, rows())), "");
}

TEST(ViewerLifetimes, EndingLeavesNothingBehind) {
    EXPECT_EQ(qltest::lifetimes::widgetLeaks(rows(), {{"kept controls' listeners", keptListeners}}), "");
}

}  // namespace
