/*
 * Tests RGB in two groups: construction with its range checks, text form, hash and equality, then
 * conversion from and to HSB, each checked over tables of cases. Failures raised by the
 * constructor and by fromHSB are matched by their KIT error code through EXPECT_KIT_ERROR.
 */
#include "kit/graphics/RGB.h"

#include <gtest/gtest.h>

#include "support/KitErrors.h"

using kit::KIT;
using kit::graphics::RGB;

TEST(RGB, RangeCheckedValueWithTextAndHash) {
    EXPECT_KIT_ERROR(RGB(256, 0, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(RGB(0, -1, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(RGB(0, 0, 300), KIT::ERROR_ARGUMENT_NOT_VALID);
    RGB c(1, 2, 3);
    EXPECT_EQ(c.toString(), "RGB {1, 2, 3}");
    // 197121 is 3 << 16 | 2 << 8 | 1, so for this colour the hash holds red in the low byte, green
    // next and blue above it.
    EXPECT_EQ(c.toHash(), 197121u);
    RGB same(1, 2, 3), other(1, 2, 4);
    EXPECT_TRUE(c.opEquals(&same));
    EXPECT_FALSE(c.opEquals(&other));
    kit::Object plain;
    // An object that is not an RGB compares unequal instead of failing.
    EXPECT_FALSE(c.opEquals(&plain));
}

TEST(RGB, FromHSB) {
    struct Case {
        float h, s, b;
        int r, g, bl;
    } cases[] = {
        {0, 0, 1, 255, 255, 255}, {360, 1, 1, 255, 0, 0},     {0, 1, 1, 255, 0, 0},
        {120, 1, 1, 0, 255, 0},   {60, 1, 0.5f, 128, 128, 0},  // 127.5 rounds up
        {180, 1, 1, 0, 255, 255}, {240, 1, 1, 0, 0, 255},     {270, 1, 1, 128, 0, 255},
        {300, 1, 1, 255, 0, 255}, {330, 1, 1, 255, 0, 128},
    };
    for (const auto& c : cases) {
        RGB rgb = RGB::fromHSB(c.h, c.s, c.b);
        // The streamed inputs name the failing row, because the loop alone does not.
        EXPECT_EQ(rgb, RGB(c.r, c.g, c.bl)) << c.h << " " << c.s << " " << c.b;
    }
    // Saturation 0 ignores the hue, but the hue is still range-checked.
    EXPECT_KIT_ERROR(RGB::fromHSB(400, 0, 0.5f), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(RGB::fromHSB(0, 1.5f, 0.5f), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(RGB::fromHSB(0, 0, -0.1f), KIT::ERROR_ARGUMENT_NOT_VALID);
}

TEST(RGB, ToHSB) {
    struct Case {
        int r, g, b;
        float h, s, v;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {255, 0, 0, 0, 1, 1},
        {0, 0, 255, 240, 1, 1},
        {255, 0, 255, 300, 1, 1},
    };
    for (const auto& c : cases) {
        auto hsb = RGB(c.r, c.g, c.b).getHSB();
        // getHSB returns hue, saturation and brightness in that order.
        EXPECT_FLOAT_EQ(hsb[0], c.h);
        EXPECT_FLOAT_EQ(hsb[1], c.s);
        EXPECT_FLOAT_EQ(hsb[2], c.v);
    }
    // Equal components give zero hue and zero saturation; brightness is left unchecked here.
    auto gray = RGB(128, 128, 128).getHSB();
    EXPECT_EQ(gray[0], 0);
    EXPECT_EQ(gray[1], 0);
}
