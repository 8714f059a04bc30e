// Modality: an application-modal shell disables the other shells while it is
// open and gives them back when it goes. Activation depends on the shared
// display, hence its own executable under the display lock.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

using ModalShellTest = WidgetFixture;

TEST_F(ModalShellTest, ApplicationModalShellDisablesItsOwner) {
    auto other = Shell::create(display.get(), KIT::SHELL_TRIM);
    shell->open();
    other->open();
    auto modal = Shell::create(shell.get(), KIT::APPLICATION_MODAL | KIT::DIALOG_TRIM);
    auto button = Composite::create(shell.get(), 0);
    modal->open();
    pump(display.get());
    EXPECT_FALSE(IsWindowEnabled(shell->getHandle()));
    EXPECT_FALSE(IsWindowEnabled(other->getHandle()));
    EXPECT_TRUE(IsWindowEnabled(modal->getHandle()));
    EXPECT_FALSE(button->isActive());
    EXPECT_TRUE(modal->isActive());
    EXPECT_EQ(SendMessageW(button->getHandle(), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    EXPECT_EQ(SendMessageW(shell->getHandle(), WM_NCHITTEST, 0, 0), HTNOWHERE);

    modal->dispose();
    pump(display.get());
    EXPECT_TRUE(IsWindowEnabled(shell->getHandle()));
    EXPECT_TRUE(IsWindowEnabled(other->getHandle()));
    EXPECT_TRUE(button->isActive());
    other->dispose();
}

TEST_F(ModalShellTest, PrimaryModalShellDisablesOnlyItsParent) {
    auto other = Shell::create(display.get(), KIT::SHELL_TRIM);
    auto modal = Shell::create(shell.get(), KIT::PRIMARY_MODAL | KIT::DIALOG_TRIM);
    modal->open();
    pump(display.get());
    EXPECT_FALSE(IsWindowEnabled(shell->getHandle()));
    EXPECT_TRUE(IsWindowEnabled(other->getHandle()));
    modal->setVisible(false);
    EXPECT_TRUE(IsWindowEnabled(shell->getHandle()));
    other->dispose();
}

}  // namespace
