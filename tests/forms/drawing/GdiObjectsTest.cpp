// Fonts, pens and regions against the GDI objects they hold.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "forms/base/FormsException.h"
#include "forms/drawing/Font.h"
#include "forms/drawing/Pen.h"
#include "forms/drawing/Region.h"
#include "kit/kithelper/Object.h"
#include "support/ExceptionMessages.h"

using namespace forms::drawing;
using forms::base::FormsException;
using kit_test::messageOf;

namespace {

// Reads the screen's vertical pixels per logical inch from a window DC and releases the DC before
// returning, so tests that check pixel figures can first confirm they run at the 96 dpi those
// figures assume.
int screenDpi() {
    HDC dc = GetWindowDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

// GetObjectType returns 0 for a handle that no longer names a GDI object, so after a wrapper is
// destroyed this shows whether it deleted the handle.
bool alive(HGDIOBJ h) { return GetObjectType(h) != 0; }

// Only height, weight and the three style bytes are set, over a zeroed LOGFONTW with the face
// Tahoma; the caller owns the returned handle until it gives it to a Font as owned.
HFONT makeFont(int height, LONG weight, BYTE italic, BYTE underline, BYTE strikeOut) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    wcscpy(lf.lfFaceName, L"Tahoma");
    return CreateFontIndirectW(&lf);
}

}  // namespace

TEST(Font, ByFamilyAndPointSize) {
    const int dpi = screenDpi();
    // At 96 dpi, 8 points is 8 × 96 / 72 = 10.67 pixels, which the figures below expect rounded to
    // 11.
    ASSERT_EQ(dpi, 96) << "the figures below are for a 96-dpi screen";
    const auto font = kit::make<Font>("MS Shell Dlg 2", 8.0f, GraphicsUnit::Point);
    ASSERT_NE(font->handle(), nullptr);
    EXPECT_TRUE(font->owned());
    // The height is negative, the LOGFONT form that asks for a character height rather than a cell
    // height; getSize reports its magnitude.
    EXPECT_EQ(font->pixelHeight(), -11);
    EXPECT_EQ(font->faceName(), "MS Shell Dlg 2");
    EXPECT_EQ(font->charSet(), DEFAULT_CHARSET);
    EXPECT_EQ(font->style(), FontStyle::Regular);
    EXPECT_EQ(font->unit(), GraphicsUnit::Point);
    EXPECT_EQ(font->getSize(GraphicsUnit::Point), 8.0f);
    EXPECT_EQ(font->getSize(GraphicsUnit::Pixel), 11.0f);

    // The handle asked the system for that height.
    LOGFONTW lf{};
    // GetObjectW returns the number of bytes it filled, so a full LOGFONTW shows the handle is a
    // font with this description.
    ASSERT_EQ(GetObjectW(font->handle(), sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
}

TEST(Font, SizeConversionsAt96Dpi) {
    ASSERT_EQ(screenDpi(), 96);
    struct Case {
        GraphicsUnit unit;
        float size;
        int pixels;
    };
    // Each case pairs a size with its pixels at 96 dpi: 9.9 pixels become 9, while 8 points
    // (10.67) become 11 and 10 mm (37.8) become 38; the last three cases imply 75 Display, 300
    // Document and 1440 Twip units to the inch.
    for (const Case& c : {Case{GraphicsUnit::Pixel, 9.9f, 9}, Case{GraphicsUnit::Inch, 0.5f, 48},
                          Case{GraphicsUnit::Point, 8.0f, 11}, Case{GraphicsUnit::Point, 12.0f, 16},
                          Case{GraphicsUnit::Millimeter, 10.0f, 38}, Case{GraphicsUnit::Display, 75.0f, 96},
                          Case{GraphicsUnit::Document, 300.0f, 96}, Case{GraphicsUnit::Twip, 1440.0f, 96}}) {
        EXPECT_EQ(Font::toPixels(c.unit, c.size), c.pixels) << static_cast<int>(c.unit) << " " << c.size;
    }
    HDC dc = GetWindowDC(nullptr);
    // The readings back are not plain inverses: 11 pixels give 8.0 points rather than 8.25, and 38
    // pixels give 10.1 mm rather than 10.05; a negative pixel count is read by its magnitude.
    EXPECT_FLOAT_EQ(Font::fromPixels(GraphicsUnit::Millimeter, 38, dc), 10.1f);
    EXPECT_FLOAT_EQ(Font::fromPixels(GraphicsUnit::Point, -11, dc), 8.0f);  // the magnitude counts
    EXPECT_FLOAT_EQ(Font::fromPixels(GraphicsUnit::Inch, 48, dc), 0.5f);
    EXPECT_FLOAT_EQ(Font::fromPixels(GraphicsUnit::Pixel, -7, dc), 7.0f);
    ReleaseDC(nullptr, dc);

    // Sizes whose pixel count cannot be held, infinities and NaN must all throw FormsException
    // with this message rather than return a value.
    for (float bad : {1e30f, -1e30f, __builtin_inff(), __builtin_nanf("")})
        EXPECT_EQ(messageOf<FormsException>([&] { (void)Font::toPixels(GraphicsUnit::Point, bad); }),
                  "Invalid font size");
}

TEST(Font, StyleBitsReadFromTheHandle) {
    struct Case {
        LONG weight;
        BYTE italic, underline, strikeOut;
        FontStyle style;
    };
    // The weight alone decides Bold in these cases: 700 and 900 count, 600 does not, while
    // underline and strike-out come from their own bytes.
    for (const Case& c : {Case{FW_NORMAL, 0, 0, 0, FontStyle::Regular}, Case{FW_BOLD, 0, 0, 0, FontStyle::Bold},
                          Case{FW_HEAVY, 1, 0, 0, FontStyle::Bold | FontStyle::Italic},
                          Case{FW_SEMIBOLD, 0, 1, 1, FontStyle::Underline | FontStyle::Strikeout}}) {
        const auto font =
            kit::make<Font>(makeFont(-13, c.weight, c.italic, c.underline, c.strikeOut), Ownership::Owned);
        EXPECT_EQ(font->style(), c.style) << c.weight;
        EXPECT_EQ(font->pixelHeight(), -13);
        EXPECT_EQ(font->faceName(), "Tahoma");
    }
}

TEST(Font, NarrowDescriptionIsCreatedAndOwned) {
    LOGFONTA lf{};
    lf.lfHeight = -20;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    std::memset(lf.lfFaceName, 'x', sizeof lf.lfFaceName);  // no terminator: read no further than the array
    HFONT h;
    {
        // Built from a description, the Font creates its own handle and owns it, so the handle
        // dies with the Font at the end of this block.
        const auto font = kit::make<Font>(lf);
        h = font->handle();
        ASSERT_TRUE(alive(h));
        EXPECT_TRUE(font->owned());
        EXPECT_EQ(font->style(), FontStyle::Bold | FontStyle::Italic);
        // The name is the whole array of x characters, with nothing read past it.
        EXPECT_EQ(font->faceName(), std::string(sizeof lf.lfFaceName, 'x'));
    }
    EXPECT_FALSE(alive(h));
}

TEST(GdiOwnership, OwnedHandlesGoWithTheirObjectBorrowedOnesStay) {
    HFONT borrowedFont = makeFont(-12, FW_NORMAL, 0, 0, 0);
    HFONT ownedFont = makeFont(-12, FW_NORMAL, 0, 0, 0);
    HRGN borrowedRegion = CreateRectRgn(0, 0, 4, 4);
    HRGN ownedRegion = CreateRectRgn(0, 0, 4, 4);
    HPEN pen;
    {
        const auto a = kit::make<Font>(borrowedFont, Ownership::Borrowed);
        const auto b = kit::make<Font>(ownedFont, Ownership::Owned);
        const auto c = kit::make<Region>(borrowedRegion, Ownership::Borrowed);
        const auto d = kit::make<Region>(ownedRegion, Ownership::Owned);
        // A Pen made from a colour creates its own handle and deletes it when it goes, though no
        // Ownership is passed.
        const auto p = kit::make<Pen>(Color::fromRgb(RGB(1, 2, 3)), 1, PenStyle::Solid);
        pen = p->handle();
        ASSERT_TRUE(alive(pen));
    }
    EXPECT_TRUE(alive(borrowedFont));
    EXPECT_FALSE(alive(ownedFont));
    EXPECT_TRUE(alive(borrowedRegion));
    EXPECT_FALSE(alive(ownedRegion));
    EXPECT_FALSE(alive(pen));
    // Borrowed handles stay the test's to delete.
    DeleteObject(borrowedFont);
    DeleteObject(borrowedRegion);
}

TEST(Font, FailuresAreReportedAndCreateNothing) {
    // A null handle cannot be described, so construction throws and there is nothing to delete.
    EXPECT_EQ(messageOf<FormsException>([] { kit::make<Font>(static_cast<HFONT>(nullptr), Ownership::Owned); }),
              "Unable to get font information");
    // A region handle is no font: it is not described, and a borrowed one is left alone.
    HRGN notAFont = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(
        messageOf<FormsException>([&] { kit::make<Font>(reinterpret_cast<HFONT>(notAFont), Ownership::Borrowed); }),
        "Unable to get font information");
    // The failed construction did not delete the borrowed region.
    EXPECT_TRUE(alive(notAFont));
    DeleteObject(notAFont);
}

TEST(Pen, ColourWidthAndStyle) {
    const auto pen = kit::make<Pen>(Color::fromRgb(RGB(0x10, 0x20, 0x30)), 3, PenStyle::Solid);
    LOGPEN lp{};
    ASSERT_EQ(GetObjectW(pen->handle(), sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnColor, RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_SOLID));

    const auto shadow = kit::make<Pen>(SystemColors::buttonShadow(), 1, PenStyle::Dot);
    ASSERT_EQ(GetObjectW(shadow->handle(), sizeof lp, &lp), static_cast<int>(sizeof lp));
    // The system colour is resolved to GetSysColor's current value when the pen is made.
    EXPECT_EQ(lp.lopnColor, GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DOT));
}

TEST(Region, EqualByHandleOnly) {
    HRGN h = CreateRectRgn(0, 0, 10, 10);
    HRGN same = CreateRectRgn(0, 0, 10, 10);
    const auto a = kit::make<Region>(h, Ownership::Owned);
    // a and b wrap the same handle; only a owns it, so it is deleted once.
    const auto b = kit::make<Region>(h, Ownership::Borrowed);
    const auto c = kit::make<Region>(same, Ownership::Owned);
    const auto pen = kit::make<Pen>(Color::fromRgb(0), 1, PenStyle::Solid);
    EXPECT_TRUE(a->opEquals(b.get()));
    EXPECT_TRUE(a->equalsRegion(*b));
    // Objects that compare equal must hash alike.
    EXPECT_EQ(a->toHash(), b->toHash());
    EXPECT_FALSE(a->opEquals(c.get()));  // same shape, other handle
    // An object of another type, or null, is never equal to a region.
    EXPECT_FALSE(a->opEquals(pen.get()));
    EXPECT_FALSE(a->opEquals(nullptr));
}
