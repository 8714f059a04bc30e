// Gradient band images: sizes by channel resolution, exact ends, dithering
// and the two-tone band, and the degenerate lengths.
#include <gtest/gtest.h>

#include <climits>

#include "support/KitErrors.h"
#include "kit/graphics/ImageData.h"

using namespace kit::graphics;
using kit::KIT;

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

// A band is refused as an image of its size would be: not at all, when a
// side is not positive or its bytes do not fit an int.
TEST(GradientBandTest, BandsThatCannotBeImagesAreRefused) {
    RGB from(0, 0, 0), to(255, 255, 255);
    struct Case {
        int width, height;
        bool vertical;
        int bits;
    } cases[] = {
        {-1, 4, false, 8},  // a side not positive
        {4, -1, true, 8},  // the same
        {0, 4, false, 0},  // an empty side
        {4, 0, true, 5},  // the same
        {INT_MAX / 2, 4, false, 8},  // 4 bytes a pixel: past int
        {8, INT_MAX / 2, true, 5},  // 32 bytes a row: past int
        {INT_MAX, 1, false, 0},  // two-tone rows padded past int
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " bits " << c.bits);
        EXPECT_KIT_ERROR(ImageData::createGradientBand(c.width, c.height, c.vertical, from, to, c.bits, c.bits, c.bits),
                         KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    EXPECT_KIT_ERROR(ImageData::createGradientBand(4, 4, true, from, to, 5, -1, 5), KIT::ERROR_ARGUMENT_NOT_VALID);
}

// The step is rounded up, so a long band's sum runs past the far colour;
// it stays there instead of wrapping round to the other end of the byte.
TEST(GradientBandTest, LongPreciseBandsStayBetweenTheirColours) {
    constexpr int LENGTH = 100001;
    auto band = ImageData::createGradientBand(LENGTH, 1, false, RGB(0, 0, 0), RGB(255, 255, 255), 8, 8, 8);
    int black = 0, falls = 0;
    for (int x = 0; x < LENGTH; ++x) {
        const RGB c = bandColor(*band, x, 0);
        if (x > LENGTH / 2 && c.red == 0) ++black;
        if (x > 0 && c.red < bandColor(*band, x - 1, 0).red) ++falls;
    }
    EXPECT_EQ(black, 0) << "black pixels at the white end";
    EXPECT_EQ(falls, 0) << "a black-to-white band never darkens";
    EXPECT_EQ(bandColor(*band, LENGTH - 1, 0).red, 255);

    // Nearly flat and falling: each step rounds up to a rise.
    auto flat = ImageData::createGradientBand(1, LENGTH, true, RGB(1, 1, 1), RGB(0, 0, 0), 8, 8, 8);
    auto dithered = ImageData::createGradientBand(2, LENGTH, true, RGB(1, 1, 1), RGB(0, 0, 0), 5, 5, 5);
    for (int y = 0; y < LENGTH; y += 997) {
        EXPECT_LE(bandColor(*flat, 0, y).red, 1) << y;
        EXPECT_LE(bandColor(*dithered, 1, y).red, 8) << y;  // one 5-bit step at most
    }
}

// The builders write where they are told: a step count of 0, a channel
// outside a byte, or a band that runs off the pixels is refused and the
// pixels are left as they were.
TEST(GradientBandTest, BuildersRefuseWhatTheyCannotServe) {
    std::vector<uint8_t> pixels(4 * 8 * 8, 0x5A);
    const std::vector<uint8_t> before = pixels;
    auto precise = [&](int from, int to, int steps, int w, int h, bool vertical, int first, int bytesPerLine) {
        ImageData::buildPreciseGradientChannel(from, to, steps, w, h, vertical, pixels, first, bytesPerLine);
    };
    auto dithered = [&](int from, int to, int steps, int w, int h, bool vertical, int first, int bytesPerLine,
                        int bits) {
        ImageData::buildDitheredGradientChannel(from, to, steps, w, h, vertical, pixels, first, bytesPerLine, bits);
    };
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        EXPECT_KIT_ERROR(precise(0, 255, 0, 8, 8, vertical, 0, 32), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_KIT_ERROR(dithered(0, 255, 0, 8, 8, vertical, 0, 32, 5), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_KIT_ERROR(precise(0, 256, 7, 8, 8, vertical, 0, 32), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_KIT_ERROR(dithered(-1, 255, 7, 8, 8, vertical, 0, 32, 5), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_KIT_ERROR(dithered(0, 255, 7, 8, 8, vertical, 0, 32, -1), KIT::ERROR_ARGUMENT_NOT_VALID);
        // Nine rows of 32 bytes, or 65 pixels of 4 in a row: past the array.
        EXPECT_KIT_ERROR(precise(0, 255, 7, 65, 9, vertical, 0, 32), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_KIT_ERROR(dithered(0, 255, 7, 8, 9, vertical, 0, 32, 5), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_KIT_ERROR(dithered(0, 255, 7, 9, 8, vertical, 0, 32, 5), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_KIT_ERROR(precise(0, 255, 7, 8, 8, vertical, -1, 32), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_KIT_ERROR(dithered(0, 255, 7, 8, 8, vertical, 3, -32, 5), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_KIT_ERROR(precise(0, 255, 7, 8, 8, vertical, INT_MAX, 32), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_EQ(pixels, before);
    }
    // The whole array, rows running upwards from the last: allowed.
    dithered(0, 255, 7, 8, 8, true, 7 * 32, -32, 5);
    EXPECT_NE(pixels, before);
    EXPECT_EQ(pixels[7 * 32], 0);
    // More bits than a byte has count as 8: the top bit stays.
    dithered(200, 200, 1, 1, 1, false, 0, 32, 12);
    EXPECT_EQ(pixels[0], 200);
}

// A band thicker than the 8 x 8 matrix given to the builder: the dither
// pattern repeats every 8 pixels both ways.
TEST(GradientBandTest, DitherRepeatsAcrossThickBands) {
    constexpr int SIDE = 12, LINE = 4 * SIDE;
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        std::vector<uint8_t> pixels(LINE * SIDE, 0);
        ImageData::buildDitheredGradientChannel(100, 100, 1, SIDE, SIDE, vertical, pixels, 0, LINE, 5);
        auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * LINE + 4 * x)]; };
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x) EXPECT_EQ(at(x, y), at(x & 7, y & 7)) << x << ", " << y;
    }
}
