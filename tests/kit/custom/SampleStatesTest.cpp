// Every custom widget in every state that changes what its operations
// compute: empty and filled, scrolled to its end, made with each style bit
// its sizes, layouts and scrolling test, and with its own values (a styled
// text's tabs, margins, spacing, indents and pixel offsets; a sash form's
// sash width and weights) at their extremes. The integer table's calls
// (LimitCalls.inc) run on each state, then a paint, its preferred size, keys,
// line and page steps and wheel notches on the control a user works
// (support/SampleStates.h, SampleStateLayers.h). The states are dealt to
// two runs, each its own CTest entry.
#include <gtest/gtest.h>

#include <climits>
#include <tuple>

#include "CustomSamples.h"
#include "LimitCalls.inc"
#include "SampleStateBits.inc"
#include "support/SampleStateLayers.h"

using namespace api_calls;
using namespace kit::custom;
using namespace sample_states;
using custom_samples::customContent;
using kit::KIT;
using kit::widgets::Composite;
using kit::widgets::Widget;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

constexpr int kParts = 2;

template <class T>
Ref<Widget> control(Composite* holder, int style) {
    return T::create(holder, style);
}

// Lines enough to scroll, the last one wider than the window.
std::string longText() {
    std::string text;
    for (int i = 0; i < 8; ++i) text += content::kText + "\n";
    return text + std::string(300, 'w');
}

// The text's last line shown, its caret at the end, its widest line
// scrolled to its right end.
void textToEnd(Widget* w) {
    auto* t = dynamic_cast<StyledText*>(w);
    t->setText(longText());
    t->setCaretOffset(t->getCharCount());
    t->setTopIndex(t->getLineCount() - 1);
    t->showSelection();
    t->setHorizontalPixel(INT_MAX / 2);
}

// A styled text with one of its own values at an extreme, over the long
// text (whose lines the value moves).
std::function<void(Widget*)> textWith(std::function<void(StyledText*)> set) {
    return [set](Widget* w) {
        auto* t = dynamic_cast<StyledText*>(w);
        t->setText(longText());
        offer([&] { set(t); });
    };
}

std::vector<State> textStates() {
    std::vector<State> s = standardStates(textToEnd, {{KIT::BORDER, "BORDER"},
                                                      {KIT::WRAP, "WRAP"},
                                                      {KIT::H_SCROLL | KIT::V_SCROLL, "both bars"},
                                                      {KIT::FULL_SELECTION, "FULL_SELECTION"}});
    s.push_back({"SINGLE, empty", KIT::SINGLE, false});
    s.push_back({"SINGLE", KIT::SINGLE, true, textToEnd});
    s.push_back({"WRAP, at its end", KIT::WRAP | KIT::V_SCROLL, true, textToEnd});
    const int bars = KIT::H_SCROLL | KIT::V_SCROLL;
    // The values a wrapped line's width takes in too are tried with WRAP
    // besides.
    const std::vector<std::tuple<const char*, bool, std::function<void(StyledText*)>>> values = {
        {"tabs", true, [](StyledText* t) { t->setTabs(INT_MAX); }},
        {"margins", true, [](StyledText* t) { t->setMargins(INT_MAX, INT_MAX, INT_MAX, INT_MAX); }},
        {"line spacing", false, [](StyledText* t) { t->setLineSpacing(INT_MAX); }},
        {"indent", true, [](StyledText* t) { t->setIndent(INT_MAX); }},
        {"line indents", true, [](StyledText* t) { t->setLineIndent(0, t->getLineCount(), INT_MAX); }},
        {"horizontal pixel offset", false, [](StyledText* t) { t->setHorizontalPixel(INT_MAX); }},
        {"vertical pixel offset", true, [](StyledText* t) { t->setTopPixel(INT_MAX); }},
        {"text limit", false, [](StyledText* t) { t->setTextLimit(INT_MAX); }},
    };
    for (const auto& [name, wrapped, set] : values) {
        s.push_back({std::string(name) + " at INT_MAX", bars, true, textWith(set), true});
        if (wrapped)
            s.push_back({std::string(name) + " at INT_MAX, WRAP", bars | KIT::WRAP, true, textWith(set), true});
    }
    // Each value the sum of the others meets.
    s.push_back({"every value at INT_MAX", bars | KIT::WRAP, true,
                 [values](Widget* w) {
                     for (const auto& value : values) textWith(std::get<2>(value))(w);
                 },
                 true});
    return s;
}

// A sash form of three children, with `set` run on it.
std::function<void(Widget*)> sashWith(std::function<void(SashForm*)> set) {
    return [set](Widget* w) { offer([&] { set(dynamic_cast<SashForm*>(w)); }); };
}

std::vector<State> sashStates() {
    std::vector<State> s = standardStates(nullptr, {{KIT::BORDER, "BORDER"},
                                                    {KIT::VERTICAL, "VERTICAL"},
                                                    {KIT::H_SCROLL, "H_SCROLL"},
                                                    {KIT::V_SCROLL, "V_SCROLL"}});
    s.push_back({"a child maximized", 0, true,
                 sashWith([](SashForm* f) { f->setMaximizedControl(f->getControls(false).front().get()); })});
    s.push_back({"sash width at INT_MAX", 0, true, sashWith([](SashForm* f) { f->setSashWidth(INT_MAX); }), true});
    s.push_back({"sash width at INT_MAX, VERTICAL", KIT::VERTICAL, true,
                 sashWith([](SashForm* f) { f->setSashWidth(INT_MAX); }), true});
    s.push_back({"weights at INT_MAX", 0, true, sashWith([](SashForm* f) {
                     f->setWeights({INT_MAX, INT_MAX, INT_MAX});
                 }),
                 true});
    s.push_back({"weights at INT_MAX and 0", KIT::VERTICAL, true, sashWith([](SashForm* f) {
                     f->setWeights({INT_MAX, 0, 1});
                 }),
                 true});
    return s;
}

void treeToEnd(Widget* w) {
    auto* t = dynamic_cast<TableTree*>(w);
    for (int i = 0; i < 15; ++i) {
        Ref<TableTreeItem> item = TableTreeItem::create(t, KIT::NONE);
        item->setText("more");
        TableTreeItem::createChild(item.get(), KIT::NONE)->setText("leaf");
    }
    TableTreeItem* last = t->getItems().back().get();
    t->expandItem(last);
    t->showItem(last->getItems().back().get());
    t->setSelection({last});
}

// A row of the tree, after `set` on its tree.
std::function<Ref<Widget>(Composite*, int)> rowOf(int index) {
    return [index](Composite* holder, int style) -> Ref<Widget> {
        Ref<TableTree> tree = TableTree::create(holder, style);
        content::fill(tree.get(), {&customContent()});
        return tree->getItems().at(static_cast<size_t>(index));
    };
}

void expanded(Widget* w) {
    auto* item = dynamic_cast<TableTreeItem*>(w);
    item->setExpanded(true);
}
void aloneRow(Widget* w) {
    auto* item = dynamic_cast<TableTreeItem*>(w);
    for (const auto& other : item->getParent()->getItems())
        if (other.get() != item) other->dispose();
}

const std::vector<Row>& rows() {
    // Each row also laid out right to left, filled and at its end.
    static const std::vector<Row> r = withMirroredStates({
        {"kit::custom::CLabel", control<CLabel>, 0,
         [] {
             std::vector<State> s = standardStates(
                 nullptr, {{KIT::BORDER, "BORDER"}, {KIT::H_SCROLL, "H_SCROLL"}, {KIT::V_SCROLL, "V_SCROLL"}});
             // Wider and taller than itself: shortened with an ellipsis.
             s.push_back({"a text wider than itself", KIT::BORDER, true,
                          [](Widget* w) { dynamic_cast<CLabel*>(w)->setText(longText()); }});
             s.push_back({"lines of its own", KIT::SHADOW_IN, true,
                          [](Widget* w) { dynamic_cast<CLabel*>(w)->setText("one\ntwo\n\nthree\n"); }});
             return s;
         }()},
        {"kit::custom::SashForm", control<SashForm>, KIT::HORIZONTAL, sashStates()},
        {"kit::custom::StyledText", control<StyledText>, KIT::MULTI, textStates()},
        {"kit::custom::TableTree", control<TableTree>, 0,
         standardStates(treeToEnd, {{KIT::BORDER, "BORDER"},
                                    {KIT::H_SCROLL, "H_SCROLL"},
                                    {KIT::V_SCROLL, "V_SCROLL"},
                                    {KIT::CHECK, "CHECK"},
                                    {KIT::MULTI, "MULTI"},
                                    {KIT::FULL_SELECTION, "FULL_SELECTION"}})},
        {"kit::custom::TableTreeItem",
         rowOf(1),
         0,
         {{"among others", 0},
          {"alone", 0, true, aloneRow, false, true},
          {"expanded", 0, true, expanded},
          {"CHECK", KIT::CHECK},
          {"FULL_SELECTION", KIT::FULL_SELECTION}}},
        {"kit::zentavo::LinkText",
         [](Composite* holder, int style) -> Ref<Widget> {
             return kit::zentavo::LinkText::create(holder, style, "https://example.invalid/");
         },
         0,
         // A styled text of its own: its bits together, at the end of a text.
         {{"filled", 0},
          {"every bit, at its end", KIT::BORDER | KIT::MULTI | KIT::WRAP | KIT::H_SCROLL | KIT::V_SCROLL, true,
           textToEnd}}},
    });
    return r;
}

// The tree of rows is worked through its table.
Object* tableOf(Object* o) {
    if (auto* i = dynamic_cast<TableTreeItem*>(o)) return i->getParent() ? i->getParent()->getTable() : nullptr;
    if (auto* t = dynamic_cast<TableTree*>(o)) return t->getTable();
    return o;
}

const std::deque<Case>& cases() {
    static const std::deque<Case> c = [] {
        static const std::vector<Ordinary> ops = through(widgetOrdinary(), tableOf);
        std::deque<Case> all = widgetCases(rows(), {&customContent(), &content::widgetsContent()});
        for (Case& one : all)
            if (one.className == "kit::custom::TableTree" || one.className == "kit::custom::TableTreeItem")
                one.ordinary = &ops;
        return all;
    }();
    return c;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time ("fixed on another branch": the entry goes once that branch
// has landed, and the test says so), and open ones with their reason.
const std::vector<supervised::Pending>& pendingStates() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

const bool registered = [] {
    for (int part = 0; part < kParts; ++part)
        supervised::runs()["states-" + std::to_string(part)] = [part] {
            return stateSteps(cases(), limitCalls, part, kParts);
        };
    return true;
}();

}  // namespace

TEST(CustomStates, EveryClassHasAStateForEveryBitItsComputationsTest) {
    EXPECT_EQ(api_calls::lines(rowProblems(limitSubjects, rows(), computationBits)), "");
}

// One test per run; CTest runs each alone.
class CustomStatesRun : public testing::TestWithParam<int> {};
TEST_P(CustomStatesRun, EveryCallAndOrdinaryOperationEndsInAnAnswer) {
    supervised::expectClean("states-" + std::to_string(GetParam()), pendingStates());
}
INSTANTIATE_TEST_SUITE_P(Part, CustomStatesRun, testing::Range(0, kParts));

int main(int argc, char** argv) { return supervised::main(argc, argv); }
