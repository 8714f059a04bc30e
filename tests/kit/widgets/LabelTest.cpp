// Labels on real windows: wrapping text, line ends, image mode and its
// painting, separators and the mnemonic that moves the focus on.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"
#include "kit/widgets/Label.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

using LabelTest = WidgetFixture;

// Reads the text the window itself holds, not what getText returns; the 256-character buffer cuts
// anything longer than 255 characters.
std::wstring nativeText(HWND hwnd) {
    wchar_t buffer[256]{};
    GetWindowTextW(hwnd, buffer, 256);
    return buffer;
}

TEST_F(LabelTest, WrappingTextGrowsTallerInANarrowWidthAndPlainTextDoesNot) {
    const char* text = "one two three four five six seven eight nine ten";
    auto wrapping = Label::create(shell.get(), KIT::WRAP);
    wrapping->setText(text);
    auto plain = Label::create(shell.get(), 0);
    plain->setText(text);
    // The height with no width hint is the one-line height every later size is compared with.
    const int oneLine = wrapping->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y;
    // At a width of 60 the wrapping label breaks the ten words over more than two lines, and its
    // width is the 60 asked for.
    EXPECT_GT(wrapping->computeSize(60, KIT::DEFAULT, true).y, 2 * oneLine);
    EXPECT_EQ(wrapping->computeSize(60, KIT::DEFAULT, true).x, 60);
    // A label without WRAP ignores the narrow width and stays one line high.
    EXPECT_EQ(plain->computeSize(60, KIT::DEFAULT, true).y, oneLine);
}

TEST_F(LabelTest, LineFeedsReachTheWindowAsCrLfAndReadBackAsGiven) {
    auto label = Label::create(shell.get(), 0);
    label->setText("first\nsecond");
    EXPECT_EQ(nativeText(label->getHandle()), L"first\r\nsecond");
    EXPECT_EQ(label->getText(), "first\nsecond");
    // Only the line end makes this text two lines, so it measures taller than the single word that
    // follows.
    const int twoLines = label->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y;
    label->setText("first");
    EXPECT_GT(twoLines, label->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y);
}

TEST_F(LabelTest, ImageModeShowsTheImageUntilADifferentTextIsSet) {
    shell->open();
    auto label = Label::create(shell.get(), KIT::CENTER);
    label->setBounds(0, 0, 40, 30);
    label->setText("same");
    auto red = solidImage(display.get(), 10, 10, 0x0000FF);
    label->setImage(red.get());
    EXPECT_EQ(label->getImage().get(), red.get());
    // In image mode the preferred size is the image's 10 by 10 alone; the text adds nothing.
    EXPECT_EQ(label->computeSize(KIT::DEFAULT, KIT::DEFAULT, true), graphics::Point(10, 10));
    // Centred: the image covers the middle of the label, not its corner.
    auto picture = printed(display.get(), label.get(), 40, 30);
    // The centre of the 40 by 30 bounds is (20, 15); a centred 10 by 10 image spans x 15 to 24 and
    // y 10 to 19, so it covers that pixel and leaves (1, 1) uncovered.
    EXPECT_EQ(pixelAt(picture.get(), 20, 15), 0x0000FF);
    EXPECT_NE(pixelAt(picture.get(), 1, 1), 0x0000FF);

    // Setting the same text again does not leave image mode; only a different text does.
    label->setText("same");  // the text it already has: still the image
    EXPECT_EQ(pixelAt(printed(display.get(), label.get(), 40, 30).get(), 20, 15), 0x0000FF);
    label->setText("other");
    EXPECT_NE(pixelAt(printed(display.get(), label.get(), 40, 30).get(), 20, 15), 0x0000FF);
    EXPECT_EQ(label->getText(), "other");

    // Disabled: a disabled-look copy in the same place, neither the image nor nothing.
    label->setImage(red.get());
    label->setEnabled(false);
    auto greyed = printed(display.get(), label.get(), 40, 30);
    // The disabled drawing differs from the image's own colour at the centre and from the corner
    // background, so something other than the image is drawn there.
    EXPECT_NE(pixelAt(greyed.get(), 20, 15), 0x0000FF);
    EXPECT_NE(pixelAt(greyed.get(), 20, 15), pixelAt(greyed.get(), 1, 1));

    auto gone = solidImage(display.get(), 2, 2, 0);
    gone->dispose();
    // A disposed image is refused with ERROR_ARGUMENT_NOT_VALID.
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { label->setImage(gone.get()); });
}

// setImage(null) leaves the label owner-drawn with no image to measure: its
// preferred size is then its text's again, not nothing.
TEST_F(LabelTest, OwnerDrawnLabelWithoutImageMeasuresItsText) {
    for (int style : {0, KIT::WRAP}) {
        // Both the plain and the WRAP style are checked, and each failure is tagged with the style
        // value.
        SCOPED_TRACE(style);
        auto label = Label::create(shell.get(), style);
        label->setText("measured text");
        const auto textSize = label->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
        ASSERT_GT(textSize.x, 0);
        ASSERT_GT(textSize.y, 0);
        auto image = solidImage(display.get(), 7, 5, 0x00FF00);
        label->setImage(image.get());
        EXPECT_EQ(label->computeSize(KIT::DEFAULT, KIT::DEFAULT, true), graphics::Point(7, 5));
        label->setImage(nullptr);
        // Clearing the image keeps the window owner-drawn, so measuring still goes through the
        // owner-drawn path; the expected size is the text size taken before any image was set.
        EXPECT_EQ(GetWindowLongW(label->getHandle(), GWL_STYLE) & SS_TYPEMASK, SS_OWNERDRAW);
        EXPECT_EQ(label->computeSize(KIT::DEFAULT, KIT::DEFAULT, true), textSize);
    }
}

TEST_F(LabelTest, SeparatorsIgnoreTextAndMeasureTheirLine) {
    auto separator = Label::create(shell.get(), KIT::SEPARATOR);
    // A separator gets VERTICAL and SHADOW_OUT even when created with neither.
    EXPECT_TRUE(separator->getStyle() & KIT::VERTICAL);
    EXPECT_TRUE(separator->getStyle() & KIT::SHADOW_OUT);
    separator->setText("ignored");
    EXPECT_EQ(separator->getText(), "");
    EXPECT_EQ(separator->getAlignment(), 0);
    const int line = GetSystemMetrics(SM_CXBORDER);
    // A separator is twice the border width across and 64 along its line; with a one-pixel border
    // that gives 2 by 64 here and 64 by 2 for the horizontal one.
    EXPECT_EQ(separator->computeSize(KIT::DEFAULT, KIT::DEFAULT, true), graphics::Point(2 * line, 64));
    auto horizontal = Label::create(shell.get(), KIT::SEPARATOR | KIT::HORIZONTAL | KIT::SHADOW_IN);
    EXPECT_EQ(horizontal->computeSize(KIT::DEFAULT, KIT::DEFAULT, true), graphics::Point(64, 2 * line));
}

TEST_F(LabelTest, MnemonicMovesTheFocusToTheNextSibling) {
    auto label = Label::create(shell.get(), 0);
    label->setText("&Name");
    // The composite is created after the label, so it is the label's next sibling and the one that
    // takes the focus.
    auto field = Composite::create(shell.get(), 0);  // takes focus
    field->setBounds(0, 40, 50, 20);
    shell->open();
    // Matching ignores case: 'n' matches the 'N' after "&".
    EXPECT_TRUE(label->mnemonicMatch(u'n'));
    EXPECT_FALSE(label->mnemonicMatch(u'a'));
    EXPECT_TRUE(label->mnemonicHit(u'n'));
    EXPECT_EQ(GetFocus(), field->getHandle());
    auto last = Label::create(shell.get(), 0);
    last->setText("&Last");
    // This label is the last sibling, so there is nothing after it to take the focus and the hit
    // fails.
    EXPECT_FALSE(last->mnemonicHit(u'l'));

    // The whole character after "&", not its first byte.
    label->setText("&\u00DCbersicht");  // Übersicht
    EXPECT_TRUE(label->mnemonicMatch(u'\u00FC'));
    EXPECT_TRUE(label->mnemonicMatch(u'\u00DC'));
    EXPECT_FALSE(label->mnemonicMatch(u'\u00E3'));  // ã: its UTF-8 form starts with the same byte
    EXPECT_FALSE(label->mnemonicMatch(u'\u00C3'));
}

}  // namespace
