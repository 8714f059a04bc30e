/*
 * Drives an ApplicationWindow subclass through layout, bar managers and run(). MainWindow asks for
 * its bars in its constructor, before Window::construct returns and before create() or open()
 * makes the shell; tests then lay out the shell and compare bounds, and close() disposes the
 * shell's parts and sets the managers to null. Operation wraps a lambda as an IProgressRunnable:
 * the lambda captures test locals by reference and records the window's state while run() is
 * inside it, and the test checks those records after run() returns.
 */
#include <gtest/gtest.h>

#include <climits>

#include "WindowTestSupport.h"
#include "kit/widgets/Label.h"
#include "kitx/core/runtime/NullProgressMonitor.h"
#include "kitx/ui/action/ContributionManager.h"
#include "kitx/ui/action/IToolBarManager.h"
#include "kitx/ui/action/MenuManager.h"
#include "kitx/ui/action/ToolBarManager.h"
#include "kitx/ui/action/ICoolBarManager.h"
#include "kitx/ui/action/StatusLine.h"
#include "kitx/ui/action/StatusLineManager.h"
#include "kitx/ui/window/ApplicationWindow.h"
#include "kitx/ui/resource/UIResources.h"
#include "kit/graphics/Font.h"
#include "kitx/core/runtime/AssertionFailedException.h"

namespace kitx::ui::window::test {
namespace {

using kit::KIT;
using kit::widgets::test::WidgetFixture;
using kitx::core::runtime::IProgressMonitor;

// The application's shape: a menu bar and a status line.
class MainWindow : public ApplicationWindow {
public:
    // With no parent shell. The bars are asked for here because a later addStatusLine, once the
    // shell exists, has no effect (see the layout test).
    explicit MainWindow(bool withStatusLine) : ApplicationWindow(nullptr) {
        addMenuBar();
        if (withStatusLine) addStatusLine();
    }
    // Null when no status line manager exists, as with MainWindow(false), so callers assert it is
    // non-null before taking its bounds.
    kit::widgets::Control* statusLine() const {
        return getStatusLineManager() ? getStatusLineManager()->getControl().get() : nullptr;
    }
};

// Adapts a lambda to the runnable interface so each test can observe and act on the window from
// inside run().
class Operation : public kitx::ui::operation::IProgressRunnable {
public:
    explicit Operation(std::function<void(IProgressMonitor*)> body) : body_(std::move(body)) {}
    void run(IProgressMonitor* monitor) override { body_(monitor); }

private:
    std::function<void(IProgressMonitor*)> body_;
};

struct ApplicationWindowTest : WidgetFixture {};

// The expected stack, top to bottom: the separator at y 0 with its own preferred height, VGAP, the
// contents filling the full width, VGAP, then the status line ending exactly at the client area's
// bottom edge.
TEST_F(ApplicationWindowTest, LayoutStacksSeparatorContentsAndStatusLine) {
    auto w = Window::construct<MainWindow>(true);
    w->create();
    w->getShell()->setSize(400, 300);
    w->getShell()->layout();
    auto area = w->getShell()->getClientArea();
    auto sep = w->getSeparator()->getBounds();
    ASSERT_NE(w->statusLine(), nullptr);
    auto status = w->statusLine()->getBounds();
    EXPECT_NE(w->getShell()->getMenuBar(), nullptr) << "the menu manager made the bar";
    auto contents = w->getContents()->getBounds();
    EXPECT_EQ(sep.y, 0);
    EXPECT_EQ(sep.height, w->getSeparator()->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y);
    EXPECT_EQ(status.y + status.height, area.height) << "the status line sits at the bottom";
    EXPECT_EQ(contents.y, sep.height + ApplicationWindow::VGAP);
    EXPECT_EQ(contents.y + contents.height, status.y - ApplicationWindow::VGAP);
    EXPECT_EQ(contents.width, area.width);
    w->addStatusLine();  // after the shell exists: nothing
    EXPECT_EQ(w->getFont().get(), kitx::ui::resource::UIResources::getFont("kitx.ui.textfont").get());
    w->setStatus("Ready");
    EXPECT_TRUE(w->close());
    EXPECT_EQ(w->getSeparator(), nullptr);
    EXPECT_EQ(w->getMenuBarManager(), nullptr) << "closing disposes the managers";
}

// The tool bar is asked for first, so the checks below expect the cool bar request to be ignored
// and both cool bar getters to return null.
TEST_F(ApplicationWindowTest, AnEmptyToolBarTakesNoRoomButCountsInThePreferredHeight) {
    struct WithToolBar : MainWindow {
        WithToolBar() : MainWindow(false) {
            addToolBar(KIT::FLAT);
            addCoolBar(KIT::FLAT);  // a window has one or the other
        }
    };
    auto w = Window::construct<WithToolBar>();
    EXPECT_EQ(w->getCoolBarManager(), nullptr);
    EXPECT_EQ(w->getCoolBarManager2(), nullptr);
    // The interface getter and the concrete getter must return the same object when the window
    // made its own ToolBarManager.
    EXPECT_EQ(w->getToolBarManager2().get(), static_cast<kitx::ui::action::IToolBarManager*>(w->getToolBarManager()));
    w->create();
    ASSERT_NE(w->getToolBarControl(), nullptr);
    w->getShell()->setSize(400, 300);
    w->getShell()->layout();
    auto sep = w->getSeparator()->getBounds();
    EXPECT_EQ(w->getContents()->getBounds().y, sep.height + ApplicationWindow::VGAP) << "the empty bar takes no room";
    auto* shell = w->getShell();
    // Preferred height is separator, VGAP, BAR_SIZE for the empty tool bar, the contents'
    // preferred height and a trailing VGAP. There is no status line here, so nothing else is
    // added, even though the actual layout above gave the bar no room.
    int preferred = shell->getLayout()->computeSize(shell, KIT::DEFAULT, KIT::DEFAULT, true).y;
    int expected = sep.height + ApplicationWindow::VGAP + ApplicationWindow::BAR_SIZE +
                   w->getContents()->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y + ApplicationWindow::VGAP;
    EXPECT_EQ(preferred, expected);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(w->getToolBarManager(), nullptr);
}

// The preferred size takes any hint the caller gives: the children answer
// the hint and the parts are summed without overflow.
TEST_F(ApplicationWindowTest, ThePreferredSizeTakesHintsAtTheirLimits) {
    struct Full : MainWindow {
        Full() : MainWindow(true) { addToolBar(KIT::FLAT); }
    };
    auto w = Window::construct<Full>();
    w->create();
    auto* shell = w->getShell();
    // Includes zero, INT_MIN and values next to INT_MAX: each hint must come back unchanged in its
    // own axis, so the layout may not add bar or gap sizes to a given hint or clamp it.
    for (int hint : {INT_MAX, INT_MAX - 1, 1 << 30, INT_MIN, 0}) {
        auto tall = shell->getLayout()->computeSize(shell, KIT::DEFAULT, hint, true);
        EXPECT_EQ(tall.y, hint) << "a height hint is the height";
        EXPECT_GT(tall.x, 0) << hint;
        auto wide = shell->getLayout()->computeSize(shell, hint, KIT::DEFAULT, true);
        EXPECT_EQ(wide.x, hint) << "a width hint is the width";
    }
    EXPECT_TRUE(w->close());
}

// The tool bar manager is made through its interface: a window that makes
// another implementation keeps it as made, makes no bar of its own for it and
// forgets it on close.
TEST_F(ApplicationWindowTest, ABarManagerIsKeptAsItsInterfaceMadeIt) {
    // The smallest IToolBarManager that is not the concrete ToolBarManager; update does nothing.
    class OtherBar : public kitx::ui::action::ContributionManager, public virtual kitx::ui::action::IToolBarManager {
    public:
        void update(bool) override {}
    };
    struct WithOtherBar : MainWindow {
        WithOtherBar() : MainWindow(false) { addToolBar(KIT::FLAT); }
        // Called during construction (the made check comes before create), and it records the
        // manager so the test can compare it by identity.
        Ref<kitx::ui::action::IToolBarManager> createToolBarManager2(int) override {
            made = kit::kithelper::make<OtherBar>();
            return made;
        }
        Ref<kitx::ui::action::IToolBarManager> made;
    };
    auto w = Window::construct<WithOtherBar>();
    ASSERT_NE(w->made, nullptr);
    EXPECT_EQ(w->getToolBarManager2(), w->made);
    EXPECT_EQ(w->getToolBarManager(), nullptr) << "not the concrete manager";
    w->create();
    // No bar control is made, because the manager is not the window's own ToolBarManager.
    EXPECT_EQ(w->getToolBarControl(), nullptr);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(w->getToolBarManager2(), nullptr);
}

// The second run argument set to true makes the operation cancelable, which the stop button check
// below relies on.
TEST_F(ApplicationWindowTest, RunDisablesTheRestAndRefusesToClose) {
    auto w = Window::construct<MainWindow>(true);
    w->open();
    auto other = kit::widgets::Shell::create(display.get(), KIT::SHELL_TRIM);
    auto disabledBefore = kit::widgets::Shell::create(display.get(), KIT::SHELL_TRIM);
    disabledBefore->setEnabled(false);
    // Each flag starts opposite to its expected value, so a body that never ran fails the checks.
    bool otherEnabled = true, contentsEnabled = true, closed = true, cancelBox = false;
    bool menuBarEnabled = true, cancelEnabled = false;
    // Kept so the test checks that the cancel state is restored to its earlier value, not to a
    // fixed one.
    const bool cancelBefore = w->getStatusLineManager()->isCancelEnabled();
    auto op = kit::kithelper::make<Operation>([&](IProgressMonitor* monitor) {
        otherEnabled = other->getEnabled();
        contentsEnabled = w->getContents()->getEnabled();
        menuBarEnabled = w->getShell()->getMenuBar()->getEnabled();
        cancelEnabled = w->getStatusLineManager()->isCancelEnabled();
        // Both the window's close and the shell's own close are tried while the operation is
        // running, and cancelBox is true only if the shell survived both.
        closed = w->close();
        w->getShell()->close();  // the close box is vetoed too
        cancelBox = w->getShell() && !w->getShell()->isDisposed();
        monitor->worked(1);
    });
    w->run(false, true, op.get());
    EXPECT_FALSE(otherEnabled);
    EXPECT_FALSE(contentsEnabled);
    EXPECT_FALSE(closed) << "no closing while an operation runs";
    EXPECT_TRUE(cancelBox);
    EXPECT_TRUE(other->getEnabled()) << "restored";
    EXPECT_FALSE(disabledBefore->getEnabled()) << "a shell disabled before stays disabled";
    EXPECT_TRUE(w->getContents()->getEnabled());
    EXPECT_FALSE(menuBarEnabled) << "the menu bar is disabled while it runs";
    EXPECT_TRUE(w->getShell()->getMenuBar()->getEnabled());
    EXPECT_TRUE(cancelEnabled) << "a cancelable operation enables the stop button";
    EXPECT_EQ(w->getStatusLineManager()->isCancelEnabled(), cancelBefore);
    EXPECT_FALSE(w->isOperationInProgress());

    // The IOException thrown by the body must come out of run wrapped as
    // InvocationTargetException, and the shells must still be re-enabled afterwards.
    auto failing =
        kit::kithelper::make<Operation>([](IProgressMonitor*) { throw kit::kithelper::IOException("gone"); });
    EXPECT_THROW(w->run(true, false, failing.get()), kit::kithelper::InvocationTargetException);
    EXPECT_TRUE(other->getEnabled()) << "restored after a failure too";
    EXPECT_TRUE(w->close());
    other->dispose();
    disabledBefore->dispose();
}

// Without a status line there is no progress display. run then calls the operation at once with a
// non-null monitor that does nothing and disables no controls.
TEST_F(ApplicationWindowTest, RunWithoutStatusLineRunsAtOnceWithANullMonitor) {
    auto w = Window::construct<MainWindow>(false);
    w->open();
    bool contentsEnabled = false;
    IProgressMonitor* seen = nullptr;
    auto op = kit::kithelper::make<Operation>([&](IProgressMonitor* monitor) {
        seen = monitor;
        contentsEnabled = w->getContents()->getEnabled();
    });
    w->run(true, true, op.get());
    EXPECT_NE(seen, nullptr) << "a null monitor";
    EXPECT_TRUE(contentsEnabled) << "nothing is disabled";
    EXPECT_TRUE(w->close());
}

// An operation run from inside another one: when it ends, the outer one
// still runs, and the window must still refuse to close.
TEST_F(ApplicationWindowTest, AnOperationRunFromAnotherKeepsTheWindowOpenUntilTheOuterEnds) {
    auto w = Window::construct<MainWindow>(true);
    w->open();
    // Each flag starts opposite to what the outer body should record.
    bool innerRan = false, closedAfterInner = true, inProgressAfterInner = false, contentsEnabledAfterInner = true;
    auto inner = kit::kithelper::make<Operation>([&](IProgressMonitor*) { innerRan = true; });
    auto outer = kit::kithelper::make<Operation>([&](IProgressMonitor*) {
        // The inner run ends while the outer one is still active, so the window must stay in
        // progress and its contents stay disabled until the outer body returns.
        w->run(false, false, inner.get());
        inProgressAfterInner = w->isOperationInProgress();
        contentsEnabledAfterInner = w->getContents()->getEnabled();
        closedAfterInner = w->close();
    });
    w->run(false, true, outer.get());
    EXPECT_TRUE(innerRan);
    EXPECT_TRUE(inProgressAfterInner) << "the outer operation still runs";
    EXPECT_FALSE(contentsEnabledAfterInner) << "the inner run gave back what the outer one had disabled";
    EXPECT_FALSE(closedAfterInner) << "no closing while the outer operation runs";
    ASSERT_NE(w->getShell(), nullptr);
    EXPECT_FALSE(w->isOperationInProgress());
    EXPECT_TRUE(w->getContents()->getEnabled()) << "restored once the outer one ended";
    EXPECT_TRUE(w->close());
}

// Run before the window was made, after it closed, and without an operation.
TEST_F(ApplicationWindowTest, RunWithoutAShellOrAnOperation) {
    // Constructed but not created, so there is no shell: both runs simply execute the operation
    // with a usable monitor.
    auto made = Window::construct<MainWindow>(true);  // a status line manager, no shell yet
    int runs = 0;
    auto op = kit::kithelper::make<Operation>([&](IProgressMonitor* monitor) {
        ASSERT_NE(monitor, nullptr);
        monitor->worked(1);
        ++runs;
    });
    made->run(true, false, op.get());
    made->run(false, true, op.get());
    EXPECT_EQ(runs, 2) << "nothing to disable: the operation just runs";
    EXPECT_FALSE(made->isOperationInProgress());

    auto noStatus = Window::construct<MainWindow>(false);
    noStatus->open();
    // A null operation is refused with an assertion failure and leaves no operation marked as in
    // progress.
    EXPECT_THROW(noStatus->run(false, false, nullptr), kitx::core::runtime::AssertionFailedException);
    EXPECT_FALSE(noStatus->isOperationInProgress());
    EXPECT_TRUE(noStatus->close());
    // The same refusal happens after close, when the managers are null.
    EXPECT_THROW(noStatus->run(true, true, nullptr), kitx::core::runtime::AssertionFailedException)
        << "closed: the managers are gone";
    // Opened only now, after its earlier runs without a shell, so the refusal below happens with
    // live controls, and they must end up enabled.
    made->open();
    EXPECT_THROW(made->run(true, true, nullptr), kitx::core::runtime::AssertionFailedException);
    EXPECT_TRUE(made->getContents()->getEnabled()) << "restored after the refusal";
    EXPECT_TRUE(made->close());
}

}  // namespace
}  // namespace kitx::ui::window::test
