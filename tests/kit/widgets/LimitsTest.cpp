// Every number parameter of the widgets and items at its limits: each public
// operation with a number parameter (LimitCalls.inc, generated from the
// headers) on a live widget with content, once per parameter with each
// extreme, then laid out and painted. Each must end in an answer
// (support/LimitCalls.h).
#include <gtest/gtest.h>

#include "kit/widgets/Label.h"
#include "kit/widgets/Link.h"
#include "kit/widgets/List.h"
#include "kit/widgets/ProgressBar.h"
#include "kit/widgets/Sash.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Text.h"
#include "support/ContentCalls.h"
#include "support/DisposedWidgets.h"
#include "support/LimitParts.h"
#include "support/WidgetLimitParents.h"

#include "LimitCalls.inc"

using namespace api_calls;
using namespace kit::widgets;
using kit::KIT;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// An item of a parent with content: the parent is made and filled, the
// sample is its item `index`.
template <class P, class I>
LimitSample itemOf(Ref<P> (*make)(Composite*), std::vector<Ref<I>> (P::*items)(), size_t index = 1) {
    return widgetLimit([make, items, index](Composite* holder) -> Ref<Widget> {
        Ref<P> parent = make(holder);
        lastCount() = content::fill(parent.get(), {&content::widgetsContent()});
        return (parent.get()->*items)().at(index);
    });
}
template <class T>
LimitSample control(int style) {
    return widgetLimit([style](Composite* p) -> Ref<Widget> { return T::create(p, style); });
}

Ref<Table> table(Composite* p) { return Table::create(p, KIT::MULTI | KIT::FULL_SELECTION | KIT::CHECK); }
Ref<Tree> tree(Composite* p) { return Tree::create(p, KIT::MULTI | KIT::CHECK); }
Ref<ToolBar> toolBar(Composite* p) { return ToolBar::create(p, KIT::NONE); }
Ref<CoolBar> coolBar(Composite* p) { return CoolBar::create(p, KIT::NONE); }

const LimitSamples& limitSamples() {
    static const LimitSamples s = {
        {"kit::widgets::Button", control<Button>(KIT::PUSH)},
        {"kit::widgets::Canvas", control<Canvas>(KIT::NONE)},
        {"kit::widgets::Caret", widgetLimit([](Composite* p) -> Ref<Widget> {
             Ref<Canvas> c = Canvas::create(p, KIT::NONE);
             Ref<Caret> caret = Caret::create(c.get(), KIT::NONE);
             c->setCaret(caret.get());
             return caret;
         })},
        {"kit::widgets::Composite", control<Composite>(KIT::NONE)},
        {"kit::widgets::CoolBar", control<CoolBar>(KIT::NONE)},
        {"kit::widgets::CoolItem", itemOf<CoolBar, CoolItem>(&coolBar, &CoolBar::getItems)},
        {"kit::widgets::IME", widgetLimit([](Composite* p) -> Ref<Widget> {
             return IME::create(Canvas::create(p, KIT::NONE).get(), KIT::NONE);
         })},
        {"kit::widgets::Label", control<Label>(KIT::NONE)},
        {"kit::widgets::Link", control<Link>(KIT::NONE)},
        {"kit::widgets::List", control<List>(KIT::MULTI | KIT::V_SCROLL)},
        {"kit::widgets::Menu",
         widgetLimit([](Composite* p) -> Ref<Widget> { return Menu::create(p->getShell(), KIT::POP_UP); })},
        {"kit::widgets::MenuItem", widgetLimit([](Composite* p) -> Ref<Widget> {
             Ref<Menu> m = Menu::create(p->getShell(), KIT::POP_UP);
             lastCount() = content::fill(m.get(), {&content::widgetsContent()});
             return m->getItems()[1];
         })},
        {"kit::widgets::ProgressBar", control<ProgressBar>(KIT::NONE)},
        {"kit::widgets::Sash", control<Sash>(KIT::NONE)},
        {"kit::widgets::ScrollBar", widgetLimit([](Composite* p) -> Ref<Widget> {
             return Ref<Widget>(Composite::create(p, KIT::H_SCROLL | KIT::V_SCROLL)->getHorizontalBar());
         })},
        {"kit::widgets::Shell", widgetLimit([](Composite* p) -> Ref<Widget> {
             Ref<Shell> shell = Shell::create(p->getShell(), KIT::SHELL_TRIM);
             shell->setSize(200, 150);
             shell->open();
             return shell;
         })},
        {"kit::widgets::Table", control<Table>(KIT::MULTI | KIT::FULL_SELECTION | KIT::CHECK)},
        {"kit::widgets::TableColumn", itemOf<Table, TableColumn>(&table, &Table::getColumns)},
        {"kit::widgets::TableItem", itemOf<Table, TableItem>(&table, &Table::getItems)},
        {"kit::widgets::Text", control<Text>(KIT::MULTI | KIT::V_SCROLL)},
        {"kit::widgets::ToolBar", control<ToolBar>(KIT::NONE)},
        {"kit::widgets::ToolItem", itemOf<ToolBar, ToolItem>(&toolBar, &ToolBar::getItems)},
        {"kit::widgets::ToolTip", widgetLimit([](Composite* p) -> Ref<Widget> {
             Ref<ToolTip> t = ToolTip::create(p->getShell(), KIT::NONE);
             t->setMessage("message");
             return t;
         })},
        {"kit::widgets::Tray",
         widgetLimit([](Composite*) -> Ref<Widget> { return Tray::create(sampleDisplay(), KIT::NONE); })},
        {"kit::widgets::Tree", control<Tree>(KIT::MULTI | KIT::CHECK)},
        {"kit::widgets::TreeColumn", itemOf<Tree, TreeColumn>(&tree, &Tree::getColumns, 0)},
        {"kit::widgets::TreeItem", itemOf<Tree, TreeItem>(&tree, &Tree::getItems)},
        {"kit::widgets::TrayItem", widgetLimit([](Composite*) -> Ref<Widget> { return widgets_made::trayItem(); })},
    };
    return s;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time ("fixed on another branch": the entry goes once that branch
// has landed, and the test says so), and open ones with their reason.
const std::vector<supervised::Pending>& pendingLimits() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

// The rows of the operations that take a point or a rectangle and hand its
// fields to the operation of numbers (setBounds, setLocation, setSize) that
// is tried on every sample, one field at a time: their values are among that
// operation's rows, through the same code, so they are tried on the button
// alone. All fields at one extreme at once is a value of their own: that
// row is tried everywhere.
bool forwardsOneField(const std::string& call) {
    for (const char* wrapper : {"Control.setBoundsRect(const Rectangle*) ", "Control.setLocationPoint(const Point*) ",
                                "Control.setSizePoint(const Point*) "})
        if (call.rfind(wrapper, 0) == 0) return call.size() < 4 || call.compare(call.size() - 4, 4, ".all") != 0;
    return false;
}

// What works what the display shares with every test on it takes it: the
// shell sample opens and takes the front, traversal moves the focus, drag
// detection captures the pointer and waits for its moves, the tray's icons
// show on the desktop, and the native positioning helpers are given flags
// that activate the window they move. Those helpers work on the window they
// are given, never on the widget: they are tried on the button alone. The
// mouse event senders are the widget's own code for every class (none
// overrides them, and no sample listens to the mouse): they are tried on a
// control and on an item, which place the event each their own way. The
// rest run with their shell behind.
LimitRun limitRunOf(const std::string& sample, const std::string& call) {
    if (call.empty())
        return sample == "kit::widgets::Shell" || sample == "kit::widgets::Tray" || sample == "kit::widgets::TrayItem"
                   ? LimitRun::Display
                   : LimitRun::Beside;
    if (call.rfind("Widget.setWindowPos(", 0) == 0 || call.rfind("Widget.deferWindowPos(", 0) == 0)
        return sample == "kit::widgets::Button" ? LimitRun::Display : LimitRun::Skipped;
    if (forwardsOneField(call)) return sample == "kit::widgets::Button" ? LimitRun::Beside : LimitRun::Skipped;
    if (call.rfind("Widget.sendMouseEvent", 0) == 0)
        return sample == "kit::widgets::Button" || sample == "kit::widgets::ToolItem" ? LimitRun::Beside
                                                                                      : LimitRun::Skipped;
    if (call.rfind("Control.traverse(", 0) == 0 || call.rfind("Control.dragDetectAt(", 0) == 0)
        return LimitRun::Display;
    return LimitRun::Beside;
}

// What a step on each sample costs, in units of about 13 ms of Wine time as
// measured beside other tests (a step is mostly the layout and paint after
// the call): the tables and trees with their rows and columns, and the
// multi-line text, cost most; a sample not named weighs as an ordinary
// control. The shares are dealt by it; a weight that drifts costs only
// evenness.
int limitWeightOf(const std::string& sample) {
    static const std::map<std::string, int> weights = {
        {"kit::widgets::Table", 25},       {"kit::widgets::Tree", 17},
        {"kit::widgets::TableColumn", 15}, {"kit::widgets::Text", 12},
        {"kit::widgets::TreeColumn", 10},  {"kit::widgets::TableItem", 7},
        {"kit::widgets::ScrollBar", 7},    {"static", 7},
        {"kit::widgets::Canvas", 6},       {"kit::widgets::List", 5},
        {"kit::widgets::ProgressBar", 5},  {"kit::widgets::CoolBar", 5},
        {"kit::widgets::ToolBar", 4},      {"kit::widgets::TreeItem", 4},
        {"kit::widgets::CoolItem", 4},     {"kit::widgets::Composite", 4},
        {"kit::widgets::IME", 2},          {"kit::widgets::ToolTip", 1},
        {"kit::widgets::ToolItem", 1},     {"kit::widgets::Caret", 1},
        {"kit::widgets::MenuItem", 1},     {"kit::widgets::Menu", 1},
    };
    const auto found = weights.find(sample);
    return found == weights.end() ? 3 : found->second;
}

}  // namespace

QL_LIMIT_TESTS_IN_PARTS(WidgetsLimits, "widgets", 4)

int main(int argc, char** argv) { return supervised::main(argc, argv); }
