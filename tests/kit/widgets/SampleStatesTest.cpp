// Every widget class in every state that changes what its operations
// compute: empty and filled, scrolled to its end, made with each style bit
// its sizes, layouts and scrolling test, and with its own values (a bar's
// steps, a range, a count) at their extremes. The integer table's calls
// (LimitCalls.inc) run on each state, then a paint, keys, line and page
// steps and wheel notches (support/SampleStates.h, SampleStateWidgets.h).
// The states are dealt to four runs, each its own CTest entry.
#include <gtest/gtest.h>

#include <climits>

#include "kit/widgets/Label.h"
#include "kit/widgets/Link.h"
#include "kit/widgets/List.h"
#include "kit/widgets/ProgressBar.h"
#include "kit/widgets/Sash.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Text.h"
#include "support/DisposedWidgets.h"
#include "support/SampleStateWidgets.h"
#include "support/WidgetLimitParents.h"

#include "LimitCalls.inc"
#include "SampleStateBits.inc"

using namespace api_calls;
using namespace kit::widgets;
using namespace sample_states;
using kit::KIT;

// Defines api_calls::sampleDevice for the shared call table as the sample display.
kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// Both the run registration and the test instantiation loop over this count, so each registered
// part has exactly one test.
constexpr int kParts = 4;

// Adapts a class's create(parent, style) to the signature of a row's maker.
template <class T>
Ref<Widget> control(Composite* holder, int style) {
    return T::create(holder, style);
}

// The bars of a scrollable sample (or of a bar's parent) at the end of
// their range.
void barsToEnd(Widget* w) {
    // A ScrollBar sample moves the bars of its parent instead. A widget that is neither scrollable
    // nor a bar is left as it is.
    auto* s = dynamic_cast<Scrollable*>(w);
    if (auto* bar = dynamic_cast<ScrollBar*>(w)) s = bar->getParent();
    if (!s) return;
    for (ScrollBar* bar : {s->getHorizontalBar(), s->getVerticalBar()})
        if (bar) bar->setSelection(bar->getMaximum());
}

// Both bars stepping by INT_MAX a line and a page, in a range of 1000 or to
// the end of int, with the selection near its top.
std::function<void(Widget*)> barsAt(int maximum) {
    // The setValues arguments are selection, minimum, maximum, thumb, line step and page step.
    // Example: barsAt(1000) leaves each bar at 980 of 0 to 1000, with both steps INT_MAX.
    return [maximum](Widget* w) {
        auto* s = dynamic_cast<Scrollable*>(w);
        if (auto* bar = dynamic_cast<ScrollBar*>(w)) s = bar->getParent();
        if (!s) return;
        for (ScrollBar* bar : {s->getHorizontalBar(), s->getVerticalBar()})
            if (bar) bar->setValues(maximum - 20, 0, maximum, 10, INT_MAX, INT_MAX);
    };
}

// An empty list is left as it is, since count - 1 would be -1. Otherwise the last row is scrolled
// to the top and selected.
void listToEnd(Widget* w) {
    auto* l = dynamic_cast<List*>(w);
    if (l->getItemCount() == 0) return;
    l->setTopIndex(l->getItemCount() - 1);
    l->select(l->getItemCount() - 1);
}
// Selects and shows the last row, then also moves both bars to their ends, which moves the
// horizontal bar as well.
void tableToEnd(Widget* w) {
    auto* t = dynamic_cast<Table*>(w);
    if (t->getItemCount() == 0) return;
    t->setSelectionIndex(t->getItemCount() - 1);
    t->showSelection();
    barsToEnd(w);
}
// Expands the last top-level item and shows its last child, or that item itself when it has no
// children.
void treeToEnd(Widget* w) {
    auto* t = dynamic_cast<Tree*>(w);
    std::vector<Ref<TreeItem>> items = t->getItems();
    if (items.empty()) return;
    items.back()->setExpanded(true);
    std::vector<Ref<TreeItem>> leaves = items.back()->getItems();
    t->showItem(leaves.empty() ? items.back().get() : leaves.back().get());
    barsToEnd(w);
}
// Puts the caret at the end of the text and makes the last line the top one, then shows the
// selection.
void textToEnd(Widget* w) {
    auto* t = dynamic_cast<Text*>(w);
    t->setSelection(t->getCharCount());
    t->setTopIndex(t->getLineCount() - 1);
    t->showSelection();
}

// An item of a parent made with `style` (the parent's style bits) and
// filled; the item `index` of its `items`.
template <class P, class I>
std::function<Ref<Widget>(Composite*, int)> itemOf(std::vector<Ref<I>> (P::*items)(), int index = 1) {
    // The parent gets the state's style and the shared widgets content before the item is taken;
    // `.at` throws std::out_of_range if the content gives the parent fewer items than `index` + 1.
    return [items, index](Composite* holder, int style) -> Ref<Widget> {
        Ref<P> parent = P::create(holder, style);
        content::fill(parent.get(), {&content::widgetsContent()});
        return (parent.get()->*items)().at(static_cast<size_t>(index));
    };
}

// The item with no siblings: the other items of its parent (and their
// children) disposed.
template <class I>
void alone(Widget* w) {
    // getItems returns a vector by value, which the range-for keeps alive, so disposing items
    // during the loop does not change what it walks.
    auto* item = dynamic_cast<I*>(w);
    for (const auto& other : item->getParent()->getItems())
        if (other.get() != item) other->dispose();
}
template <class I>
void aloneColumn(Widget* w) {
    // The same for columns: every other column of the parent is disposed.
    auto* column = dynamic_cast<I*>(w);
    for (const auto& other : column->getParent()->getColumns())
        if (other.get() != column) other->dispose();
}

// A virtual table or tree told it has as many rows as int holds.
void countAtItsLargest(Widget* w) {
    // Applies to a Table or a Tree; any other widget is left as it is.
    if (auto* t = dynamic_cast<Table*>(w)) t->setItemCount(INT_MAX);
    if (auto* t = dynamic_cast<Tree*>(w)) t->setItemCount(INT_MAX);
}

std::vector<State> listStates(std::function<void(Widget*)> toEnd, std::vector<std::pair<int, std::string>> bits) {
    // Passes straight to standardStates.
    std::vector<State> states = standardStates(std::move(toEnd), std::move(bits));
    return states;
}

std::vector<State> rowsStates(std::function<void(Widget*)> toEnd) {
    // The standard states with six bits, then a filled VIRTUAL state, empty MULTI and VIRTUAL
    // states, and a VIRTUAL state whose count is set to INT_MAX.
    std::vector<State> states = standardStates(std::move(toEnd), {{KIT::BORDER, "BORDER"},
                                                                  {KIT::CHECK, "CHECK"},
                                                                  {KIT::MULTI, "MULTI"},
                                                                  {KIT::H_SCROLL, "H_SCROLL"},
                                                                  {KIT::V_SCROLL, "V_SCROLL"},
                                                                  {KIT::FULL_SELECTION, "FULL_SELECTION"}});
    // A virtual list's count is its content: a call that sets it to millions
    // of rows leaves the next calls a list the system walks row by row (the
    // state with that count runs the ordinary operations).
    states.push_back({"VIRTUAL", KIT::VIRTUAL, true, nullptr, false, true});
    states.push_back({"MULTI, empty", KIT::MULTI, false});
    states.push_back({"VIRTUAL, empty", KIT::VIRTUAL, false});
    states.push_back({"VIRTUAL, count at INT_MAX", KIT::VIRTUAL, false, countAtItsLargest, true});
    return states;
}

std::vector<State> scrolledStates(std::vector<std::pair<int, std::string>> bits) {
    // The standard states with bars at their ends, plus two states that put both bars at the
    // stepping limits.
    std::vector<State> states = standardStates(barsToEnd, std::move(bits));
    states.push_back({"steps at INT_MAX", KIT::H_SCROLL | KIT::V_SCROLL, true, barsAt(1000), true});
    states.push_back({"range and steps at INT_MAX", KIT::H_SCROLL | KIT::V_SCROLL, true, barsAt(INT_MAX), true});
    return states;
}

// The reason given for bits left out of a bar's or a menu's own style because they belong to its
// items.
const char* const kItemsStyle = "a style of its items: the state \"items of every kind\" has them";

// Adds one item of each listed kind, each with text, to a ToolBar or a Menu; any other widget is
// left as it is.
void itemsOfEveryKind(Widget* w) {
    if (auto* t = dynamic_cast<ToolBar*>(w))
        for (int kind : {KIT::CHECK, KIT::SEPARATOR, KIT::DROP_DOWN, KIT::RADIO})
            ToolItem::create(t, kind)->setText("kind");
    if (auto* m = dynamic_cast<Menu*>(w))
        for (int kind : {KIT::CHECK, KIT::SEPARATOR, KIT::RADIO, KIT::CASCADE})
            MenuItem::create(m, kind)->setText("kind");
}

const std::vector<Row>& rows() {
    // One row per class: its name, a maker, a style, its states, and for some rows the bits left
    // out with their reasons. The table is built once, on the first call.
    static const std::vector<Row> r = {
        {"kit::widgets::Button",
         control<Button>,
         0,
         {{"empty", KIT::PUSH, false},
          {"filled", KIT::PUSH},
          {"BORDER", KIT::PUSH | KIT::BORDER},
          {"FLAT", KIT::PUSH | KIT::FLAT},
          {"CHECK", KIT::CHECK},
          {"ARROW", KIT::ARROW}}},
        {"kit::widgets::Canvas", control<Canvas>, 0,
         scrolledStates({{KIT::BORDER, "BORDER"}, {KIT::H_SCROLL, "H_SCROLL"}, {KIT::V_SCROLL, "V_SCROLL"}})},
        {"kit::widgets::Caret",
         [](Composite* holder, int style) -> Ref<Widget> {
             // The canvas takes the state's style and the caret is set on it; the sample returned
             // is the caret.
             Ref<Canvas> c = Canvas::create(holder, style);
             Ref<Caret> caret = Caret::create(c.get(), KIT::NONE);
             c->setCaret(caret.get());
             return caret;
         },
         0,
         {{"on a plain canvas", 0},
          {"on a scrolled canvas", KIT::BORDER | KIT::H_SCROLL | KIT::V_SCROLL, true, barsToEnd}}},
        {"kit::widgets::Composite", control<Composite>, 0,
         scrolledStates({{KIT::BORDER, "BORDER"}, {KIT::H_SCROLL, "H_SCROLL"}, {KIT::V_SCROLL, "V_SCROLL"}})},
        {"kit::widgets::CoolBar",
         control<CoolBar>,
         0,
         standardStates(nullptr, {{KIT::BORDER, "BORDER"}, {KIT::VERTICAL, "VERTICAL"}, {KIT::FLAT, "FLAT"}}),
         {{"H_SCROLL", "taken off the style when the bar is made"},
          {"V_SCROLL", "taken off the style when the bar is made"},
          {"ARROW", "the detail of the chevron's event, no style"}}},
        {"kit::widgets::CoolItem",
         itemOf<CoolBar, CoolItem>(&CoolBar::getItems),
         0,
         {{"among others", 0},
          {"alone", 0, true, alone<CoolItem>, false, true},
          {"VERTICAL", KIT::VERTICAL},
          {"FLAT", KIT::FLAT}}},
        {"kit::widgets::IME",
         [](Composite* holder, int style) -> Ref<Widget> {
             // The IME is made on a fresh canvas that takes the state's style.
             return IME::create(Canvas::create(holder, style).get(), KIT::NONE);
         },
         0,
         {{"plain", 0}}},
        {"kit::widgets::Label", control<Label>, 0,
         standardStates(nullptr, {{KIT::BORDER, "BORDER"},
                                  {KIT::WRAP, "WRAP"},
                                  {KIT::SEPARATOR, "SEPARATOR"},
                                  {KIT::SEPARATOR | KIT::VERTICAL, "SEPARATOR | VERTICAL"}})},
        {"kit::widgets::Link", control<Link>, 0, standardStates(nullptr, {{KIT::BORDER, "BORDER"}})},
        {"kit::widgets::List", control<List>, KIT::MULTI,
         [] {
             // The List row adds two SINGLE states to the standard ones.
             std::vector<State> s = listStates(
                 listToEnd, {{KIT::BORDER, "BORDER"}, {KIT::H_SCROLL, "H_SCROLL"}, {KIT::V_SCROLL, "V_SCROLL"}});
             s.push_back({"SINGLE, empty", KIT::SINGLE, false});
             s.push_back({"SINGLE", KIT::SINGLE, true, listToEnd});
             return s;
         }()},
        {"kit::widgets::Menu",
         [](Composite* holder, int style) -> Ref<Widget> {
             // Only RIGHT_TO_LEFT passes from the state's style, so mirrored states still reach a
             // pop-up menu.
             return Menu::create(holder->getShell(), KIT::POP_UP | (style & KIT::RIGHT_TO_LEFT));
         },
         0,
         {{"empty", 0, false}, {"filled", 0}, {"items of every kind", 0, true, itemsOfEveryKind}},
         {{"CHECK", kItemsStyle}}},
        {"kit::widgets::MenuItem",
         [](Composite* holder, int style) -> Ref<Widget> {
             // The menu is filled first, so the new item has siblings; the item takes the style
             // less RIGHT_TO_LEFT.
             Ref<Menu> m = Menu::create(holder->getShell(), KIT::POP_UP | (style & KIT::RIGHT_TO_LEFT));
             content::fill(m.get(), {&content::widgetsContent()});
             return MenuItem::create(m.get(), style & ~KIT::RIGHT_TO_LEFT);
         },
         0,
         {{"PUSH", KIT::PUSH},
          {"PUSH alone", KIT::PUSH, true, alone<MenuItem>, false, true},
          {"CHECK", KIT::CHECK},
          {"SEPARATOR", KIT::SEPARATOR},
          {"CASCADE", KIT::CASCADE}}},
        {"kit::widgets::ProgressBar",
         control<ProgressBar>,
         0,
         {{"plain", 0},
          {"BORDER", KIT::BORDER},
          {"VERTICAL", KIT::VERTICAL},
          {"range at the ends of int", 0, true,
           [](Widget* w) {
               auto* p = dynamic_cast<ProgressBar*>(w);
               p->setMaximum(INT_MAX);
               p->setMinimum(INT_MIN);
               // The selection is set one below the maximum, in a range from INT_MIN to INT_MAX.
               p->setSelection(INT_MAX - 1);
           },
           true}}},
        {"kit::widgets::Sash", control<Sash>, 0, {{"plain", 0}, {"BORDER", KIT::BORDER}, {"VERTICAL", KIT::VERTICAL}}},
        {"kit::widgets::ScrollBar",
         [](Composite* holder, int style) -> Ref<Widget> {
             // A V_SCROLL bit in the style picks the vertical bar and any other style picks the
             // horizontal one; only RIGHT_TO_LEFT reaches the composite from the style.
             Ref<Composite> c = Composite::create(holder, KIT::H_SCROLL | KIT::V_SCROLL | (style & KIT::RIGHT_TO_LEFT));
             return Ref<Widget>(style & KIT::V_SCROLL ? c->getVerticalBar() : c->getHorizontalBar());
         },
         0,
         {{"H_SCROLL", KIT::H_SCROLL},
          {"V_SCROLL", KIT::V_SCROLL},
          {"H_SCROLL at its end", KIT::H_SCROLL, true, barsToEnd},
          {"steps at INT_MAX", KIT::H_SCROLL, true, barsAt(1000), true},
          {"V_SCROLL, steps at INT_MAX", KIT::V_SCROLL, true, barsAt(1000), true},
          {"range and steps at INT_MAX", KIT::H_SCROLL, true, barsAt(INT_MAX), true}}},
        {"kit::widgets::Shell",
         [](Composite*, int style) -> Ref<Widget> {
             // A top-level shell: it has no parent.
             Ref<Shell> shell = Shell::create(Display::getDefault().get(), KIT::SHELL_TRIM | style);
             // The holder is ignored; the shell is sized and opened before the states act on it.
             shell->setSize(200, 150);
             shell->open();
             return shell;
         },
         0,
         [] {
             std::vector<State> s = standardStates(
                 nullptr, {{KIT::BORDER, "BORDER"}, {KIT::H_SCROLL, "H_SCROLL"}, {KIT::V_SCROLL, "V_SCROLL"}});
             s.push_back({"steps at INT_MAX", KIT::H_SCROLL | KIT::V_SCROLL, true, barsAt(1000), true});
             return s;
         }()},
        {"kit::widgets::Table", control<Table>, 0, rowsStates(tableToEnd)},
        {"kit::widgets::TableColumn",
         itemOf<Table, TableColumn>(&Table::getColumns),
         0,
         {{"among others", 0}, {"alone", 0, true, aloneColumn<TableColumn>, false, true}, {"CHECK", KIT::CHECK}}},
        {"kit::widgets::TableItem",
         itemOf<Table, TableItem>(&Table::getItems),
         0,
         {{"among others", 0},
          {"alone", 0, true, alone<TableItem>, false, true},
          {"CHECK", KIT::CHECK},
          {"VIRTUAL", KIT::VIRTUAL},
          {"FULL_SELECTION", KIT::FULL_SELECTION}}},
        {"kit::widgets::Text", control<Text>, KIT::MULTI,
         [] {
             std::vector<State> s = standardStates(textToEnd, {{KIT::BORDER, "BORDER"},
                                                               {KIT::WRAP, "WRAP"},
                                                               {KIT::H_SCROLL, "H_SCROLL"},
                                                               {KIT::V_SCROLL, "V_SCROLL"}});
             s.push_back({"SINGLE, empty", KIT::SINGLE, false});
             s.push_back({"SINGLE", KIT::SINGLE, true, textToEnd});
             return s;
         }()},
        {"kit::widgets::ToolBar",
         control<ToolBar>,
         0,
         [] {
             std::vector<State> s = standardStates(
                 nullptr,
                 {{KIT::BORDER, "BORDER"}, {KIT::WRAP, "WRAP"}, {KIT::VERTICAL, "VERTICAL"}, {KIT::FLAT, "FLAT"}});
             s.push_back({"items of every kind", 0, true, itemsOfEveryKind});
             return s;
         }(),
         {{"CHECK", kItemsStyle},
          {"SEPARATOR", kItemsStyle},
          {"ARROW", "the detail of the drop-down's event, no style"},
          {"H_SCROLL", "taken off the style when the bar is made"},
          {"V_SCROLL", "taken off the style when the bar is made"}}},
        {"kit::widgets::ToolItem",
         [](Composite* holder, int style) -> Ref<Widget> {
             // The bar's bits go to the bar and the rest to the item, with PUSH when nothing is
             // left. Example: WRAP gives a WRAP bar and a PUSH item; CHECK gives a plain bar and a
             // CHECK item.
             const int barBits = KIT::WRAP | KIT::VERTICAL | KIT::FLAT | KIT::RIGHT_TO_LEFT;
             Ref<ToolBar> bar = ToolBar::create(holder, style & barBits);
             content::fill(bar.get(), {&content::widgetsContent()});
             Ref<ToolItem> item = ToolItem::create(bar.get(), (style & ~barBits) ? style & ~barBits : KIT::PUSH);
             item->setText("item");
             return item;
         },
         0,
         {{"PUSH", 0},
          {"PUSH alone", 0, true, alone<ToolItem>, false, true},
          {"CHECK", KIT::CHECK},
          {"SEPARATOR", KIT::SEPARATOR},
          {"DROP_DOWN", KIT::DROP_DOWN},
          {"on a WRAP bar", KIT::WRAP},
          {"on a VERTICAL bar", KIT::VERTICAL}}},
        {"kit::widgets::ToolTip",
         [](Composite* holder, int style) -> Ref<Widget> {
             // Made on the holder's shell, with a message so it has content.
             Ref<ToolTip> t = ToolTip::create(holder->getShell(), style);
             t->setMessage("message");
             return t;
         },
         0,
         {{"plain", 0}, {"BALLOON", KIT::BALLOON}}},
        {"kit::widgets::Tray",
         [](Composite*, int style) -> Ref<Widget> { return Tray::create(sampleDisplay(), style); },
         0,
         {{"plain", 0}}},
        {"kit::widgets::TrayItem",
         [](Composite*, int) -> Ref<Widget> { return widgets_made::trayItem(); },
         0,
         {{"plain", 0}}},
        {"kit::widgets::Tree", control<Tree>, 0, rowsStates(treeToEnd)},
        {"kit::widgets::TreeColumn",
         itemOf<Tree, TreeColumn>(&Tree::getColumns, 0),
         0,
         {{"alone", 0}, {"CHECK", KIT::CHECK}}},
        {"kit::widgets::TreeItem",
         itemOf<Tree, TreeItem>(&Tree::getItems),
         0,
         {{"among others", 0},
          {"alone", 0, true, alone<TreeItem>, false, true},
          {"CHECK", KIT::CHECK},
          {"VIRTUAL", KIT::VIRTUAL},
          {"FULL_SELECTION", KIT::FULL_SELECTION}}},
    };
    return r;
}

const std::vector<Row>& allRows() {
    // The rows plus the states withMirroredStates adds, built once.
    static const std::vector<Row> r = withMirroredStates(rows());
    return r;
}

const std::deque<Case>& cases() {
    // The cases from widgetCases over all rows, built once and shared by every part.
    static const std::deque<Case> c = widgetCases(allRows());
    return c;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time ("fixed on another branch": the entry goes once that branch
// has landed, and the test says so), and open ones with their reason.
const std::vector<supervised::Pending>& pendingStates() {
    // Empty here: every run is expected clean.
    static const std::vector<supervised::Pending> p = {};
    return p;
}

// Steps not run, with why.
const std::vector<supervised::Pending>& leftOut() {
    // Empty here: stateSteps is given no steps to leave out.
    static const std::vector<supervised::Pending> l = {};
    return l;
}

// The integer table's calls a state can change: not the native positioning
// helpers, which move the window they are given whatever widget they are
// called on, nor a rectangle's fields, which the integer table tries at the
// ends of int (support/LimitParts.h).
const std::vector<LimitCall>& stateCalls() {
    static const std::vector<LimitCall> c = [] {
        std::vector<LimitCall> kept;
        // `rfind(prefix, 0) == 0` is a prefix test, so a call is dropped if its key starts with
        // either positioning name or if it is a rectangle field call.
        for (const LimitCall& call : limitCalls)
            if (!rectangleFieldCall(call) && call.key.rfind("Widget.setWindowPos(", 0) != 0 &&
                call.key.rfind("Widget.deferWindowPos(", 0) != 0)
                kept.push_back(call);
        return kept;
    }();
    return c;
}

// Runs during static initialisation, before main, and registers kParts runs named "states-0"
// onward. Each captures its part by value and deals the cases with stateSteps.
const bool registered = [] {
    for (int part = 0; part < kParts; ++part)
        supervised::runs()["states-" + std::to_string(part)] = [part] {
            return stateSteps(cases(), stateCalls(), part, kParts, leftOut());
        };
    return true;
}();

}  // namespace

TEST(WidgetStates, EveryClassHasAStateForEveryBitItsComputationsTest) {
    // rowProblems checks the rows against limitSubjects and computationBits; an empty string from
    // lines means it found none.
    EXPECT_EQ(api_calls::lines(rowProblems(limitSubjects, allRows(), computationBits)), "");
}

// One test per run; CTest runs each alone (QL_STATES_PART picks it).
class WidgetStatesRun : public testing::TestWithParam<int> {};
TEST_P(WidgetStatesRun, EveryCallAndOrdinaryOperationEndsInAnAnswer) {
    // Expects the run of this part to come out clean, apart from the pending entries.
    supervised::expectClean("states-" + std::to_string(GetParam()), pendingStates());
}
// Instantiates parts 0 to kParts - 1, matching the names registered above.
INSTANTIATE_TEST_SUITE_P(Part, WidgetStatesRun, testing::Range(0, kParts));

// Hands startup to supervised::main, which runs the tests.
int main(int argc, char** argv) { return supervised::main(argc, argv); }
