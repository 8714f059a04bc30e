// The link text: the address coloured as a link, its tool tip, the hand
// pointer and a size that fits the address.
#include <gtest/gtest.h>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/StyleRange.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Cursor.h"
#include "kit/zentavo/LinkText.h"

namespace kit::zentavo {
namespace {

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

}  // namespace
}  // namespace kit::zentavo
