/*
 * Tests how controls form a tree of parents and children, and how that tree meets the system
 * windows behind it. Each test builds a form and child controls through the small helpers here. It
 * then drives them either through the controls' own methods or by sending window messages straight
 * to their handles, and checks bounds, events, inherited values and window state. Handlers are
 * tied to events through handler lists that take a context pointer and a plain function. That is
 * why the helpers and test structs keep a stable address for as long as their handlers stay
 * registered.
 */
#include "FormsTestSupport.h"

#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "forms/base/FormsException.h"
#include "forms/button/Button.h"
#include "forms/control/ContainerControl.h"
#include "forms/control/DragDrop.h"
#include "forms/menu/ContextMenu.h"
#include "forms/textbox/TextBox.h"

using namespace forms;
using control::Anchor;
using control::Bounds;
using control::Control;
using control::DockStyle;
using formstest::Counter;
using formstest::pump;

namespace {

// Makes a plain control, gives it the bounds b and appends it to parent's list, so each call lands
// after the children already added; the default 10 by 10 box at the origin suits tests that only
// care about the tree.
kit::Ref<Control> child(Control& parent, Bounds b = {0, 0, 10, 10}) {
    kit::Ref<Control> c = kit::make<Control>();
    c->setBounds(b.x, b.y, b.width, b.height);
    parent.controls().add(c.get());
    return c;
}

// Fixture for every test below except the font test; the setup and teardown come from the shared
// forms test base.
class ControlTree : public formstest::FormsTest {};

// Writes the names of events, in the order they are raised, into one log.
struct EventLog {
    // Event names in the order their handlers ran; a name is pushed each time its event is raised,
    // so repeats show up as duplicates.
    std::vector<std::string> names;
    // Registers a handler on list whose context is a Note naming this log; the note is stored
    // first so that the address handed to the list is the final one.
    template <typename Sender, typename Args>
    void watch(event::HandlerList<Sender, Args>& list, std::string name) {
        notes_.push_back({this, std::move(name)});
        list.add(&notes_.back(), [](void* self, Sender*, Args&) {
            auto* n = static_cast<Note*>(self);
            n->log->names.push_back(n->name);
        });
    }

private:
    // Context for one watched event: the log to write to and the name to write.
    struct Note {
        EventLog* log;
        std::string name;
    };
    std::deque<Note> notes_;  // addresses stay put while handlers hold them
};

// True when the control's window carries WS_EX_RTLREADING among its extended styles; this reads
// the window itself rather than the control's property, so it checks what reached the system.
bool readsRightToLeft(const Control& c) { return (GetWindowLongPtrW(c.handle(), GWL_EXSTYLE) & WS_EX_RTLREADING) != 0; }

}  // namespace

// Children are listed in the order added, and removing one closes the gap: after b leaves, c moves
// from index 2 to index 1.
TEST_F(ControlTree, ChildrenKeepTheirOrderBeforeAndAfterTheWindowExists) {
    auto f = shownForm();
    auto a = child(*f), b = child(*f), c = child(*f);
    f->controls().remove(b.get());
    ASSERT_EQ(f->controls().length(), 2u);
    EXPECT_EQ(f->controls().at(0), a.get());
    EXPECT_EQ(f->controls().at(1), c.get());
    EXPECT_EQ(b->parent(), nullptr);

    // Showing the form creates the child windows; their system parent must be the form's window
    // and the list order must not change.
    f->show();
    ASSERT_TRUE(a->handle() && c->handle());
    EXPECT_EQ(GetParent(a->handle()), f->handle());
    auto items = f->controls().items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].get(), a.get());
    EXPECT_EQ(items[1].get(), c.get());
    EXPECT_EQ(c->childIndex(), 1);

    // Removing a child destroys its window; the object can be added again.
    HWND old = a->handle();
    f->controls().remove(a.get());
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(f->controls().length(), 1u);
    f->controls().add(a.get());
    // Adding it back to a parent that has a window makes a fresh window for it straight away.
    EXPECT_TRUE(a->handle());
    EXPECT_EQ(f->controls().length(), 2u);
}

// Docking is applied in list order, and each docked child takes its strip from what is left of the
// client area.
TEST_F(ControlTree, DockingFillsTheDisplayRectangleInListOrderAndFollowsResizes) {
    auto f = shownForm(300, 200);
    auto top = child(*f, {0, 0, 10, 30}), left = child(*f, {0, 0, 50, 10}), fill = child(*f);
    top->setDock(DockStyle::Top);
    left->setDock(DockStyle::Left);
    fill->setDock(DockStyle::Fill);
    f->show();
    // Worked numbers for a 300 by 200 client area: top keeps its height 30 and spans the width;
    // left gets 200 − 30 = 170 high below it; fill gets the rest, 300 − 50 = 250 wide from x 50.
    EXPECT_EQ(top->bounds(), (Bounds{0, 0, 300, 30}));
    EXPECT_EQ(left->bounds(), (Bounds{0, 30, 50, 170}));
    EXPECT_EQ(fill->bounds(), (Bounds{50, 30, 250, 170}));

    // At 400 by 300 the same rules give left a height of 300 − 30 = 270 and fill a width of 400 −
    // 50 = 350.
    f->setClientSize(400, 300);
    EXPECT_EQ(top->bounds(), (Bounds{0, 0, 400, 30}));
    EXPECT_EQ(left->bounds(), (Bounds{0, 30, 50, 270}));
    EXPECT_EQ(fill->bounds(), (Bounds{50, 30, 350, 270}));

    // A hidden docked child takes no space; showing it lays the parent out again.
    left->setVisible(false);
    // With left hidden, fill starts at x 0 and spans the whole width of 400.
    EXPECT_EQ(fill->bounds(), (Bounds{0, 30, 400, 270}));
    left->setVisible(true);
    EXPECT_EQ(fill->bounds(), (Bounds{50, 30, 350, 270}));

    // Undocking clears the docked state without another pass.
    Counter layouts;
    // Layout events are only counted from here on, so the count shows whether undocking ran a
    // layout pass.
    formstest::count(f->layout, layouts);
    left->setDock(DockStyle::None);
    EXPECT_FALSE(left->has(control::CBits::Docked));
    EXPECT_EQ(layouts.count, 0);
}

// Each anchored edge keeps its distance to the same edge of the parent when the parent grows from
// 300 by 200 to 400 by 300.
TEST_F(ControlTree, AnchoredChildrenKeepTheirDistancesToTheAnchoredEdges) {
    auto f = shownForm(300, 200);
    struct Case {
        Anchor anchor;
        Bounds before, after;
    };
    // Bottom|Right: the box 250..290 by 150..190 sits 10 from the right and bottom edges, so after
    // the resize it sits at 400 − 10 − 40 = 350 and 300 − 10 − 40 = 250. Left and right anchors
    // together stretch the width by the 100 added, from 280 to 380. No anchor at all keeps the box
    // where it was.
    const Case cases[] = {
        {Anchor::TopLeft, {10, 10, 40, 40}, {10, 10, 40, 40}},
        {Anchor::Bottom | Anchor::Right, {250, 150, 40, 40}, {350, 250, 40, 40}},
        {Anchor::Top | Anchor::Left | Anchor::Right, {10, 10, 280, 20}, {10, 10, 380, 20}},
        {Anchor::All, {10, 10, 280, 180}, {10, 10, 380, 280}},
        {Anchor::None, {100, 100, 20, 20}, {100, 100, 20, 20}},
    };
    std::vector<kit::Ref<Control>> made;
    for (const Case& c : cases) {
        // The anchor is set before the form is shown, so the distances are measured against the
        // 300 by 200 client area.
        made.push_back(child(*f, c.before));
        made.back()->setAnchor(c.anchor);
    }
    f->show();
    f->setClientSize(400, 300);
    // The index is printed so that a failure names the case.
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->bounds(), cases[i].after) << "case " << i;
}

// A child placed at the far ends of the coordinates is added, anchored and
// laid out without its sums overflowing: the distances and places are worked
// out wide and kept within what a coordinate holds.
TEST_F(ControlTree, ChildrenAtTheFarEndsOfTheCoordinatesAreAnchoredWithoutOverflow) {
    // Each place below makes x + width or y + height go past the int range, for example Max − 5 +
    // 100.
    constexpr int Max = std::numeric_limits<int>::max(), Min = std::numeric_limits<int>::min();
    const Bounds places[] = {{Max - 5, Max - 5, 100, 100}, {Min, Min, Max, Max}, {Max, 0, Max, 10}};
    for (const Bounds& b : places)
        for (Anchor a : {Anchor::Bottom | Anchor::Right, Anchor::All}) {
            // The trace names the bounds and anchor of the failing combination, because the loop
            // runs six of them.
            SCOPED_TRACE(testing::Message() << b.x << ", " << b.y << ", " << b.width << ", " << b.height << " anchor "
                                            << static_cast<int>(a));
            // A fresh form for each combination, so no earlier extreme child affects the next
            // layout.
            auto f = shownForm(300, 200);
            kit::Ref<Control> c = kit::make<Control>();
            c->setBounds(b.x, b.y, b.width, b.height);
            c->setAnchor(a);
            f->controls().add(c.get());  // the distances to the edges are taken here
            f->show();
            f->setClientSize(350, 250);  // and used here
            // Stretching by 50 in each direction must not wrap a size into a negative number; only
            // the sign is checked, since the exact clamped values are the control's business.
            EXPECT_GE(c->bounds().width, 0);
            EXPECT_GE(c->bounds().height, 0);
        }
}

// While layout is suspended, a requested pass raises no layout event; resuming with true runs
// exactly one pass.
TEST_F(ControlTree, SuspendedLayoutWaitsForResume) {
    auto f = shownForm();
    f->show();
    Counter layouts;
    formstest::count(f->layout, layouts);
    f->suspendLayout();
    f->performLayout(nullptr, true);
    EXPECT_EQ(layouts.count, 0);
    f->resumeLayout(true);
    EXPECT_EQ(layouts.count, 1);
}

// Before a window exists, bounds and text are kept in the control object itself.
TEST_F(ControlTree, PropertiesLiveInTheObjectUntilTheWindowExists) {
    kit::Ref<Control> c = kit::make<Control>();
    // A negative width of −5 is stored as 0, while the other three values pass through, giving {3,
    // 4, 0, 7} and a client size of 0 by 7.
    c->setBoundsCore(3, 4, -5, 7, control::BoundsSpecified::All);
    EXPECT_EQ(c->bounds(), (Bounds{3, 4, 0, 7}));
    EXPECT_EQ(c->clientSize(), (control::Size{0, 7}));
    Counter texts;
    formstest::count(c->textChanged, texts);
    c->setText("before");
    EXPECT_EQ(texts.count, 0);  // no window, no event

    // Once it is added and shown, the window is made with the text the object held.
    auto f = shownForm();
    f->controls().add(c.get());
    f->show();
    ASSERT_TRUE(c->handle());
    EXPECT_EQ(c->text(), "before");
    // Text set straight on the window is what text() returns afterwards, and that change raises
    // textChanged once.
    SetWindowTextW(c->handle(), L"typed");  // the window is the truth now
    EXPECT_EQ(c->text(), "typed");
    EXPECT_EQ(texts.count, 1);

    // Moving only x keeps y and the size.
    c->setBoundsCore(9, 99, 99, 99, control::BoundsSpecified::X);
    EXPECT_EQ(c->bounds(), (Bounds{9, 4, 0, 7}));
}

// A child with no colour of its own takes its parent's background colour, down through nested
// controls.
TEST_F(ControlTree, AmbientColourChangesReachEveryInheritingDescendant) {
    auto red = shownForm(), blue = shownForm();
    red->setBackColor(control::Color::fromRgb(RGB(255, 0, 0)));
    blue->setBackColor(control::Color::fromRgb(RGB(0, 0, 255)));
    // c and its two children are built with no parent first, so the inherited colour is only fixed
    // when c joins red.
    kit::Ref<Control> c = kit::make<Control>(), inner = kit::make<Control>(), own = kit::make<Control>();
    c->controls().add(inner.get());
    c->controls().add(own.get());
    own->setBackColor(control::Color::fromRgb(RGB(0, 255, 0)));
    red->controls().add(c.get());
    // inner has no colour of its own, so it reports red through c, which has none either.
    EXPECT_EQ(inner->backColor().toRgb(), RGB(255, 0, 0));

    Counter onC, onInner, onOwn;
    formstest::count(c->backColorChanged, onC);
    formstest::count(inner->backColorChanged, onInner);
    formstest::count(own->backColorChanged, onOwn);
    // Moving c from red to blue changes the colour that c and inner inherit, so each raises once;
    // own holds its green and raises nothing.
    blue->controls().add(c.get());
    EXPECT_EQ(onC.count, 1);
    EXPECT_EQ(onInner.count, 1);
    EXPECT_EQ(onOwn.count, 0);
    EXPECT_EQ(inner->backColor().toRgb(), RGB(0, 0, 255));
    // A control with no parent and no colour of its own reports the system's button face colour.
    EXPECT_EQ(kit::make<Control>()->backColor().toRgb(), GetSysColor(COLOR_BTNFACE));
}

// Failures to create a window, and adding a top level window as a child, throw FormsException with
// fixed messages.
TEST_F(ControlTree, ADisposedControlCannotMakeAWindowAndTopLevelsAreNoChildren) {
    kit::Ref<Control> c = kit::make<Control>();
    // Once disposed, asking for a window must throw rather than make one.
    c->dispose();
    try {
        c->createHandle();
        FAIL() << "created a window";
    } catch (const base::FormsException& e) {
        EXPECT_STREQ(e.what(), "Control creation failure");
    }
    auto f = shownForm(), g = shownForm();
    // A form cannot become another form's child; the refused add leaves g with no parent.
    EXPECT_THROW(f->controls().add(g.get()), base::FormsException);
    EXPECT_EQ(g->parent(), nullptr);

    // A live control whose window the system refuses is named in the failure.
    struct Unmakeable : Control {
        // Asks for a window class that is not registered, with no parent and without WS_CHILD, so
        // the system refuses to create the window.
        void createParams(control::CreateParams& cp) override {
            Control::createParams(cp);
            cp.className = "FORMS_NoSuchClass";
            cp.parent = nullptr;
            cp.style &= ~static_cast<uint32_t>(WS_CHILD);
        }
    };
    kit::Ref<Unmakeable> u = kit::make<Unmakeable>();
    // The name given here is added in parentheses to the failure message.
    u->setName("ok");
    try {
        u->createHandle();
        FAIL() << "created a window";
    } catch (const base::FormsException& e) {
        EXPECT_STREQ(e.what(), "Control creation failure (ok)");
    }
}

// Two controls without windows are unequal unless they are the same object; once a window exists,
// compareControl of a control with itself gives 0.
TEST_F(ControlTree, ControlsAreEqualByTheirWindowsOnceTheyHaveThem) {
    kit::Ref<Control> a = kit::make<Control>(), b = kit::make<Control>();
    EXPECT_FALSE(a->opEquals(b.get()));
    EXPECT_TRUE(a->opEquals(a.get()));
    kit::Ref<kit::Object> plain = kit::make<kit::Object>();
    EXPECT_FALSE(a->opEquals(plain.get()));
    // A plain object is no control, so it is unequal and opCmp places the control before it with
    // −1.
    EXPECT_EQ(a->opCmp(plain.get()), -1);
    auto f = shownForm();
    f->controls().add(a.get());
    f->show();
    ASSERT_TRUE(a->handle());
    EXPECT_EQ(a->compareControl(*a), 0);
    EXPECT_FALSE(a->opEquals(b.get()));  // b has no window
}

// A click is raised only when the left button went down in the control and came up over its own
// client area.
TEST_F(ControlTree, ClicksNeedPressAndReleaseInsideTheControl) {
    auto f = shownForm();
    auto c = child(*f, {10, 10, 100, 50});
    // inner covers x 60..80 and y 0..20 of c, so a release at (65, 5) lands over the child rather
    // than over c.
    auto inner = child(*c, {60, 0, 20, 20});
    f->show();
    Counter clicks, ups;
    formstest::count(c->click, clicks);
    formstest::count(c->mouseUp, ups);
    HWND w = c->handle();
    struct Case {
        POINT down, up;
        bool pressedHere;
        int clicks;
    };
    // Released outside, over a child, or never pressed here: no click.
    const Case cases[] = {
        {{5, 5}, {5, 5}, true, 1}, {{5, 5}, {150, 5}, true, 0}, {{5, 5}, {65, 5}, true, 0}, {{5, 5}, {5, 5}, false, 0}};
    for (const Case& k : cases) {
        // Reset for each case so the count is per case, while ups keeps adding up across all four.
        clicks.count = 0;
        if (k.pressedHere) SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(k.down.x, k.down.y));
        SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(k.up.x, k.up.y));
        EXPECT_EQ(clicks.count, k.clicks) << k.up.x << "," << k.up.y;
    }
    // mouseUp is raised for every one of the four releases, whether or not a click followed.
    EXPECT_EQ(ups.count, 4);
}

// The repeat count in the low word of WM_KEYDOWN's lParam sets how many times keyDown is raised
// for one message.
TEST_F(ControlTree, RepeatedKeyDownsRaiseOncePerRepeatAndHandledKeysStopThere) {
    auto f = shownForm();
    auto c = child(*f);
    f->show();
    struct Log {
        int downs = 0;
        bool handle = false;
    } log;
    // The handler counts each raise and marks the key handled when log.handle is set.
    c->keyDown.add(&log, [](void* self, Control*, event::KeyEventArgs& e) {
        auto* l = static_cast<Log*>(self);
        ++l->downs;
        e.handled = l->handle;
    });
    // The lParam of 3 carries a repeat count of 3, so the handler runs three times.
    SendMessageW(c->handle(), WM_KEYDOWN, 'A', 3);
    EXPECT_EQ(log.downs, 3);  // one argument object, three calls
    // A repeat count of 0 raises nothing, so downs stays at 3.
    SendMessageW(c->handle(), WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(log.downs, 3);
    log.handle = true;
    // When the handler marks the key handled, the message returns 0.
    EXPECT_EQ(SendMessageW(c->handle(), WM_KEYDOWN, 'A', 1), 0);
}

namespace {
// A scrollable control with a vertical bar and a scroll extent 500 high, used to check scroll
// positions.
struct Scroller : control::ScrollableControl {
    Scroller() {
        setStyle(style() | WS_VSCROLL);
        setScrollSize({0, 500});
    }
};
}  // namespace

// Scroll messages move the position within the extent, and a wheel notch moves it by lines whose
// height is the base height of 13.
TEST_F(ControlTree, ScrollRequestsMoveWithinTheExtentAndTheWheelByLinesOfTheBaseHeight) {
    auto f = shownForm(300, 300);
    kit::Ref<Scroller> s = kit::make<Scroller>();
    f->controls().add(s.get());
    f->show();
    // A client height of 200 with an extent of 500 leaves positions 0 to 500 − 200 = 300.
    s->setClientSize(100, 200);
    s->setVisible(false);
    // Hiding and showing it again sets up the bars at the new client size.
    s->setVisible(true);  // the bars are set up when it is shown
    struct Step {
        WORD code;
        int position;
    };
    // Extent 500 and page 200: the last position is 300.
    const Step steps[] = {{SB_PAGEDOWN, 200}, {SB_PAGEDOWN, 300}, {SB_LINEDOWN, 300}, {SB_LINEUP, 287},
                          {SB_TOP, 0},        {SB_LINEUP, 0},     {SB_BOTTOM, 300},   {SB_PAGEUP, 100}};
    for (const Step& st : steps) {
        SendMessageW(s->handle(), WM_VSCROLL, st.code, 0);
        EXPECT_EQ(s->scrollPosition().y, st.position) << "code " << st.code;
    }
    // The number of lines per wheel notch comes from the user's settings, so the expected move is
    // read rather than fixed.
    UINT lines = 0;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // One notch toward the user is −WHEEL_DELTA in the high word and scrolls down by that many
    // lines of 13.
    SendMessageW(s->handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(s->scrollPosition().y, 100 + static_cast<int>(13 * lines));
}

// Scaling to a new base size multiplies the form and its children by the new base over the old;
// going from 5 by 13 to 10 by 26 doubles every value.
TEST_F(ControlTree, ScalingToANewBaseSizeScalesTheTree) {
    auto f = shownForm();
    f->setSize(300, 200);
    auto c = child(*f, {10, 20, 30, 40});
    f->scaleTo({10, 26});
    EXPECT_EQ(f->bounds().width, 600);
    EXPECT_EQ(f->bounds().height, 400);
    // The child's {10, 20, 30, 40} doubles to {20, 40, 60, 80}, just as the form's 300 by 200
    // becomes 600 by 400.
    EXPECT_EQ(c->bounds(), (Bounds{20, 40, 60, 80}));
    // The form now records 10 by 26 as the base its layout was made for.
    EXPECT_EQ(f->autoScaleBaseSize(), (control::Size{10, 26}));
    EXPECT_EQ(f->scaleSize({10, 26}, {5, 13}), (control::Size{10, 26}));
}

// The scaling rule is the control's own: a subclass's rule answers through
// the base class.
struct CoarseScaler : control::ScrollableControl {
    // Doubles the first size and ignores the second, so its result is easy to tell apart from the
    // base rule's.
    control::Size scaleSize(control::Size a, control::Size) const override { return {a.width * 2, a.height * 2}; }
};

// Through a base-class reference, scaleSize gives the subclass's result: {20, 52} instead of the
// base class's {30, 26} for the same arguments.
TEST_F(ControlTree, ScalingRuleIsTheSubclasssOwn) {
    kit::Ref<control::ScrollableControl> plain = kit::make<control::ScrollableControl>();
    kit::Ref<control::ScrollableControl> coarse = kit::make<CoarseScaler>();
    EXPECT_EQ(plain->scaleSize({10, 26}, {15, 13}), (control::Size{30, 26}));
    EXPECT_EQ(coarse->scaleSize({10, 26}, {15, 13}), (control::Size{20, 52}));
}

// A child with no cursor of its own takes its parent's; a text box keeps the I-beam that it has.
TEST_F(ControlTree, CursorsAreInheritedAndSetOnTheWindowClassWhenAsked) {
    auto f = shownForm();
    auto c = child(*f, {10, 10, 50, 50});
    auto box = kit::make<textbox::TextBox>();
    f->controls().add(box.get());
    f->show();
    EXPECT_EQ(c->cursor(), Control::defaultCursor());
    EXPECT_EQ(box->cursor()->handle, LoadCursorW(nullptr, IDC_IBEAM));
    Counter changes;
    formstest::count(c->cursorChanged, changes);
    kit::Ref<base::Cursor> hand = kit::make<base::Cursor>(LoadCursorW(nullptr, IDC_HAND), false);
    // Setting the form's cursor reaches c, which inherits, and raises cursorChanged on it once.
    f->setCursor(hand);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(c->cursor(), hand.get());
    EXPECT_EQ(box->cursor()->handle, LoadCursorW(nullptr, IDC_IBEAM));  // a text box keeps its own
    // A WM_SETCURSOR for the client area puts the control's cursor into its window class, which is
    // what GetClassLongPtrW then reads.
    SendMessageW(c->handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(c->handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(c->handle(), GCLP_HCURSOR)), hand->handle);
    // Clears the form's cursor again so that the hand set here does not stay on the form.
    f->setCursor({});
}

// WM_SYSCOLORCHANGE sent to the form is passed on to its children, and WM_HELP returns whether a
// handler marked the request handled.
TEST_F(ControlTree, HelpAndSystemColourChangesReachTheirHandlers) {
    auto f = shownForm();
    auto c = child(*f);
    f->show();
    Counter colours;
    formstest::count(c->systemColorsChanged, colours);
    SendMessageW(f->handle(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(colours.count, 1);  // passed on to the children

    // A help record whose pointer position is (7, 8); the handler added below tests that x arrived
    // as 7.
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.MousePos = {7, 8};
    // With no handler the request is not handled and the message returns 0.
    EXPECT_EQ(SendMessageW(c->handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 0);
    c->helpRequested.add(nullptr, [](void*, Control*, control::HelpEventArgs& e) { e.handled = e.mousePos.x == 7; });
    EXPECT_EQ(SendMessageW(c->handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 1);
}

namespace {
// Where the open pop-up menu's window stood, read by a timer that the menu's
// own loop runs and that closes the menu again.
RECT openedMenu{};
// Set by the timer once it has found the menu window visible; reset before each case so that a
// stale rectangle is not read.
bool menuSeen = false;
// Runs on a thread timer, so the menu's own message loop calls it while the menu is open; it
// records the rectangle of the visible window of the class it looks for, then closes the menu
// either way.
void CALLBACK readAndCloseMenu(HWND, UINT, UINT_PTR, DWORD) {
    if (HWND popup = FindWindowW(L"#32768", nullptr); popup && IsWindowVisible(popup)) {
        GetWindowRect(popup, &openedMenu);
        menuSeen = true;
    }
    EndMenu();
}
}  // namespace

// WM_CONTEXTMENU for the control's own window opens its menu at the pointer,
// or from the keyboard (lParam -1, as either width carries it) at the
// control's client origin; a request for another window opens nothing.
TEST_F(ControlTree, AContextMenuOpensAtThePointerOrFromTheKeyboardAtTheClientOrigin) {
    auto f = shownForm();
    auto c = child(*f, {30, 40, 100, 60});
    auto contextMenu = kit::make<menu::ContextMenu>();
    contextMenu->items.add("Open");
    c->setContextMenu(contextMenu);
    f->show();
    // The form is made the active window so the pop-up menu can open and track.
    formstest::activate(*f);
    Counter popups;
    formstest::count(contextMenu->popup, popups);
    // The control's client origin in screen coordinates, which is where a keyboard request must
    // open the menu.
    POINT origin{0, 0};
    ClientToScreen(c->handle(), &origin);
    struct Case {
        const char* what;
        WPARAM window;
        LPARAM lParam;
        std::optional<POINT> opensAt;
    };
    // The keyboard case comes twice: as −1 in a full-width LPARAM, and as 0xFFFFFFFF, which is −1
    // in 32 bits only. The pointer case opens 25 to the right of and 15 below the origin. The last
    // case names the form's window in wParam.
    const Case cases[] = {
        {"keyboard", reinterpret_cast<WPARAM>(c->handle()), -1, origin},
        {"keyboard, 32 bits", reinterpret_cast<WPARAM>(c->handle()), static_cast<LPARAM>(0xFFFFFFFFu), origin},
        {"pointer", reinterpret_cast<WPARAM>(c->handle()), MAKELPARAM(origin.x + 25, origin.y + 15),
         POINT{origin.x + 25, origin.y + 15}},
        {"another window's request", reinterpret_cast<WPARAM>(f->handle()), -1, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        menuSeen = false;
        const int before = popups.count;
        // The 50 ms timer is started before the send, because the send blocks inside the menu's
        // loop until the menu closes.
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, &readAndCloseMenu);
        ASSERT_NE(timer, 0u);
        SendMessageW(c->handle(), WM_CONTEXTMENU, k.window, k.lParam);  // returns once the menu is closed
        KillTimer(nullptr, timer);
        // No menu is expected: the popup event must not have been raised.
        if (!k.opensAt) {
            EXPECT_EQ(popups.count, before);
            continue;
        }
        EXPECT_EQ(popups.count, before + 1);
        ASSERT_TRUE(menuSeen);
        // The menu's top left corner must sit at the expected point on the screen.
        EXPECT_EQ(openedMenu.left, k.opensAt->x);
        EXPECT_EQ(openedMenu.top, k.opensAt->y);
    }
    // Lets out any messages that the closed menus left behind before the test ends.
    pump();
}

// A control added to a shown form that is still at its base size is scaled by the form's new font
// size over the base size.
TEST_F(ControlTree, AControlAddedToAShownAutoScaledFormIsScaledToItsFont) {
    auto f = shownForm();
    f->show();
    LOGFONTA big{};
    // A negative lfHeight asks for a character height of 24 pixels.
    big.lfHeight = -24;  // about twice the GUI font
    lstrcpyA(big.lfFaceName, "Tahoma");
    f->setFont(kit::make<drawing::Font>(big));
    f->setBit(control::CBits::AutoScale, true);  // still at the base size the layout was made for
    control::Size base = f->autoScaleBaseSize();
    // The layout was made for a base of 5 by 13, and the scale factors below divide by it.
    ASSERT_EQ(base, (control::Size{5, 13}));
    kit::Ref<Control> c = kit::make<Control>();
    c->setBounds(50, 26, 100, 52);
    f->controls().add(c.get());
    // Measures the size that the new font gives on the form's window, the same measure the scaling
    // uses.
    control::Size now = control::ScrollableControl::measureScaleSize(f->handle(), f->font(), f->foreColor());
    ASSERT_GT(now.height, base.height);
    // Worked: with now.width 10 and base.width 5, sx(50) = 50 / 5 × 10 = 100; the conversion to
    // int truncates, as the expected values must.
    auto sx = [&](int v) { return static_cast<int>(static_cast<double>(v) / base.width * now.width); };
    auto sy = [&](int v) { return static_cast<int>(static_cast<double>(v) / base.height * now.height); };
    EXPECT_EQ(c->bounds(), (Bounds{sx(50), sy(26), sx(100), sy(52)}));
}

// Allowing drops registers the control's drop target with its window, and disallowing revokes it.
TEST_F(ControlTree, AllowingDropsRegistersTheTargetWithTheWindowAndRaisesDragEvents) {
    auto f = shownForm();
    auto c = child(*f, {10, 10, 50, 50});
    c->setAllowDrop(true);  // before the window: registered when it is made
    f->show();
    ASSERT_TRUE(c->allowDrop());
    // A second registration fails while the first holds.
    EXPECT_EQ(RegisterDragDrop(c->handle(), c->dropTarget()->comPtr()), DRAGDROP_E_ALREADYREGISTERED);
    Counter leaves;
    formstest::count(c->dragLeave, leaves);
    // Calls the target directly to show that its DragLeave raises the control's dragLeave event.
    c->dropTarget()->comPtr()->DragLeave();
    EXPECT_EQ(leaves.count, 1);
    c->setAllowDrop(false);
    EXPECT_FALSE(c->allowDrop());
    // Revoking now finds nothing registered, which shows that setAllowDrop(false) revoked it
    // already.
    EXPECT_EQ(RevokeDragDrop(c->handle()), DRAGDROP_E_NOTREGISTERED);
}

// Moving a control to another parent reparents its existing window rather than making a new one,
// and keeps its text, bounds, visibility and child windows.
TEST_F(ControlTree, AMovedControlKeepsItsWindowWithTextAndChildren) {
    auto f = shownForm();
    auto from = child(*f, {0, 0, 100, 100}), to = child(*f, {100, 0, 100, 100});
    auto sibling = child(*to);
    auto probe = child(*from, {5, 5, 40, 20});
    auto inner = child(*probe);
    f->show();
    probe->setText("hello");
    HWND w = probe->handle(), innerWindow = inner->handle();
    ASSERT_TRUE(w && innerWindow);

    EventLog log;
    log.watch(probe->parentChanged, "parentChanged");
    log.watch(from->controlRemoved, "controlRemoved");
    log.watch(to->controlAdded, "controlAdded");
    // Listed so that a visibleChanged raised during the move would show up in the log and break
    // the expected order.
    log.watch(probe->visibleChanged, "visibleChanged");  // the system's hide and show while moving are not
    to->controls().add(probe.get());
    EXPECT_EQ(probe->handle(), w);
    EXPECT_EQ(GetParent(w), to->handle());
    EXPECT_EQ(probe->text(), "hello");
    EXPECT_EQ(probe->bounds(), (Bounds{5, 5, 40, 20}));
    EXPECT_TRUE(probe->visible());
    EXPECT_EQ(inner->handle(), innerWindow);
    EXPECT_EQ(probe->controls().length(), 1u);
    EXPECT_EQ(from->controls().length(), 0u);
    EXPECT_EQ(to->controls().items().back().get(), probe.get());  // appended, as add does
    // It lands at index 1, because sibling was added to to before it.
    EXPECT_EQ(probe->childIndex(), 1);
    // The order is fixed: the moved control hears of its new parent first, then the old parent of
    // the removal, then the new parent of the addition.
    EXPECT_EQ(log.names, (std::vector<std::string>{"parentChanged", "controlRemoved", "controlAdded"}));

    // A parent without a window yet: the window waits out of sight, then joins it.
    kit::Ref<Control> later = kit::make<Control>();
    // later has no parent and so no window; probe's window cannot join a parent window that does
    // not exist yet.
    later->setBounds(0, 100, 100, 100);
    later->controls().add(probe.get());
    EXPECT_TRUE(IsWindow(w));
    // The window survives but is kept out of sight, while the control still counts itself visible.
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_TRUE(probe->visible());
    EXPECT_EQ(to->controls().length(), 1u);
    // Once later gets a window, probe's waiting window is reparented into it and shown again.
    f->controls().add(later.get());
    EXPECT_EQ(probe->handle(), w);
    EXPECT_EQ(GetParent(w), later->handle());
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(probe->text(), "hello");

    // No parent at all: the same.
    probe->setParent(nullptr);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(later->controls().length(), 0u);
    EXPECT_EQ(inner->handle(), innerWindow);
}

// A hidden control added to a shown parent gets a window at once, kept invisible until the control
// is shown.
TEST_F(ControlTree, AHiddenControlAddedToAShownParentGetsAHiddenWindowAndIsListed) {
    auto f = shownForm();
    f->show();
    kit::Ref<Control> c = kit::make<Control>();
    c->setVisible(false);
    f->controls().add(c.get());
    ASSERT_TRUE(c->handle());
    EXPECT_FALSE(IsWindowVisible(c->handle()));
    EXPECT_TRUE(f->controls().contains(c.get()));
    EXPECT_EQ(f->controls().length(), 1u);
    c->setVisible(true);
    EXPECT_TRUE(IsWindowVisible(c->handle()));
}

// Moving a subtree hands the new parent's inherited cursor and reading order down to each moved
// control that has no value of its own.
TEST_F(ControlTree, AMoveHandsTheNewParentsCursorAndReadingOrderDownTheMovedTree) {
    auto f = shownForm();
    auto plain = child(*f, {0, 0, 100, 100}), marked = child(*f, {100, 0, 100, 100});
    kit::Ref<base::Cursor> hand = kit::make<base::Cursor>(LoadCursorW(nullptr, IDC_HAND), false);
    marked->setCursor(hand);
    marked->setRightToLeft(control::RightToLeft::Yes);
    auto probe = child(*plain), inner = child(*probe), own = child(*probe);
    own->setCursor(kit::make<base::Cursor>(LoadCursorW(nullptr, IDC_CROSS), false));
    own->setRightToLeft(control::RightToLeft::No);
    f->show();
    // The marked parent's window must read right to left before the move, or the checks below
    // would prove nothing.
    ASSERT_TRUE(readsRightToLeft(*marked));

    Counter cursors[3], orders[3];
    // probe and inner inherit both values; own has its own cursor and its own reading order.
    Control* tree[3] = {probe.get(), inner.get(), own.get()};
    for (int i = 0; i < 3; ++i) {
        formstest::count(tree[i]->cursorChanged, cursors[i]);
        formstest::count(tree[i]->rightToLeftChanged, orders[i]);
    }
    marked->controls().add(probe.get());
    // Only the first two, probe and inner, are checked as inheriting; the third keeps its values.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(cursors[i].count, 1) << i;
        EXPECT_EQ(orders[i].count, 1) << i;
        EXPECT_EQ(tree[i]->cursor(), hand.get()) << i;
        EXPECT_TRUE(readsRightToLeft(*tree[i])) << i;
    }
    EXPECT_EQ(cursors[2].count, 0);  // its own values stay
    EXPECT_EQ(orders[2].count, 0);
    EXPECT_FALSE(readsRightToLeft(*own));

    // Moving back under plain gives inner the default cursor and left-to-right reading again,
    // which is its second reading-order change.
    plain->controls().add(probe.get());
    EXPECT_EQ(inner->cursor(), Control::defaultCursor());
    EXPECT_FALSE(readsRightToLeft(*inner));
    EXPECT_EQ(orders[1].count, 2);
}

// A value set on a control reaches every descendant that inherits it, and each reset returns the
// control to inheriting from its parent.
TEST_F(ControlTree, SettingAValueReachesEveryInheritingDescendantAndResetsInheritAgain) {
    auto f = shownForm();
    auto c = child(*f), inner = child(*c), grand = child(*inner);
    f->show();
    Counter cursors, orders;
    // The grandchild two levels down is watched, so the change has to pass through inner on its
    // way.
    formstest::count(grand->cursorChanged, cursors);
    formstest::count(grand->rightToLeftChanged, orders);
    c->setCursor(kit::make<base::Cursor>(LoadCursorW(nullptr, IDC_HAND), false));
    c->setRightToLeftFlag(true);
    EXPECT_EQ(cursors.count, 1);
    EXPECT_EQ(orders.count, 1);
    EXPECT_TRUE(readsRightToLeft(*c));
    EXPECT_TRUE(readsRightToLeft(*grand));
    // Setting the flag on c does not touch its parent: the form still reads left to right.
    EXPECT_EQ(f->rightToLeft(), control::RightToLeft::No);

    LOGFONTA lf{};
    lf.lfHeight = -20;
    c->setFont(kit::make<drawing::Font>(lf));
    c->setBackColor(control::Color::fromRgb(RGB(255, 0, 0)));
    c->setForeColor(control::Color::fromRgb(RGB(0, 255, 0)));
    c->setText("text");
    c->resetCursor();
    c->resetRightToLeft();
    c->resetFont();
    c->resetBackColor();
    c->resetForeColor();
    c->resetText();
    // Two cursor changes reach grand: one for the set and one for the reset.
    EXPECT_EQ(cursors.count, 2);
    EXPECT_EQ(grand->cursor(), Control::defaultCursor());
    EXPECT_FALSE(readsRightToLeft(*grand));
    EXPECT_EQ(grand->font(), f->font());
    EXPECT_FALSE(c->hasOwnBackColor());
    EXPECT_EQ(grand->backColor(), f->backColor());
    EXPECT_EQ(grand->foreColor(), f->foreColor());
    // After resetText the text is empty.
    EXPECT_EQ(c->text(), "");
    Counter none;
    formstest::count(c->backColorChanged, none);
    // Resetting a colour that is already inherited leaves the colour as it is, so no event is
    // raised.
    c->resetBackColor();  // already inherited: nothing changes
    EXPECT_EQ(none.count, 0);
}

// With the default styles a control raises doubleClick, and WM_ERASEBKGND paints its background
// colour and returns 1.
TEST_F(ControlTree, ByDefaultControlsRaiseDoubleClicksAndEraseTheirBackground) {
    auto f = shownForm();
    auto c = child(*f, {10, 10, 40, 40});
    c->setBackColor(control::Color::fromRgb(RGB(0, 128, 0)));
    f->show();
    Counter doubles;
    formstest::count(c->doubleClick, doubles);
    SendMessageW(c->handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(doubles.count, 1);

    struct Case {
        std::optional<control::ControlStyles> extra;  // set on top of the defaults
        LRESULT result;
        COLORREF pixel;
    };
    const COLORREF white = RGB(255, 255, 255);
    // Traced: the defaults paint the green background and return 1; AllPaintingInPaint leaves the
    // erase to painting, so it returns 0 and the bitmap stays white; Opaque claims the erase with
    // 1 but paints nothing.
    const Case cases[] = {{std::nullopt, 1, RGB(0, 128, 0)},
                          {control::ControlStyles::AllPaintingInPaint, 0, white},
                          {control::ControlStyles::Opaque, 1, white}};
    // A 40 by 40 memory bitmap compatible with the screen is the device context the erase paints
    // into, so the pixel can be read back.
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
    HGDIOBJ old = SelectObject(mem, bitmap);
    for (const Case& k : cases) {
        RECT all{0, 0, 40, 40};
        // Each case starts from a white bitmap, so the centre pixel shows only what that case
        // painted.
        FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (k.extra) c->setStyleBit(*k.extra, true);
        EXPECT_EQ(SendMessageW(c->handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), 0), k.result);
        EXPECT_EQ(GetPixel(mem, 20, 20), k.pixel) << (k.extra ? static_cast<uint32_t>(*k.extra) : 0);
        // The extra style is cleared after each case so the cases stay independent.
        if (k.extra) c->setStyleBit(*k.extra, false);
    }
    // The original bitmap is selected back before the new one is deleted, as GDI needs.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

// The default font is the stock GUI font; the message font is built once from the system's
// non-client metrics and owned by the control library.
TEST(ControlFonts, TheDefaultIsTheStockGuiFontAndTheMessageFontComesFromTheSystem) {
    EXPECT_EQ(Control::defaultFont()->handle(), GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_EQ(Control::defaultFont(control::ControlFont::StockGui), Control::defaultFont());
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    drawing::Font* message = Control::defaultFont(control::ControlFont::Message);
    EXPECT_EQ(message->faceName(), metrics.lfMessageFont.lfFaceName);
    // pixelHeight is compared with the raw lfHeight from the metrics, sign included.
    EXPECT_EQ(message->pixelHeight(), metrics.lfMessageFont.lfHeight);
    EXPECT_TRUE(message->owned());
    EXPECT_EQ(message, Control::defaultFont(control::ControlFont::Message));  // made once
}

// The window gets its own copy of the control's region, so the control's region object stays valid
// after it is handed over.
TEST_F(ControlTree, TheWindowTakesACopyOfTheControlsRegion) {
    auto f = shownForm();
    auto c = child(*f, {10, 10, 50, 50});
    c->setRegion(kit::make<drawing::Region>(CreateRectRgn(0, 0, 20, 10), drawing::Ownership::Owned));
    f->show();
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    // The 20 by 10 rectangle set before the window existed is applied when the window is made.
    ASSERT_EQ(GetWindowRgn(c->handle(), probe), SIMPLEREGION);
    RECT box{};
    GetRgnBox(probe, &box);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 10);
    EXPECT_EQ(GetRgnBox(c->region()->handle(), &box), SIMPLEREGION);  // still the control's own
    // Set while the window exists, and taken away again.
    c->setRegion(kit::make<drawing::Region>(CreateRectRgn(0, 0, 30, 30), drawing::Ownership::Owned));
    ASSERT_EQ(GetWindowRgn(c->handle(), probe), SIMPLEREGION);
    GetRgnBox(probe, &box);
    EXPECT_EQ(box.right, 30);
    c->setRegion({});
    // Setting an empty region takes the window's region away, so GetWindowRgn finds none and
    // returns ERROR.
    EXPECT_EQ(GetWindowRgn(c->handle(), probe), ERROR);
    DeleteObject(probe);
}

namespace {
// Records the messages its parent hands back to it.
struct ReflectionProbe : Control {
    // Message codes in the order the parent reflected them to this control.
    std::vector<UINT> reflected;
    // Records each reflected message, then lets the base class handle it as usual.
    void onReflectedMessage(base::Message& m) override {
        reflected.push_back(m.msg);
        Control::onReflectedMessage(m);
    }
};
}  // namespace

// A parent passes WM_MEASUREITEM and WM_DRAWITEM for a control's owner-drawn items back to that
// control.
TEST_F(ControlTree, OwnerDrawnItemsAreMeasuredAndDrawnByTheirOwnControl) {
    auto f = shownForm();
    auto probe = kit::make<ReflectionProbe>();
    f->controls().add(probe.get());
    f->show();
    ASSERT_TRUE(probe->handle());

    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_LISTBOX;
    // The control is named by its window handle cut down to the size of CtlID.
    measure.CtlID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(probe->handle()));
    SendMessageW(f->handle(), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_LISTBOX;
    // For drawing, the control is named by the window in hwndItem.
    draw.hwndItem = probe->handle();
    SendMessageW(f->handle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
    EXPECT_EQ(probe->reflected, (std::vector<UINT>{WM_MEASUREITEM, WM_DRAWITEM}));

    // A menu's items belong to the menu, not to a control.
    measure.CtlType = ODT_MENU;
    SendMessageW(f->handle(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    EXPECT_EQ(probe->reflected.size(), 2u);
}

// Removing a control destroys its windows but keeps its text, children, visibility and enabled
// state, and adding it again rebuilds all of them.
TEST_F(ControlTree, ARemovedControlAddedAgainComesBackWithItsTextChildrenAndState) {
    auto f = shownForm();
    auto probe = child(*f, {5, 5, 60, 40});
    auto inner = child(*probe, {1, 1, 20, 20}), hidden = child(*probe, {30, 1, 20, 20});
    auto grand = child(*inner, {0, 0, 5, 5});
    // Hidden before the windows exist, so the rebuilt window must come back hidden as well.
    hidden->setVisible(false);
    f->show();
    probe->setText("hello");
    inner->setText("inner");
    // Disabled after the window exists; the rebuilt window must also come back disabled.
    probe->setEnabled(false);
    HWND w = probe->handle();
    ASSERT_TRUE(w && grand->handle());
    Counter visibility;
    formstest::count(probe->visibleChanged, visibility);

    f->controls().remove(probe.get());
    EXPECT_FALSE(IsWindow(w));  // the window goes; the control keeps what it showed
    EXPECT_EQ(probe->parent(), nullptr);
    EXPECT_EQ(f->controls().length(), 0u);
    EXPECT_EQ(probe->text(), "hello");
    EXPECT_EQ(inner->text(), "inner");
    EXPECT_TRUE(probe->visible());
    EXPECT_EQ(visibility.count, 0);  // the hide that comes with the destruction is not the control's own
    ASSERT_EQ(probe->controls().length(), 2u);
    EXPECT_EQ(probe->controls().at(0), inner.get());
    EXPECT_EQ(probe->controls().at(1), hidden.get());
    EXPECT_EQ(inner->controls().length(), 1u);

    f->controls().add(probe.get());
    // Every control of the subtree gets a window again, grand two levels down included.
    ASSERT_TRUE(probe->handle() && inner->handle() && hidden->handle() && grand->handle());
    EXPECT_EQ(probe->text(), "hello");
    EXPECT_EQ(inner->text(), "inner");
    EXPECT_EQ(GetParent(inner->handle()), probe->handle());
    EXPECT_EQ(GetParent(hidden->handle()), probe->handle());
    EXPECT_EQ(GetParent(grand->handle()), inner->handle());
    EXPECT_TRUE(IsWindowVisible(probe->handle()));
    EXPECT_TRUE(IsWindowVisible(grand->handle()));
    EXPECT_FALSE(IsWindowVisible(hidden->handle()));
    EXPECT_FALSE(IsWindowEnabled(probe->handle()));
    EXPECT_EQ(probe->bounds(), (Bounds{5, 5, 60, 40}));
    EXPECT_EQ(probe->controls().length(), 2u);
}

// Disposing a control that never had a window also destroys the windows of children waiting for
// it, and leaves those children free to be added again.
TEST_F(ControlTree, DisposingAParentThatNeverHadAWindowDestroysTheWindowsWaitingForIt) {
    auto f = shownForm();
    auto probe = child(*f, {5, 5, 60, 40});
    auto inner = child(*probe);
    f->show();
    probe->setText("kept");
    HWND w = probe->handle(), innerWindow = inner->handle();
    kit::Ref<Control> later = kit::make<Control>();
    later->controls().add(probe.get());  // the window waits out of sight for a parent window
    ASSERT_TRUE(IsWindow(w));
    later->dispose();
    // Both probe's window and its child's window are gone, and probe has no parent any more.
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(IsWindow(innerWindow));
    EXPECT_EQ(probe->handle(), nullptr);
    EXPECT_EQ(probe->parent(), nullptr);

    // Like a removed control, it can be added again as it was.
    f->controls().add(probe.get());
    ASSERT_TRUE(probe->handle() && inner->handle());
    EXPECT_EQ(probe->text(), "kept");
    EXPECT_EQ(GetParent(inner->handle()), probe->handle());
}

// In a double click, the release that follows WM_LBUTTONDBLCLK counts as a click when
// StandardClick is set, and the double click is raised only when StandardDoubleClick is also set.
TEST_F(ControlTree, TheSecondReleaseOfADoubleClickIsAClick) {
    auto f = shownForm();
    auto c = child(*f, {10, 10, 40, 40});
    f->show();
    Counter clicks, doubles, ups;
    formstest::count(c->click, clicks);
    formstest::count(c->doubleClick, doubles);
    formstest::count(c->mouseUp, ups);
    struct Case {
        bool standardClick, standardDoubleClick;
        int clicks, doubles;
    };
    // Traced: with both styles, two clicks and one double click; without StandardDoubleClick, two
    // clicks and no double click; without StandardClick, nothing is raised.
    const Case cases[] = {{true, true, 2, 1}, {true, false, 2, 0}, {false, true, 0, 0}};
    for (const Case& k : cases) {
        clicks.count = doubles.count = ups.count = 0;
        c->setStyleBit(control::ControlStyles::StandardClick, k.standardClick);
        c->setStyleBit(control::ControlStyles::StandardDoubleClick, k.standardDoubleClick);
        // The messages of a double click, as the system sends them.
        HWND w = c->handle();
        SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        SendMessageW(w, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(ups.count, 2);
        EXPECT_EQ(clicks.count, k.clicks) << k.standardClick << k.standardDoubleClick;
        EXPECT_EQ(doubles.count, k.doubles) << k.standardClick << k.standardDoubleClick;
    }
    // A double click whose release lands outside is no click.
    c->setStyleBit(control::ControlStyles::StandardClick, true);
    clicks.count = 0;
    SendMessageW(c->handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    // (150, 5) is outside c's width of 40, so this release raises no click.
    SendMessageW(c->handle(), WM_LBUTTONUP, 0, MAKELPARAM(150, 5));
    EXPECT_EQ(clicks.count, 0);
}

// setActiveControl throws for a control that cannot be activated, and the active control stays as
// it was.
TEST_F(ControlTree, OnlyASelectableShownEnabledControlCanBeMadeActive) {
    auto f = shownForm();
    kit::Ref<button::Button> b = kit::make<button::Button>();
    b->setBounds(10, 10, 80, 23);
    f->controls().add(b.get());
    f->show();
    formstest::activate(*f);
    // Used through the container interface, which is where the active control is set and read.
    control::IContainerControl& container = *f;
    b->setEnabled(false);
    try {
        container.setActiveControl(b.get());
        FAIL() << "activated a disabled button";
    } catch (const base::FormsException& e) {
        EXPECT_STREQ(e.what(), "Unable to activate control");
    }
    EXPECT_NE(container.activeControl(), b.get());
    b->setEnabled(true);
    container.setActiveControl(b.get());
    EXPECT_EQ(container.activeControl(), b.get());
}

// A control inside itself would ask itself for every value it inherits, for
// ever, and a window cannot hold its own parent: the move is refused before
// anything of it happens, with or without windows.
TEST_F(ControlTree, AControlIsNeverAddedToItselfOrToAControlInsideIt) {
    // Returns the failure message, or "added" if the add went through, so each case can be
    // compared as one string.
    const auto refusal = [](Control& into, Control& c) -> std::string {
        try {
            into.controls().add(&c);
        } catch (const base::FormsException& e) {
            return e.what();
        }
        return "added";
    };
    // Runs the whole check once before the windows exist and once after, since the refusal must
    // happen in both states.
    for (const bool windows : {false, true}) {
        SCOPED_TRACE(windows ? "with windows" : "without windows");
        auto f = shownForm();
        auto a = child(*f), b = child(*a), c = child(*b);
        if (windows) f->show();
        Counter moves, additions;
        formstest::count(a->parentChanged, moves);
        // a, its child b and its grandchild c are each tried as the new parent of a; adding a to a
        // makes a its own parent.
        for (Control* into : {a.get(), b.get(), c.get()}) {
            formstest::count(into->controlAdded, additions);
            EXPECT_EQ(refusal(*into, *a), "Circular control reference");
        }
        // No parentChanged and no controlAdded shows that the refusal came before any part of the
        // move.
        EXPECT_EQ(moves.count, 0);
        EXPECT_EQ(additions.count, 0);
        EXPECT_EQ(a->parent(), f.get());
        EXPECT_EQ(b->parent(), a.get());
        EXPECT_EQ(c->parent(), b.get());
        EXPECT_EQ(f->controls().length(), 1u);
        EXPECT_EQ(a->controls().length(), 1u);
        EXPECT_EQ(b->controls().length(), 1u);
        EXPECT_EQ(c->controls().length(), 0u);
        if (windows) {
            EXPECT_EQ(GetParent(a->handle()), f->handle());
            EXPECT_EQ(GetParent(c->handle()), b->handle());
        }
        // The inherited values still come from the form.
        f->setBackColor(control::Color::fromRgb(RGB(1, 2, 3)));
        EXPECT_EQ(c->backColor().toRgb(), RGB(1, 2, 3));
        EXPECT_EQ(c->rightToLeft(), control::RightToLeft::No);
        // A move inside the tree is still a move.
        a->controls().add(c.get());
        EXPECT_EQ(c->parent(), a.get());
    }
    kit::Ref<Control> lone = kit::make<Control>();
    // A control without a parent is also refused as its own child and stays as it was.
    EXPECT_EQ(refusal(*lone, *lone), "Circular control reference");
    EXPECT_EQ(lone->parent(), nullptr);
    EXPECT_EQ(lone->backColor().toRgb(), GetSysColor(COLOR_BTNFACE));
}

namespace {

// Added to an event of one child: the first raise disposes another child, or
// removes it from their parent. Meanwhile it counts what reaches the
// thread-exception event.
struct SiblingEnder {
    // The parent to remove the victim from when dispose is false.
    Control* parent;
    // The child to end; cleared on the first raise, so later raises do nothing.
    Control* victim;
    // True to dispose the victim, false to remove it from parent.
    bool dispose;
    // How many thread exceptions reached the application's event while this object existed.
    int failures = 0;

    // Registers for thread exceptions with this as the context, so the object must stay at its
    // address; the copy operations are deleted for that reason.
    SiblingEnder(Control* p, Control* v, bool d) : parent(p), victim(v), dispose(d) {
        application::Application::threadException().add(this, &failed);
    }
    // Removes the handler so the application's event does not keep a pointer to a dead object.
    ~SiblingEnder() { application::Application::threadException().remove(this, &failed); }
    SiblingEnder(const SiblingEnder&) = delete;
    SiblingEnder& operator=(const SiblingEnder&) = delete;

    void hook(event::HandlerList<Control, event::EventArgs>& list) { list.add(this, &act); }
    // std::exchange takes the victim and clears it in one step, so only the first raise ends it,
    // even if a later raise arrives while dispose or remove is still running.
    static void act(void* self, Control*, event::EventArgs&) {
        auto* e = static_cast<SiblingEnder*>(self);
        if (!e->victim) return;
        Control* v = std::exchange(e->victim, nullptr);
        if (e->dispose)
            v->dispose();
        else
            e->parent->controls().remove(v);
    }
    static void failed(void* self, kit::Object*, event::ThreadExceptionEventArgs&) {
        ++static_cast<SiblingEnder*>(self)->failures;
    }
};

}  // namespace

// A change handed on to the children reaches each child that is still one
// when its turn comes: a handler of an earlier child that disposes or removes
// a later one does not make that child a window again (which fails for a
// disposed control and for one without a parent), and the failure reaches
// no one.
TEST_F(ControlTree, AChangeHandedToTheChildrenSkipsOnesAHandlerDisposedOrRemoved) {
    // Each of the three messages is handed on to the children; on the first, first's handler ends
    // second, and the later messages must then skip it.
    for (bool dispose : {true, false}) {
        SCOPED_TRACE(dispose ? "disposed" : "removed");
        auto f = shownForm();
        auto first = child(*f), second = child(*f);
        f->show();
        SiblingEnder ender(f.get(), second.get(), dispose);
        ender.hook(first->systemColorsChanged);
        for (UINT msg : {UINT(WM_SYSCOLORCHANGE), UINT(WM_SETTINGCHANGE), UINT(WM_PALETTECHANGED)}) {
            SendMessageW(f->handle(), msg, 0, 0);
            pump();
        }
        EXPECT_EQ(ender.failures, 0);
        // The ended child has no window, and the form lists only first.
        EXPECT_EQ(second->handle(), nullptr);
        EXPECT_EQ(f->controls().length(), 1u);
    }
}

// The same for the windows of children added before their parent had one: a
// handler of the first child's new window that disposes or removes a later
// child leaves that child without a window, and the parent's window is made.
TEST_F(ControlTree, ChildWindowsMadeWithTheParentsSkipOnesAHandlerDisposedOrRemoved) {
    // Here the children are added before the form has a window, so their windows are made with the
    // form's, in list order, and first's handleCreated ends second before its turn.
    for (bool dispose : {true, false}) {
        SCOPED_TRACE(dispose ? "disposed" : "removed");
        auto f = shownForm();
        auto first = child(*f), second = child(*f), third = child(*f);
        SiblingEnder ender(f.get(), second.get(), dispose);
        ender.hook(first->handleCreated);
        EXPECT_NO_THROW(f->show());
        pump();
        EXPECT_EQ(ender.failures, 0);
        EXPECT_EQ(second->handle(), nullptr);
        // third, which comes after the ended child, still gets its window.
        EXPECT_TRUE(third->handle());
        // Two children remain: first and third.
        EXPECT_EQ(f->controls().length(), 2u);
    }
}
