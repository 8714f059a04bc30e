/*
 * Exercises the framework Window and its helpers against a real display: blocking open and its
 * event loop, the close box, keeping shell bounds inside the monitor's client area, window
 * managers, shell providers, font-change listening and the search for a modal child. Each test
 * builds windows with Window::construct and drives them with create, open and close. The support
 * header's after and watchdog timers let a test act inside open's loop. If a blocking open never
 * returns, the watchdog disposes the shell and the watchdogFired check fails instead of the test
 * hanging. TestWindow exposes protected members and can refuse to close, which the manager tests
 * rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "kit/widgets/Button.h"
#include "kit/graphics/FontData.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/ui/resource/FontRegistry.h"
#include "kitx/ui/resource/UIResources.h"
#include "kitx/ui/window/SameShellProvider.h"
#include "kitx/ui/window/WindowManager.h"
#include "support/RelationTries.h"

namespace kitx::ui::window::test {
namespace {

using kit::widgets::test::WidgetFixture;

// Makes protected Window members callable from the tests; setting refuse makes close answer false
// without reaching the base close, so a window can veto its own closing.
class TestWindow : public Window {
public:
    explicit TestWindow(kit::widgets::Shell* parent) : Window(parent) {}
    using Window::getConstrainedShellBounds;
    using Window::getInitialLocation;
    using Window::setReturnCode;
    bool close() override { return refuse ? false : Window::close(); }
    bool refuse = false;
};

class ProvidedWindow : public Window {
public:
    explicit ProvidedWindow(const Ref<SameShellProvider>& provider) : Window(provider) {}
};

// Only the watchdog timer sets watchdogFired, so a false value after open shows that the test's
// own close ended the loop, not the five-second disposal.
struct WindowTest : WidgetFixture {
    bool watchdogFired = false;
};

TEST_F(WindowTest, BlockingOpenRunsItsLoopUntilClosedAndAnswersTheCode) {
    auto w = Window::construct<TestWindow>(nullptr);
    w->setBlockOnOpen(true);
    watchdog(display.get(), w.get(), &watchdogFired);
    bool ranInLoop = false;
    // Runs inside open's loop after 50 ms. It records whether the shell was shown at that moment,
    // sets 7 as the code open will return, then closes, which ends the loop.
    after(display.get(), 50, [&] {
        ranInLoop = w->getShell() && w->getShell()->isVisible();
        w->setReturnCode(7);
        EXPECT_TRUE(w->close());
    });
    EXPECT_EQ(w->open(), 7);
    EXPECT_TRUE(ranInLoop) << "open ran the loop with the shell shown";
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(w->getShell(), nullptr);
    EXPECT_TRUE(w->close()) << "a second close does nothing and agrees";
}

TEST_F(WindowTest, CloseBoxCancelsAndDisposes) {
    auto w = Window::construct<TestWindow>(nullptr);
    w->setBlockOnOpen(true);
    watchdog(display.get(), w.get(), &watchdogFired);
    // Closing the shell itself, not the window, stands for the user pressing the close box; open
    // is then expected to answer CANCEL and the window to drop its shell.
    after(display.get(), 50, [&] { w->getShell()->close(); });
    EXPECT_EQ(w->open(), Window::CANCEL);
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(w->getShell(), nullptr);
}

TEST_F(WindowTest, OpeningTwiceKeepsOneShell) {
    // With the fixture's shell as parent, the second open is expected to reuse the shell made by
    // the first rather than build another.
    auto w = Window::construct<TestWindow>(shell.get());
    w->open();
    kit::widgets::Shell* first = w->getShell();
    w->open();
    EXPECT_EQ(w->getShell(), first);
    EXPECT_EQ(first->getParent(), shell.get()) << "the parent shell came from the provider";
    // A null parent shell set later and a null provider given at construction are both expected to
    // fail an assertion.
    EXPECT_THROW(w->setParentShell(nullptr), kitx::core::runtime::AssertionFailedException);
    EXPECT_THROW(Window::construct<ProvidedWindow>(Ref<SameShellProvider>()),
                 kitx::core::runtime::AssertionFailedException)
        << "a window needs something to ask for its parent";
    EXPECT_TRUE(w->close());
}

TEST_F(WindowTest, ShellsAreKeptInsideTheWorkArea) {
    auto w = Window::construct<TestWindow>(nullptr);
    w->create();
    auto area = display->getPrimaryMonitor()->getClientArea();
    // A request 100 pixels larger than the client area on each axis is expected to come back as
    // exactly that area; with a 1920x1040 area at 0,0, a 2020x1140 request at 50,50 becomes
    // 0,0,1920,1040.
    auto big = w->getConstrainedShellBounds(kit::graphics::Rectangle(50, 50, area.width + 100, area.height + 100));
    EXPECT_EQ(big.x, area.x);
    EXPECT_EQ(big.y, area.y);
    EXPECT_EQ(big.width, area.width);
    EXPECT_EQ(big.height, area.height);
    // A 200x100 rectangle starting 50 pixels short of the area's right and bottom edges overhangs
    // them by 150 and 50. It is expected to slide left by 150 and up by 50 so its far edges meet
    // the area's, keeping its size.
    auto out = w->getConstrainedShellBounds(
        kit::graphics::Rectangle(area.x + area.width - 50, area.y + area.height - 50, 200, 100));
    EXPECT_EQ(out.x, area.x + area.width - 200) << "moved back in without shrinking";
    EXPECT_EQ(out.y, area.y + area.height - 100);
    EXPECT_EQ(out.width, 200);
    EXPECT_TRUE(w->close());
}

TEST_F(WindowTest, InitialLocationCentresWithTwoThirdsAbove) {
    auto w = Window::construct<TestWindow>(nullptr);
    w->create();
    auto area = display->getPrimaryMonitor()->getClientArea();
    // For a 300x300 shell, x centres it: half the area width minus 150. y puts the shell's top 200
    // above the area's middle, so two thirds of it sits above the centre line, then clamps it
    // inside the area. A 1040-high area at y 0 gives min(520-200, 1040-300) = 320, then max(0,
    // 320) = 320.
    auto p = w->getInitialLocation(kit::graphics::Point(300, 300));
    EXPECT_EQ(p.x, area.x + area.width / 2 - 150);
    EXPECT_EQ(p.y, std::max(area.y, std::min(area.y + area.height / 2 - 200, area.y + area.height - 300)));
    EXPECT_TRUE(w->close());
}

TEST_F(WindowTest, ShellResizedWhileMadeKeepsItsSize) {
    struct Sized : TestWindow {
        Sized() : TestWindow(nullptr) {}
        // configureShell runs while the shell is being built; the size set here must still hold
        // after create, so any sizing the window does later must not overwrite it.
        void configureShell(kit::widgets::Shell* s) override {
            TestWindow::configureShell(s);
            s->setSize(123, 77);
        }
    };
    auto w = Window::construct<Sized>();
    w->create();
    auto size = w->getShell()->getSize();
    EXPECT_EQ(size.x, 123) << "the initial size was not applied over a resize made during creation";
    EXPECT_EQ(size.y, 77);
    EXPECT_TRUE(w->close());
}

TEST_F(WindowTest, LoopSurvivesAnExceptionFromAnEvent) {
    auto w = Window::construct<TestWindow>(nullptr);
    w->setBlockOnOpen(true);
    watchdog(display.get(), w.get(), &watchdogFired);
    // The first timer throws from inside open's loop at 20 ms. The second, at 80 ms, can only run,
    // and open can only return 5, if the loop survived that exception and kept dispatching.
    after(display.get(), 20, [] { throw kit::kithelper::Exception("thrown by a test event"); });
    after(display.get(), 80, [&] {
        w->setReturnCode(5);
        w->close();
    });
    EXPECT_EQ(w->open(), 5) << "the loop went on after the exception";
    EXPECT_FALSE(watchdogFired);
}

TEST_F(WindowTest, ManagerClosesItsWindowsAndStopsAtARefusal) {
    auto manager = kit::kithelper::make<WindowManager>();
    auto a = Window::construct<TestWindow>(nullptr);
    auto b = Window::construct<TestWindow>(nullptr);
    auto c = Window::construct<TestWindow>(nullptr);
    // All three join the manager through their own setter before their shells exist; adding a
    // again afterwards must leave the count at three.
    for (auto& w : {a, b, c}) {
        w->setWindowManager(manager.get());
        w->create();
    }
    manager->add(a.get());
    EXPECT_EQ(manager->getWindowCount(), 3) << "a member is added once";
    b->refuse = true;
    // The manager closes its members in order: a closes and leaves, b refuses, so the walk answers
    // false and never reaches c.
    EXPECT_FALSE(manager->close());
    EXPECT_EQ(a->getShell(), nullptr) << "the first closed";
    EXPECT_NE(c->getShell(), nullptr) << "the walk stopped at the refusal";
    ASSERT_EQ(manager->getWindowCount(), 2);
    EXPECT_EQ(manager->getWindows()[0].get(), b.get());
    // With the refusal lifted, a second close takes b and c, empties the manager and clears each
    // window's manager.
    b->refuse = false;
    EXPECT_TRUE(manager->close());
    EXPECT_EQ(manager->getWindowCount(), 0) << "closing removes each window from its manager";
    EXPECT_EQ(c->getWindowManager(), nullptr);
    EXPECT_THROW(manager->add(nullptr), kit::kithelper::IllegalArgumentException);
}

// A provider answers its control's shell, the control itself when it is a
// shell, and null without a control or once the control is gone.
TEST_F(WindowTest, TheSameShellProviderAnswersItsControlsShell) {
    auto button = kit::widgets::Button::create(shell.get(), kit::KIT::PUSH);
    auto ofButton = kit::kithelper::make<SameShellProvider>(button.get());
    auto ofShell = kit::kithelper::make<SameShellProvider>(shell.get());
    auto ofNothing = kit::kithelper::make<SameShellProvider>(nullptr);
    EXPECT_EQ(ofButton->getShell(), shell.get());
    EXPECT_EQ(ofShell->getShell(), shell.get());
    EXPECT_EQ(ofNothing->getShell(), nullptr);
    button->dispose();
    EXPECT_EQ(ofButton->getShell(), nullptr) << "a disposed control has no shell to give";
}

// A window belongs to one manager at a time: joining another takes it out of
// the first, and a manager that never held it cannot take it out of its own.
TEST_F(WindowTest, AWindowBelongsToOneManagerAtATime) {
    auto first = kit::kithelper::make<WindowManager>();
    auto second = kit::kithelper::make<WindowManager>();
    auto w = Window::construct<TestWindow>(nullptr);
    first->add(w.get());
    second->add(w.get());
    EXPECT_EQ(w->getWindowManager(), second.get());
    EXPECT_EQ(first->getWindowCount(), 0) << "it left the first manager";
    EXPECT_EQ(second->getWindowCount(), 1);

    // Joining through the window's own setter acts like add: the second manager loses it and the
    // first gains it.
    w->setWindowManager(first.get());
    EXPECT_EQ(second->getWindowCount(), 0);
    ASSERT_EQ(first->getWindowCount(), 1);
    second->remove(w.get());  // no member there: nothing changes
    EXPECT_EQ(w->getWindowManager(), first.get());

    w->create();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(first->getWindowCount(), 0) << "closing left the manager it belonged to";
    EXPECT_EQ(second->getWindowCount(), 0);
    EXPECT_EQ(w->getWindowManager(), nullptr);
}

// Expects api_calls::untriedRows to answer an empty string for the kitx/ui/window layer when given
// the WindowManager.add(Window*) row.
TEST(RelationCycles, EveryRowOfThisLayerIsTried) {
    EXPECT_EQ(api_calls::untriedRows({"kitx/ui/window"}, {"WindowManager.add(Window*)"}), "");
}

// A manager holds windows and a window names one manager, so no manager
// holds itself: a window, the window its shell parents and the one below
// that, each added again and joining again through its own setter, are
// members once, in the order they joined, and all close together after.
TEST_F(WindowTest, AManagerTakesAWindowAndThoseItParentsOnceEach) {
    auto manager = kit::kithelper::make<WindowManager>();
    auto top = Window::construct<TestWindow>(nullptr);
    top->create();
    // child and grandchild take the shell of the window above them as parent, so disposing top's
    // shell takes theirs with it.
    auto child = Window::construct<TestWindow>(top->getShell());
    child->create();
    auto grandchild = Window::construct<TestWindow>(child->getShell());
    grandchild->create();
    const std::vector<Window*> lineage{top.get(), child.get(), grandchild.get()};
    for (Window* w : lineage) manager->add(w);
    // Each is added again and also sets the manager on itself, in an order different from the
    // first adds; the count of three and the original order checked below show that neither step
    // duplicates or reorders members.
    for (Window* w : {grandchild.get(), top.get(), child.get()}) {
        manager->add(w);
        w->setWindowManager(manager.get());
    }
    ASSERT_EQ(manager->getWindowCount(), 3);
    for (size_t i = 0; i < lineage.size(); ++i) {
        EXPECT_EQ(manager->getWindows()[i].get(), lineage[i]);
        EXPECT_EQ(lineage[i]->getWindowManager(), manager.get());
    }
    // Each still works, and the manager closes them all.
    grandchild->getShell()->setText("below");
    EXPECT_EQ(grandchild->getShell()->getText(), "below");
    EXPECT_TRUE(manager->close());
    EXPECT_EQ(manager->getWindowCount(), 0);
    // The windows below went with the top's shell; closing them found their
    // shells disposed and kept the field.
    for (Window* w : lineage) {
        EXPECT_TRUE(!w->getShell() || w->getShell()->isDisposed());
        EXPECT_EQ(w->getWindowManager(), nullptr);
    }
}

// With no parent given, a modal style is expected to make the window take the display's active
// shell as parent; the fixture shell is opened and events pumped first so that it is the active
// one.
TEST_F(WindowTest, ModalWindowWithoutParentTakesTheActiveShell) {
    struct Modal : TestWindow {
        explicit Modal(kit::widgets::Shell* p) : TestWindow(p) {}
        int getShellStyle() const override { return TestWindow::getShellStyle() | kit::KIT::APPLICATION_MODAL; }
    };
    shell->open();
    kit::widgets::test::pump(display.get());
    auto w = Window::construct<Modal>(nullptr);
    kit::widgets::Shell* active = display->getActiveShell();
    EXPECT_EQ(w->getParentShell(), active);
}

// Listeners on the process-wide font registry, which every window's shell
// registers one on.
size_t fontListeners() { return kitx::ui::resource::UIResources::getFontRegistry()->getListeners()->size(); }

// A window hears of font changes while it has a shell, and its registration
// on the process-wide registry goes with the shell however the shell goes:
// closed, disposed by itself, or with its parent.
TEST_F(WindowTest, TheFontListenerLivesAsLongAsTheShell) {
    struct Hearing : TestWindow {
        explicit Hearing(kit::widgets::Shell* parent) : TestWindow(parent) {}
        void handleFontChange(const kitx::ui::util::PropertyChangeEvent& e) override {
            heard.push_back(e.getProperty());
        }
        std::vector<std::string> heard;
    };
    auto fonts = kitx::ui::resource::UIResources::getFontRegistry();
    const size_t before = fontListeners();
    // Creating the shell adds one listener to the registry; a put on a key then reaches
    // handleFontChange with that key's name.
    auto w = Window::construct<Hearing>(nullptr);
    w->create();
    EXPECT_EQ(fontListeners(), before + 1);
    fonts->put("window-test-font", {kit::make<kit::graphics::FontData>("Arial", 9, 0)});
    EXPECT_EQ(w->heard, std::vector<std::string>{"window-test-font"});
    w->create();  // a second shell while the first lives: still one registration
    EXPECT_EQ(fontListeners(), before + 1);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(fontListeners(), before);
    fonts->put("window-test-font", {kit::make<kit::graphics::FontData>("Arial", 10, 0)});
    EXPECT_EQ(w->heard.size(), 1u) << "a closed window hears nothing";

    // The two other ways a shell can end. Each runs twenty times with a fresh parent, so a
    // registration leaked per window would leave the count above before.
    struct Ending {
        const char* name;
        std::function<void(Window*, kit::widgets::Shell* parent)> end;
    };
    const Ending endings[] = {
        {"the shell disposed", [](Window* win, kit::widgets::Shell*) { win->getShell()->dispose(); }},
        {"its parent disposed", [](Window*, kit::widgets::Shell* parent) { parent->dispose(); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        for (int i = 0; i < 20; ++i) {
            auto parent = kit::widgets::Shell::create(display.get(), 0);
            auto window = Window::construct<Hearing>(parent.get());
            window->open();
            ending.end(window.get(), parent.get());
            // Only the first ending leaves the parent alive; it is disposed here so each round
            // cleans up after itself.
            if (!parent->isDisposed()) parent->dispose();
        }
        EXPECT_EQ(fontListeners(), before) << "20 windows, no registration left";
    }

    // Made again after its shell went another way: one registration again, and it hears.
    w->open();
    // Disposing the shell directly, not closing the window, must still drop its registration, so
    // the next open makes exactly one.
    w->getShell()->dispose();
    w->open();
    EXPECT_EQ(fontListeners(), before + 1);
    fonts->put("window-test-font", {kit::make<kit::graphics::FontData>("Arial", 11, 0)});
    EXPECT_EQ(w->heard.size(), 2u);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(fontListeners(), before);
}

// The default modal parent of a modal window: the deepest, most recently
// made visible modal shell; hidden ones and ones that are not modal are
// passed over, but their children are looked at.
TEST_F(WindowTest, TheModalChildIsTheDeepestLatestVisibleModalShell) {
    // The tree built below: shell holds first (modal) and plain (not modal); plain holds deep
    // (modal); deep holds deeper (modal) and later (not modal); deeper holds hidden (modal, never
    // opened).
    const int modal = kit::KIT::APPLICATION_MODAL | kit::KIT::DIALOG_TRIM;
    auto open = [](kit::widgets::Shell* s) {
        s->open();
        return s;
    };
    shell->open();
    auto first = kit::widgets::Shell::create(shell.get(), modal);
    auto plain = kit::widgets::Shell::create(shell.get(), kit::KIT::DIALOG_TRIM);
    auto deep = kit::widgets::Shell::create(plain.get(), modal);
    auto deeper = kit::widgets::Shell::create(deep.get(), modal);
    auto hidden = kit::widgets::Shell::create(deeper.get(), modal);  // never shown
    auto later = kit::widgets::Shell::create(deep.get(), kit::KIT::DIALOG_TRIM);
    for (auto* s : {first.get(), plain.get(), deep.get(), deeper.get(), later.get()}) open(s);
    kit::widgets::test::pump(display.get());
    std::vector<kit::widgets::Shell*> top{shell.get()};
    EXPECT_EQ(Window::getModalChild(top), deeper.get())
        << "under a shell that is not modal, past a later one that is not modal, above a hidden one";
    deeper->setVisible(false);
    EXPECT_EQ(Window::getModalChild(top), deep.get()) << "a hidden modal shell is passed over";
    auto latest = kit::widgets::Shell::create(shell.get(), modal);
    open(latest.get());
    EXPECT_EQ(Window::getModalChild(top), latest.get()) << "the most recent of the children wins";
    latest->setVisible(false);
    deep->setVisible(false);
    // With latest and deep hidden, deeper hidden earlier and plain not modal, first is the only
    // visible modal shell left.
    EXPECT_EQ(Window::getModalChild(top), first.get());
    first->setVisible(false);
    EXPECT_EQ(Window::getModalChild(top), nullptr);
    // An empty list of shells to search gives null.
    EXPECT_EQ(Window::getModalChild({}), nullptr);
    // Disposes the shells made here that are direct children of the fixture shell.
    for (auto* s : {latest.get(), first.get(), plain.get()}) s->dispose();
}

}  // namespace
}  // namespace kitx::ui::window::test
