#include <gtest/gtest.h>

// Before the system headers, whose ERROR macro would hide the severity.
#include "kitx/core/runtime/MultiStatus.h"
#include "kitx/core/runtime/Status.h"
#include "../window/WindowTestSupport.h"
#include "kit/layout/GridLayout.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/List.h"
#include "kitx/ui/dialogs/Dialog.h"
#include "kitx/ui/dialogs/ErrorDialog.h"
#include "kitx/ui/dialogs/SafeRunnableDialog.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kitx/core/runtime/OperationCanceledException.h"
#include "kitx/ui/util/Policy.h"
#include "kitx/ui/util/SafeRunnable.h"
#include "kitx/ui/viewers/TableViewer.h"

namespace kitx::ui::dialogs {
namespace {

using kit::widgets::test::WidgetFixture;
using kitx::core::runtime::IStatus;
using kitx::core::runtime::MultiStatus;
using kitx::core::runtime::Status;
using kitx::ui::window::test::after;
using kitx::ui::window::test::watchdog;

constexpr int ERROR_SEVERITY = 4;  // IStatus's error; the name clashes with a system macro

class TestDialog : public Dialog {
public:
    explicit TestDialog(kit::widgets::Shell* parent) : Dialog(parent) {}
    using Dialog::createButton;
    std::vector<int> pressed;

protected:
    void buttonPressed(int id) override {
        pressed.push_back(id);
        Dialog::buttonPressed(id);
    }
};

struct DialogTest : WidgetFixture {
    bool watchdogFired = false;
    // Opens the dialog; `step` runs once it shows.
    int openWith(kitx::ui::window::Window* dialog, std::function<void()> step) {
        watchdog(display.get(), dialog, &watchdogFired);
        after(display.get(), 100, std::move(step));
        return dialog->open();
    }
    static void key(kit::widgets::Control* target, WPARAM vk) {
        PostMessageW(target->getHandle(), WM_KEYDOWN, vk, 1);
        PostMessageW(target->getHandle(), WM_KEYUP, vk, 0xC0000001);
    }
};

TEST_F(DialogTest, ButtonBarHoldsOkThenCancelWithOkAsDefault) {
    auto dialog = kitx::ui::window::Window::construct<TestDialog>(shell.get());
    dialog->create();
    auto* ok = dialog->getOKButton();
    auto* cancel = dialog->getCancelButton();
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->getText(), "OK");
    EXPECT_EQ(cancel->getText(), "Cancel");
    EXPECT_LT(ok->getBounds().x, cancel->getBounds().x) << "OK comes first on this platform";
    EXPECT_EQ(dialog->getShell()->getDefaultButton(), ok);
    EXPECT_EQ(ok->getBounds().width, cancel->getBounds().width) << "equal columns";
    EXPECT_GE(ok->getBounds().width, dialog->convertHorizontalDLUsToPixels(IDialogConstants::BUTTON_WIDTH));
    EXPECT_NE(dialog->getShell()->getStyle() & 0x10000, 0) << "application modal";
    auto* bar = dynamic_cast<kit::widgets::Composite*>(dialog->getButtonBar());
    EXPECT_THROW(dialog->createButton(bar, -1, "x", Dialog::DefaultButton::no), kit::kithelper::IllegalArgumentException);
    EXPECT_THROW(dialog->createButton(nullptr, 5, "x", Dialog::DefaultButton::no),
                 kit::kithelper::IllegalArgumentException);
    EXPECT_TRUE(dialog->close());
    EXPECT_EQ(dialog->getOKButton(), nullptr) << "closing forgets the buttons";
}

TEST_F(DialogTest, ButtonsAndKeysAnswerTheirCodes) {
    struct Case {
        const char* name;
        std::function<void(TestDialog*)> act;
        int code;
    };
    const Case cases[] = {
        {"OK button", [](TestDialog* d) { d->getOKButton()->click(); }, Dialog::OK},
        {"Cancel button", [](TestDialog* d) { d->getCancelButton()->click(); }, Dialog::CANCEL},
        {"Return on the focused Cancel button presses it: the default follows the focus",
         [](TestDialog* d) {
             d->getCancelButton()->setFocus();
             key(d->getCancelButton(), VK_RETURN);
         }, Dialog::CANCEL},
        {"Escape cancels", [](TestDialog* d) { key(d->getOKButton(), VK_ESCAPE); }, Dialog::CANCEL},
        {"close box cancels", [](TestDialog* d) { d->getShell()->close(); }, Dialog::CANCEL},
    };
    for (const auto& c : cases) {
        auto dialog = kitx::ui::window::Window::construct<TestDialog>(shell.get());
        int code = openWith(dialog.get(), [&] { c.act(dialog.get()); });
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_FALSE(watchdogFired) << c.name;
        EXPECT_EQ(dialog->getShell(), nullptr) << c.name;
    }
}

TEST_F(DialogTest, ErrorDialogShowsTheReasonAndOpensItsDetails) {
    auto status = kit::kithelper::make<MultiStatus>("kitx.ui", 0, "Disk full", nullptr);
    status->add(kit::kithelper::make<Status>(ERROR_SEVERITY, "kitx.ui", "first"));
    status->add(kit::kithelper::make<Status>(IStatus::WARNING, "kitx.ui", "second"));
    auto dialog = kitx::ui::window::Window::construct<ErrorDialog>(shell.get(), std::nullopt, "Save failed",
                                                                   status, ERROR_SEVERITY | IStatus::WARNING);
    std::string message, title;
    std::vector<std::string> listed, relisted;
    int heightClosed = 0, heightOpen = 0;
    int code = openWith(dialog.get(), [&] {
        message = dialog->getMessageLabel()->getText();
        title = dialog->getShell()->getText();
        heightClosed = dialog->getShell()->getSize().y;
        auto* details = dialog->getButton(IDialogConstants::DETAILS_ID);
        ASSERT_NE(details, nullptr);
        details->click();
        kit::widgets::test::pump(display.get());
        EXPECT_EQ(details->getText(), "<< &Details");
        heightOpen = dialog->getShell()->getSize().y;
        ASSERT_NE(dialog->getDetailsList(), nullptr);
        listed = dialog->getDetailsList()->getItems();
        dialog->setStatus(status);
        relisted = dialog->getDetailsList()->getItems();
        dialog->getOKButton()->click();
    });
    EXPECT_EQ(code, Dialog::OK);
    EXPECT_EQ(message, "Save failed\n\nReason:\n Disk full");
    EXPECT_EQ(title, "Problem Occurred");
    EXPECT_GT(heightOpen, heightClosed) << "the list made the shell taller";
    EXPECT_EQ(listed, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(relisted, (std::vector<std::string>{"Disk full", "  first", "  second"}));
    EXPECT_EQ(dialog->detailsText(), "Disk full\n  first\n  second\n");
}

TEST_F(DialogTest, ErrorDialogOutsideTheMaskShowsNothing) {
    auto status = kit::kithelper::make<Status>(IStatus::INFO, "kitx.ui", "note");
    auto dialog = kitx::ui::window::Window::construct<ErrorDialog>(shell.get(), "t", std::nullopt, status,
                                                                   ERROR_SEVERITY);
    EXPECT_EQ(dialog->open(), Dialog::OK);
    EXPECT_EQ(dialog->getShell(), nullptr);
    auto plain = kitx::ui::window::Window::construct<ErrorDialog>(shell.get(), "t", std::nullopt, status,
                                                                  IStatus::INFO);
    plain->create();
    EXPECT_EQ(plain->getButton(IDialogConstants::DETAILS_ID), nullptr) << "no exception, no children: no details";
    EXPECT_EQ(plain->getMessageLabel()->getText(), "note");
    EXPECT_TRUE(plain->close());
}

TEST_F(DialogTest, SecondFailureTurnsTheDialogIntoAListOfErrors) {
    SafeRunnableDialog::show(kit::kithelper::make<Status>(ERROR_SEVERITY, "kitx.ui", "first failure"));
    auto dialog = SafeRunnableDialog::current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getShell()->getText(), "Error");
    EXPECT_EQ(dialog->getStatusListViewer(), nullptr);
    SafeRunnableDialog::show(kit::kithelper::make<Status>(ERROR_SEVERITY, "kitx.ui", ""));
    SafeRunnableDialog::show(kit::kithelper::make<Status>(ERROR_SEVERITY, "kitx.ui", "another failure"));
    EXPECT_EQ(SafeRunnableDialog::current(), dialog) << "one dialog collects them";
    EXPECT_EQ(dialog->getShell()->getText(), "Multiple Errors have Occurred");
    ASSERT_NE(dialog->getStatusListViewer(), nullptr);
    kit::widgets::Table* list = dialog->getStatusListViewer()->getTable();
    std::vector<std::string> listed;
    for (auto& item : list->getItems()) listed.push_back(item->getText());
    EXPECT_EQ(listed, (std::vector<std::string>{"another failure", "first failure", ""}));
    EXPECT_NE(dialog->getDetailsList(), nullptr) << "the details opened";
    EXPECT_TRUE(dialog->getButton(IDialogConstants::DETAILS_ID)->getEnabled());
    list->setSelectionIndex(1);
    list->notifyListeners(kit::KIT::Selection, kit::kithelper::make<kit::widgets::Event>());
    EXPECT_EQ(dialog->getStatus()->getMessage(), "first failure");
    list->deselectAll();  // nothing selected: the dialog keeps showing a status, and nothing fails
    testing::internal::CaptureStdout();
    list->notifyListeners(kit::KIT::Selection, kit::kithelper::make<kit::widgets::Event>());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(dialog->getStatus()->getMessage(), "first failure");
    EXPECT_TRUE(dialog->close());
    EXPECT_EQ(SafeRunnableDialog::current(), nullptr);
}

// Failing callbacks run safely, with the dialog as the policy's status
// handler: logged on the console, collected in one dialog; a cancellation is
// shown but not logged.
TEST_F(DialogTest, SafeRunnableFailuresAreLoggedAndCollectedInTheDialog) {
    util::Policy::setStatusHandler(SafeRunnableDialog::statusHandler());
    const std::string message = "An error has occurred. See error log for more details.";
    testing::internal::CaptureStdout();
    util::SafeRunnable::run(message, [] { throw kit::kithelper::Exception("listener failed"); });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Exception occurred\nException of type kit.kithelper.Exception in ", 0), 0u) << out;
    auto dialog = SafeRunnableDialog::current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getStatuses().size(), 1u);
    EXPECT_EQ(dialog->getStatuses()[0]->getMessage(), message);

    testing::internal::CaptureStdout();
    util::SafeRunnable::run(message, [] { throw kitx::core::runtime::OperationCanceledException(); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(SafeRunnableDialog::current(), dialog);
    EXPECT_EQ(dialog->getStatuses().size(), 2u);
    EXPECT_NE(dialog->getStatusListViewer(), nullptr);
    util::Policy::setStatusHandler(util::Policy::getDummyStatusHandler());
    EXPECT_TRUE(dialog->close());
}

}  // namespace
}  // namespace kitx::ui::dialogs
