#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "kit/widgets/Label.h"
#include "kitx/core/runtime/NullProgressMonitor.h"
#include "kitx/ui/window/ApplicationWindow.h"

namespace kitx::ui::window::test {
namespace {

using kit::KIT;
using kit::widgets::test::WidgetFixture;
using kitx::core::runtime::IProgressMonitor;

// A status line stand-in: a label at the bottom and a plain monitor.
class MainWindow : public ApplicationWindow {
public:
    MainWindow() : ApplicationWindow(nullptr) {
        addMenuBar();
        addStatusLine();
    }
    kit::widgets::Control* getStatusLineControl() override { return status.get(); }
    Ref<IProgressMonitor> getStatusLineMonitor() override {
        return status ? Ref<IProgressMonitor>(monitor) : nullptr;
    }
    Ref<kit::widgets::Label> status;
    Ref<kitx::core::runtime::NullProgressMonitor> monitor = kit::kithelper::make<kitx::core::runtime::NullProgressMonitor>();
    bool withStatusLine = true;

protected:
    void createStatusLine(kit::widgets::Shell* shell) override {
        if (withStatusLine) status = kit::widgets::Label::create(shell, 0);
        if (status) status->setText("Ready");
    }
};

class Operation : public kitx::ui::operation::IProgressRunnable {
public:
    explicit Operation(std::function<void(IProgressMonitor*)> body) : body_(std::move(body)) {}
    void run(IProgressMonitor* monitor) override { body_(monitor); }

private:
    std::function<void(IProgressMonitor*)> body_;
};

struct ApplicationWindowTest : WidgetFixture {};

TEST_F(ApplicationWindowTest, LayoutStacksSeparatorContentsAndStatusLine) {
    auto w = Window::construct<MainWindow>();
    w->create();
    w->getShell()->setSize(400, 300);
    w->getShell()->layout();
    auto area = w->getShell()->getClientArea();
    auto sep = w->getSeparator()->getBounds();
    auto status = w->status->getBounds();
    auto contents = w->getContents()->getBounds();
    EXPECT_EQ(sep.y, 0);
    EXPECT_EQ(sep.height, w->getSeparator()->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y);
    EXPECT_EQ(status.y + status.height, area.height) << "the status line sits at the bottom";
    EXPECT_EQ(contents.y, sep.height + ApplicationWindow::VGAP);
    EXPECT_EQ(contents.y + contents.height, status.y - ApplicationWindow::VGAP);
    EXPECT_EQ(contents.width, area.width);
    w->addStatusLine();  // after the shell exists: nothing
    EXPECT_TRUE(w->close());
    EXPECT_EQ(w->getSeparator(), nullptr);
}

TEST_F(ApplicationWindowTest, RunDisablesTheRestAndRefusesToClose) {
    auto w = Window::construct<MainWindow>();
    w->open();
    auto other = kit::widgets::Shell::create(display.get(), KIT::SHELL_TRIM);
    auto disabledBefore = kit::widgets::Shell::create(display.get(), KIT::SHELL_TRIM);
    disabledBefore->setEnabled(false);
    bool otherEnabled = true, contentsEnabled = true, closed = true, cancelBox = false;
    auto op = kit::kithelper::make<Operation>([&](IProgressMonitor* monitor) {
        otherEnabled = other->getEnabled();
        contentsEnabled = w->getContents()->getEnabled();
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
    EXPECT_FALSE(w->isOperationInProgress());

    auto failing = kit::kithelper::make<Operation>([](IProgressMonitor*) { throw kit::kithelper::IOException("gone"); });
    EXPECT_THROW(w->run(true, false, failing.get()), kit::kithelper::InvocationTargetException);
    EXPECT_TRUE(other->getEnabled()) << "restored after a failure too";
    EXPECT_TRUE(w->close());
    other->dispose();
    disabledBefore->dispose();
}

TEST_F(ApplicationWindowTest, RunWithoutStatusLineRunsAtOnceWithANullMonitor) {
    auto w = Window::construct<MainWindow>();
    w->withStatusLine = false;
    w->open();
    bool contentsEnabled = false;
    IProgressMonitor* seen = nullptr;
    auto op = kit::kithelper::make<Operation>([&](IProgressMonitor* monitor) {
        seen = monitor;
        contentsEnabled = w->getContents()->getEnabled();
    });
    w->run(true, true, op.get());
    EXPECT_NE(seen, nullptr);
    EXPECT_NE(seen, w->monitor.get());
    EXPECT_TRUE(contentsEnabled) << "nothing is disabled";
    EXPECT_TRUE(w->close());
}

}  // namespace
}  // namespace kitx::ui::window::test
