// The sample states of widget classes (support/SampleStates.h): a row per
// class names how it is made and its states; the standard states are empty,
// filled, and filled and scrolled to its end, and one per style bit its
// computations test. The coverage check takes those bits from a table
// generated from the sources (SampleStateBits.inc beside the test): a class
// that starts to test another bit fails it until its row has a state with
// that bit, or says why the bit is no style of the class's own.
//
// The ordinary operations of a widget act on its control (an item's or a
// scroll bar's parent): a paint, its preferred size, every navigation key
// given the focus and typed through the display's message loop (where keys
// become traversals), every line and page step of both bars, and wheel
// notches both ways; after each step and notch every bar of the control must
// stand inside its range.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/widgets/Caret.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Scrollable.h"
#include "support/ContentCalls.h"
#include "support/SampleStates.h"

namespace sample_states {

using kit::KIT;
using kit::widgets::Composite;
using kit::widgets::Control;
using kit::widgets::Widget;

struct State {
    std::string name;
    int bits = 0;  // added to the row's style
    bool filled = true;
    // Run once the sample is made and filled: scrolls it, sets its own
    // values to their extremes.
    std::function<void(Widget*)> prepare = nullptr;
    // Its own values at their extremes: only the ordinary operations run.
    bool extremes = false;
    // Its content or position is the state (see Case::pristine).
    bool pristine = false;
};

struct Row {
    std::string className;
    // Makes the sample in `holder` with `style`.
    std::function<Ref<Widget>(Composite* holder, int style)> make;
    int style = 0;
    std::vector<State> states;
    // Bits the class's computations test that are no style of its own, with
    // why (a tool bar tests CHECK of its items).
    std::map<std::string, std::string> notOwn = {};
};

// Empty, filled, filled and at its end (`toEnd`), and one state per bit.
inline std::vector<State> standardStates(std::function<void(Widget*)> toEnd,
                                         std::vector<std::pair<int, std::string>> bits) {
    std::vector<State> states = {{"empty", 0, false, nullptr, false, true}, {"filled", 0, true}};
    if (toEnd) states.push_back({"at its end", 0, true, toEnd});
    for (const auto& [bit, name] : bits) states.push_back({name, bit, true});
    return states;
}

// Every row with its filled state (or its first filled one) and its state
// at its end laid out right to left too: a mirrored widget measures, draws
// and scrolls from the other side.
inline std::vector<Row> withMirroredStates(std::vector<Row> rows) {
    for (Row& row : rows) {
        std::vector<State> added;
        const State* plain = nullptr;
        for (const State& st : row.states) {
            if (st.filled && !st.extremes && !plain) plain = &st;
            if (st.name == "filled") plain = &st;
        }
        for (const State& st : row.states)
            if (&st == plain || st.name == "at its end") {
                State m = st;
                m.name = st.name == "at its end" ? "RIGHT_TO_LEFT, at its end" : "RIGHT_TO_LEFT";
                m.bits |= KIT::RIGHT_TO_LEFT;
                added.push_back(std::move(m));
            }
        row.states.insert(row.states.end(), added.begin(), added.end());
    }
    return rows;
}

// What a row misses: a class of the table with no row, a bit its
// computations test with no state and no reason.
inline std::vector<std::string> rowProblems(
    const std::vector<api_calls::Subject>& subjects, const std::vector<Row>& rows,
    const std::map<std::string, std::vector<std::pair<int, std::string>>>& bits) {
    std::vector<std::string> problems;
    for (const api_calls::Subject& s : subjects) {
        const Row* row = nullptr;
        for (const Row& r : rows)
            if (r.className == s.name) row = &r;
        if (!row) {
            problems.push_back("no states of " + s.name);
            continue;
        }
        auto found = bits.find(s.name);
        if (found == bits.end()) continue;
        for (const auto& [bit, name] : found->second) {
            bool covered = row->notOwn.count(name) > 0;
            for (const State& st : row->states) covered = covered || (((row->style | st.bits) & bit) != 0);
            if (!covered) problems.push_back(s.name + " has no state with " + name);
        }
    }
    return problems;
}

// The control the ordinary operations act on.
inline Control* controlOf(Object* o) {
    if (auto* c = dynamic_cast<Control*>(o)) return c;
    if (auto* b = dynamic_cast<kit::widgets::ScrollBar*>(o)) return b->getParent();
    if (auto* c = dynamic_cast<kit::widgets::Caret*>(o)) return c->getParent();
    if (auto* i = dynamic_cast<kit::widgets::TableItem*>(o)) return i->getParent();
    if (auto* i = dynamic_cast<kit::widgets::TreeItem*>(o)) return i->getParent();
    if (auto* i = dynamic_cast<kit::widgets::TableColumn*>(o)) return i->getParent();
    if (auto* i = dynamic_cast<kit::widgets::TreeColumn*>(o)) return i->getParent();
    if (auto* i = dynamic_cast<kit::widgets::ToolItem*>(o)) return i->getParent();
    if (auto* i = dynamic_cast<kit::widgets::CoolItem*>(o)) return i->getParent();
    return nullptr;
}

// Every bar of the control inside its range.
inline std::string barsInRange(Control* c) {
    auto* s = dynamic_cast<kit::widgets::Scrollable*>(c);
    if (!s || s->isDisposed()) return {};
    for (kit::widgets::ScrollBar* bar : {s->getHorizontalBar(), s->getVerticalBar()}) {
        if (!bar || bar->isDisposed()) continue;
        const int at = bar->getSelection(), low = bar->getMinimum(), high = bar->getMaximum();
        if (at < low || at > high)
            return std::string(bar == s->getVerticalBar() ? "vertical" : "horizontal") + " bar at " +
                   std::to_string(at) + ", outside " + std::to_string(low) + ".." + std::to_string(high);
    }
    return {};
}

// An operation on the sample's live control: a message it is sent or
// posted, then the bars checked.
inline Ordinary onControl(std::string name, std::function<void(Control*)> body) {
    return {std::move(name), [body](Object* o) -> std::string {
                Control* c = controlOf(o);
                if (!c || c->isDisposed()) return {};
                body(c);
                content::settle();
                return c->isDisposed() ? std::string() : barsInRange(c);
            }};
}

inline const std::vector<Ordinary>& widgetOrdinary() {
    static const std::vector<Ordinary> ops = [] {
        std::vector<Ordinary> v;
        v.push_back({"a paint", [](Object* o) -> std::string {
                         auto* w = dynamic_cast<Widget*>(o);
                         if (w) content::layOutAndPaint(w);
                         if (Control* c = controlOf(o); c && !c->isDisposed() && c->getParent())
                             content::layOutAndPaint(c->getParent());
                         return {};
                     }});
        v.push_back(onControl("its preferred size",
                              [](Control* c) { (void)c->computeSize(KIT::DEFAULT, KIT::DEFAULT, true); }));
        const std::pair<WPARAM, const char*> keys[] = {{VK_DOWN, "Down"},     {VK_UP, "Up"},     {VK_NEXT, "Page Down"},
                                                       {VK_PRIOR, "Page Up"}, {VK_END, "End"},   {VK_HOME, "Home"},
                                                       {VK_RIGHT, "Right"},   {VK_LEFT, "Left"}, {VK_SPACE, "Space"}};
        for (const auto& [key, name] : keys)
            v.push_back(onControl(std::string("the key ") + name, [key = key](Control* c) {
                // Typed into the focus control, as a user types.
                c->setFocus();
                PostMessageW(c->getHandle(), WM_KEYDOWN, key, 1);
                PostMessageW(c->getHandle(), WM_KEYUP, key, 0xC0000001);
            }));
        const std::pair<WPARAM, const char*> codes[] = {{SB_LINEDOWN, "a line down"}, {SB_PAGEDOWN, "a page down"},
                                                        {SB_LINEUP, "a line up"},     {SB_PAGEUP, "a page up"},
                                                        {SB_BOTTOM, "to the bottom"}, {SB_TOP, "to the top"}};
        for (const auto& [message, bar] :
             {std::pair<UINT, const char*>{WM_VSCROLL, "vertical"}, {WM_HSCROLL, "horizontal"}})
            for (const auto& [code, name] : codes)
                v.push_back(onControl(std::string(bar) + " bar " + name, [message = message, code = code](Control* c) {
                    SendMessageW(c->getHandle(), message, code, 0);
                }));
        for (const auto& [message, wheel] :
             {std::pair<UINT, const char*>{WM_MOUSEWHEEL, "wheel"}, {WM_MOUSEHWHEEL, "tilt wheel"}})
            for (int notch : {-WHEEL_DELTA, WHEEL_DELTA})
                v.push_back(onControl(std::string("a ") + wheel + " notch " + (notch < 0 ? "down" : "up"),
                                      [message = message, notch](Control* c) {
                                          POINT at{5, 5};
                                          ClientToScreen(c->getHandle(), &at);
                                          SendMessageW(c->getHandle(), message,
                                                       MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(notch))),
                                                       MAKELPARAM(at.x, at.y));
                                      }));
        return v;
    }();
    return ops;
}

// The cases of `rows`: each state a sample made by the integer table's
// widget sample (support/ContentCalls.h) with the row's style and the
// state's bits, filled or not, then prepared.
inline std::deque<Case> widgetCases(const std::vector<Row>& rows,
                                    std::vector<const content::Content*> layers = {&content::widgetsContent()}) {
    std::deque<Case> cases;
    for (const Row& row : rows)
        for (const State& state : row.states) {
            auto make = row.make;
            const int style = row.style | state.bits;
            auto prepare = state.prepare;
            LimitSample sample =
                api_calls::widgetLimit([make, style](Composite* holder) { return make(holder, style); },
                                       state.filled ? layers : std::vector<const content::Content*>{});
            auto made = sample.make;
            sample.make = [made, prepare](api_calls::Fixture& f) {
                Ref<Object> o = made(f);
                if (prepare) {
                    prepare(dynamic_cast<Widget*>(o.get()));
                    if (Control* c = controlOf(o.get())) content::layOutAndPaint(c);
                }
                return o;
            };
            cases.push_back({row.className + " [" + state.name + "]", row.className, std::move(sample),
                             &widgetOrdinary(), !state.extremes, state.pristine || !state.filled});
        }
    return cases;
}

}  // namespace sample_states
