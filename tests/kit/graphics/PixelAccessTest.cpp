/*
 * Checks ImageData pixel and alpha access. It covers the byte layout of each depth, masking of
 * over-wide values, runs that continue onto the next row, the order in which argument errors are
 * raised, and data arrays shorter than the record implies.
 */
#include <gtest/gtest.h>

#include "support/KitErrors.h"
#include "kit/graphics/ImageData.h"

using namespace kit::graphics;
using kit::KIT;
using kit::make;
using kit::Ref;

namespace {
// Depths of 16 and up get a direct palette with 8-bit masks. Lower depths get an indexed table of
// 1 << depth default RGB entries.
Ref<ImageData> image(int w, int h, int depth) {
    Ref<PaletteData> p =
        depth >= 16 ? make<PaletteData>(0xFF0000, 0xFF00, 0xFF) : make<PaletteData>(std::vector<RGB>(1u << depth));
    return make<ImageData>(w, h, depth, p);
}
}  // namespace

TEST(PixelAccess, SinglePixelLayouts) {
    auto one = image(10, 1, 1);
    one->setPixel(9, 0, 1);
    // At depth 1, pixels fill each byte from its top bit down. Pixel 8 starts byte 1 at 0x80, so
    // pixel 9 is 0x40.
    EXPECT_EQ(one->data[1], 0x40);
    one->data[1] |= 0x80;
    EXPECT_EQ(one->getPixel(8, 0), 1);
    // Clearing pixel 9 leaves pixel 8's bit, set directly above, untouched.
    one->setPixel(9, 0, 0);
    EXPECT_EQ(one->data[1], 0x80);

    auto d16 = image(2, 1, 16);
    d16->setPixel(1, 0, 0x1234);
    // At depth 16, pixel 1 takes bytes 2 and 3, with the low byte first.
    EXPECT_EQ(d16->data[2], 0x34);
    EXPECT_EQ(d16->data[3], 0x12);
    EXPECT_EQ(d16->getPixel(1, 0), 0x1234);

    auto d24 = image(1, 1, 24);
    d24->setPixel(0, 0, 0x7F123456);  // bits above 24 dropped
    // At depth 24, the high byte comes first, so 0x12 is in byte 0.
    EXPECT_EQ(d24->data[0], 0x12);
    EXPECT_EQ(d24->getPixel(0, 0), 0x123456);

    auto d32 = image(1, 1, 32);
    d32->setPixel(0, 0, static_cast<int>(0xFF000001u));
    EXPECT_EQ(d32->data[0], 0xFF);
    EXPECT_EQ(d32->data[3], 0x01);
    EXPECT_EQ(d32->getPixel(0, 0), static_cast<int>(0xFF000001u));
    // At depth 32, the top bit is set, so the pixel reads back as a negative int.
    EXPECT_LT(d32->getPixel(0, 0), 0);

    auto d4 = image(2, 1, 4);
    d4->data[0] = 0x05;
    d4->setPixel(0, 0, 0x1F);
    // The high nibble holds pixel 0. 0x1F is cut to 0xF there, and pixel 1's 5 in the low nibble
    // stays.
    EXPECT_EQ(d4->data[0], 0xF5);
    EXPECT_EQ(d4->getPixel(1, 0), 5);
}

TEST(PixelAccess, DepthTwoWritesStayInTheirPixel) {
    // Values wider than two bits are masked, by single writes and runs alike.
    auto d2 = image(4, 1, 2);
    d2->setPixel(3, 0, 5);
    // 5 is cut to 1. Pixel 3 is the lowest two bits, so byte 0 becomes 0x01.
    EXPECT_EQ(d2->data[0], 0x01);
    EXPECT_EQ(d2->getPixel(2, 0), 0);
    int five[] = {5};
    d2->setPixels(1, 0, 1, five, 0);
    // Pixel 1's 1 goes into bits 5 and 4 as 0x10, next to the earlier 0x01.
    EXPECT_EQ(d2->data[0], 0x11);
}

TEST(PixelAccess, RunsWrapIntoTheNextRowAtEveryDepth) {
    for (int depth : {1, 2, 4, 8, 16, 24, 32}) {
        auto img = image(10, 2, depth);
        // Depth 32 takes every bit, and this also avoids shifting 1 by 32.
        int mask = depth >= 31 ? -1 : (1 << depth) - 1;
        std::vector<int> in{3, 1, 2, 7, 6};
        for (int& v : in) v &= mask;
        // Starting at x 8 in a width of 10, pixels 8 and 9 of row 0 are filled, then pixels 0 to 2
        // of row 1.
        img->setPixels(8, 0, 5, in, 0);
        EXPECT_EQ(img->getPixel(8, 0), in[0]) << depth;
        EXPECT_EQ(img->getPixel(9, 0), in[1]) << depth;
        EXPECT_EQ(img->getPixel(0, 1), in[2]) << depth;
        EXPECT_EQ(img->getPixel(1, 1), in[3]) << depth;
        EXPECT_EQ(img->getPixel(2, 1), in[4]) << depth;
        std::vector<int> out(7, -9);
        // Offset 2 fills out[2] to out[6] and leaves the first two at -9.
        img->getPixels(8, 0, 5, out, 2);
        EXPECT_EQ(std::vector<int>(out.begin() + 2, out.end()), in) << depth;
        EXPECT_EQ(out[0], -9);
        if (depth <= 8) {
            std::vector<uint8_t> bytes(5);
            img->getPixelBytes(8, 0, 5, bytes, 0);
            for (int k = 0; k < 5; ++k) EXPECT_EQ(bytes[k], in[k]) << depth;
            auto copy = image(10, 2, depth);
            // Writing the same bytes into a fresh image must reproduce every byte of the data.
            copy->setPixelBytes(8, 0, 5, bytes, 0);
            EXPECT_EQ(copy->data, img->data) << depth;
        }
    }
}

TEST(PixelAccess, ChecksInOrder) {
    auto img = image(10, 2, 24);
    std::vector<uint8_t> bytes(4);
    std::vector<int> ints(4);
    EXPECT_KIT_ERROR(img->getPixelBytes(8, 0, 1, bytes, 0), KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
    // A count of 0 returns before the depth-24 byte check can refuse it.
    EXPECT_NO_THROW(img->getPixelBytes(8, 0, 0, bytes, 0));  // count 0: depth not looked at
    EXPECT_KIT_ERROR(img->getPixels(-1, 0, 1, std::span<int>(), 0), KIT::ERROR_ARGUMENT_NULL);  // null first
    EXPECT_KIT_ERROR(img->getPixels(0, 0, -1, ints, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
    // x 10 equals the width, one past the last column.
    EXPECT_KIT_ERROR(img->getPixels(10, 0, 1, ints, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(img->getPixel(0, 2), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(img->setPixel(-1, 0, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
    // Runs past the image or past the caller's array are refused.
    EXPECT_KIT_ERROR(img->getPixels(8, 1, 3, ints, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
    // Offset 1 plus 4 pixels needs 5 slots in an array of 4. This is reported as an index error,
    // not an argument error.
    EXPECT_KIT_ERROR(img->getPixels(0, 0, 4, ints, 1), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    // Pixel bytes shrunk behind the record's back are noticed, not overrun.
    img->data.resize(10);
    // After the shrink, pixel (9, 1) would lie beyond the 10 remaining bytes.
    EXPECT_KIT_ERROR(img->getPixel(9, 1), KIT::ERROR_ARGUMENT_NOT_VALID);
    img->depth = 12;
    EXPECT_KIT_ERROR(img->getPixel(0, 0), KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
}

TEST(PixelAccess, Alpha) {
    auto img = image(3, 2, 8);
    // With no alpha set, every pixel reads fully opaque.
    EXPECT_EQ(img->getAlpha(2, 1), 255);
    std::vector<uint8_t> a(4, 0);
    img->getAlphas(1, 0, 4, a, 0);
    EXPECT_EQ(a, std::vector<uint8_t>(4, 255));
    img->setAlpha(0, 0, 128);
    EXPECT_EQ(img->getAlpha(0, 0), 128);
    // The first setAlpha leaves the other pixels at 0, not 255.
    EXPECT_EQ(img->getAlpha(1, 0), 0);
    EXPECT_KIT_ERROR(img->setAlpha(0, 0, 256), KIT::ERROR_ARGUMENT_NOT_VALID);
    std::vector<uint8_t> in{1, 2, 3};
    // The width is 3, so the run covers (2, 0), (0, 1) and (1, 1) with 1, 2 and 3.
    img->setAlphas(2, 0, 3, in, 0);
    img->getAlphas(2, 0, 3, a, 1);
    EXPECT_EQ(a[1], 1);
    EXPECT_EQ(a[3], 3);
    EXPECT_EQ(img->getAlpha(1, 1), 3);
    // Starting at (2, 1), the last pixel, a second pixel would lie past the image.
    EXPECT_KIT_ERROR(img->setAlphas(2, 1, 2, in, 0), KIT::ERROR_ARGUMENT_NOT_VALID);  // past the last pixel
    img->alphaData.resize(2);
    // Pixel (2, 1) is entry 5, beyond the two alpha bytes left.
    EXPECT_KIT_ERROR(img->getAlpha(2, 1), KIT::ERROR_ARGUMENT_NOT_VALID);
}
