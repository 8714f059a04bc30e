/*
 * Checks that a TypedListener, hooked into an EventTable, turns each plain Event into the typed
 * event of its listener family and calls the matching operation. It also checks that only certain
 * fields of that typed event flow back into the plain one. The fixture's send stamps a fresh Event
 * with the test control, the display and time 7, runs it through a new wrapper and table, and
 * returns the event so a test can read the answers. Small listener classes record what they saw
 * and write replies. The tests cover vetoes, mixed families, null sources, unhookTyped, the
 * ShellDelegator and every event type in turn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

#include "TestControl.h"
#include "kit/KIT.h"
#include "kit/events/ArmEvent.h"
#include "kit/events/ArmListener.h"
#include "kit/events/ControlEvent.h"
#include "kit/events/ControlListener.h"
#include "kit/events/DisposeEvent.h"
#include "kit/events/DisposeListener.h"
#include "kit/events/DragDetectEvent.h"
#include "kit/events/DragDetectListener.h"
#include "kit/events/FocusEvent.h"
#include "kit/events/FocusListener.h"
#include "kit/events/HelpEvent.h"
#include "kit/events/HelpListener.h"
#include "kit/events/MenuDetectEvent.h"
#include "kit/events/MenuDetectListener.h"
#include "kit/events/MenuEvent.h"
#include "kit/events/MenuListener.h"
#include "kit/events/ModifyEvent.h"
#include "kit/events/ModifyListener.h"
#include "kit/events/MouseEvent.h"
#include "kit/events/MouseListener.h"
#include "kit/events/MouseMoveListener.h"
#include "kit/events/MouseTrackListener.h"
#include "kit/events/MouseWheelListener.h"
#include "kit/events/SelectionListener.h"
#include "kit/events/ShellListener.h"
#include "kit/events/KeyEvent.h"
#include "kit/events/KeyListener.h"
#include "kit/events/PaintEvent.h"
#include "kit/events/PaintListener.h"
#include "kit/events/SelectionAdapter.h"
#include "kit/events/SelectionEvent.h"
#include "kit/events/ShellAdapter.h"
#include "kit/events/ShellEvent.h"
#include "kit/events/TraverseEvent.h"
#include "kit/events/TraverseListener.h"
#include "kit/events/TreeEvent.h"
#include "kit/events/TreeListener.h"
#include "kit/events/ExpandEvent.h"
#include "kit/events/ExpandListener.h"
#include "kit/events/VerifyEvent.h"
#include "kit/events/VerifyListener.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/exceptions.h"
#include "kit/widgets/EventTable.h"
#include "kit/widgets/TypedListener.h"

using namespace kit;
using namespace kit::events;
using namespace kit::widgets;
using testing_support::TestControl;

namespace {

// SetUp opens a display and a test control on it, and TearDown undoes this in reverse order: it
// closes the control before disposing the display it was opened on.
struct TypedFixture : ::testing::Test {
    void SetUp() override {
        internal::win32::OS::initialize();
        display = Display::newDisplay();
        control = TestControl::open(display.get());
    }
    void TearDown() override {
        control->close();
        display->dispose();
    }
    // Sends an event of `type` from the control through a typed wrapper.
    Event send(internal::KITEventListener* listener, EventType type, const std::function<void(Event&)>& fill = {}) {
        // Fields that neither send nor fill set keep their defaults, which the tests rely on: a
        // DefaultSelection sent without fill comes back with x 0 and doit true.
        Event e;
        e.type = type;
        e.widget = control.get();
        e.display = display.get();
        // The fixed time shows up as time=7 in every expected text form.
        e.time = 7;
        if (fill) fill(e);
        // A new wrapper and table on each call mean no listener hooked by an earlier call can also
        // receive this event.
        auto wrapper = make<TypedListener>(listener);
        EventTable table;
        table.hook(type, wrapper.get());
        table.sendEvent(&e);
        // The event is returned after dispatch, so the caller sees whatever the typed listener
        // copied back.
        return e;
    }
    Ref<Display> display;
    Ref<TestControl> control;
};

// Reads the text, then rewrites text, vetoes through doit and changes keyCode. The test expects
// text and doit to come back, and keyCode to stay at the sender's value.
class Verifier : public Object, public VerifyListener {
public:
    void verifyText(VerifyEvent* e) override {
        seen = e->text;
        e->text = "replaced";
        e->doit = false;
        e->keyCode = 99;  // not one of the fields that flow back
    }
    std::string seen;
};

// Both selection operations make the same changes. For Selection, x, y and doit come back but
// detail does not. For DefaultSelection, none of them come back.
class Selector : public SelectionAdapter {
public:
    void widgetSelected(SelectionEvent* e) override { change(e); }
    void widgetDefaultSelected(SelectionEvent* e) override { change(e); }
    static void change(SelectionEvent* e) {
        e->x = 11;
        e->y = 12;
        e->doit = false;
        e->detail = 13;
    }
};

// Implements two families whose operations sound alike. The log records which ones ran, so a test
// can see which family an event type was routed to.
class Both : public Object, public TreeListener, public ExpandListener {
public:
    void treeCollapsed(TreeEvent*) override { log += "treeCollapsed "; }
    void treeExpanded(TreeEvent*) override { log += "treeExpanded "; }
    void itemCollapsed(ExpandEvent*) override { log += "itemCollapsed "; }
    void itemExpanded(ExpandEvent*) override { log += "itemExpanded "; }
    std::string log;
};

// keyPressed stores the event's text form before vetoing, so the stored text still shows
// doit=true. keyTraversed answers through detail and doit.
class Keys : public Object, public KeyListener, public TraverseListener {
public:
    void keyPressed(KeyEvent* e) override {
        text = e->toString();
        e->doit = false;
    }
    void keyReleased(KeyEvent*) override {}
    void keyTraversed(TraverseEvent* e) override {
        e->detail = KIT::TRAVERSE_TAB_NEXT;
        e->doit = false;
    }
    std::string text;
};

}  // namespace

TEST_F(TypedFixture, AnswersFlowBackOnlyThroughTheirListedFields) {
    auto v = make<Verifier>();
    Event e = send(v.get(), KIT::Verify, [](Event& ev) {
        ev.text = "typed";
        ev.keyCode = 5;
    });
    EXPECT_EQ(v->seen, "typed");
    EXPECT_EQ(e.text, "replaced");
    EXPECT_FALSE(e.doit);
    // The listener set keyCode to 99, but it is not copied back, so the sender's 5 remains.
    EXPECT_EQ(e.keyCode, 5);

    auto s = make<Selector>();
    e = send(s.get(), KIT::Selection);
    EXPECT_EQ(e.x, 11);
    EXPECT_EQ(e.y, 12);
    EXPECT_FALSE(e.doit);
    // detail was set to 13 by the listener but stays at its default of 0, while x, y and doit were
    // copied back.
    EXPECT_EQ(e.detail, 0);
    e = send(s.get(), KIT::DefaultSelection);  // cannot veto, changes nothing
    EXPECT_EQ(e.x, 0);
    EXPECT_TRUE(e.doit);

    auto k = make<Keys>();
    // detail starts as TRAVERSE_ESCAPE, and the listener's TRAVERSE_TAB_NEXT replaces it along
    // with the veto.
    e = send(k.get(), KIT::Traverse, [](Event& ev) { ev.detail = KIT::TRAVERSE_ESCAPE; });
    EXPECT_EQ(e.detail, KIT::TRAVERSE_TAB_NEXT);
    EXPECT_FALSE(e.doit);
}

TEST_F(TypedFixture, ExpandGoesToTheTreeListenerOnlyAndForeignTypesDoNothing) {
    auto both = make<Both>();
    send(both.get(), KIT::Expand);
    send(both.get(), KIT::Collapse);
    // Expand and Collapse reach the tree operations only; neither expand-family operation runs.
    EXPECT_EQ(both->log, "treeExpanded treeCollapsed ");
    // A raw type number and two types that belong to neither family go through the wrapper without
    // calling anything, so the log stays unchanged.
    for (EventType type : {EventType{33}, KIT::SetData, KIT::EraseItem}) send(both.get(), type);
    EXPECT_EQ(both->log, "treeExpanded treeCollapsed ");
}

TEST_F(TypedFixture, KeyEventTextAndNullSource) {
    auto k = make<Keys>();
    Event e = send(k.get(), KIT::KeyDown, [](Event& ev) {
        ev.character = u'a';
        ev.keyCode = 97;
    });
    EXPECT_FALSE(e.doit);
    // The text form is the control's own text followed by the typed fields in braces. It shows
    // doit=true because it was taken before keyPressed vetoed.
    EXPECT_EQ(k->text, control->toString() + "{time=7 data=null character=a keyCode=97 stateMask=0 doit=true}");

    // This event has no widget set, so the wrapper throws IllegalArgumentException before
    // keyPressed can run.
    Event orphan;
    orphan.type = KIT::KeyDown;
    auto wrapper = make<TypedListener>(k.get());
    // The text is cleared first, so the empty check below proves that no operation ran for the
    // orphan.
    k->text.clear();
    EXPECT_THROW(wrapper->handleEvent(&orphan), kithelper::IllegalArgumentException);
    EXPECT_TRUE(k->text.empty());
    // No event at all is refused the same way, by the wrapper and by the
    // typed events themselves.
    EXPECT_THROW(wrapper->handleEvent(nullptr), kithelper::IllegalArgumentException);
    EXPECT_THROW(KeyEvent{nullptr}, kithelper::IllegalArgumentException);
    EXPECT_THROW(SelectionEvent{nullptr}, kithelper::IllegalArgumentException);
    EXPECT_TRUE(k->text.empty());
}

TEST_F(TypedFixture, UnhookTypedRemovesTheWrapperOfExactlyThatListener) {
    auto one = make<Selector>(), two = make<Selector>();
    auto w1 = make<TypedListener>(one.get());
    auto w2 = make<TypedListener>(two.get());
    EventTable table;
    table.hook(KIT::Selection, w1.get());
    table.hook(KIT::Selection, w2.get());
    // unhookTyped finds the wrapper by the listener it wraps, not by the wrapper itself. Removing
    // `two` leaves w1 as the single entry.
    table.unhookTyped(KIT::Selection, two.get());
    ASSERT_EQ(table.getListeners(KIT::Selection).size(), 1u);
    EXPECT_EQ(table.getListeners(KIT::Selection)[0], w1.get());

    int closed = 0;
    // Of the five delegates only the second is given, and the Close event below reaches it.
    auto delegator = make<ShellDelegator>(
        nullptr,
        [&](ShellEvent* e) {
            closed++;
            e->doit = false;
        },
        nullptr, nullptr, nullptr);
    Event e = send(delegator.get(), KIT::Close);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(e.doit);
    // Activate has a null delegate here, so sending it returns normally and calls nothing.
    send(delegator.get(), KIT::Activate);  // no delegate: nothing
}

namespace {

// Implements every family at once and records which operation ran, the typed
// event's class name and text form, and answers through the fields that may
// flow back.
class Everything : public Object,
                   public KeyListener,
                   public MouseListener,
                   public MouseMoveListener,
                   public MouseTrackListener,
                   public MouseWheelListener,
                   public PaintListener,
                   public ControlListener,
                   public DisposeListener,
                   public SelectionListener,
                   public FocusListener,
                   public TreeListener,
                   public ShellListener,
                   public MenuListener,
                   public ModifyListener,
                   public VerifyListener,
                   public HelpListener,
                   public DragDetectListener,
                   public ArmListener,
                   public TraverseListener,
                   public MenuDetectListener {
public:
    void keyPressed(KeyEvent* e) override { note("keyPressed", e); }
    void keyReleased(KeyEvent* e) override { note("keyReleased", e); }
    void mouseDoubleClick(MouseEvent* e) override { note("mouseDoubleClick", e); }
    void mouseDown(MouseEvent* e) override { note("mouseDown", e); }
    void mouseUp(MouseEvent* e) override { note("mouseUp", e); }
    void mouseMove(MouseEvent* e) override { note("mouseMove", e); }
    void mouseEnter(MouseEvent* e) override { note("mouseEnter", e); }
    void mouseExit(MouseEvent* e) override { note("mouseExit", e); }
    void mouseHover(MouseEvent* e) override { note("mouseHover", e); }
    void mouseScrolled(MouseEvent* e) override { note("mouseScrolled", e); }
    // Hands back replacementGc, which is null unless a test sets it, so the test can see that gc
    // flows back.
    void paintControl(PaintEvent* e) override {
        note("paintControl", e);
        e->gc = replacementGc;
    }
    void controlMoved(ControlEvent* e) override { note("controlMoved", e); }
    void controlResized(ControlEvent* e) override { note("controlResized", e); }
    void widgetDisposed(DisposeEvent* e) override { note("widgetDisposed", e); }
    void widgetSelected(SelectionEvent* e) override { note("widgetSelected", e); }
    void widgetDefaultSelected(SelectionEvent* e) override { note("widgetDefaultSelected", e); }
    void focusGained(FocusEvent* e) override { note("focusGained", e); }
    void focusLost(FocusEvent* e) override { note("focusLost", e); }
    void treeCollapsed(TreeEvent* e) override { note("treeCollapsed", e); }
    void treeExpanded(TreeEvent* e) override { note("treeExpanded", e); }
    void shellActivated(ShellEvent* e) override { note("shellActivated", e); }
    void shellClosed(ShellEvent* e) override { note("shellClosed", e); }
    void shellDeactivated(ShellEvent* e) override { note("shellDeactivated", e); }
    void shellDeiconified(ShellEvent* e) override { note("shellDeiconified", e); }
    void shellIconified(ShellEvent* e) override { note("shellIconified", e); }
    void menuHidden(MenuEvent* e) override { note("menuHidden", e); }
    void menuShown(MenuEvent* e) override { note("menuShown", e); }
    void modifyText(ModifyEvent* e) override { note("modifyText", e); }
    void verifyText(VerifyEvent* e) override { note("verifyText", e); }
    void helpRequested(HelpEvent* e) override { note("helpRequested", e); }
    void dragDetected(DragDetectEvent* e) override { note("dragDetected", e); }
    void widgetArmed(ArmEvent* e) override { note("widgetArmed", e); }
    void keyTraversed(TraverseEvent* e) override { note("keyTraversed", e); }
    // Moves the menu to (40, 41) and cancels it. The last test checks that all three fields come
    // back.
    void menuDetected(MenuDetectEvent* e) override {
        note("menuDetected", e);
        e->x = 40;
        e->y = 41;
        e->doit = false;
    }

    // Appends the operation and a space, so `ran` shows how many operations one send reached; each
    // case expects exactly one. name and text keep only the latest call.
    void note(const char* op, TypedEvent* e) {
        ran += op;
        ran += ' ';
        name = e->getName();
        text = e->toString();
    }
    std::string ran, name, text;
    graphics::GC* replacementGc = nullptr;
};

}  // namespace

TEST_F(TypedFixture, EveryTypeReachesItsOperationWithItsTypedEvent) {
    // The common prefix of every text form: the control's text, the fixed time and no data.
    const std::string w = control->toString() + "{time=7 data=null";
    const std::string mouse = w + " button=1 stateMask=2 x=3 y=4 count=5}";
    // Left open so that Verify and Traverse can append their own fields before the closing brace.
    const std::string key = w + " character=a keyCode=97 stateMask=2 doit=true";
    struct Case {
        EventType type;
        const char* op;
        const char* name;
        std::string text;
    };
    // Each row pairs a type with the operation, typed-event class and text form it must produce.
    // The Expand and Collapse rows have empty text, so their text form is not compared.
    const Case cases[] = {
        {KIT::KeyDown, "keyPressed", "KeyEvent", key + "}"},
        {KIT::KeyUp, "keyReleased", "KeyEvent", key + "}"},
        {KIT::MouseDown, "mouseDown", "MouseEvent", mouse},
        {KIT::MouseUp, "mouseUp", "MouseEvent", mouse},
        {KIT::MouseMove, "mouseMove", "MouseEvent", mouse},
        {KIT::MouseEnter, "mouseEnter", "MouseEvent", mouse},
        {KIT::MouseExit, "mouseExit", "MouseEvent", mouse},
        {KIT::MouseDoubleClick, "mouseDoubleClick", "MouseEvent", mouse},
        {KIT::Paint, "paintControl", "PaintEvent", w + " gc=null x=3 y=4 width=6 height=8 count=5}"},
        {KIT::Move, "controlMoved", "ControlEvent", w + "}"},
        {KIT::Resize, "controlResized", "ControlEvent", w + "}"},
        {KIT::Dispose, "widgetDisposed", "DisposeEvent", w + "}"},
        {KIT::Selection, "widgetSelected", "SelectionEvent",
         w + " item={null} detail=9 x=3 y=4 width=6 height=8 stateMask=2 text=t doit=true}"},
        {KIT::DefaultSelection, "widgetDefaultSelected", "SelectionEvent",
         w + " item={null} detail=9 x=3 y=4 width=6 height=8 stateMask=2 text=t doit=true}"},
        {KIT::FocusIn, "focusGained", "FocusEvent", w + "}"},
        {KIT::FocusOut, "focusLost", "FocusEvent", w + "}"},
        {KIT::Expand, "treeExpanded", "TreeEvent", ""},
        {KIT::Collapse, "treeCollapsed", "TreeEvent", ""},
        {KIT::Iconify, "shellIconified", "ShellEvent", w + " doit=true}"},
        {KIT::Deiconify, "shellDeiconified", "ShellEvent", w + " doit=true}"},
        {KIT::Close, "shellClosed", "ShellEvent", w + " doit=true}"},
        {KIT::Show, "menuShown", "MenuEvent", w + "}"},
        {KIT::Hide, "menuHidden", "MenuEvent", w + "}"},
        {KIT::Modify, "modifyText", "ModifyEvent", w + "}"},
        {KIT::Verify, "verifyText", "VerifyEvent", key + " start=10 end=11 text=t}"},
        {KIT::Activate, "shellActivated", "ShellEvent", w + " doit=true}"},
        {KIT::Deactivate, "shellDeactivated", "ShellEvent", w + " doit=true}"},
        {KIT::Help, "helpRequested", "HelpEvent", w + "}"},
        {KIT::DragDetect, "dragDetected", "DragDetectEvent", mouse},
        {KIT::Arm, "widgetArmed", "ArmEvent", w + "}"},
        {KIT::Traverse, "keyTraversed", "TraverseEvent", key + " detail=9}"},
        {KIT::MouseHover, "mouseHover", "MouseEvent", mouse},
        {KIT::MenuDetect, "menuDetected", "MenuDetectEvent", w + " x=3 y=4 doit=true}"},
        {KIT::MouseWheel, "mouseScrolled", "MouseEvent", mouse},
    };
    // Sets every field to a distinct number, so each text form shows which fields its typed event
    // copies. A ControlEvent, for example, shows none beyond the common prefix.
    const auto fill = [](Event& ev) {
        ev.button = 1;
        ev.stateMask = 2;
        ev.x = 3;
        ev.y = 4;
        ev.count = 5;
        ev.width = 6;
        ev.height = 8;
        ev.detail = 9;
        ev.start = 10;
        ev.end = 11;
        ev.text = "t";
        ev.character = u'a';
        ev.keyCode = 97;
    };
    auto all = make<Everything>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        // Cleared for each case, so the comparison shows that this type reached exactly its own
        // operation.
        all->ran.clear();
        send(all.get(), c.type, fill);
        EXPECT_EQ(all->ran, std::string(c.op) + " ");
        EXPECT_EQ(all->name, c.name);
        if (!c.text.empty()) {
            EXPECT_EQ(all->text, c.text);
        }
    }
    // The types no family listens to reach nothing.
    all->ran.clear();
    // Every type from 0 to 45 that has no row is sent. `ran` was cleared once before the loop, so
    // a single call anywhere would leave it non-empty.
    for (int number = 0; number <= 45; number++) {
        const EventType type{number};
        const bool handled =
            std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return c.type == type; });
        if (!handled) send(all.get(), type, fill);
    }
    EXPECT_EQ(all->ran, "");

    // A paint listener may hand back another graphics context; a menu-detect
    // listener moves the menu or cancels it.
    auto image = graphics::Image::withSize(display.get(), 1, 1);
    // The replacement context draws on a one-pixel image made just for this check.
    auto gc = graphics::GC::create(image.get());
    all->replacementGc = gc.get();
    // Paint is sent without fill; the event's gc must now be the context the listener returned.
    Event painted = send(all.get(), KIT::Paint);
    EXPECT_EQ(painted.gc.get(), gc.get());
    // The context is disposed before the image it was created on.
    gc->dispose();
    image->dispose();
    // fill sets x 3 and y 4; the listener's 40 and 41 must replace them, and doit must turn false.
    Event detected = send(all.get(), KIT::MenuDetect, fill);
    EXPECT_EQ(detected.x, 40);
    EXPECT_EQ(detected.y, 41);
    EXPECT_FALSE(detected.doit);
}
