// The About dialog: its frame, banner and texts, and the link that opens the
// catalog site in the default browser.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "../../kitx/ui/window/WindowTestSupport.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/Label.h"
#include "kit/zentavo/LinkText.h"
#include "ql/config/Config.h"
#include "ql/config/ImageManager.h"
#include "ql/dialog/AboutDialog.h"
#include "ql/texts/HiddenTexts.h"

namespace {

using kit::KIT;
using kit::kithelper::cast;
using kit::kithelper::Ref;
using kit::widgets::test::pump;
using kit::widgets::test::WidgetFixture;
using kitx::ui::window::Window;
using kitx::ui::window::test::after;
using ql::config::Config;
using ql::config::ImageManager::ImageManager;
using ql::dialog::AboutDialog::AboutDialog;

// A bare Window subclass that serves only as the owner the dialog is opened over.
class MainWindowStandIn : public Window {
public:
    explicit MainWindowStandIn(kit::widgets::Shell* parent) : Window(parent) {}
};

struct AboutDialogTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        // Config gets a callback that records each URL instead of opening it, so link presses can
        // be counted without a browser.
        config = kit::kithelper::make<Config>([this](const std::string& url) { opened.push_back(url); });
        main = Window::construct<MainWindowStandIn>(nullptr);
        // With blocking off, open() returns at once, so SetUp finishes while the main window stays
        // open for the dialog to sit over.
        main->setBlockOnOpen(false);
        main->open();
    }
    void TearDown() override {
        main->close();
        WidgetFixture::TearDown();
    }
    // Looks only at the direct children of the dialog area and returns the first LinkText, or null
    // when there is none.
    static Ref<kit::zentavo::LinkText> linkOf(AboutDialog& dialog) {
        auto content = cast<kit::widgets::Composite>(Ref<kit::widgets::Control>(dialog.getDialogArea()));
        for (auto& child : content->getChildren())
            if (auto link = cast<kit::zentavo::LinkText>(child)) return link;
        return nullptr;
    }
    std::vector<std::string> opened;
    Ref<Config> config;  // opens into `opened`
    Ref<MainWindowStandIn> main;
    // Set only by the five-second timer in the modal test, when it had to dispose a dialog that
    // was still open.
    bool watchdogFired = false;
};

TEST_F(AboutDialogTest, IsFourHundredFiftyWideMinimizableNotResizableAndTitledAfterTheProgram) {
    auto dialog = Window::construct<AboutDialog>(main.get(), config);
    // Construction registers the dialog as the one that instance() returns; the modal test reaches
    // the open dialog only through that.
    EXPECT_EQ(AboutDialog::instance(), dialog);
    EXPECT_EQ(dialog->getParentWindow(), main.get());
    // create builds the shell without showing it, so its size, style and children can be read
    // while nothing is on screen.
    dialog->create();
    auto* dialogShell = dialog->getShell();
    EXPECT_EQ(dialogShell->getParent(), main->getShell()) << "over the window it was opened from";
    EXPECT_EQ(dialogShell->getText(), "About " + config->getTitle());
    EXPECT_EQ(dialogShell->getText(), "About Best Quillory");
    EXPECT_EQ(dialogShell->getSize().x, 450);
    // Both the toolkit style and the native window style are checked, because RESIZE missing from
    // the toolkit style must also leave no WS_THICKFRAME sizing border.
    EXPECT_NE(dialogShell->getStyle() & KIT::MIN, 0);
    EXPECT_EQ(dialogShell->getStyle() & KIT::RESIZE, 0);
    const auto native = GetWindowLongPtrW(dialogShell->getHandle(), GWL_STYLE);
    EXPECT_NE(native & WS_MINIMIZEBOX, 0);
    EXPECT_EQ(native & WS_THICKFRAME, 0) << "no sizing border";

    auto& images = ImageManager::getInstance();
    // Images are compared by pointer, so the dialog must use the registry's shared objects rather
    // than copies.
    EXPECT_EQ(dialogShell->getImage().get(), images.getImage("soft32.ico"));
    EXPECT_EQ(dialog->getTitleImageLabel()->getImage().get(), images.getImage("download150.gif"));
    EXPECT_EQ(dialog->getShownTitle(), "Freeware");
    // The expected text must match exactly: two tabs follow Name and Date, one tab follows Version
    // and Support, and every line, the last included, ends in CR LF.
    const std::string info = "Name:\t\tBest Quillory\r\nVersion:\t" + ql::texts::aboutVersion() + "\r\nDate:\t\t" +
                             ql::texts::aboutDate() + "\r\nSupport:\t" + ql::texts::aboutSupport() + "\r\n";
    EXPECT_EQ(dialog->getInfoText(), info);
    EXPECT_EQ(dialog->getShownMessage(), info);

    auto content = cast<kit::widgets::Composite>(Ref<kit::widgets::Control>(dialog->getDialogArea()));
    ASSERT_TRUE(content);
    auto children = content->getChildren();
    // There must be exactly two children, with the label first, because children[0] is taken as
    // the label.
    ASSERT_EQ(children.size(), 2u);
    auto home = cast<kit::widgets::Label>(children[0]);
    ASSERT_TRUE(home);
    EXPECT_EQ(home->getText(), "Home: ");
    auto link = linkOf(*dialog);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->getText(), ql::texts::siteAddress());
    EXPECT_EQ(link->getToolTipText(), "Navigate to " + ql::texts::siteAddress());
    EXPECT_TRUE(dialog->close());
}

TEST_F(AboutDialogTest, AnyButtonPressedOnTheLinkOpensTheSiteTaggedAboutDialog) {
    auto dialog = Window::construct<AboutDialog>(main.get(), config);
    dialog->create();
    auto link = linkOf(*dialog);
    ASSERT_TRUE(link);
    // The expected URL is the site address followed by the tracking query for the tag AboutDialog;
    // the next check requires that tag to follow an ampersand.
    const std::string expected = ql::texts::siteAddress() + config->getTrackingQuery("AboutDialog");
    ASSERT_NE(expected.find("&AboutDialog"), std::string::npos);

    const auto mouse = [&](UINT msg, WPARAM keys) {
        // SendMessageW delivers the message synchronously at client point (4, 4), which lies
        // inside the link.
        SendMessageW(link->getHandle(), msg, keys, MAKELPARAM(4, 4));
        display->runDeferredEvents();  // button events are posted after the message
        pump(display.get());
    };
    mouse(WM_MOUSEMOVE, 0);
    EXPECT_TRUE(opened.empty()) << "hovering opens nothing";
    mouse(WM_LBUTTONDOWN, MK_LBUTTON);
    mouse(WM_LBUTTONUP, 0);
    mouse(WM_RBUTTONDOWN, MK_RBUTTON);
    mouse(WM_RBUTTONUP, 0);
    // Hovering opens nothing, and each of the left and right press-and-release pairs opens the
    // tagged URL once, which gives two equal entries.
    EXPECT_EQ(opened, (std::vector<std::string>{expected, expected}));
    EXPECT_TRUE(dialog->close());
}

TEST_F(AboutDialogTest, TheLinkKeepsItsEditingAndStillOpensTheSiteAfterAnEdit) {
    auto dialog = Window::construct<AboutDialog>(main.get(), config);
    dialog->create();
    // The shell is opened here, unlike the earlier tests, so that focus and real pointer input can
    // reach the link.
    dialog->getShell()->open();
    auto link = linkOf(*dialog);
    ASSERT_TRUE(link);
    const std::string expected = ql::texts::siteAddress() + config->getTrackingQuery("AboutDialog");
    ASSERT_TRUE(link->setFocus());
    pump(display.get());
    const std::string before = link->getText();
    // Typed text, a tab and a space go into the link's text.
    for (wchar_t c : std::wstring(L"xy\t ")) {
        // VkKeyScanW keeps the shift state in its high byte, so the mask leaves only the
        // virtual-key code; tab and space are mapped by hand.
        const WPARAM vk = c == L'\t' ? VK_TAB : c == L' ' ? VK_SPACE : static_cast<WPARAM>(VkKeyScanW(c) & 0xFF);
        // A key-down, a character and a key-up are sent in that order, as one real keystroke would
        // produce them.
        SendMessageW(link->getHandle(), WM_KEYDOWN, vk, 0);
        SendMessageW(link->getHandle(), WM_CHAR, c, 0);
        SendMessageW(link->getHandle(), WM_KEYUP, vk, 0);
        pump(display.get());
    }
    ASSERT_NE(link->getText(), before) << "the link keeps the styled text's editing";
    EXPECT_NE(link->getText().find("xy\t "), std::string::npos);

    // A real press of each button on the link, after the edit, at its start,
    // its middle and its end. Real presses go to the window under the
    // pointer: the dialog stays above the windows other tests show meanwhile.
    SetWindowPos(dialog->getShell()->getHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const kit::graphics::Rectangle bounds = link->getBounds();
    // The three presses land 4 pixels in from the left, at the middle, and 3 pixels in from the
    // right: a link 200 wide gets x = 4, 100 and 197.
    for (int x : {4, bounds.width / 2, bounds.width - 3}) {
        POINT at{bounds.x + x, bounds.y + bounds.height / 2};
        // Link bounds are relative to its parent, so the parent's handle converts the point to
        // screen coordinates.
        ClientToScreen(GetParent(link->getHandle()), &at);
        ASSERT_TRUE(kit::widgets::test::pointerTo(at));
        for (DWORD button : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_MIDDLEDOWN}) {
            SCOPED_TRACE("button " + std::to_string(button) + " at " + std::to_string(x));
            INPUT in[2] = {};
            for (auto& i : in) i.type = INPUT_MOUSE;
            in[0].mi.dwFlags = button;
            // In Win32 each button's release flag is its press flag shifted left one bit: LEFTDOWN
            // 0x2 gives LEFTUP 0x4, RIGHTDOWN 0x8 gives 0x10, and MIDDLEDOWN 0x20 gives 0x40.
            in[1].mi.dwFlags = button << 1;  // the matching release
            SetForegroundWindow(dialog->getShell()->getHandle());
            ASSERT_EQ(WindowFromPoint(at), link->getHandle()) << "nothing covers the link";
            const size_t count = opened.size();
            ASSERT_EQ(SendInput(2, in, sizeof(INPUT)), 2u);
            // Polls at most 50 times with a 10 ms sleep each, about half a second, and stops as
            // soon as a new URL is recorded.
            for (int i = 0; i < 50 && opened.size() == count; ++i) {
                pump(display.get());
                Sleep(10);
            }
            // The middle button is included, so every button must open the site exactly once per
            // press.
            ASSERT_EQ(opened.size(), count + 1) << "each press opens the site once";
            EXPECT_EQ(opened.back(), expected);
        }
    }
    EXPECT_TRUE(dialog->close());
}

TEST_F(AboutDialogTest, ShowRunsTheDialogModallyUntilItIsClosed) {
    bool sawItOpen = false;
    // The 100 ms callback runs while show is still blocking; it records whether the dialog is
    // visible and then closes it, which lets show return.
    after(display.get(), 100, [&] {
        auto dialog = AboutDialog::instance();
        ASSERT_TRUE(dialog && dialog->getShell());
        sawItOpen = dialog->getShell()->isVisible();
        EXPECT_EQ(dialog->getShell()->getParent(), main->getShell());
        dialog->close();
    });
    // Disposes any shell still open after five seconds, so the test cannot hang.
    after(display.get(), 5000, [&] {
        if (auto dialog = AboutDialog::instance(); dialog && dialog->getShell()) {
            watchdogFired = true;
            dialog->getShell()->dispose();
        }
    });
    // show creates, opens and waits on the dialog, and comes back only after the dialog has been
    // closed.
    AboutDialog::show(main.get(), config);
    EXPECT_TRUE(sawItOpen);
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(AboutDialog::instance(), nullptr) << "destroyed when show returns";
}

}  // namespace
