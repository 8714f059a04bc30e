/*
 * Exercises the label's layout and painting by sending its Paint listener an event whose GC draws
 * into an image pre-filled with a sentinel colour, then reading pixels back. Other tests call its
 * text helpers (shortening, line splitting, mnemonic search) directly, check style and argument
 * rules through expectError, and query its accessible object as a client would.
 * Canvas::getToolTipText is read to see the tooltip the label actually installed, as opposed to
 * the one set through setToolTipText.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include "../accessibility/AccessibleClient.h"
#include "../widgets/WidgetTestSupport.h"
#include "kit/accessibility/Accessible.h"
#include "kit/custom/CLabel.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Display.h"
#include "vexa/sys/win32/com/Core.h"

namespace kit::custom {
namespace {

using graphics::RGB;
using vexa::sys::win32::com::ComRef;
using widgets::test::expectError;
using widgets::test::WidgetFixture;

struct CLabelTest : WidgetFixture {
    Ref<CLabel> label(int style, int width, int height) {
        auto l = CLabel::create(shell.get(), style);
        l->setBounds(0, 0, width, height);
        return l;
    }
    // Returns an image of the given size filled with one colour, used both as label images and as
    // paint targets.
    Ref<graphics::Image> solid(int width, int height, int r, int g, int b) {
        auto image = graphics::Image::withSize(display.get(), width, height);
        auto color = graphics::Color::create(display.get(), r, g, b);
        auto gc = graphics::GC::create(image.get());
        gc->setBackground(color.get());
        gc->fillRectangle(0, 0, width, height);
        gc->dispose();
        return image;
    }
    // Paints the label into an image of its size through its Paint listener.
    Ref<graphics::ImageData> paint(CLabel* l) {
        graphics::Rectangle area = l->getClientArea();
        // The target is at least 1x1 so a zero-sized label still gets an image, and its colour (1,
        // 2, 3) shows any pixel the label left unpainted.
        auto target = solid(std::max(1, area.width), std::max(1, area.height), 1, 2, 3);
        auto gc = graphics::GC::create(target.get());
        auto event = make<widgets::Event>();
        event->gc = gc;
        l->notifyListeners(KIT::Paint, event);
        gc->dispose();
        return target->getImageData();
    }
    // Pixels are palette indices, so the RGB is looked up through the image's palette.
    static RGB at(const graphics::ImageData& data, int x, int y) { return data.palette->getRGB(data.getPixel(x, y)); }
    static bool contains(const graphics::ImageData& data, const RGB& rgb) {
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
                if (at(data, x, y) == rgb) return true;
        return false;
    }
};

TEST_F(CLabelTest, TheImageGoesFirstWhenImageAndTextDoNotFit) {
    auto l = label(0, 400, 30);
    l->setImage(solid(16, 16, 255, 0, 0).get());
    l->setText("Fits alone");
    EXPECT_TRUE(contains(*paint(l.get()), RGB(255, 0, 0)));
    int textOnly = l->getTotalSize(nullptr, "Fits alone").x;
    // At 400 pixels both image and text fit. Narrowed to the text width plus both indents plus 5,
    // the text alone fits but not with the image beside it, so the image is dropped and the text
    // stays whole.
    l->setBounds(0, 0, textOnly + 2 * CLabel::INDENT + 5, 30);
    EXPECT_FALSE(contains(*paint(l.get()), RGB(255, 0, 0))) << "dropped although the text alone fits";
    EXPECT_EQ(l->Canvas::getToolTipText(), "") << "nothing was shortened";
}

TEST_F(CLabelTest, ShorteningKeepsEqualHeadAndTailAndLeavesShortTextAlone) {
    auto l = label(0, 100, 30);
    auto gc = graphics::GC::create(l.get());
    std::string sixteen = "abcdefghijklmnop";
    // The width allows six characters plus the ellipsis, so the cut keeps some head and some tail
    // around the dots.
    int six = gc->textExtent("abcdef").x + gc->textExtent("...").x;
    std::string cut = l->shortenText(gc.get(), sixteen, six);
    size_t dots = cut.find("...");
    ASSERT_NE(dots, std::string::npos) << cut;
    // The dots' index equals the number of characters after them, so head and tail are the same
    // length.
    EXPECT_EQ(dots, cut.size() - dots - 3) << cut;
    EXPECT_EQ(cut.substr(0, dots), sixteen.substr(0, dots));
    // With only one pixel more than the ellipsis, or exactly its width, no character fits beside
    // it and the text comes back unchanged.
    EXPECT_EQ(l->shortenText(gc.get(), "abcdefg", 1 + gc->textExtent("...").x), "abcdefg");
    EXPECT_EQ(l->shortenText(gc.get(), sixteen, gc->textExtent("...").x), sixteen);
    // A cut never splits a character: "\xC3\xA9" is one (two bytes of UTF-8).
    std::string accents;
    for (int i = 0; i < 12; ++i) accents += "\xC3\xA9";
    std::string cutAccents = l->shortenText(gc.get(), accents, gc->textExtent("\xC3\xA9\xC3\xA9...").x + 1);
    EXPECT_EQ(cutAccents.find("..."), cutAccents.size() - cutAccents.find("...") - 3);
    // Each character is two bytes, so an even byte offset for the dots means the head ends between
    // characters.
    EXPECT_EQ(cutAccents.find("...") % 2, 0u) << cutAccents;
    gc->dispose();
}

TEST_F(CLabelTest, AShortenedTextBecomesTheToolTipUntilItFitsAgain) {
    auto l = label(0, 40, 30);
    l->setText("A long line of text that cannot fit");
    paint(l.get());
    // The label puts the full shortened text on the canvas as its tooltip, while its own tooltip
    // stays empty.
    EXPECT_EQ(l->Canvas::getToolTipText(), "A long line of text that cannot fit");
    EXPECT_EQ(l->getToolTipText(), "");
    l->setToolTipText("mine");
    paint(l.get());
    // A tooltip set by the caller replaces the shortened text, and it stays once the text fits
    // again.
    EXPECT_EQ(l->Canvas::getToolTipText(), "mine");
    l->setBounds(0, 0, 400, 30);
    paint(l.get());
    EXPECT_EQ(l->Canvas::getToolTipText(), "mine");
    l->setToolTipText("");
    paint(l.get());
    EXPECT_EQ(l->Canvas::getToolTipText(), "");
}

TEST_F(CLabelTest, AZeroSizedLabelPaintsNothing) {
    auto l = label(0, 0, 0);
    l->setText("A long line of text that cannot fit");
    auto data = paint(l.get());
    // The sentinel pixel survives and no tooltip is set, although the text could not fit.
    EXPECT_EQ(at(*data, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(l->Canvas::getToolTipText(), "");
}

TEST_F(CLabelTest, LinesEndAtLineFeedsWithTheirCarriageReturns) {
    // A line feed ends a line and a carriage return just before it is dropped; a trailing line
    // feed yields an empty last line.
    EXPECT_EQ(CLabel::splitString("a\r\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(CLabel::splitString("x\n"), (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(CLabel::splitString("one"), (std::vector<std::string>{"one"}));
}

TEST_F(CLabelTest, AlignmentFromStyleAndSetter) {
    // With conflicting style bits LEFT wins over RIGHT, and RIGHT over CENTER.
    EXPECT_EQ(label(KIT::LEFT | KIT::RIGHT, 10, 10)->getAlignment(), KIT::LEFT);
    EXPECT_EQ(label(KIT::RIGHT | KIT::CENTER, 10, 10)->getAlignment(), KIT::RIGHT);
    auto l = label(0, 10, 10);
    EXPECT_EQ(l->getAlignment(), KIT::LEFT);
    EXPECT_NE(l->getStyle() & KIT::LEFT, 0);
    // The setter rejects two alignment bits at once instead of picking one.
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { l->setAlignment(KIT::LEFT | KIT::RIGHT); });
    l->setAlignment(KIT::CENTER);
    EXPECT_EQ(l->getAlignment(), KIT::CENTER);
}

TEST_F(CLabelTest, GradientArgumentsAreChecked) {
    auto l = label(0, 10, 10);
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    std::vector<graphics::Color*> two{red.get(), nullptr}, three{red.get(), nullptr, red.get()};
    // Three colours need two percentages, so a single one is rejected.
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { l->setBackground(&three, {50}); });
    // The two checks below are made only on a display of at least 15 bits.
    ASSERT_GE(display->getDepth(), 15);
    // A percentage above 100 and percentages that go down are each rejected.
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { l->setBackground(&two, {150}); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { l->setBackground(&three, {50, 40}); });
}

TEST_F(CLabelTest, BackgroundsPaintGradientsAndTheRestInTheLabelsColour) {
    auto l = label(0, 100, 20);
    auto blue = graphics::Color::create(display.get(), 0, 0, 255);
    auto green = graphics::Color::create(display.get(), 0, 200, 0);
    l->setBackground(blue.get());
    std::vector<graphics::Color*> ramp{green.get(), green.get(), green.get()};
    // Stops at 0 and 50 percent of a 100-pixel label: x = 25 lies inside the green ramp, x = 75
    // lies past it.
    l->setBackground(&ramp, {0, 50});
    auto data = paint(l.get());
    EXPECT_EQ(at(*data, 25, 10), RGB(0, 200, 0));
    EXPECT_EQ(at(*data, 75, 10), RGB(0, 0, 255)) << "past the last stop: the label's background";
    std::vector<graphics::Color*> single{green.get()};
    // A single colour with no percentages fills the whole label.
    l->setBackground(&single, {});
    data = paint(l.get());
    EXPECT_EQ(at(*data, 95, 15), RGB(0, 200, 0));
    l->setBackground(blue.get());
    EXPECT_EQ(at(*paint(l.get()), 95, 15), RGB(0, 0, 255)) << "a plain colour clears the gradient";
}

TEST_F(CLabelTest, BorderStylesPaintTheirBevel) {
    auto in = label(KIT::BORDER, 30, 20);
    EXPECT_NE(in->getStyle() & CLabel::SHADOW_IN, 0);
    // BORDER turns into SHADOW_IN, whose top-left pixel takes the normal shadow colour.
    EXPECT_EQ(at(*paint(in.get()), 0, 0), display->getSystemColor(KIT::COLOR_WIDGET_NORMAL_SHADOW)->getRGB());
    auto both = label(CLabel::SHADOW_IN | CLabel::SHADOW_OUT, 30, 20);
    // With SHADOW_IN and SHADOW_OUT both set, the top-left pixel takes the light shadow colour.
    EXPECT_EQ(at(*paint(both.get()), 0, 0), display->getSystemColor(KIT::COLOR_WIDGET_LIGHT_SHADOW)->getRGB());
}

TEST_F(CLabelTest, MnemonicsFindTheSingleAmpersand) {
    auto l = label(0, 10, 10);
    // "&&" is an escaped ampersand, so in "a&&b&&&Ac" the mnemonic is the A after the third
    // ampersand, lower-cased.
    EXPECT_EQ(l->findMnemonic("a&&b&&&Ac"), U'a');
    // A trailing ampersand with nothing after it names no mnemonic.
    EXPECT_EQ(l->findMnemonic("abc&"), 0U);
    EXPECT_EQ(l->findMnemonic(""), 0U);
    EXPECT_EQ(l->findMnemonic("&\xC3\x89t\xC3\xA9"), U'\u00E9');  // a capital E acute, lower-cased whole
    l->setText("&Name");
    auto event = make<widgets::Event>();
    event->detail = KIT::TRAVERSE_MNEMONIC;
    event->character = u'n';
    event->doit = false;
    l->notifyListeners(KIT::Traverse, event);
    // The label is the shell's only child, so a matching mnemonic leaves doit false and the detail
    // unchanged.
    EXPECT_FALSE(event->doit) << "the last child has no one to hand the focus to";
    EXPECT_EQ(event->detail, KIT::TRAVERSE_MNEMONIC);
}

TEST_F(CLabelTest, SizeIsTheTextPlusIndents) {
    auto l = label(0, 10, 10);
    graphics::Point empty = l->computeSize(-1, -1, false);
    // Without text the width is just the two indents, while the height still exceeds them.
    EXPECT_EQ(empty.x, 2 * CLabel::INDENT);
    EXPECT_GT(empty.y, 2 * CLabel::INDENT);
    l->setText("Wide text");
    EXPECT_GT(l->computeSize(-1, -1, false).x, empty.x);
    // Explicit width and height hints are returned unchanged.
    EXPECT_EQ(l->computeSize(50, 7, false), graphics::Point(50, 7));
}

TEST_F(CLabelTest, AccessibilityClientsSeeAReadOnlyLabelWithItsTextAndMnemonic) {
    shell->open();
    auto l = label(0, 120, 30);
    l->setText("&Status");
    l->setToolTipText("what happens");
    ComRef<IAccessible> acc;
    ASSERT_EQ(
        AccessibleObjectFromWindow(l->getHandle(), OBJID_CLIENT, accessibility::AccessibleInterfaceId, acc.putVoid()),
        S_OK);
    const VARIANT self = kit_test::accSelf();
    BSTR b = nullptr;
    ASSERT_EQ(acc->get_accName(self, &b), S_OK);
    // The name keeps the ampersand; the shortcut below is derived from it as Alt plus the
    // lower-cased mnemonic.
    EXPECT_EQ(kit_test::takeBstr(b), L"&Status");
    ASSERT_EQ(acc->get_accHelp(self, &b), S_OK);
    EXPECT_EQ(kit_test::takeBstr(b), L"what happens");
    ASSERT_EQ(acc->get_accKeyboardShortcut(self, &b), S_OK);
    EXPECT_EQ(kit_test::takeBstr(b), L"Alt+s");
    VARIANT answer;
    VariantInit(&answer);
    ASSERT_EQ(acc->get_accRole(self, &answer), S_OK);
    EXPECT_EQ(answer.lVal, ROLE_SYSTEM_STATICTEXT);
    ASSERT_EQ(acc->get_accState(self, &answer), S_OK);
    EXPECT_EQ(answer.lVal, STATE_SYSTEM_READONLY);
    long children = -1;
    ASSERT_EQ(acc->get_accChildCount(&children), S_OK);
    EXPECT_EQ(children, 0);
    long x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(acc->accLocation(&x, &y, &width, &height, self), S_OK);
    const graphics::Rectangle bounds = l->getBounds();
    // The client's location is in screen coordinates, so the label's bounds are mapped from the
    // shell to the display.
    const graphics::Rectangle expected = display->mapRectangle(shell.get(), nullptr, &bounds);
    EXPECT_EQ(graphics::Rectangle(x, y, width, height), expected);
}

}  // namespace
}  // namespace kit::custom
