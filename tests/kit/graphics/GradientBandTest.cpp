// Gradient band images: sizes by channel resolution, exact ends, dithering
// and the two-tone band, and the degenerate lengths.
#include <gtest/gtest.h>

#include "kit/graphics/ImageData.h"

using namespace kit::graphics;

namespace {

// Blue, green and red of a 32-bit band pixel (bytes 0, 1, 2).
RGB bandColor(const ImageData& band, int x, int y) {
    const uint8_t* p = band.data.data() + static_cast<size_t>(y) * band.bytesPerLine + 4 * x;
    return RGB(p[2], p[1], p[0]);
}

}  // namespace

TEST(GradientBandTest, SizesFollowTheResolution) {
    RGB from(255, 0, 0), to(0, 0, 255);
    struct Case {
        int width, height;
        bool vertical;
        int bits;
        int bandWidth, bandHeight, depth;
    } cases[] = {
        {20, 30, true, 8, 1, 30, 32},  // exact: one pixel across
        {20, 30, false, 8, 20, 1, 32}, {3, 30, true, 5, 3, 30, 32},  // dithered: at most 8 across
        {20, 30, true, 5, 8, 30, 32},  {20, 5, false, 5, 20, 5, 32}, {20, 30, true, 0, 8, 30, 8},  // two-tone
        {20, 30, false, 0, 20, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " bits " << c.bits);
        auto band = ImageData::createGradientBand(c.width, c.height, c.vertical, from, to, c.bits, c.bits, c.bits);
        EXPECT_EQ(band->width, c.bandWidth);
        EXPECT_EQ(band->height, c.bandHeight);
        EXPECT_EQ(band->depth, c.depth);
    }
}

TEST(GradientBandTest, EndsHoldTheirColours) {
    RGB from(200, 10, 0), to(0, 100, 250);
    auto precise = ImageData::createGradientBand(1, 50, true, from, to, 8, 8, 8);
    RGB first = bandColor(*precise, 0, 0), last = bandColor(*precise, 0, 49);
    EXPECT_EQ(first.red, 200);
    EXPECT_EQ(first.green, 10);
    EXPECT_NEAR(last.red, 0, 1);
    EXPECT_NEAR(last.green, 100, 1);
    EXPECT_NEAR(last.blue, 250, 1);
    // The direct palette reads the same colours back.
    RGB viaPalette = precise->palette->getRGB(precise->getPixel(0, 0));
    EXPECT_EQ(viaPalette.red, 200);

    auto dithered = ImageData::createGradientBand(40, 8, false, from, to, 5, 5, 5);
    for (int y = 0; y < 8; ++y) {
        EXPECT_NEAR(bandColor(*dithered, 0, y).red, 200, 8);
        EXPECT_NEAR(bandColor(*dithered, 39, y).blue, 250, 8);
    }

    auto twoTone = ImageData::createGradientBand(40, 8, false, from, to, 0, 0, 0);
    EXPECT_EQ(twoTone->getPixel(0, 0), 0);
    EXPECT_EQ(twoTone->getPixel(39, 7), 1);
    EXPECT_EQ(twoTone->bytesPerLine, 40);
}

TEST(GradientBandTest, LengthOneTakesOneStep) {
    RGB from(255, 255, 255), to(0, 0, 0);
    for (int bits : {8, 5, 0}) {
        auto v = ImageData::createGradientBand(1, 1, true, from, to, bits, bits, bits);
        EXPECT_EQ(v->width, 1);
        EXPECT_EQ(v->height, 1);
        auto h = ImageData::createGradientBand(1, 3, false, from, to, bits, bits, bits);
        EXPECT_EQ(h->width, 1);
    }
}
