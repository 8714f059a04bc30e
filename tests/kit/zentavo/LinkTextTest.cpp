// The link text: the address coloured as a link, its tool tip, the hand
// pointer, a size that fits the address, and Tab typed as in any editable
// text.
#include <gtest/gtest.h>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/StyleRange.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Cursor.h"
#include "kit/widgets/Button.h"
#include "kit/zentavo/LinkText.h"

namespace kit::zentavo {
namespace {

using widgets::test::pump;
using widgets::test::WidgetFixture;

struct LinkTextTest : WidgetFixture {
    void expectLinkTo(LinkText& link, const std::string& address) {
        EXPECT_EQ(link.getText(), address);
        EXPECT_EQ(link.getToolTipText(), "Navigate to " + address);
        EXPECT_EQ(link.getCursor().get(), display->getSystemCursor(21).get()) << "the hand";
        const auto size = link.getSize();
        const auto fit = link.computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
        EXPECT_EQ(size.x, fit.x) << "packed to the address";
        EXPECT_EQ(size.y, fit.y);
        const auto ranges = link.getStyleRanges();
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges[0]->start, 0);
        EXPECT_EQ(ranges[0]->length, static_cast<int>(address.size()));
        ASSERT_TRUE(ranges[0]->foreground && ranges[0]->background);
        EXPECT_EQ(ranges[0]->foreground->getRGB(), display->getSystemColor(KIT::COLOR_BLUE)->getRGB());
        EXPECT_EQ(ranges[0]->background->getRGB(), display->getSystemColor(KIT::COLOR_WIDGET_BACKGROUND)->getRGB());
    }
};

TEST_F(LinkTextTest, ShowsTheAddressAsALinkAndFollowsANewOne) {
    auto link = LinkText::create(shell.get(), 0, "http://www.quillory.example.org/");
    expectLinkTo(*link, "http://www.quillory.example.org/");
    const int shortWidth = link->getSize().x;

    link->setLink("https://pages.quillory.example.org/a/much/longer/address");
    expectLinkTo(*link, "https://pages.quillory.example.org/a/much/longer/address");
    EXPECT_GT(link->getSize().x, shortWidth) << "packed again";
}

// Made with style 0 the link is an editable multi-line styled text: Tab is
// typed into it, as in any such text, and Shift+Tab (a modifier held) leaves
// it for the next control.
TEST_F(LinkTextTest, TabIsTypedAndShiftTabLeaves) {
    auto button = widgets::Button::create(shell.get(), KIT::PUSH);
    button->setText("OK");
    button->setBounds(10, 100, 80, 25);
    auto link = LinkText::create(shell.get(), 0, "http://a.example/");
    shell->open();
    pump(display.get());
    ASSERT_TRUE(link->setFocus());
    link->setSelection(0);
    auto tab = [&](bool shift) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        PostMessageW(link->getHandle(), WM_KEYDOWN, VK_TAB, 0x000F0001);
        PostMessageW(link->getHandle(), WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001));
        pump(display.get());
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    };
    tab(false);
    EXPECT_EQ(link->getText(), "\thttp://a.example/");
    EXPECT_EQ(display->getFocusControl(), link.get());
    tab(true);
    EXPECT_EQ(link->getText(), "\thttp://a.example/");
    EXPECT_EQ(display->getFocusControl(), button.get());
}

}  // namespace
}  // namespace kit::zentavo
