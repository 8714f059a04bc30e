// Listeners that grow their widget, add to, empty or dispose its parent or
// an ancestor, or run the work again, told while a container does its own
// work: lays out its children or a tool bar's hosted controls, fixes the
// focus, traverses, scrolls many columns at once or packs a measured column
// (support/RelationListeners.h). The containers come from the headers
// (RelationContainers.inc).
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "kit/graphics/Font.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Text.h"
#include "support/DisposedWidgets.h"
#include "support/ListenerCalls.h"
#include "support/RelationListeners.h"

#include "ListenerCalls.inc"
#include "RelationContainers.inc"

using namespace relation_listeners;
using kit::KIT;

kit::graphics::Device* api_calls::sampleDevice() { return api_calls::sampleDisplay(); }

namespace {

Ref<ToolBar> bar(Sample& s) { return kit::kithelper::cast<ToolBar>(s.container.lock()); }

// A bar whose id table is full (four items), the first a separator hosting
// a composite: the listener's is the composite's Resize.
Row toolBar(const char* name, std::function<void(Sample&)> work) {
    Row r = row("kit::widgets::ToolBar", std::string("a hosted control's Resize ") + name, KIT::Resize);
    r.make = [](Composite* stage) {
        Ref<ToolBar> b = ToolBar::create(stage, KIT::FLAT | KIT::WRAP);
        Ref<ToolItem> separator = ToolItem::create(b.get(), KIT::SEPARATOR);
        for (int i = 0; i < 3; ++i) ToolItem::create(b.get(), KIT::PUSH)->setText("tool");
        Ref<Composite> hosted = Composite::create(b.get(), KIT::NONE);
        separator->setWidth(40);
        separator->setControl(hosted.get());
        stage->layout();
        hosted->setSize(1, 1);  // the bar's next layout sizes it again
        return sampleOf(b, hosted);
    };
    r.work = std::move(work);
    return r;
}

Ref<CoolBar> coolBar(Sample& s) { return kit::kithelper::cast<CoolBar>(s.container.lock()); }

// A cool bar of three bands, the second hosting a composite, which the
// native bar sizes whenever it lays its bands out: the listener's is the
// composite's Resize.
Row coolBarRow(const char* name, std::function<void(CoolBar*)> work) {
    Row r = row("kit::widgets::CoolBar", std::string("a hosted control's Resize ") + name, KIT::Resize);
    r.make = [](Composite* stage) {
        Ref<CoolBar> b = CoolBar::create(stage, KIT::NONE);
        std::vector<Ref<CoolItem>> items;
        for (int i = 0; i < 3; ++i) items.push_back(CoolItem::create(b.get(), KIT::NONE));
        Ref<Composite> hosted = Composite::create(b.get(), KIT::NONE);
        items[1]->setControl(hosted.get());
        items[1]->setSize(120, 30);
        stage->layout();
        hosted->setSize(1, 1);  // the bar's next layout sizes it again
        return sampleOf(b, hosted);
    };
    r.work = [work](Sample& s) {
        if (Ref<CoolBar> b = coolBar(s); b && !b->isDisposed()) work(b.get());
    };
    return r;
}

// A control of many rows and wide columns scrolled a line by its own
// window's scroll message, which tells the scroll bar.
template <class C, class Column, class Item>
Row scrollRow(const char* container, bool horizontal) {
    Row r = row(container,
                std::string("the ") + (horizontal ? "horizontal" : "vertical") + " bar's Selection while it scrolls",
                KIT::Selection);
    r.make = [horizontal](Composite* stage) {
        Ref<C> c = C::create(stage, KIT::MULTI | KIT::H_SCROLL | KIT::V_SCROLL);
        c->setRedraw(false);  // made at once, drawn once
        for (int i = 0; i < 3; ++i) Column::create(c.get(), KIT::NONE)->setWidth(300);
        for (int i = 0; i < 30; ++i) Item::create(c.get(), KIT::NONE)->setText("row");
        c->setRedraw(true);
        stage->layout();
        Sample s;
        s.container = WeakRef<Widget>(c);
        s.widget = WeakRef<Widget>(horizontal ? c->getHorizontalBar() : c->getVerticalBar());
        s.parent = s.container;
        s.ancestor = WeakRef<Widget>(stage);
        return s;
    };
    r.work = [horizontal](Sample& s) {
        Ref<C> c = kit::kithelper::cast<C>(s.container.lock());
        if (!c || c->isDisposed()) return;
        SendMessageW(c->getHandle(), horizontal ? WM_HSCROLL : WM_VSCROLL, SB_LINEDOWN, 0);
        kit::kithelper::NativeGuard::rethrowPending();
    };
    r.grow = [](Sample& s) {
        if (Ref<C> c = kit::kithelper::cast<C>(s.container.lock()); c && !c->isDisposed())
            for (int i = 0; i < 5; ++i) Item::create(c.get(), KIT::NONE)->setText("more");
    };
    r.usable = [](Sample& s) -> std::string {
        Ref<C> c = kit::kithelper::cast<C>(s.container.lock());
        if (c && !c->isDisposed() && !IsWindowVisible(c->getHandle())) return "its window is hidden (drawing left off)";
        return {};
    };
    return r;
}

// A virtual control's rows asked for again as it paints: the listener's
// is its SetData, and growing its content raises its item count (the
// control's own storage moves while it asks).
template <class C>
Row rowDataRow(const char* container) {
    Row r = row(container, "a SetData listener while the rows are painted", KIT::SetData);
    r.make = [](Composite* stage) {
        Ref<C> c = C::create(stage, KIT::MULTI | KIT::VIRTUAL);
        c->setItemCount(30);
        stage->layout();
        return sampleOf(c, c);
    };
    r.work = [](Sample& s) {
        Ref<C> c = kit::kithelper::cast<C>(s.container.lock());
        if (!c || c->isDisposed()) return;
        if constexpr (std::is_same_v<C, Tree>)
            c->clearAll(true);
        else
            c->clearAll();
        if (!c->isDisposed()) {
            c->redraw();
            c->update();
        }
    };
    r.grow = [](Sample& s) {
        if (Ref<C> c = kit::kithelper::cast<C>(s.container.lock()); c && !c->isDisposed())
            c->setItemCount(c->getItemCount() + 500);
    };
    return r;
}

// The focused control's ancestors: an outer composite holding an inner one
// (the listener's, held by its child alone) holding the focused composite.
// Focus fixing gives the inner one the focus first.
Row focusFixing(const char* name, std::function<void(Control*)> lose) {
    Row r = row("kit::widgets::Composite", std::string("an ancestor's FocusIn while the focus is fixed after ") + name,
                KIT::FocusIn);
    r.make = [](Composite* stage) {
        Ref<Composite> outer = Composite::create(stage, KIT::NONE);
        outer->setBounds(0, 0, 200, 200);
        Ref<Composite> inner = Composite::create(outer.get(), KIT::NONE);
        inner->setBounds(10, 10, 120, 120);
        Ref<Composite> focused = Composite::create(inner.get(), KIT::NONE);
        focused->setBounds(5, 5, 40, 40);
        return sampleOf(focused, inner);
    };
    r.work = [lose](Sample& s) {
        Ref<Control> focused = kit::kithelper::cast<Control>(s.container.lock());
        if (!focused || focused->isDisposed()) return;
        focused->getShell()->forceActive();
        focused->setEnabled(true);
        focused->setVisible(true);
        if (!focused->forceFocus()) throw std::runtime_error("the focused control took no focus");
        lose(focused.get());
    };
    // The focus is on no disposed control, and went on up the chain past
    // what the listener disposed: while the outer composite is left, some
    // control has it. (When the listener disposed the outer composite too,
    // the system may have left the focus on nothing.)
    r.left = [](Sample& s) -> std::string {
        Control* focus = api_calls::sampleDisplay()->getFocusControl();
        if (focus && focus->isDisposed()) return "a disposed control has the focus";
        Ref<Widget> outer = s.parent.lock();
        if (!focus && outer && !outer->isDisposed()) return "no control has the focus";
        return {};
    };
    return r;
}

// A group of three children of `C`, each a tab group: the listener's is the
// second's FocusIn, which the work gives it (Tab from the first, or the
// group's own focus walk over its children once the first refuses it).
template <class C>
Row groupFocus(const char* name, std::function<void(Composite* group, Control* first)> work) {
    Row r = row("kit::widgets::Composite", std::string("a child's FocusIn while ") + name, KIT::FocusIn);
    r.make = [](Composite* stage) {
        Ref<Composite> group = Composite::create(stage, KIT::NONE);
        group->setLayout(kit::make<Columns>());
        std::vector<Ref<C>> children;
        for (int i = 0; i < 3; ++i) children.push_back(C::create(group.get(), KIT::NONE));
        group->layout();
        return sampleOf(group, children[1]);
    };
    r.work = [work](Sample& s) {
        Ref<Composite> group = kit::kithelper::cast<Composite>(s.container.lock());
        if (!group || group->isDisposed()) return;
        group->getShell()->forceActive();
        content::settle();
        const std::vector<Ref<Control>> children = group->getChildren();
        if (children.empty()) return;
        children.front()->setEnabled(true);
        work(group.get(), children.front().get());
    };
    return r;
}

// A table of many columns and rows, a page tall: a horizontal scroll steps
// all the columns at once with drawing off, and tells the scroll bar.
Row fastScroll() {
    Row r = row("kit::widgets::Table", "the horizontal bar's Selection while many columns scroll", KIT::Selection);
    r.make = [](Composite* stage) {
        Ref<Table> t = Table::create(stage, KIT::MULTI | KIT::H_SCROLL | KIT::V_SCROLL);
        // More than 32 columns, and a page of more than 16 rows.
        t->setRedraw(false);  // made at once, drawn once
        for (int c = 0; c < 34; ++c) TableColumn::create(t.get(), KIT::NONE)->setWidth(40);
        for (int i = 0; i < 20; ++i) TableItem::create(t.get(), KIT::NONE)->setText("row");
        t->setRedraw(true);
        stage->layout();
        if (SendMessageW(t->getHandle(), LVM_GETCOUNTPERPAGE, 0, 0) <= 16)
            throw std::runtime_error("the table shows no more than 16 rows a page");
        Sample s;
        s.container = WeakRef<Widget>(t);
        s.widget = WeakRef<Widget>(t->getHorizontalBar());
        s.parent = s.container;
        s.ancestor = WeakRef<Widget>(stage);
        return s;
    };
    r.work = [](Sample& s) {
        Ref<Table> t = kit::kithelper::cast<Table>(s.container.lock());
        if (!t || t->isDisposed()) return;
        SendMessageW(t->getHandle(), WM_HSCROLL, SB_LINEDOWN, 0);
        kit::kithelper::NativeGuard::rethrowPending();
    };
    r.usable = [](Sample& s) -> std::string {
        Ref<Table> t = kit::kithelper::cast<Table>(s.container.lock());
        if (!t || t->isDisposed()) return {};
        if (!IsWindowVisible(t->getHandle())) return "the table's window is hidden (drawing left off)";
        return {};
    };
    return r;
}

// A measured column packed: the table or tree asks its rows' MeasureItem.
template <class C, class Column, class Item>
Row packRow(const char* container) {
    Row r = row(container, "a MeasureItem listener while a column is packed", KIT::MeasureItem);
    r.make = [](Composite* stage) {
        Ref<C> c = C::create(stage, KIT::MULTI | KIT::FULL_SELECTION);
        for (int i = 0; i < 2; ++i) Column::create(c.get(), KIT::NONE)->setWidth(60);
        for (int i = 0; i < 4; ++i) Item::create(c.get(), KIT::NONE)->setText("row");
        stage->layout();
        Sample s;
        s.container = WeakRef<Widget>(c);
        s.widget = s.container;
        s.ancestor = WeakRef<Widget>(stage);
        return s;
    };
    r.work = [](Sample& s) {
        Ref<C> c = kit::kithelper::cast<C>(s.container.lock());
        if (!c || c->isDisposed() || c->getColumnCount() == 0) return;
        c->getColumn(0)->pack();
    };
    r.grow = [](Sample& s) {
        if (Ref<C> c = kit::kithelper::cast<C>(s.container.lock()); c && !c->isDisposed()) {
            Column::create(c.get(), KIT::NONE)->setWidth(30);
            for (int i = 0; i < 4; ++i) Item::create(c.get(), KIT::NONE)->setText("more");
        }
    };
    return r;
}

const std::vector<Row>& rows() {
    static const std::vector<Row> all = [] {
        std::vector<Row> r;
        r.push_back(childrenLaidOut("kit::widgets::Composite", plain<Composite>()));
        r.push_back(childrenLaidOut("kit::widgets::Canvas", plain<Canvas>()));
        r.push_back(childrenLaidOut("kit::widgets::CoolBar", plain<CoolBar>()));
        r.push_back(childrenLaidOut("kit::widgets::Table", plain<Table>()));
        r.push_back(childrenLaidOut("kit::widgets::Tree", plain<Tree>()));
        r.push_back(childrenLaidOut("kit::widgets::ToolBar", plain<ToolBar>()));
        r.push_back(childrenLaidOut("kit::widgets::Shell", [](Composite* stage) -> Ref<Composite> {
            Ref<Shell> shell = Shell::create(stage->getShell(), KIT::SHELL_TRIM);
            shell->setBounds(560, 20, 240, 160);
            shell->open();
            return shell;
        }));
        r.push_back(toolBar("while the bar is sized", resizeAndLayOut));
        r.push_back(toolBar("while the bar takes a new font", [](Sample& s) {
            static Ref<kit::graphics::Font> fonts[2] = {
                kit::graphics::Font::create(api_calls::sampleDisplay(), "Tahoma", 14, KIT::NORMAL),
                kit::graphics::Font::create(api_calls::sampleDisplay(), "Tahoma", 9, KIT::NORMAL)};
            static int turn = 0;
            if (Ref<ToolBar> b = bar(s); b && !b->isDisposed()) b->setFont(fonts[++turn % 2].get());
        }));
        r.push_back(toolBar("while an item is made", [](Sample& s) {
            if (Ref<ToolBar> b = bar(s); b && !b->isDisposed())
                ToolItem::createAt(b.get(), KIT::PUSH, 0)->setText("new");
        }));
        r.push_back(toolBar("while an item is disposed", [](Sample& s) {
            if (Ref<ToolBar> b = bar(s); b && !b->isDisposed() && b->getItemCount() > 1)
                b->getItem(b->getItemCount() - 1)->dispose();
        }));
        r.push_back(coolBarRow("while the bar is sized", [](CoolBar* b) {
            Sample s;
            s.container = WeakRef<Widget>(b);
            resizeAndLayOut(s);
        }));
        r.push_back(coolBarRow("while its band is sized", [](CoolBar* b) {
            static int turn = 0;
            const int step = ++turn % 2;
            if (b->getItemCount() > 1) b->getItem(1)->setSize(100 + step * 40, 30 + step * 10);
        }));
        r.push_back(scrollRow<Table, TableColumn, TableItem>("kit::widgets::Table", false));
        r.push_back(scrollRow<Tree, TreeColumn, TreeItem>("kit::widgets::Tree", false));
        r.push_back(scrollRow<Tree, TreeColumn, TreeItem>("kit::widgets::Tree", true));
        r.push_back(rowDataRow<Table>("kit::widgets::Table"));
        r.push_back(rowDataRow<Tree>("kit::widgets::Tree"));
        r.push_back(focusFixing("it is disabled", [](Control* c) { c->setEnabled(false); }));
        r.push_back(focusFixing("it is hidden", [](Control* c) { c->setVisible(false); }));
        r.push_back(focusFixing("it is disposed", [](Control* c) { c->dispose(); }));
        r.push_back(groupFocus<Text>("Tab traverses to it", [](Composite*, Control* first) {
            if (!first->forceFocus()) throw std::runtime_error("the first child took no focus");
            first->traverse(KIT::TRAVERSE_TAB_NEXT);
        }));
        r.push_back(groupFocus<Composite>("the group takes the focus", [](Composite* group, Control* first) {
            first->setEnabled(false);
            group->setFocus();
        }));
        r.push_back(fastScroll());
        r.push_back(packRow<Table, TableColumn, TableItem>("kit::widgets::Table"));
        r.push_back(packRow<Tree, TreeColumn, TreeItem>("kit::widgets::Tree"));
        return r;
    }();
    return all;
}

const std::vector<supervised::Pending>& pending() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

TEST(WidgetsRelationListeners, EveryContainerHasARow) {
    EXPECT_EQ(supervised::lines(coverageProblems(containers, rows(), {})), "");
}

TEST(WidgetsRelationListeners, ContainersSurviveListenersThatActOnTheirRelations) {
    supervised::expectClean("widgets-relation-listeners", pending());
}

const bool registered = (
    supervised::runs()["widgets-relation-listeners"] =
        [] { return steps(rows(), widgetLayers(), queriesAnswer(api_calls::queries), &api_calls::setEventNumbers); },
    true);

}  // namespace

int main(int argc, char** argv) { return supervised::main(argc, argv); }
