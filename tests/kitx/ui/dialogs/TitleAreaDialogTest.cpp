/*
 * Checks a title-area dialog's banner, trays and help controls on a real shell from the widget
 * fixture. Small subclasses make the dialog concrete, supply tray contents, expose the protected
 * help helpers and add a help-answering field. The tests show that the title and messages only
 * take effect once create has made the banner, that an error message stands in front of the normal
 * message until cleared, and that each reopening starts a fresh banner. They also check that a
 * tray widens the shell and gives the width back, that it needs the dialog's own shell and layout,
 * and that closing the dialog ends it.
 */
#include <gtest/gtest.h>

#include "../window/WindowTestSupport.h"
#include "kit/graphics/Image.h"
#include "kit/kithelper/exceptions.h"
#include "kit/layout/GridLayout.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Text.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kitx/ui/dialogs/TitleAreaDialog.h"
#include "kitx/ui/resource/UIResources.h"
#include "support/KitErrors.h"

namespace kitx::ui::dialogs {
namespace {

using kit::widgets::test::WidgetFixture;
using kitx::ui::resource::UIResources;

// The smallest concrete title-area dialog: it only forwards its parent shell.
class About : public TitleAreaDialog {
public:
    explicit About(kit::widgets::Shell* parent) : TitleAreaDialog(parent) {}
};

// A tray whose contents are a label with text, which gives it width, so opening it visibly widens
// the dialog.
class LabelTray : public DialogTray {
public:
    Ref<kit::widgets::Control> createContents(kit::widgets::Composite* parent) override {
        auto label = kit::widgets::Label::create(parent, 0);
        label->setText("a tray of some width");
        return label;
    }
};

// WidgetFixture supplies the shell and display used as parents below.
struct TitleAreaDialogTest : WidgetFixture {};

TEST_F(TitleAreaDialogTest, BannerShowsTitleMessageAndErrorWithTheirImages) {
    auto dialog = kitx::ui::window::Window::construct<About>(shell.get());
    // Set before create, this title is dropped: right after create the shown title is a single
    // space.
    dialog->setTitle("ignored before the contents exist");
    dialog->create();
    EXPECT_EQ(dialog->getShownTitle(), " ");
    dialog->setTitle("About Quillory");
    EXPECT_EQ(dialog->getShownTitle(), "About Quillory");
    auto info = UIResources::getImage("dialog_messasge_info_image");
    auto error = UIResources::getImage("dialog_message_error_image");

    dialog->setMessage("A catalog", TitleAreaDialog::MessageType::information);
    // A message with an image is shown with a leading space, so "A catalog" reads " A catalog".
    // The plain message at the end of this test shows no space and no icon.
    EXPECT_EQ(dialog->getShownMessage(), " A catalog");
    EXPECT_EQ(dialog->getShownMessageImage(), info.get());
    EXPECT_TRUE(dialog->isMessageImageVisible());

    dialog->setErrorMessage("Broken");
    EXPECT_EQ(dialog->getShownMessage(), " Broken");
    EXPECT_EQ(dialog->getShownMessageImage(), error.get());
    dialog->setMessage("Remembered", TitleAreaDialog::MessageType::information);
    // While an error is shown, a new message is only remembered. Clearing the error with an empty
    // optional then brings back " Remembered" with its info image.
    EXPECT_EQ(dialog->getShownMessage(), " Broken") << "the error stays in front";

    dialog->setErrorMessage(std::nullopt);
    EXPECT_EQ(dialog->getShownMessage(), " Remembered") << "clearing brings the message back";
    EXPECT_EQ(dialog->getShownMessageImage(), info.get());

    dialog->setMessage("Plain");
    EXPECT_EQ(dialog->getShownMessage(), "Plain");
    EXPECT_FALSE(dialog->isMessageImageVisible()) << "no icon column for a plain message";

    auto size = dialog->getShell()->getSize();
    // MIN_WIDTH is in dialog units, so it is converted to pixels before it is compared with the
    // shell width.
    EXPECT_GE(size.x, dialog->convertHorizontalDLUsToPixels(TitleAreaDialog::MIN_WIDTH));
    auto work = dialog->getWorkArea()->getBounds();
    auto image = dialog->getTitleImageLabel()->getBounds();
    EXPECT_GE(work.y, image.y + image.height) << "the work area starts below the banner";
    EXPECT_TRUE(dialog->close());
}

// Like the title, the message and the error need the banner: before it is
// made they change nothing.
TEST_F(TitleAreaDialogTest, MessagesBeforeTheBannerExistsChangeNothing) {
    // Every one of these calls comes before create. The created dialog is then compared with a
    // fresh one that had no such calls.
    auto dialog = kitx::ui::window::Window::construct<About>(shell.get());
    dialog->setMessage("early", TitleAreaDialog::MessageType::warning);
    dialog->setErrorMessage("early failure");
    dialog->setErrorMessage(std::nullopt);
    dialog->setErrorMessage("still early");
    dialog->create();
    auto fresh = kitx::ui::window::Window::construct<About>(shell.get());
    fresh->create();
    EXPECT_EQ(dialog->getShownMessage(), fresh->getShownMessage());
    EXPECT_EQ(dialog->isMessageImageVisible(), fresh->isMessageImageVisible());
    dialog->setMessage("Ready");
    // After create, the message shows directly: none of the errors set early stands in front of
    // it.
    EXPECT_EQ(dialog->getShownMessage(), "Ready") << "no error from before stands in front";
    EXPECT_TRUE(dialog->close());
    EXPECT_TRUE(fresh->close());
}

// A dialog opened again shows what it is told as one opened the first time,
// also the very texts it showed before it closed.
TEST_F(TitleAreaDialogTest, AReopenedBannerShowsWhatItIsToldAsAFreshOne) {
    auto dialog = kitx::ui::window::Window::construct<About>(shell.get());
    auto info = UIResources::getImage("dialog_messasge_info_image");
    auto error = UIResources::getImage("dialog_message_error_image");
    dialog->create();
    dialog->setMessage("Hello", TitleAreaDialog::MessageType::information);
    dialog->setErrorMessage("Broken");
    EXPECT_TRUE(dialog->close());

    // create after close makes a new banner. An error set before the close must not come back in
    // it.
    dialog->create();
    dialog->setMessage("Hello", TitleAreaDialog::MessageType::information);
    EXPECT_EQ(dialog->getShownMessage(), " Hello") << "no error shows in the new banner";
    EXPECT_EQ(dialog->getShownMessageImage(), info.get());
    EXPECT_TRUE(dialog->isMessageImageVisible());
    dialog->setErrorMessage("Broken");
    EXPECT_EQ(dialog->getShownMessage(), " Broken");
    EXPECT_EQ(dialog->getShownMessageImage(), error.get());
    dialog->setErrorMessage(std::nullopt);
    EXPECT_EQ(dialog->getShownMessage(), " Hello");
    EXPECT_TRUE(dialog->close());
}

TEST_F(TitleAreaDialogTest, TraysWidenTheDialogAndCloseWithIt) {
    auto dialog = kitx::ui::window::Window::construct<About>(shell.get());
    dialog->setBlockOnOpen(false);
    dialog->open();
    // About never turns help on, so help is unavailable by default.
    EXPECT_FALSE(dialog->isHelpAvailable());
    auto before = dialog->getShell()->getSize().x;
    // The misuse cases come first, on a dialog without a tray: a null tray, and closing when no
    // tray is open.
    EXPECT_THROW(dialog->openTray(nullptr), kit::kithelper::NullPointerException);
    EXPECT_THROW(dialog->closeTray(), kit::kithelper::IllegalStateException);
    dialog->openTray(kit::kithelper::make<LabelTray>());
    auto widened = dialog->getShell()->getSize().x;
    EXPECT_GT(widened, before);
    // Only one tray at a time: opening a second while one is open raises.
    EXPECT_THROW(dialog->openTray(kit::kithelper::make<LabelTray>()), kit::kithelper::IllegalStateException);
    dialog->closeTray();
    EXPECT_EQ(dialog->getShell()->getSize().x, before) << "closing gives the width back";
    EXPECT_EQ(dialog->getTray(), nullptr);
    dialog->openTray(kit::kithelper::make<LabelTray>());
    // close takes the tray down first and still reports success.
    EXPECT_TRUE(dialog->close()) << "closing the dialog closes the tray first";
    EXPECT_EQ(dialog->getTray(), nullptr);

    auto custom = kitx::ui::window::Window::construct<About>(shell.get());
    custom->create();
    // With its shell layout replaced by a GridLayout, the dialog can no longer lay a tray beside
    // its contents, so openTray raises UnsupportedOperationException.
    custom->getShell()->setLayout(kit::kithelper::make<kit::layout::GridLayout>());
    EXPECT_THROW(custom->openTray(kit::kithelper::make<LabelTray>()), kit::kithelper::UnsupportedOperationException);
    EXPECT_TRUE(custom->close());
}

// No tray opens without the dialog's shell (before it is made, after it
// closed); a shell that went under an open tray does not keep the dialog
// from closing.
TEST_F(TitleAreaDialogTest, ATrayNeedsTheDialogsShell) {
    using kit::kithelper::IllegalStateException;
    using kit::kithelper::make;
    auto dialog = kitx::ui::window::Window::construct<About>(shell.get());
    // Before create there is no shell, so opening a tray raises IllegalStateException, and it does
    // so again after close.
    EXPECT_THROW(dialog->openTray(make<LabelTray>()), IllegalStateException);
    dialog->create();
    EXPECT_TRUE(dialog->close());
    EXPECT_THROW(dialog->openTray(make<LabelTray>()), IllegalStateException);
    EXPECT_EQ(dialog->getTray(), nullptr);

    auto orphan = kitx::ui::window::Window::construct<About>(shell.get());
    orphan->create();
    orphan->openTray(make<LabelTray>());
    // Disposing the shell under an open tray must not stop close from succeeding, and no tray is
    // left afterwards.
    orphan->getShell()->dispose();
    EXPECT_TRUE(orphan->close());
    EXPECT_EQ(orphan->getTray(), nullptr);
}

// The help controls widen their parent's grid when it has one, and make do
// without one.
class AnyHelpParent : public TitleAreaDialog {
public:
    // The using-declarations make the protected help helpers callable from the test.
    explicit AnyHelpParent(kit::widgets::Shell* parent) : TitleAreaDialog(parent) {}
    using TrayDialog::createHelpImageButton;
    using TrayDialog::createHelpLink;
};

TEST_F(TitleAreaDialogTest, HelpControlsNeedNoGridInTheirParent) {
    auto dialog = kitx::ui::window::Window::construct<AnyHelpParent>(shell.get());
    auto image = kit::graphics::Image::withSize(display.get(), 8, 8);
    auto plain = kit::widgets::Composite::create(shell.get(), 0);
    // A parent without any layout is accepted: each helper still returns a control.
    EXPECT_NE(dialog->createHelpLink(plain.get()), nullptr);
    EXPECT_NE(dialog->createHelpImageButton(plain.get(), image.get()), nullptr);
    auto grid = kit::widgets::Composite::create(shell.get(), 0);
    auto layout = kit::kithelper::make<kit::layout::GridLayout>();
    grid->setLayout(layout);
    dialog->createHelpLink(grid.get());
    dialog->createHelpImageButton(grid.get(), image.get());
    // Given a parent with a grid, the two calls widen it, and the fresh GridLayout ends with three
    // columns.
    EXPECT_EQ(layout->numColumns, 3);
    // A null parent reports the toolkit's null-argument error code.
    EXPECT_EQ(kit_test::errorCode([&] { dialog->createHelpLink(nullptr); }), kit::KIT::ERROR_ARGUMENT_NULL);
    image->dispose();
}

// A dialog with help whose area holds a text field that answers Help.
class Helped : public TitleAreaDialog {
public:
    // Help is turned on in the constructor, before any contents exist.
    explicit Helped(kit::widgets::Shell* parent) : TitleAreaDialog(parent) { setHelpAvailable(true); }
    // The base area is built first, then a bordered text field is placed in it. The field counts
    // each Help event it receives in helped.
    Ref<kit::widgets::Control> createDialogArea(kit::widgets::Composite* parent) override {
        auto area = TitleAreaDialog::createDialogArea(parent);
        field = kit::widgets::Text::create(dynamic_cast<kit::widgets::Composite*>(area.get()), kit::KIT::BORDER);
        field->addListener(kit::KIT::Help,
                           kit::widgets::Listener::dgListener([this](kit::widgets::Event*) { helped++; }).get());
        return area;
    }
    Ref<kit::widgets::Text> field;
    int helped = 0;
};

// Checks the button bar's layout: the help control first, as a one-item tool bar with the
// framework's help image, standing left of the OK/Cancel grid.
TEST_F(TitleAreaDialogTest, HelpButtonLeftOfTheButtonsSendsHelpToTheFocusedControl) {
    auto dialog = kitx::ui::window::Window::construct<Helped>(shell.get());
    dialog->setBlockOnOpen(false);
    dialog->open();
    auto* bar = dynamic_cast<kit::widgets::Composite*>(dialog->getButtonBar());
    ASSERT_NE(bar, nullptr);
    auto children = bar->getChildren();
    ASSERT_EQ(children.size(), 2u) << "the help control, then the OK/Cancel grid";
    auto* help = dynamic_cast<kit::widgets::ToolBar*>(children[0].get());
    ASSERT_NE(help, nullptr) << "the framework has a help image, so the help control is an image button";
    ASSERT_EQ(help->getItemCount(), 1);
    kit::widgets::ToolItem* item = help->getItem(0);
    EXPECT_EQ(item->getToolTipText(), "Help");
    EXPECT_EQ(item->getImage().get(), UIResources::getImage("dialog_help_image").get());
    EXPECT_LT(help->getBounds().x, children[1]->getBounds().x) << "help stands left of the buttons";

    dialog->field->setFocus();
    // Events are pumped so the focus change takes effect before getFocusControl is checked.
    kit::widgets::test::pump(display.get());
    ASSERT_EQ(display->getFocusControl(), dialog->field.get());
    // Selecting the help item must send Help to the focused field, which raises helped to 1.
    item->notifyListeners(kit::KIT::Selection, kit::kithelper::make<kit::widgets::Event>());
    EXPECT_EQ(dialog->helped, 1) << "pressing help asks the focused control for help";
    EXPECT_TRUE(dialog->close());
    // Closing the dialog disposes the help tool bar along with the rest of the button bar.
    EXPECT_TRUE(help->isDisposed());
}

}  // namespace
}  // namespace kitx::ui::dialogs
