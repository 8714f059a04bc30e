/*
 * Checks that an empty OptionalPixel holds no colour and answers the fallback. Every int,
 * including 0 and 0xffffff, counts as a real colour. orElse substitutes its argument only when the
 * receiver is empty.
 */
#include "kit/graphics/OptionalPixel.h"

#include <gtest/gtest.h>

using kit::graphics::OptionalPixel;

TEST(OptionalPixel, NoneIsNoColourAndEveryPixelIsOne) {
    const OptionalPixel none, reset = std::nullopt;
    EXPECT_FALSE(none.has());
    EXPECT_EQ(none, reset);
    EXPECT_EQ(none.valueOr(0x123456), 0x123456);
    // Black and white are colours like any other, not stand-ins for none.
    for (const int pixel : {0x000000, 0xffffff, 0x00ff00, 0x01000005}) {
        const OptionalPixel colour(pixel);
        EXPECT_TRUE(colour.has()) << pixel;
        EXPECT_EQ(colour.value(), pixel);
        EXPECT_EQ(colour.valueOr(0x123456), pixel);
        EXPECT_NE(colour, none);
        EXPECT_EQ(colour, OptionalPixel(pixel));
    }
    // Equality compares the stored value and not just whether one is present.
    EXPECT_NE(OptionalPixel(0), OptionalPixel(1));
}

TEST(OptionalPixel, OrElseFallsBackOnlyForNone) {
    const OptionalPixel cell(0x0000ff), row(0x00ff00), none;
    EXPECT_EQ(cell.orElse(row), cell);
    EXPECT_EQ(none.orElse(row), row);
    EXPECT_EQ(none.orElse(none), none);
    // A zero pixel is a colour, so orElse keeps it instead of taking the row's.
    EXPECT_EQ(OptionalPixel(0).orElse(row), OptionalPixel(0));
}
