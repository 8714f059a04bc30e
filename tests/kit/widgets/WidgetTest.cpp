// The widget base, items and the dispose protocol, on real windows.
#include <gtest/gtest.h>

#include <thread>

#include "kit/kithelper/values.h"
#include "kit/widgets/Item.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/Tree.h"
#include "WidgetTestSupport.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

// A style bit where an event type belongs does not compile (see EventTableTest).
using StyleBit = decltype(KIT::BORDER);
// True when addListener accepts a T as the event type. Together with the four concepts below, it
// lets static_assert prove at compile time which argument types each entry point takes.
template <class T>
concept WidgetListens = requires(Widget& widget, T type) {
    widget.addListener(type, nullptr);
};
template <class T>
concept WidgetAsks = requires(const Widget& widget, T type) {
    widget.isListening(type);
};
template <class T>
concept WidgetNotifies = requires(Widget& widget, T type) {
    widget.notifyListeners(type, nullptr);
};
template <class T>
concept DisplayFilters = requires(Display& display, T type) {
    display.addFilter(type, nullptr);
};
template <class T>
concept DisplaySends = requires(Display& display, T type) {
    display.sendEvent(type, nullptr);
};
// For each of the five entry points, EventType is accepted and the type of a style bit such as
// BORDER is rejected.
static_assert(WidgetListens<EventType> && !WidgetListens<StyleBit>);
static_assert(WidgetAsks<EventType> && !WidgetAsks<StyleBit>);
static_assert(WidgetNotifies<EventType> && !WidgetNotifies<StyleBit>);
static_assert(DisplayFilters<EventType> && !DisplayFilters<StyleBit>);
static_assert(DisplaySends<EventType> && !DisplaySends<StyleBit>);

// The smallest concrete Item. It is built only through create, which wraps it in a Ref, and always
// uses style 0.
class TestItem : public Item {
public:
    static Ref<TestItem> create(Widget* parent) { return Ref<TestItem>(new TestItem(parent)); }

private:
    explicit TestItem(Widget* parent) : Item(parent, 0) {}
};

// A class that forbids subclassing, below one that waives the check (Tree
// and Table below Composite). Made without its window: the check needs none.
template <typename Base>
class Sealed : public Base {
public:
    static Ref<Sealed> create(Composite* parent) { return Ref<Sealed>(new Sealed(parent)); }
    // __LINE__ + 1 is the line of check, where checkSubclass is called.
    // SubclassErrorNamesTheCaller expects the error to report that line.
    static constexpr int checkLine = __LINE__ + 1;
    void check() { this->checkSubclass(); }
    // Returning false makes checkSubclass raise for this class, even though Tree and Table waive
    // the check.
    bool isValidSubclass() const override { return false; }

private:
    explicit Sealed(Composite* parent) : Base(parent, 0) {}
};

using WidgetTest = WidgetFixture;

// Traced with group A, B: style 0 gets A added; A|B keeps only A, the first bit; B|X keeps B
// together with the unrelated X; X alone becomes A|X. The zeros leave the other four group slots
// empty.
TEST(WidgetStatics, CheckBitsKeepsExactlyOneBitOfTheGroup) {
    constexpr int A = 0x10, B = 0x20, X = 0x400;
    struct Case {
        int style, expected;
    } cases[] = {
        {0, A}, {A | B, A}, {B | X, B | X}, {A | X, A | X}, {X, A | X},
    };
    for (auto c : cases) EXPECT_EQ(Widget::checkBits(c.style, A, B, 0, 0, 0, 0), c.expected) << c.style;
}

// Traced: "&File" loses its single ampersand, giving "File". "A&&B" becomes "A&B", or "A B" when
// spaces is true. A trailing "&" is dropped. In "&&&x" the pair gives "&" and the lone one before
// x is dropped.
TEST_F(WidgetTest, FixMnemonicDropsSingleAmpersandsAndUnescapesDoubles) {
    struct Case {
        const char* in;
        bool spaces;
        const char* out;
    } cases[] = {
        {"&File", false, "File"}, {"A&&B", false, "A&B"}, {"A&&B", true, "A B"},
        {"Save&", false, "Save"}, {"", false, ""},        {"&&&x", false, "&x"},
    };
    for (auto c : cases) EXPECT_EQ(shell->fixMnemonicSpaces(c.in, c.spaces), c.out) << c.in;
}

// Clearing an absent key does not set HAS_KEYED_DATA. Removing the last key clears the flag again.
// Throughout, getData keeps returning the plain value set first.
TEST_F(WidgetTest, KeyedDataKeepsThePlainDataAndTheOtherKeys) {
    auto plain = make<kithelper::Integer>(1);
    shell->setData(plain);
    EXPECT_EQ(shell->getKeyedData("a"), nullptr);
    shell->setKeyedData("absent", nullptr);
    EXPECT_EQ(shell->getData(), plain);
    EXPECT_FALSE(shell->getState() & Widget::HAS_KEYED_DATA);

    auto a = make<kithelper::Integer>(2), b = make<kithelper::Integer>(3);
    shell->setKeyedData("a", a);
    shell->setKeyedData("b", b);
    EXPECT_EQ(shell->getData(), plain);
    shell->setKeyedData("a", nullptr);
    EXPECT_EQ(shell->getKeyedData("a"), nullptr);
    EXPECT_EQ(shell->getKeyedData("b"), b);
    EXPECT_EQ(shell->getData(), plain);
    shell->setKeyedData("b", nullptr);
    EXPECT_FALSE(shell->getState() & Widget::HAS_KEYED_DATA);
    EXPECT_EQ(shell->getData(), plain);
}

TEST_F(WidgetTest, ItemTextImageAndTextForm) {
    auto item = TestItem::create(shell.get());
    EXPECT_EQ(item->getText(), "");
    EXPECT_EQ(item->getImage(), nullptr);
    // A disposed image is refused and the old one stays; null clears it.
    auto kept = graphics::Image::withSize(display.get(), 1, 1);
    auto gone = graphics::Image::withSize(display.get(), 1, 1);
    gone->dispose();
    item->setImage(kept);
    // A disposed image raises ERROR_ARGUMENT_NOT_VALID and leaves the current image in place.
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { item->setImage(gone); });
    EXPECT_EQ(item->getImage(), kept);
    item->setImage(nullptr);
    EXPECT_EQ(item->getImage(), nullptr);
    kept->dispose();
    item->setText("Open");
    // The text form is the class name followed by the item's text in braces; once the item is
    // disposed, the braces hold *Disposed* instead.
    EXPECT_EQ(item->toString(), "TestItem {Open}");
    item->dispose();
    EXPECT_TRUE(item->isDisposed());
    EXPECT_EQ(item->toString(), "TestItem {*Disposed*}");
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { item->getText(); });
}

// A disposed parent raises ERROR_ARGUMENT_NOT_VALID and a null parent raises ERROR_ARGUMENT_NULL,
// both from create.
TEST_F(WidgetTest, ItemOfADisposedParentIsRefused) {
    auto child = Composite::create(shell.get(), 0);
    child->dispose();
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { TestItem::create(child.get()); });
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { TestItem::create(nullptr); });
}

// The disposed-widget error names the code that asked, not the check itself.
TEST_F(WidgetTest, DisposedWidgetErrorNamesTheCaller) {
    auto child = Composite::create(shell.get(), 0);
    child->dispose();
    // The line of the next statement, where checkWidget is called; the reported error must carry
    // this line and this file.
    const int line = __LINE__ + 1;
    const kit_test::Outcome o = kit_test::raised([&] { child->checkWidget(); });
    EXPECT_EQ(o.code, KIT::ERROR_WIDGET_DISPOSED);
    EXPECT_NE(o.file.find("WidgetTest.cpp"), std::string::npos) << o.file;
    EXPECT_EQ(o.line, line);
}

// The subclassing error names the code that asked, through the overrides
// that make the check again.
TEST_F(WidgetTest, SubclassErrorNamesTheCaller) {
    // Both Sealed variants are built without windows. Their errors must report checkLine, which
    // comes from the same template line for Tree and for Table.
    auto tree = Sealed<Tree>::create(shell.get());
    auto table = Sealed<Table>::create(shell.get());
    for (const kit_test::Outcome& o :
         {kit_test::raised([&] { tree->check(); }), kit_test::raised([&] { table->check(); })}) {
        EXPECT_EQ(o.code, KIT::ERROR_SUBCLASSING_NOT_ALLOWED);
        EXPECT_NE(o.file.find("WidgetTest.cpp"), std::string::npos) << o.file;
        EXPECT_EQ(o.line, Sealed<Tree>::checkLine);
    }
}

// On the worker thread, getStyle raises ERROR_INVALID_THREAD_ACCESS, while toString returns a
// marker text instead of raising.
TEST_F(WidgetTest, OperationsFromAnotherThreadAreRefused) {
    kit_test::ErrorCode code{};
    std::string text;
    std::thread worker([&] {
        code = kit_test::errorCode([&] { shell->getStyle(); });
        text = shell->toString();
    });
    // The results are read only after join, so the worker's writes to code and text are complete.
    worker.join();
    EXPECT_EQ(code, KIT::ERROR_INVALID_THREAD_ACCESS);
    EXPECT_EQ(text, "Shell {*Wrong Thread*}");
}

TEST_F(WidgetTest, DisposeSendsOneDisposeEventPerWidgetAndDestroysTheWindows) {
    auto composite = Composite::create(shell.get(), 0);
    auto inner = Composite::create(composite.get(), KIT::BORDER);
    auto recorder = make<Recorder>();
    for (Widget* w : std::initializer_list<Widget*>{shell.get(), composite.get(), inner.get()})
        w->addListener(KIT::Dispose, recorder.get());
    HWND shellWindow = shell->getHandle(), compositeWindow = composite->getHandle(), innerWindow = inner->getHandle();

    shell->dispose();
    // The second dispose changes nothing: the count below stays at three, one per widget.
    shell->dispose();

    EXPECT_EQ(recorder->count(KIT::Dispose), 3);
    // Each widget hears about itself, the outermost first.
    ASSERT_EQ(recorder->widgets.size(), 3u);
    // Only the first position is asserted; the order of the two inner widgets is left open.
    EXPECT_EQ(recorder->widgets[0], shell.get());
    for (Widget* w : std::initializer_list<Widget*>{shell.get(), composite.get(), inner.get()})
        EXPECT_TRUE(w->isDisposed());
    EXPECT_FALSE(IsWindow(shellWindow));
    EXPECT_FALSE(IsWindow(compositeWindow));
    EXPECT_FALSE(IsWindow(innerWindow));
    EXPECT_EQ(composite->toString(), "Composite {*Disposed*}");
    // Once the window is destroyed, its handle no longer maps to any control in the display.
    EXPECT_EQ(display->getControl(innerWindow), nullptr);
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { composite->getBounds(); });
}

// The listener calls dispose again while composite is already being disposed. Only one event is
// sent, and the widget still leaves the shell's children.
TEST_F(WidgetTest, DisposingFromTheDisposeListenerSendsNoSecondEvent) {
    auto composite = Composite::create(shell.get(), 0);
    auto recorder = make<Recorder>();
    recorder->action = [&](Event*) { composite->dispose(); };
    composite->addListener(KIT::Dispose, recorder.get());
    HWND window = composite->getHandle();
    composite->dispose();
    EXPECT_EQ(recorder->count(KIT::Dispose), 1);
    EXPECT_TRUE(composite->isDisposed());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(shell->getChildren().empty());
}

TEST_F(WidgetTest, ADisposeListenerMayDisposeASibling) {
    auto recorder = make<Recorder>();
    HWND second;
    {
        auto first = Composite::create(shell.get(), 0);
        auto other = Composite::create(shell.get(), 0);
        second = other->getHandle();
        Composite* target = other.get();
        // The lambda captures a plain pointer rather than the Ref, which the block releases before
        // the shell is disposed. The isDisposed check stops a second dispose of `other`.
        recorder->action = [target](Event* e) {
            if (e->widget.get() != target && !target->isDisposed()) target->dispose();
        };
        first->addListener(KIT::Dispose, recorder.get());
        other->addListener(KIT::Dispose, recorder.get());
    }
    shell->dispose();
    // Two events: one for each composite. `other` is counted once, whether the listener or the
    // shell disposed it.
    EXPECT_EQ(recorder->count(KIT::Dispose), 2);
    EXPECT_FALSE(IsWindow(second));
}

TEST_F(WidgetTest, NoEventIsMadeWithoutListeners) {
    // Without a listener or a filter the event record is never filled; with
    // one, it carries type, widget, display and a time.
    auto recorder = make<Recorder>();
    Event* seen = nullptr;
    recorder->action = [&](Event* e) {
        seen = e;
        EXPECT_EQ(e->display.get(), display.get());
        EXPECT_EQ(e->widget.get(), shell.get());
    };
    // With no listener, the action never runs, so seen stays null.
    shell->notifyListeners(KIT::Selection, nullptr);
    EXPECT_EQ(seen, nullptr);
    shell->addListener(KIT::Selection, recorder.get());
    shell->notifyListeners(KIT::Selection, nullptr);
    EXPECT_NE(seen, nullptr);
    shell->removeListener(KIT::Selection, recorder.get());
    // Removing the only Selection listener leaves the shell not listening for that type.
    EXPECT_FALSE(shell->isListening(KIT::Selection));
}

TEST_F(WidgetTest, WidgetsMadeByDisposeListenersGoWithTheirParent) {
    // A Dispose listener below a shell being disposed makes a sibling, an
    // owned shell and a menu: each goes with the shell, its window and its
    // place in the control table too.
    auto composite = Composite::create(shell.get(), 0);
    auto child = Composite::create(composite.get(), 0);
    auto menu = Menu::create(shell.get(), KIT::POP_UP);
    Ref<Composite> lateChild;
    Ref<Shell> lateShell;
    Ref<Menu> lateMenu;
    auto recorder = make<Recorder>();
    // The child's dispose event makes a new sibling composite and an owned shell. The menu's event
    // makes a popup menu once, guarded by lateMenu.
    recorder->action = [&](Event* e) {
        if (e->widget.get() == child.get()) {
            lateChild = Composite::create(composite.get(), 0);
            lateShell = Shell::create(shell.get(), 0);
        } else if (!lateMenu) {
            lateMenu = Menu::create(shell.get(), KIT::POP_UP);
        }
    };
    child->addListener(KIT::Dispose, recorder.get());
    menu->addListener(KIT::Dispose, recorder.get());
    shell->dispose();
    ASSERT_TRUE(lateChild && lateShell && lateMenu);
    for (Widget* w : std::initializer_list<Widget*>{lateChild.get(), lateShell.get(), lateMenu.get()})
        EXPECT_TRUE(w->isDisposed()) << w->getName();
    // No shell remains on the display, so the owned shell made during disposal went too.
    EXPECT_TRUE(display->getShells().empty());
}

// Runs twice. The listener on child disposes composite, and first top in the second run, while top
// is already being disposed. Everything must end up disposed, with only one event for child.
TEST_F(WidgetTest, ADisposeListenerMayDisposeAnAncestor) {
    for (bool wholeShell : {false, true}) {
        SCOPED_TRACE(wholeShell ? "the shell" : "the parent");
        auto top = Shell::create(display.get(), 0);
        auto composite = Composite::create(top.get(), 0);
        auto child = Composite::create(composite.get(), 0);
        auto sibling = Composite::create(composite.get(), 0);
        HWND siblingWindow = sibling->getHandle();
        auto recorder = make<Recorder>();
        recorder->action = [&](Event* e) {
            if (e->widget.get() != child.get()) return;
            if (wholeShell) top->dispose();
            composite->dispose();
        };
        child->addListener(KIT::Dispose, recorder.get());
        top->dispose();
        for (Widget* w : std::initializer_list<Widget*>{top.get(), composite.get(), sibling.get()})
            EXPECT_TRUE(w->isDisposed()) << w->getName();
        EXPECT_EQ(recorder->count(KIT::Dispose), 1);
        // The sibling was disposed along with its parent, so its window no longer maps to a
        // control.
        EXPECT_EQ(display->getControl(siblingWindow), nullptr);
    }
}

}  // namespace
