/*
 * Checks PaletteData in both modes. In direct mode, each channel mask has a shift, and pixels and
 * RGB convert through the masks. In indexed mode, colours are looked up in an RGB table, and a
 * colour or index not in the table is an argument error.
 */
#include "kit/graphics/PaletteData.h"

#include <gtest/gtest.h>

#include "support/KitErrors.h"

using namespace kit::graphics;
using kit::KIT;

TEST(PaletteData, DirectShiftsAndConversions) {
    struct Case {
        int mask;
        int shift;
    } shifts[] = {
        {0xFF0000, -16}, {0xF800, -8}, {0x7E0, -3}, {0x1F, 3}, {0xFF, 0}, {0, 32}, {static_cast<int>(0xFF000000u), -24},
    };
    // The shift moves the mask's highest set bit onto bit 7. For example, 0xFF0000 has bit 23
    // highest, so the shift is -16, and 0x1F has bit 4 highest, so the shift is +3. An empty mask
    // answers 32.
    for (auto c : shifts) EXPECT_EQ(PaletteData::shiftForMask(c.mask), c.shift) << c.mask;

    PaletteData rgb24(0xFF0000, 0xFF00, 0xFF);
    EXPECT_TRUE(rgb24.isDirect);
    EXPECT_EQ(rgb24.getPixel(RGB(1, 2, 3)), 0x010203);
    EXPECT_EQ(rgb24.getRGB(0x010203), RGB(1, 2, 3));
    // A direct palette has no colour table, so its list of entries is empty.
    EXPECT_TRUE(rgb24.getRGBs().empty());

    PaletteData rgb565(0xF800, 0x7E0, 0x1F);
    EXPECT_EQ(rgb565.getPixel(RGB(255, 255, 255)), 0xFFFF);
    // Converting back does not refill the low bits. Red 0xF800 shifted right by 8 gives 0xF8,
    // which is 248. Green 0x7E0 shifted right by 3 gives 0xFC, which is 252.
    EXPECT_EQ(rgb565.getRGB(0xFFFF), RGB(248, 252, 248));

    // A zero mask contributes nothing in either direction.
    PaletteData noBlue(0xFF0000, 0xFF00, 0);
    EXPECT_EQ(noBlue.getPixel(RGB(1, 2, 3)), 0x010200);
    // The 0xFF bits that blue would have read are dropped, and blue comes back 0.
    EXPECT_EQ(noBlue.getRGB(0xFFFFFF), RGB(255, 255, 0));

    // Masks above bit 23 (the 32-bit layouts bitmaps use).
    PaletteData high(0xFF00, 0xFF0000, static_cast<int>(0xFF000000u));
    // Blue's mask is the top byte, so blue 3 lands at 0x03000000 and red 1 at 0x0100.
    EXPECT_EQ(static_cast<uint32_t>(high.getPixel(RGB(1, 2, 3))), 0x03020100u);
    EXPECT_EQ(high.getRGB(static_cast<int>(0x03020100u)), RGB(1, 2, 3));
}

TEST(PaletteData, Indexed) {
    std::vector<RGB> colors{RGB(0, 0, 0), RGB(9, 9, 9), RGB(9, 9, 9)};
    PaletteData p(colors);
    EXPECT_FALSE(p.isDirect);
    EXPECT_EQ(p.getPixel(RGB(9, 9, 9)), 1);  // the lower of two equal entries
    EXPECT_EQ(p.getRGB(2), RGB(9, 9, 9));
    EXPECT_EQ(p.getRGBs(), colors);
    EXPECT_KIT_ERROR(p.getPixel(RGB(1, 1, 1)), KIT::ERROR_ARGUMENT_NOT_VALID);
    // Valid indices for the three entries run from 0 to 2, so -1 and 3 are both refused.
    EXPECT_KIT_ERROR(p.getRGB(-1), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(p.getRGB(3), KIT::ERROR_ARGUMENT_NOT_VALID);
}
