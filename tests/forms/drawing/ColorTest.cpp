// Colours against the system's colour table and brushes.
#include <windows.h>

#include <gtest/gtest.h>

#include "forms/drawing/Color.h"

using forms::drawing::Color;
using forms::drawing::SystemColors;

TEST(SystemColour, ResolvesToTheSchemeAndKeepsItsIndex) {
    // For each system colour, toRgb gives GetSysColor of its index and keeps that index.
    for (const Color sys : {SystemColors::window(), SystemColors::windowText(), SystemColors::buttonFace(),
                            SystemColors::buttonShadow(), SystemColors::buttonHighlight()}) {
        // c is a non-const copy because toRgb is called on it; sys stays as the reference for the
        // index.
        Color c = sys;
        const uint32_t expected = GetSysColor(sys.systemIndex);
        EXPECT_EQ(c.toRgb(), expected) << int{sys.systemIndex};
        EXPECT_EQ(c.systemIndex, sys.systemIndex);
        EXPECT_EQ(c.alpha(), 0xFF);  // still opaque once resolved
        Color again = sys;
        // resolve puts the scheme's RGB in the low 24 bits of value; the check masks off the top
        // byte.
        again.resolve();
        EXPECT_EQ(again.value & 0xFFFFFF, expected);
    }
    Color explicitColour = Color::fromRgb(RGB(1, 2, 3));
    // resolve leaves a colour that has no system index unchanged.
    explicitColour.resolve();
    EXPECT_EQ(explicitColour, Color::fromRgb(RGB(1, 2, 3)));
}

TEST(SystemColour, BrushOfASystemColourIsTheSystemsOwn) {
    const HBRUSH sys = SystemColors::buttonFace().createBrush();
    EXPECT_EQ(sys, GetSysColorBrush(COLOR_BTNFACE));

    const HBRUSH own = Color::fromRgb(RGB(0x12, 0x34, 0x56)).createBrush();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, sys);
    LOGBRUSH lb{};
    // GetObjectW reads the brush back to confirm a solid style and the exact RGB.
    ASSERT_EQ(GetObjectW(own, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(lb.lbColor, RGB(0x12, 0x34, 0x56));
    EXPECT_TRUE(DeleteObject(own));
}

TEST(ColourMix, BlendTakesTheIntegerHalf) {
    const Color red = Color::fromRgb(RGB(255, 0, 0));
    const Color blue = Color::fromRgb(RGB(0, 0, 255));
    // Each channel is (a + b) / 2, truncated: (255 + 0) / 2 = 127.
    EXPECT_EQ(Color::blend(red, blue), Color::fromRgb(RGB(127, 0, 127)));
    // An empty side gives the other unchanged, system index and all.
    EXPECT_EQ(Color::blend(Color::empty(), SystemColors::buttonShadow()), SystemColors::buttonShadow());
    EXPECT_EQ(Color::blend(SystemColors::buttonShadow(), Color::empty()), SystemColors::buttonShadow());
    // System colours are mixed by their present values.
    Color face = SystemColors::buttonFace();
    // The scheme value is read at test time, so the expected mix follows whatever the system
    // reports.
    const uint32_t f = face.toRgb();
    const Color mixed = Color::blend(SystemColors::buttonFace(), Color::fromRgb(RGB(16, 16, 16)));
    EXPECT_EQ(mixed, Color::fromRgb(RGB((GetRValue(f) + 16) / 2, (GetGValue(f) + 16) / 2, (GetBValue(f) + 16) / 2)));
    // The result is a plain RGB colour with no system index.
    EXPECT_FALSE(mixed.isSystem());
}

TEST(ColourMix, SolidColourOverABackground) {
    const Color white = Color::fromRgb(RGB(255, 255, 255));
    const Color black = Color::fromRgb(RGB(0, 0, 0));
    // grey is the expected value of all three channels. 128 white over black gives 255 * 128 / 255
    // = 128, 128 black over white gives 255 - 128 = 127, and 1 black over white gives 254.
    struct Case {
        Color front, back;
        int grey;
    };
    for (const Case& c :
         {Case{Color::fromArgb(128, 255, 255, 255), black, 128}, Case{Color::fromArgb(192, 255, 255, 255), black, 192},
          Case{Color::fromArgb(128, 0, 0, 0), white, 127}, Case{Color::fromArgb(1, 0, 0, 0), white, 254}}) {
        EXPECT_EQ(c.front.solidColor(c.back), Color::fromRgb(RGB(c.grey, c.grey, c.grey))) << int{c.front.alpha()};
    }
    // Fully transparent gives the background as it is; opaque, or no background, the colour itself.
    EXPECT_EQ(Color::fromArgb(0, 9, 9, 9).solidColor(SystemColors::window()), SystemColors::window());
    EXPECT_EQ(white.solidColor(black), white);
    const Color half = Color::fromArgb(128, 10, 20, 30);
    // With an empty background, the colour is returned as it is, alpha included.
    EXPECT_EQ(half.solidColor(Color::empty()), half);
    // Over a system colour the scheme's value is used.
    Color window = SystemColors::window();
    const uint32_t w = window.toRgb();
    const Color over = Color::fromArgb(192, 255, 255, 255).solidColor(SystemColors::window());
    const auto expect = [](int back) {
        // Mirrors the float blend: front times alpha / 255 plus back times (1 - alpha / 255), cut
        // to int, so the expected values match channel for channel.
        return static_cast<int>(255 * static_cast<float>(192 / 255.0) + back * static_cast<float>(1.0 - 192 / 255.0));
    };
    EXPECT_EQ(over, Color::fromRgb(RGB(expect(GetRValue(w)), expect(GetGValue(w)), expect(GetBValue(w)))));
}
