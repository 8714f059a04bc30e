// Activation and modality: an application-modal shell disables the other
// shells while it is open and gives them back when it goes; shells report
// activation, minimizing and restoring. Activation depends on the shared
// display, hence its own executable under the display lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/events/ShellAdapter.h"
#include "WidgetTestSupport.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

using ModalShellTest = WidgetFixture;

// The application-modal shell is made and opened after both other shells are already showing, so
// opening it must disable shells that are already open: its owner and an unrelated shell.
TEST_F(ModalShellTest, ApplicationModalShellDisablesItsOwner) {
    auto other = Shell::create(display.get(), KIT::SHELL_TRIM);
    shell->open();
    other->open();
    auto modal = Shell::create(shell.get(), KIT::APPLICATION_MODAL | KIT::DIALOG_TRIM);
    auto button = Composite::create(shell.get(), 0);
    modal->open();
    pump(display.get());
    // While the modal is up, every shell but the modal answers as disabled, and the modal alone is
    // active.
    EXPECT_FALSE(IsWindowEnabled(shell->getHandle()));
    EXPECT_FALSE(IsWindowEnabled(other->getHandle()));
    EXPECT_TRUE(IsWindowEnabled(modal->getHandle()));
    EXPECT_FALSE(button->isActive());
    EXPECT_TRUE(modal->isActive());
    // These hit-test answers are the expected results while blocked: the child control is
    // transparent and the disabled owner reports nowhere.
    EXPECT_EQ(SendMessageW(button->getHandle(), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    EXPECT_EQ(SendMessageW(shell->getHandle(), WM_NCHITTEST, 0, 0), HTNOWHERE);

    // Disposing the modal, rather than hiding it, must give back enabled state to both shells and
    // activity to the child.
    modal->dispose();
    pump(display.get());
    EXPECT_TRUE(IsWindowEnabled(shell->getHandle()));
    EXPECT_TRUE(IsWindowEnabled(other->getHandle()));
    EXPECT_TRUE(button->isActive());
    other->dispose();
}

// The owner shell is never opened here, yet the primary-modal dialog still disables it while the
// unrelated shell stays enabled.
TEST_F(ModalShellTest, PrimaryModalShellDisablesOnlyItsParent) {
    auto other = Shell::create(display.get(), KIT::SHELL_TRIM);
    auto modal = Shell::create(shell.get(), KIT::PRIMARY_MODAL | KIT::DIALOG_TRIM);
    modal->open();
    pump(display.get());
    EXPECT_FALSE(IsWindowEnabled(shell->getHandle()));
    EXPECT_TRUE(IsWindowEnabled(other->getHandle()));
    // Hiding the modal is enough to re-enable the parent; no dispose is needed.
    modal->setVisible(false);
    EXPECT_TRUE(IsWindowEnabled(shell->getHandle()));
    other->dispose();
}

TEST_F(ModalShellTest, HidingOrDisablingTheFocusControlMovesTheFocusUp) {
    auto outer = Composite::create(shell.get(), 0);
    auto inner = Composite::create(outer.get(), 0);
    // The inner composite lies within the outer composite's area, so the outer is the nearest
    // visible ancestor that can take focus.
    outer->setBounds(0, 0, 200, 100);
    inner->setBounds(0, 0, 50, 50);
    shell->open();
    pump(display.get());
    ASSERT_TRUE(inner->setFocus());
    EXPECT_EQ(GetFocus(), inner->getHandle());
    // Hiding the focused control moves focus to its parent, not to the shell.
    inner->setVisible(false);
    EXPECT_EQ(GetFocus(), outer->getHandle());

    inner->setVisible(true);
    ASSERT_TRUE(inner->setFocus());
    // Disabling the ancestor pushes focus out of the whole subtree, so neither composite keeps it.
    outer->setEnabled(false);
    EXPECT_NE(GetFocus(), inner->getHandle());
    EXPECT_NE(GetFocus(), outer->getHandle());
    EXPECT_FALSE(inner->setFocus()) << "a control of a disabled composite takes no focus";
}

// Records each shell callback's name in arrival order; the test reads and clears the public log
// between steps.
class ShellLog : public events::ShellAdapter {
public:
    void shellActivated(events::ShellEvent*) override { log.push_back("activated"); }
    void shellDeactivated(events::ShellEvent*) override { log.push_back("deactivated"); }
    void shellIconified(events::ShellEvent*) override { log.push_back("iconified"); }
    void shellDeiconified(events::ShellEvent*) override { log.push_back("deiconified"); }
    std::vector<std::string> log;
};

TEST_F(ModalShellTest, ShellListenersHearActivationAndMinimizing) {
    auto log = make<ShellLog>();
    shell->addShellListener(log.get());
    shell->open();
    pump(display.get());
    // Opening the shell must produce "activated" as the first entry, before any other callback.
    ASSERT_FALSE(log->log.empty());
    EXPECT_EQ(log->log.front(), "activated");

    auto other = Shell::create(display.get(), KIT::SHELL_TRIM);
    other->open();
    pump(display.get());
    // Opening a second shell takes activation away, so the newest entry is "deactivated".
    EXPECT_EQ(log->log.back(), "deactivated");
    other->dispose();
    pump(display.get());

    // The log is cleared first so the searches below only see entries from minimizing and
    // restoring.
    log->log.clear();
    shell->setMinimized(true);
    pump(display.get());
    EXPECT_TRUE(shell->getMinimized());
    EXPECT_NE(std::find(log->log.begin(), log->log.end(), "iconified"), log->log.end());
    shell->setMinimized(false);
    pump(display.get());
    EXPECT_FALSE(shell->getMinimized());
    EXPECT_NE(std::find(log->log.begin(), log->log.end(), "deiconified"), log->log.end());

    // After the listener is removed, minimizing must add nothing to its log.
    shell->removeShellListener(log.get());
    log->log.clear();
    shell->setMinimized(true);
    pump(display.get());
    EXPECT_TRUE(log->log.empty());
}

// A native dialog registered over `shell`.
struct DialogOver : ModalDialog {
    // Keeps a non-owning pointer to the parent shell and returns it as the dialog's parent.
    explicit DialogOver(Shell* parent) : parent(parent) {}
    Shell* getParent() override { return parent; }
    Shell* parent;
};

TEST_F(ModalShellTest, ARegisteredModalDialogDisablesTheOtherShellsAndTakesActivation) {
    auto other = Shell::create(display.get(), KIT::SHELL_TRIM);
    shell->open();
    other->open();
    // The unrelated shell is made active first, so the checks below show activation moving to the
    // dialog's parent.
    SetActiveWindow(other->getHandle());
    pump(display.get());
    display->setModalDialog(make<DialogOver>(shell.get()));
    EXPECT_TRUE(IsWindowEnabled(shell->getHandle()));
    EXPECT_FALSE(IsWindowEnabled(other->getHandle()));
    EXPECT_TRUE(shell->isActive());
    EXPECT_FALSE(other->isActive());

    // The application comes back while the active shell is the disabled
    // one (or none is): the dialog's parent is brought to the top.
    ASSERT_NE(GetActiveWindow(), shell->getHandle());
    // Simulates the application regaining activation through the display's message window; the
    // dialog's parent must end up active.
    SendMessageW(display->hwndMessage, WM_ACTIVATEAPP, TRUE, 0);
    pump(display.get());
    EXPECT_EQ(GetActiveWindow(), shell->getHandle());

    // Clearing the dialog re-enables the other shell and hands activation back to it.
    display->setModalDialog(nullptr);
    EXPECT_TRUE(IsWindowEnabled(other->getHandle()));
    EXPECT_TRUE(other->isActive());
    other->dispose();
}

}  // namespace
