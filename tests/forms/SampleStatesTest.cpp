// Every class of the forms library in every state that changes what its
// operations compute: without and with text, docked to fill its parent, with
// each property its sizes, layouts and scrolling read (border styles, lines,
// scroll bars, its size from its text, a scroll area scrolled to its end or
// as large as int holds). The integer table's calls (LimitCalls.inc) run on
// each state, then a paint, keys, line and page steps and wheel notches sent
// to its window (support/SampleStates.h); after each, every bar of the window
// must stand inside its range. Messages that name a record sent without it
// come last. One run, one CTest entry.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>

#include "FormsMade.h"
#include "FormsSamples.h"
#include "support/SampleStates.h"

#include "LimitCalls.inc"
#include "SampleStateProperties.inc"

using namespace api_calls;
using namespace api_calls::forms_made;
using namespace forms;
using namespace sample_states;

namespace {

// Thirty copies of one 56-character line, each ending in CRLF, 1740 characters in all: enough
// lines to outgrow any sample's height, so a label sized to it and a multiline box scrolled to its
// end have something to scroll over.
const std::string kLines = [] {
    std::string t;
    for (int i = 0; i < 30; ++i) t += "alpha beta gamma delta epsilon zeta eta theta iota kappa\r\n";
    return t;
}();

// One state of a class: how each freshly made control is set up before the integer table's calls
// and the ordinary operations run on it.
struct FormsState {
    std::string name;
    // problems() matches these names against the properties each class's computations read, so a
    // state must list every property its preparation sets.
    std::vector<std::string> properties;  // those it sets
    // Runs after the text is set and before the first layout; a null value leaves the control as
    // its factory made it.
    std::function<void(control::Control*)> prepare = nullptr;
    // When true the control gets the text "abc" before prepare and its sample count is 3; false
    // gives the "empty" state with no text and a count of 0.
    bool filled = true;
    // Passed negated into the state's Case; of the states built below, only "scroll area at
    // INT_MAX" sets it.
    bool extremes = false;
};

// A class by its qualified name, the factory for its samples, and the states each sample is made
// in; the name must equal the subject's name in limitSubjects for problems() to find the row.
struct FormsRow {
    std::string className;
    kit::Ref<control::Control> (*make)();
    std::vector<FormsState> states;
};

// Wraps placed<T> in a function whose type fits FormsRow::make, so rows can hold it as a plain
// function pointer.
template <class T>
kit::Ref<control::Control> placedControl() {
    return placed<T>();
}
template <class T>
kit::Ref<control::Control> ownForm() {
    return hiddenForm<T>();
}
// ErrForm takes a text when it is built, so it gets its own factory instead of ownForm.
kit::Ref<control::Control> errForm() { return hiddenForm<application::ErrForm>("error text"); }

// Lets a state's preparation take the row's own type; dynamic_cast gives null for a control that
// is not a T, so such a state belongs only on rows whose class is T or derives from it.
template <class T>
std::function<void(control::Control*)> as(std::function<void(T*)> body) {
    return [body](control::Control* c) { body(dynamic_cast<T*>(c)); };
}

// Fill docking sizes the control to its parent's client area at the next layout.
void docked(control::Control* c) { c->setDock(control::DockStyle::Fill); }

// Every bar of the window inside its range.
std::string barsOfWindowInRange(HWND w) {
    for (const auto& [bar, name] : {std::pair<int, const char*>{SB_VERT, "vertical"}, {SB_HORZ, "horizontal"}}) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        // GetScrollInfo fails for a bar the window does not have, and that bar is skipped rather
        // than reported.
        if (!GetScrollInfo(w, bar, &info)) continue;
        if (info.nPos < info.nMin || info.nPos > info.nMax)
            return std::string(name) + " bar at " + std::to_string(info.nPos) + ", outside " +
                   std::to_string(info.nMin) + ".." + std::to_string(info.nMax);
    }
    // Empty means both bars passed; otherwise the text names the bar, e.g. a vertical position of
    // 5 in 0..3 gives "vertical bar at 5, outside 0..3".
    return {};
}

// A message sent (or a key posted) to the control's window, then the
// library's messages pumped and the bars checked.
Ordinary toWindow(std::string name, std::function<void(HWND)> body) {
    return {std::move(name), [body](Object* o) -> std::string {
                auto* c = dynamic_cast<control::Control*>(o);
                // A control disposed by an earlier operation has no window left to send to, so the
                // operation passes without sending.
                if (!c || c->isDisposed()) return {};
                body(c->getHandle());
                bool keepGoing = true;
                // Pumped so posted keys, and whatever their handlers post in turn, are handled
                // before the bars are read.
                application::Application::pumpPending(keepGoing);
                // The message itself may have disposed the control, whose handle is then not read.
                return c->isDisposed() ? std::string() : barsOfWindowInRange(c->getHandle());
            }};
}

const std::vector<Ordinary>& formsOrdinary() {
    // Built once on first call; every Case holds this one vector by address.
    static const std::vector<Ordinary> ops = [] {
        // The layout and paint comes first and reports nothing itself; any failure it causes shows
        // in the calls that follow.
        std::vector<Ordinary> v = {{"a layout and paint", [](Object* o) -> std::string {
                                        if (auto* c = dynamic_cast<control::Control*>(o)) exercise(*c);
                                        return {};
                                    }}};
        for (const auto& [key, name] : std::vector<std::pair<WPARAM, const char*>>{{VK_DOWN, "Down"},
                                                                                   {VK_NEXT, "Page Down"},
                                                                                   {VK_END, "End"},
                                                                                   {VK_HOME, "Home"},
                                                                                   {VK_RIGHT, "Right"},
                                                                                   {VK_SPACE, "Space"},
                                                                                   {VK_TAB, "Tab"}})
            v.push_back(toWindow(std::string("the key ") + name, [key = key](HWND w) {
                // The control takes focus as it would under a user's key press; the keys are then
                // posted straight to its window.
                SetFocus(w);
                // An lParam of 1 is a repeat count of one; the key-up below also sets the
                // previous-state and transition bits that a release carries.
                PostMessageW(w, WM_KEYDOWN, key, 1);
                PostMessageW(w, WM_KEYUP, key, 0xC0000001);
            }));
        // Ten operations: five step codes on each bar, named by the code's number, e.g.
        // SB_PAGEDOWN sent as WM_VSCROLL is "vertical step 3".
        for (UINT message : {WM_VSCROLL, WM_HSCROLL})
            for (WPARAM code : {SB_LINEDOWN, SB_PAGEDOWN, SB_BOTTOM, SB_LINEUP, SB_TOP})
                v.push_back(
                    toWindow((message == WM_VSCROLL ? "vertical step " : "horizontal step ") + std::to_string(code),
                             [message, code](HWND w) { SendMessageW(w, message, code, 0); }));
        for (int notch : {-WHEEL_DELTA, WHEEL_DELTA})
            v.push_back(toWindow(notch < 0 ? "a wheel notch down" : "a wheel notch up", [notch](HWND w) {
                // The signed distance goes in the high word: -120 passes through SHORT to WORD as
                // 0xFF88, which the window reads back as -120; the low word 0 means no keys held.
                SendMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(notch))), 0);
            }));
        // What any program can send: a message naming a record (a
        // notification, an item to draw or measure, a help request, a new
        // place or its limits, a style change) without it. There is nothing
        // to read: it is answered 0.
        for (const auto& [message, name] :
             std::vector<std::pair<UINT, const char*>>{{WM_NOTIFY, "WM_NOTIFY"},
                                                       {WM_DRAWITEM, "WM_DRAWITEM"},
                                                       {WM_MEASUREITEM, "WM_MEASUREITEM"},
                                                       {WM_HELP, "WM_HELP"},
                                                       {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
                                                       {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
                                                       {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
                                                       {WM_STYLECHANGED, "WM_STYLECHANGED"}})
            v.push_back({std::string(name) + " without its record", [message = message](Object* o) -> std::string {
                             auto* c = dynamic_cast<control::Control*>(o);
                             // Same guard as toWindow, but with no pump and no bar check: only the
                             // answer is judged, and any nonzero one fails, e.g. "answered 1".
                             if (!c || c->isDisposed()) return {};
                             // GWL_STYLE is negative; going through LONG_PTR keeps its sign bits
                             // in WPARAM, so WM_STYLECHANGED names the style field while its
                             // lParam record stays 0.
                             const auto which = static_cast<WPARAM>(static_cast<LONG_PTR>(GWL_STYLE));
                             const LRESULT r =
                                 SendMessageW(c->getHandle(), message, message == WM_STYLECHANGED ? which : 0, 0);
                             return r == 0 ? std::string() : "answered " + std::to_string(r);
                         }});
        return v;
    }();
    return ops;
}

// A scroll area larger than the control, scrolled to its end.
void scrolledToEnd(control::Control* c) {
    // Only scrollable controls get the 2000 by 2000 area; other controls are just laid out and
    // sent the two steps.
    if (auto* s = dynamic_cast<control::ScrollableControl*>(c)) s->setScrollSize({2000, 2000});
    // Laid out first so the bars carry the area's range when the SB_BOTTOM steps arrive.
    exercise(*c);
    SendMessageW(c->getHandle(), WM_VSCROLL, SB_BOTTOM, 0);
    SendMessageW(c->getHandle(), WM_HSCROLL, SB_BOTTOM, 0);
}
void scrollAreaAtItsLargest(control::Control* c) {
    // The largest area int holds on both axes, then the same scroll to its end as scrolledToEnd.
    if (auto* s = dynamic_cast<control::ScrollableControl*>(c)) s->setScrollSize({INT_MAX, INT_MAX});
    scrolledToEnd(c);
}
void textToEnd(control::Control* c) {
    // Called only from the text rows' states, whose controls are TextBoxBase.
    auto* t = dynamic_cast<textbox::TextBoxBase*>(c);
    t->setText(kLines);
    // A selection start at the text's length puts the caret after the last character;
    // EM_SCROLLCARET then scrolls the box until the caret shows.
    t->setSelectionStart(t->textLength());
    SendMessageW(t->getHandle(), EM_SCROLLCARET, 0, 0);
}

// Every class gets these three states, in this order, followed by its own: "empty" has no text,
// "filled" has "abc", "docked to fill" adds Fill docking.
std::vector<FormsState> controlStates(std::vector<FormsState> own = {}) {
    std::vector<FormsState> s = {{"empty", {}, nullptr, false}, {"filled"}, {"docked to fill", {"Dock"}, docked}};
    s.insert(s.end(), own.begin(), own.end());
    return s;
}

std::vector<FormsState> scrollStates(std::vector<FormsState> own = {}) {
    // The two scroll states go after the class's own, giving the order empty, filled, docked, own,
    // scrolled to its end, at INT_MAX.
    return controlStates([&] {
        own.push_back({"scrolled to its end", {"ScrollSize"}, scrolledToEnd});
        own.push_back({"scroll area at INT_MAX", {"ScrollSize"}, scrollAreaAtItsLargest, true, true});
        return own;
    }());
}

// Forms get the scroll states plus one state per border style, each named like "border Sizable".
std::vector<FormsState> formStates() {
    std::vector<FormsState> s = scrollStates();
    for (const auto& [style, name] :
         {std::pair<form::FormBorderStyle, const char*>{form::FormBorderStyle::None, "None"},
          {form::FormBorderStyle::FixedToolWindow, "FixedToolWindow"},
          {form::FormBorderStyle::Sizable, "Sizable"}})
        s.push_back({std::string("border ") + name, {"FormBorderStyle"}, as<form::Form>([style = style](form::Form* f) {
                         f->setFormBorderStyle(style);
                     })});
    return s;
}

// Text boxes add multiline at its end, multiline with both bars at its end, and no border; the
// first two end up holding kLines instead of "abc", because textToEnd runs after the text is set.
std::vector<FormsState> textStates() {
    using textbox::TextBoxBase;
    return controlStates({
        {"multiline, at its end",
         {"Multiline"},
         [](control::Control* c) {
             dynamic_cast<TextBoxBase*>(c)->setMultiline(true);
             textToEnd(c);
         }},
        {"multiline, both bars, at its end",
         {"Multiline", "ScrollBars"},
         [](control::Control* c) {
             auto* t = dynamic_cast<TextBoxBase*>(c);
             t->setMultiline(true);
             t->setScrollBars(textbox::ScrollBars::Both);
             textToEnd(c);
         }},
        {"no border", {"BorderStyle"}, as<TextBoxBase>([](TextBoxBase* t) {
             t->setBorderStyle(control::BorderStyle::None);
         })},
    });
}

// Built once; problems() finds rows by className, and their states must cover every property
// computationProperties lists for the class.
const std::vector<FormsRow>& rows() {
    static const std::vector<FormsRow> r = {
        {"forms::application::ErrForm", errForm, formStates()},
        {"forms::button::Button", placedControl<button::Button>, controlStates()},
        {"forms::button::ButtonBase", placedControl<button::ButtonBase>, controlStates()},
        {"forms::button::CheckBox", placedControl<button::CheckBox>, controlStates()},
        {"forms::button::RadioButton", placedControl<button::RadioButton>, controlStates()},
        {"forms::control::ContainerControl", placedControl<control::ContainerControl>, scrollStates()},
        {"forms::control::Control", placedControl<control::Control>, controlStates()},
        {"forms::form::Form", ownForm<form::Form>, formStates()},
        {"forms::form::MdiClient", placedControl<form::MdiClient>,
         controlStates({{"single border", {"BorderStyle"}, as<form::MdiClient>([](form::MdiClient* m) {
                             m->setBorderStyle(control::BorderStyle::FixedSingle);
                         })}})},
        {"forms::label::Label", placedControl<label::Label>,
         controlStates({{"sized to a long text", {"AutoSize"}, as<label::Label>([](label::Label* l) {
                             l->setAutoSize(true);
                             l->setText(kLines);
                         })},
                        {"3D border", {"BorderStyle"}, as<label::Label>([](label::Label* l) {
                             l->setBorderStyle(control::BorderStyle::Fixed3D);
                         })}})},
        {"forms::textbox::TextBox", placedControl<textbox::TextBox>, textStates()},
        {"forms::textbox::TextBoxBase", placedControl<textbox::TextBoxBase>, textStates()},
    };
    return r;
}

// Classes of the table that are no control: their samples are the integer
// table's own, in the one state they have.
const std::map<std::string, std::string>& stateless() {
    // Each text says why the class has no states; a subject without a row passes problems() only
    // if it is named here.
    static const std::map<std::string, std::string> s = {
        {"forms::drawing::CommonGraphics", "a drawing context: its integer table draws on it at every value"},
        {"forms::drawing::Graphics", "a drawing context: its integer table draws on it at every value"},
        {"forms::drawing::MemoryGraphics", "a drawing context: its integer table draws on it at every value"},
        {"forms::menu::MenuItem", "an item of a native menu: its index is its only number, tried by the table"},
        {"forms::base::WaitHandle",
         "an event: its only numbers are waits, tried by the table on a set one (one not set waits as long as told)"},
    };
    return s;
}

const std::deque<Case>& cases() {
    // One Case per row and state in the order rows() lists them, each named like
    // "forms::label::Label [3D border]".
    static const std::deque<Case> c = [] {
        std::deque<Case> all;
        for (const FormsRow& row : rows())
            for (const FormsState& state : row.states) {
                LimitSample s;
                // The factory holds a copy of the state, so each call to make builds a fresh
                // sample set up the same way.
                s.make = [make = row.make, state](Fixture&) -> Ref<Object> {
                    kit::Ref<control::Control> made = make();
                    // The text comes before prepare, so a state that sets its own text (kLines)
                    // replaces "abc".
                    if (state.filled) made->setText("abc");
                    if (state.prepare) state.prepare(made.get());
                    // Laid out once after setup, so the calls begin on a control that has been
                    // laid out.
                    exercise(*made);
                    return made;
                };
                // The length of "abc"; 0 for the unfilled sample.
                s.count = state.filled ? 3 : 0;
                // These hooks all cast to Control, which is what every row's factory returns.
                s.exercise = [](Object* o) { exercise(dynamic_cast<control::Control&>(*o)); };
                s.dispose = [](Object* o) { dynamic_cast<control::Control*>(o)->dispose(); };
                s.alive = [](Object* o) { return !dynamic_cast<control::Control*>(o)->isDisposed(); };
                // The last two arguments carry the negated extremes and filled flags of the state.
                all.push_back({row.className + " [" + state.name + "]", row.className, std::move(s), &formsOrdinary(),
                               !state.extremes, !state.filled});
            }
        return all;
    }();
    return c;
}

// A class with no row, a property the class's computations read with no
// state that sets it.
std::vector<std::string> problems() {
    // Empty when every class is covered; the first test joins the lines and expects "".
    std::vector<std::string> found;
    for (const Subject& subject : limitSubjects) {
        const FormsRow* row = nullptr;
        for (const FormsRow& r : rows())
            if (r.className == subject.name) row = &r;
        if (!row) {
            // A class with neither a row nor a stateless entry is reported once, and its
            // properties are not checked.
            if (!stateless().count(subject.name)) found.push_back("no states of " + subject.name);
            continue;
        }
        auto props = computationProperties.find(subject.name);
        // A class not listed in computationProperties has nothing further to check.
        if (props == computationProperties.end()) continue;
        for (const std::string& p : props->second) {
            bool set = false;
            // A property counts as set if any one state lists it; e.g. Label's "AutoSize" is
            // covered by "sized to a long text".
            for (const FormsState& st : row->states)
                set = set || std::find(st.properties.begin(), st.properties.end(), p) != st.properties.end();
            if (!set) found.push_back(subject.name + " has no state that sets " + p);
        }
    }
    return found;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time ("fixed on another branch": the entry goes once that branch
// has landed, and the test says so), and open ones with their reason.
const std::vector<supervised::Pending>& pendingStates() {
    // No entries, so expectClean accepts no fault in the "states" run.
    static const std::vector<supervised::Pending> p = {};
    return p;
}

// Runs during static initialization, before main, so the "states" run is already in
// supervised::runs() when the harness starts.
const bool registered = [] {
    supervised::runs()["states"] = [] { return stateSteps(cases(), limitCalls, 0, 1); };
    return true;
}();

}  // namespace

// lines() joins the found problems; any one of them makes the text non-empty and fails with it
// shown.
TEST(FormsStates, EveryClassHasAStateForEveryPropertyItsComputationsRead) { EXPECT_EQ(lines(problems()), ""); }

// Judges the outcome of the registered "states" run against pendingStates().
TEST(FormsStates, EveryCallAndOrdinaryOperationEndsInAnAnswer) { supervised::expectClean("states", pendingStates()); }

// The supervised harness's main takes the place of gtest's default one.
int main(int argc, char** argv) { return supervised::main(argc, argv); }
