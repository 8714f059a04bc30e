// Every way children leave a container (by index, by a list of indexes, by
// range, all at once, by a smaller count, one child disposing, the container
// disposing), on every widget and item that holds children, while a Dispose
// listener of a child that goes changes the container: it disposes or removes
// a child that stays, or another that goes, disposes the container, or adds a
// child. Each case is compared with a model: the children that remain and
// their order, each child that went disposed exactly once, the native
// control's count, and no error for a container the listener disposed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Composite.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/CoolItem.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "RemovalModel.h"
#include "WidgetTestSupport.h"

// After the toolkit's headers, which include the system's their own way.
#include <commctrl.h>

namespace kit::widgets::test {
namespace {

// The rows of a tree's native level under `parent` (null: the root).
int treeRows(HWND tree, HTREEITEM parent) {
    // Counts the items on one level only: it starts at the first child of `parent` (or at the
    // first root item when `parent` is null), then follows each item's next sibling until the
    // control answers with a null handle. Grandchildren are never counted, so a root holding six
    // items, each with children of its own, gives 6.
    int n = 0;
    // Wraps TVM_GETNEXTITEM. A null result means there is no such item, and that null is what ends
    // the walk below.
    auto next = [&](HTREEITEM h, UINT code) {
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(h)));
    };
    for (HTREEITEM h = parent ? next(parent, TVGN_CHILD) : next(nullptr, TVGN_ROOT); h; h = next(h, TVGN_NEXT)) ++n;
    return n;
}

std::vector<Removal> tableRemovals() {
    // Each entry gives a name, the indexes the model expects to leave, and the call that removes
    // them. Ranges are inclusive, so removeRange(2, 4) takes 2, 3 and 4. A smaller count drops
    // rows from the end, so setItemCount(2) takes indexes 2 to 5 and keeps the first two.
    return {
        {"remove(3)", {3}, [](Widget* c, const Children&) { as<Table>(c)->remove(3); }},
        {"remove(1)", {1}, [](Widget* c, const Children&) { as<Table>(c)->remove(1); }},
        {"removeIndices({4, 1, 4})",
         {1, 4},
         [](Widget* c, const Children&) {
             // The indexes here are unsorted and 4 appears twice, yet the model expects only {1,
             // 4} to go. Each named index leaves once, whatever the order or repetition.
             as<Table>(c)->removeIndices({4, 1, 4});
         }},
        {"removeRange(2, 4)", {2, 3, 4}, [](Widget* c, const Children&) { as<Table>(c)->removeRange(2, 4); }},
        {"removeRange(0, 1)", {0, 1}, [](Widget* c, const Children&) { as<Table>(c)->removeRange(0, 1); }},
        {"removeAll()", {0, 1, 2, 3, 4, 5}, [](Widget* c, const Children&) { as<Table>(c)->removeAll(); }},
        {"setItemCount(2)", {2, 3, 4, 5}, [](Widget* c, const Children&) { as<Table>(c)->setItemCount(2); }},
        disposingOne(3),
        disposingContainer(),
    };
}

// Builds the description runKind works from: how to make the container, add a child, list and
// count its children, and read the native control's own count. The style decides between a plain
// table and a VIRTUAL one with the same removals.
Kind tableKind(int style, std::string name) {
    Kind k;
    k.name = std::move(name);
    k.make = [style](Shell* shell) {
        Ref<Table> table = Table::create(shell, style);
        table->setBounds(0, 0, 300, 200);
        // A virtual table gets its rows from the count alone. getItems is called only for its
        // effect, since its result is dropped.
        if (style & KIT::VIRTUAL) {
            table->setItemCount(CHILDREN);
            (void)table->getItems();  // every row's object made
        } else {
            for (int i = 0; i < CHILDREN; ++i) TableItem::create(table.get(), KIT::NONE);
        }
        return Ref<Widget>(table);
    };
    k.add = [](Widget* c) { return Ref<Widget>(TableItem::create(as<Table>(c), KIT::NONE)); };
    k.children = [](Widget* c) { return widen(as<Table>(c)->getItems()); };
    k.count = [](Widget* c) { return as<Table>(c)->getItemCount(); };
    // Asks the list-view window itself through LVM_GETITEMCOUNT, so this count can disagree with
    // getItemCount if the toolkit and the native control fall out of step.
    k.nativeCount = [](Widget* c) {
        return static_cast<int>(SendMessageW(as<Table>(c)->getHandle(), LVM_GETITEMCOUNT, 0, 0));
    };
    // Only the table kind sets removeAt; every other kind here leaves it at its default.
    k.removeAt = [](Widget* c, int row) { as<Table>(c)->remove(row); };
    k.removals = tableRemovals();
    return k;
}

// Trees offer no removal by index or range, so their removals are removeAll, shrinking counts
// (including down to 0), disposing one child, and disposing the tree.
Kind treeKind(int style, std::string name) {
    Kind k;
    k.name = std::move(name);
    k.make = [style](Shell* shell) {
        Ref<Tree> tree = Tree::create(shell, style);
        tree->setBounds(0, 0, 300, 200);
        if (style & KIT::VIRTUAL) {
            tree->setItemCount(CHILDREN);
            (void)tree->getItems();  // every row's object made
        } else {
            for (int i = 0; i < CHILDREN; ++i) TreeItem::create(tree.get(), KIT::NONE);
        }
        return Ref<Widget>(tree);
    };
    k.add = [](Widget* c) { return Ref<Widget>(TreeItem::create(as<Tree>(c), KIT::NONE)); };
    k.children = [](Widget* c) { return widen(as<Tree>(c)->getItems()); };
    k.count = [](Widget* c) { return as<Tree>(c)->getItemCount(); };
    // Counts only the tree's root level, because a null parent makes treeRows start from
    // TVGN_ROOT.
    k.nativeCount = [](Widget* c) { return treeRows(as<Tree>(c)->getHandle(), nullptr); };
    k.removals = {
        {"removeAll()", {0, 1, 2, 3, 4, 5}, [](Widget* c, const Children&) { as<Tree>(c)->removeAll(); }},
        {"setItemCount(3)", {3, 4, 5}, [](Widget* c, const Children&) { as<Tree>(c)->setItemCount(3); }},
        {"setItemCount(0)", {0, 1, 2, 3, 4, 5}, [](Widget* c, const Children&) { as<Tree>(c)->setItemCount(0); }},
        disposingOne(2),
        disposingContainer(),
    };
    return k;
}

// The children of one tree item (the tree's only root item).
Kind treeItemKind() {
    // Here the container is a tree item, not the tree. Its six children sit one level below the
    // tree's single root item.
    Kind k;
    k.name = "TreeItem";
    k.make = [](Shell* shell) {
        Ref<Tree> tree = Tree::create(shell, KIT::NONE);
        tree->setBounds(0, 0, 300, 200);
        Ref<TreeItem> parent = TreeItem::create(tree.get(), KIT::NONE);
        for (int i = 0; i < CHILDREN; ++i) TreeItem::create(parent.get(), KIT::NONE);
        parent->setExpanded(true);
        return Ref<Widget>(parent);
    };
    k.add = [](Widget* c) { return Ref<Widget>(TreeItem::create(as<TreeItem>(c), KIT::NONE)); };
    k.children = [](Widget* c) { return widen(as<TreeItem>(c)->getItems()); };
    k.count = [](Widget* c) { return as<TreeItem>(c)->getItemCount(); };
    k.nativeCount = [](Widget* c) {
        auto* item = as<TreeItem>(c);
        // The rows live in the tree's window, which is the item's parent. They are counted under
        // the item's own node handle, so only the item's direct children are included.
        return treeRows(item->getParent()->getHandle(), item->getHandle());
    };
    k.removals = {
        {"removeAll()", {0, 1, 2, 3, 4, 5}, [](Widget* c, const Children&) { as<TreeItem>(c)->removeAll(); }},
        {"setItemCount(3)", {3, 4, 5}, [](Widget* c, const Children&) { as<TreeItem>(c)->setItemCount(3); }},
        disposingOne(4),
        disposingContainer(),
    };
    return k;
}

// A container whose children, items or columns of one class, leave only by
// their own disposal or the container's.
template <typename C, typename I, bool Columns = false>
Kind disposedOnlyKind(std::string name, std::function<Ref<C>(Shell*)> empty, int itemStyle,
                      std::function<int(C*)> native) {
    // make first calls `empty` for a bare container, then adds CHILDREN children of itemStyle. add
    // uses the same style, so a child that a listener adds matches the rest.
    Kind k;
    k.name = std::move(name);
    k.make = [empty, itemStyle](Shell* shell) {
        Ref<C> c = empty(shell);
        for (int i = 0; i < CHILDREN; ++i) I::create(c.get(), itemStyle);
        return Ref<Widget>(c);
    };
    k.add = [itemStyle](Widget* c) { return Ref<Widget>(I::create(as<C>(c), itemStyle)); };
    // `if constexpr` means only the chosen branch is compiled, so containers that have no
    // getColumns, such as ToolBar, CoolBar and Menu, still build with Columns left false.
    if constexpr (Columns) {
        k.children = [](Widget* c) { return widen(as<C>(c)->getColumns()); };
        k.count = [](Widget* c) { return as<C>(c)->getColumnCount(); };
    } else {
        k.children = [](Widget* c) { return widen(as<C>(c)->getItems()); };
        k.count = [](Widget* c) { return as<C>(c)->getItemCount(); };
    }
    k.nativeCount = [native](Widget* c) { return native(as<C>(c)); };
    // These containers have no removal calls of their own, so their only cases are disposing the
    // first child, disposing the child at index 3, and disposing the whole container.
    k.removals = {disposingOne(0), disposingOne(3), disposingContainer()};
    return k;
}

Kind toolBarKind() {
    // The native count is the number of buttons the tool bar window holds, from TB_BUTTONCOUNT.
    return disposedOnlyKind<ToolBar, ToolItem>(
        "ToolBar", [](Shell* shell) { return ToolBar::create(shell, KIT::NONE); }, KIT::PUSH,
        [](ToolBar* bar) { return static_cast<int>(SendMessageW(bar->getHandle(), TB_BUTTONCOUNT, 0, 0)); });
}

Kind coolBarKind() {
    // The native count is the number of bands in the rebar window, from RB_GETBANDCOUNT.
    return disposedOnlyKind<CoolBar, CoolItem>(
        "CoolBar", [](Shell* shell) { return CoolBar::create(shell, KIT::NONE); }, KIT::NONE,
        [](CoolBar* bar) { return static_cast<int>(SendMessageW(bar->getHandle(), RB_GETBANDCOUNT, 0, 0)); });
}

Kind menuKind() {
    // The shell is cast to Control* to pick the Menu::create overload that takes a control. The
    // native count comes from GetMenuItemCount on the menu's handle.
    return disposedOnlyKind<Menu, MenuItem>(
        "Menu", [](Shell* shell) { return Menu::create(static_cast<Control*>(shell)); }, KIT::PUSH,
        [](Menu* menu) { return GetMenuItemCount(menu->getHandle()); });
}

// Columns of a table or tree that holds one row.
template <typename C, typename Row, typename Column>
Kind columnKind(std::string name, std::function<int(C*)> native) {
    // The columns are the children here, so Columns is true. One row is created before any column,
    // so each container holds a row while its columns come and go.
    return disposedOnlyKind<C, Column, true>(
        std::move(name),
        [](Shell* shell) {
            Ref<C> c = C::create(shell, KIT::NONE);
            c->setBounds(0, 0, 300, 200);
            Row::create(c.get(), KIT::NONE);
            return c;
        },
        KIT::NONE, std::move(native));
}

Kind tableColumnKind() {
    return columnKind<Table, TableItem, TableColumn>("Table columns", [](Table* table) {
        // A list view keeps its columns in a separate header control. LVM_GETHEADER fetches that
        // control's window, and HDM_GETITEMCOUNT counts its columns.
        HWND header = reinterpret_cast<HWND>(SendMessageW(table->getHandle(), LVM_GETHEADER, 0, 0));
        return static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    });
}

Kind treeColumnKind() {
    // For trees the "native" count is the tree's own getColumnCount, so this kind compares the
    // toolkit's count with itself.
    return columnKind<Tree, TreeItem, TreeColumn>("Tree columns", [](Tree* tree) { return tree->getColumnCount(); });
}

// The controls of a composite, as child windows.
Kind compositeKind() {
    // The children are push buttons, each its own child window. nativeCount walks from GW_CHILD
    // through GW_HWNDNEXT, which counts only the composite's direct child windows.
    Kind k;
    k.name = "Composite";
    k.make = [](Shell* shell) {
        Ref<Composite> composite = Composite::create(shell, KIT::NONE);
        composite->setBounds(0, 0, 300, 200);
        for (int i = 0; i < CHILDREN; ++i) Button::create(composite.get(), KIT::PUSH);
        return Ref<Widget>(composite);
    };
    k.add = [](Widget* c) { return Ref<Widget>(Button::create(as<Composite>(c), KIT::PUSH)); };
    k.children = [](Widget* c) { return widen(as<Composite>(c)->getChildren()); };
    k.count = [](Widget* c) { return as<Composite>(c)->getChildrenCount(); };
    k.nativeCount = [](Widget* c) {
        int n = 0;
        for (HWND w = GetWindow(as<Composite>(c)->getHandle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) ++n;
        return n;
    };
    k.removals = {disposingOne(0), disposingOne(3), disposingContainer()};
    return k;
}

// ---- The cases above, each spelt out -----------------------------------------------------------

// Hooks `f` for the widget's Dispose event; the listener lives as long as
// the reference returned (the event table does not hold it).
[[nodiscard]] Ref<OnDispose> onDispose(Widget* widget, std::function<void()> f) {
    // The event table stores only the raw pointer. A caller that discarded the returned reference
    // would free the listener while it is still registered, which is why the result is nodiscard.
    auto listener = make<OnDispose>(std::move(f));
    widget->addListener(KIT::Dispose, listener.get());
    return listener;
}

// Rows named by letter; the texts of what the table holds, read from the
// items and from the native rows (which ask the items for their text).
struct Lettered : RemovalListeners {
    // Row i gets the single letter 'A' + i, so table(6) reads "ABCDEF" and every expected string
    // below names its rows by letter.
    Ref<Table> table(int rows) {
        Ref<Table> t = Table::create(shell.get(), KIT::NONE);
        t->setBounds(0, 0, 300, 200);
        for (int i = 0; i < rows; ++i) TableItem::create(t.get(), KIT::NONE)->setText(std::string(1, char('A' + i)));
        return t;
    }
    // Appends one token per item: "null" for an empty reference, "x" for a disposed item, and the
    // text otherwise. A disposed second item of three reads "AxC".
    static std::string items(Table* t) {
        std::string s;
        for (const Ref<TableItem>& item : t->getItems())
            s += !item ? "null" : item->isDisposed() ? "x" : item->getText();
        return s;
    }
    static std::string rows(Table* t) {
        std::string s;
        // The native row count is read first, and each row's first-column text is then fetched
        // into a zeroed 16-wide buffer, which easily holds one letter. A row with no text adds
        // nothing.
        const int count = static_cast<int>(SendMessageW(t->getHandle(), LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            wchar_t buffer[16] = {};
            LVITEMW lvItem{};
            lvItem.pszText = buffer;
            lvItem.cchTextMax = 16;
            SendMessageW(t->getHandle(), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&lvItem));
            s += internal::win32::OS::fromWide(buffer);
        }
        return s;
    }
};

// Every case starts from the six rows A to F. removeIndices({5, 0, 3, 3}) leaves "BCE", because
// the repeated 3 goes only once. removeRange(3, 2) has its start past its end and removes nothing.
TEST_F(Lettered, EachRemovalTakesTheRowsItNames) {
    const struct {
        const char* name;
        std::function<void(Table*)> remove;
        const char* left;
    } cases[] = {
        {"remove(0)", [](Table* t) { t->remove(0); }, "BCDEF"},
        {"remove(5)", [](Table* t) { t->remove(5); }, "ABCDE"},
        {"remove(2)", [](Table* t) { t->remove(2); }, "ABDEF"},
        {"removeIndices({5, 0, 3, 3})",
         [](Table* t) {
             t->removeIndices({5, 0, 3, 3});
         },
         "BCE"},
        {"removeIndices({1, 2})",
         [](Table* t) {
             t->removeIndices({1, 2});
         },
         "ADEF"},
        {"removeRange(1, 3)", [](Table* t) { t->removeRange(1, 3); }, "AEF"},
        {"removeRange(4, 5)", [](Table* t) { t->removeRange(4, 5); }, "ABCD"},
        {"removeRange(3, 2)", [](Table* t) { t->removeRange(3, 2); }, "ABCDEF"},
        {"setItemCount(4)", [](Table* t) { t->setItemCount(4); }, "ABCD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs twice, once bare and once with a Dispose counter on every row, so
        // listeners being present must not change which rows go.
        for (const bool listening : {false, true}) {
            SCOPED_TRACE(listening ? "with Dispose listeners" : "without listeners");
            Ref<Table> t = table(6);
            std::vector<Ref<TableItem>> before = t->getItems();
            auto counter = make<DisposeCounter>();
            if (listening) {
                for (const Ref<TableItem>& item : before) item->addListener(KIT::Dispose, counter.get());
            }
            c.remove(t.get());
            EXPECT_EQ(rows(t.get()), c.left);
            EXPECT_EQ(items(t.get()), c.left);  // rows the count adds have no text
            for (size_t i = 0; i < before.size(); ++i) {
                const char letter = static_cast<char>('A' + i);
                // A row counts as gone exactly when its letter is missing from the expected
                // string, and only then must its item be disposed.
                const bool gone = std::string(c.left).find(letter) == std::string::npos;
                EXPECT_EQ(before[i]->isDisposed(), gone) << letter;
                if (listening) {
                    // Each gone row must report Dispose exactly once, and each kept row never.
                    EXPECT_EQ(counter->counts[before[i].get()], gone ? 1 : 0) << letter;
                }
            }
            t->dispose();
        }
    }
}

// While D is being removed, its listener removes A as well. E started at index 4; with D and A
// gone it must sit at index 2, among "BCEF".
TEST_F(Lettered, ARemovedRowsListenerThatRemovesAnotherRowLeavesTheRowsThatStay) {
    Ref<Table> t = table(6);
    Ref<TableItem> d = t->getItem(3), e = t->getItem(4);
    const auto listener = onDispose(d.get(), [&] { t->remove(0); });
    t->remove(3);
    EXPECT_EQ(items(t.get()), "BCEF");
    EXPECT_EQ(rows(t.get()), "BCEF");
    EXPECT_TRUE(d->isDisposed());
    EXPECT_FALSE(e->isDisposed());
    EXPECT_EQ(t->indexOf(e.get()), 2);
}

// The listener sits on row C (index 2), and every removal below includes index 2. setItemCount(1)
// keeps only row 0. Disposing the table mid-removal must raise nothing and must dispose all six
// items.
TEST_F(Lettered, AListenerThatDisposesTheTableEndsEveryRemovalWithoutAnError) {
    const std::vector<std::pair<const char*, std::function<void(Table*)>>> removals = {
        {"remove(2)", [](Table* t) { t->remove(2); }},
        {"removeIndices({2, 4})",
         [](Table* t) {
             t->removeIndices({2, 4});
         }},
        {"removeRange(2, 4)", [](Table* t) { t->removeRange(2, 4); }},
        {"removeAll()", [](Table* t) { t->removeAll(); }},
        {"setItemCount(1)", [](Table* t) { t->setItemCount(1); }},
    };
    for (const auto& [name, remove] : removals) {
        SCOPED_TRACE(name);
        Ref<Table> t = table(6);
        std::vector<Ref<TableItem>> before = t->getItems();
        // The listener captures `t` by reference. `t` lives to the end of the pass, so it is still
        // valid when the listener runs.
        const auto listener = onDispose(before[2].get(), [&] { t->dispose(); });
        std::string raised;
        try {
            remove(t.get());
        } catch (const std::exception& e) {
            raised = e.what();
        }
        EXPECT_EQ(raised, "");
        EXPECT_TRUE(t->isDisposed());
        for (const Ref<TableItem>& item : before) EXPECT_TRUE(item->isDisposed());
    }
}

// Dropping four rows to two disposes D, whose listener appends N. The new row must stay after A
// and B rather than fall to the shrinking count, giving "ABN" both in the items and natively.
TEST_F(Lettered, ARowAddedWhileTheCountDropsKeepsItsItem) {
    Ref<Table> t = table(4);
    Ref<TableItem> added;
    const auto listener = onDispose(t->getItem(3).get(), [&] {
        added = TableItem::create(t.get(), KIT::NONE);
        added->setText("N");
    });
    t->setItemCount(2);
    EXPECT_EQ(items(t.get()), "ABN");
    EXPECT_EQ(rows(t.get()), "ABN");
    EXPECT_EQ(t->getItem(2), added);
}

// Trimming five rows to three disposes rows 3 and 4. Row 4's listener also disposes row 1, a row
// that was meant to stay. That leaves rows 0 and 2, so both the toolkit and the native level must
// count 2, with row 2 now at index 1.
TEST_F(RemovalListeners, ATreeTrimmedWhileAListenerDisposesAKeptRowCountsWhatTheControlHolds) {
    Ref<Tree> tree = Tree::create(shell.get(), KIT::NONE);
    tree->setBounds(0, 0, 300, 200);
    std::vector<Ref<TreeItem>> rows;
    for (int i = 0; i < 5; ++i) rows.push_back(TreeItem::create(tree.get(), KIT::NONE));
    const auto listener = onDispose(rows[4].get(), [&] { rows[1]->dispose(); });
    tree->setItemCount(3);
    EXPECT_EQ(tree->getItemCount(), 2);
    EXPECT_EQ(treeRows(tree->getHandle(), nullptr), 2);
    EXPECT_EQ(tree->getItem(1), rows[2]);
    EXPECT_EQ(tree->indexOf(rows[2].get()), 1);
    EXPECT_EQ(tree->getItems(), (std::vector<Ref<TreeItem>>{rows[0], rows[2]}));
    for (int i : {1, 3, 4}) EXPECT_TRUE(rows[static_cast<size_t>(i)]->isDisposed()) << i;
}

// Each test hands one kind to runKind, which checks it against the model. The VIRTUAL tests reuse
// the table and tree builders with only the style changed.
TEST_F(RemovalListeners, Table) { runKind(tableKind(KIT::NONE, "Table")); }
TEST_F(RemovalListeners, VirtualTable) { runKind(tableKind(KIT::VIRTUAL, "Table VIRTUAL")); }
TEST_F(RemovalListeners, Tree) { runKind(treeKind(KIT::NONE, "Tree")); }
TEST_F(RemovalListeners, VirtualTree) { runKind(treeKind(KIT::VIRTUAL, "Tree VIRTUAL")); }
TEST_F(RemovalListeners, TreeItem) { runKind(treeItemKind()); }
TEST_F(RemovalListeners, ToolBar) { runKind(toolBarKind()); }
TEST_F(RemovalListeners, CoolBar) { runKind(coolBarKind()); }
TEST_F(RemovalListeners, Menu) { runKind(menuKind()); }
TEST_F(RemovalListeners, TableColumns) { runKind(tableColumnKind()); }
TEST_F(RemovalListeners, TreeColumns) { runKind(treeColumnKind()); }
TEST_F(RemovalListeners, Composite) { runKind(compositeKind()); }

}  // namespace
}  // namespace kit::widgets::test
