#include "kit/graphics/ImageData.h"

#include <gtest/gtest.h>

#include <climits>

#include "support/KitErrors.h"

using namespace kit::graphics;
using kit::KIT;
using kit::make;
using kit::Ref;

namespace {

Ref<PaletteData> gray4() {
    std::vector<RGB> c;
    for (int i = 0; i < 16; ++i) c.emplace_back(i * 17, i * 17, i * 17);
    return make<PaletteData>(c);
}

Ref<PaletteData> direct24() { return make<PaletteData>(0xFF0000, 0xFF00, 0xFF); }

// A record of the given size and palette; the other values are named.
Ref<ImageData> full(int w, int h, int depth, Ref<PaletteData> p, ImageData::Params more = {}) {
    more.width = w;
    more.height = h;
    more.depth = depth;
    more.palette = std::move(p);
    return ImageData::createFull(std::move(more));
}

}  // namespace

TEST(ImageData, RowLengthAndDefaults) {
    ImageData a(10, 3, 1, gray4());
    EXPECT_EQ(a.bytesPerLine, 4);
    EXPECT_EQ(a.data, std::vector<uint8_t>(12, 0));
    EXPECT_EQ(a.scanlinePad, 4);
    EXPECT_EQ(a.transparentPixel, -1);
    EXPECT_EQ(a.alpha, -1);
    EXPECT_EQ(a.type, -1);
    EXPECT_EQ(ImageData(10, 3, 24, direct24()).bytesPerLine, 32);
    EXPECT_EQ(ImageData(10, 3, 24, direct24(), 1, std::vector<uint8_t>(90)).bytesPerLine, 30);
}

TEST(ImageData, Validation) {
    EXPECT_KIT_ERROR(ImageData(1, 1, 3, nullptr), KIT::ERROR_ARGUMENT_NULL);  // null palette before depth
    EXPECT_KIT_ERROR(ImageData(1, 1, 3, gray4()), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(ImageData(0, 1, 8, gray4()), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(ImageData(1, 0, 8, gray4()), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(ImageData(1, 1, 8, gray4(), 0, std::vector<uint8_t>(4)), KIT::ERROR_ARGUMENT_ZERO);
    EXPECT_KIT_ERROR(ImageData(1, 1, 8, gray4(), -4, std::vector<uint8_t>(4)), KIT::ERROR_ARGUMENT_NOT_VALID);
    // Data shorter than the rows, for every format code, PNG's included.
    EXPECT_KIT_ERROR(ImageData(10, 3, 24, direct24(), 4, std::vector<uint8_t>(95)), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(full(10, 3, 8, gray4(), {.data = std::vector<uint8_t>(35), .type = ImageData::IMAGE_PNG}),
                     KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_NO_THROW(full(10, 3, 8, gray4(), {.data = std::vector<uint8_t>(36), .type = ImageData::IMAGE_PNG}));
    // Alpha bytes must cover every pixel.
    EXPECT_KIT_ERROR(full(4, 4, 8, gray4(), {.alphaData = std::vector<uint8_t>(15)}), KIT::ERROR_ARGUMENT_NOT_VALID);
    // Sizes whose byte count does not fit 32 bits.
    EXPECT_KIT_ERROR(ImageData(0x40000000, 4, 32, direct24()), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(ImageData(65536, 65536, 8, gray4()), KIT::ERROR_ARGUMENT_NOT_VALID);
}

// The fields are public and a default record has none: a record without a
// palette answers "Argument cannot be null" wherever its colours are needed.
TEST(ImageData, WithoutAPaletteColoursAreRefused) {
    auto bare = make<ImageData>();
    auto taken = make<ImageData>(3, 1, 8, gray4());
    taken->palette = nullptr;
    EXPECT_KIT_ERROR(bare->getRGBs(), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_KIT_ERROR(taken->getRGBs(), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_KIT_ERROR(ImageData::makeOneBitMask(taken), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_KIT_ERROR(taken->createScaled(2, 2), KIT::ERROR_ARGUMENT_NULL);
}

TEST(ImageData, TransparencyType) {
    EXPECT_EQ(full(2, 2, 8, gray4(), {.maskPad = 4, .maskData = std::vector<uint8_t>(8), .transparentPixel = 3})
                  ->getTransparencyType(),
              ImageData::TRANSPARENCY_MASK);
    EXPECT_EQ(
        full(2, 2, 8, gray4(), {.alphaData = std::vector<uint8_t>(4), .transparentPixel = 3})->getTransparencyType(),
        ImageData::TRANSPARENCY_PIXEL);
    EXPECT_EQ(full(2, 2, 8, gray4(), {.alphaData = std::vector<uint8_t>(4)})->getTransparencyType(),
              ImageData::TRANSPARENCY_ALPHA);
    EXPECT_EQ(full(2, 2, 8, gray4(), {.alpha = 128})->getTransparencyType(), ImageData::TRANSPARENCY_NONE);
}

TEST(ImageData, CloneCopiesArraysAndSharesPalette) {
    auto a = full(3, 2, 8, gray4(),
                  {.maskPad = 2, .maskData = std::vector<uint8_t>(4, 0xFF), .alphaData = std::vector<uint8_t>(6, 7)});
    a->setPixel(1, 1, 9);
    auto b = a->clone();
    EXPECT_EQ(b->data, a->data);
    EXPECT_EQ(b->maskData, a->maskData);
    EXPECT_EQ(b->alphaData, a->alphaData);
    EXPECT_NE(b->data.data(), a->data.data());
    EXPECT_EQ(b->palette.get(), a->palette.get());
    b->setPixel(1, 1, 2);
    EXPECT_EQ(a->getPixel(1, 1), 9);
}

TEST(ImageData, ColorAndTransparencyMasks) {
    auto img = full(5, 2, 8, gray4(), {.transparentPixel = 5});
    img->setPixel(0, 0, 5);
    img->setPixel(4, 1, 5);
    auto mask = img->getTransparencyMask();
    ASSERT_EQ(mask->depth, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(mask->getPixel(x, y), img->getPixel(x, y) == 5 ? 0 : 1) << x << "," << y;
    auto ones = img->createColorMask(-1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(ones->getPixel(x, y), 1);

    // A mask-type record hands out its own mask bytes; a zero pad is rejected.
    auto masked = full(8, 1, 8, gray4(), {.maskPad = 1, .maskData = {0xA5}});
    EXPECT_EQ(masked->getTransparencyMask()->data, std::vector<uint8_t>{0xA5});
    masked->maskPad = 0;
    EXPECT_KIT_ERROR(masked->getTransparencyMask(), KIT::ERROR_ARGUMENT_ZERO);
    EXPECT_KIT_ERROR(masked->createScaled(4, 1), KIT::ERROR_ARGUMENT_ZERO);
}

// The fields are public: mask and alpha bytes set after construction are
// checked where they are read. Scaling takes a mask exactly as the
// transparency mask does (a negative pad, or bytes that miss rows, are not
// valid) and alpha bytes as the constructor does, instead of making an image
// that is transparent throughout.
TEST(ImageData, ScalingChecksMaskAndAlphaBytesAsTheirOtherReadersDo) {
    struct Case {
        const char* what;
        int width, height, maskPad;
        size_t maskBytes;
    } cases[] = {
        {"pad -4, width 1", 1, 2, -4, 64},     {"pad -4, width 3", 3, 2, -4, 64},
        {"pad -4, width 8", 8, 2, -4, 64},     {"pad -4, width 100", 100, 2, -4, 64},
        {"pad 1, a row short", 9, 3, 1, 4},    {"pad 2, a row short", 3, 3, 2, 4},
        {"pad 4, a row short", 100, 2, 4, 16}, {"pad 4, a byte short", 100, 2, 4, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto img = full(c.width, c.height, 8, gray4());
        img->maskPad = c.maskPad;
        img->maskData.assign(c.maskBytes, 0xFF);
        EXPECT_KIT_ERROR(img->getTransparencyMask(), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_KIT_ERROR(img->createScaled(c.width, c.height), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_KIT_ERROR(img->createScaled(-2 * c.width, 3), KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    // Mask bytes that cover every row scale, whatever their pad.
    for (int pad : {1, 2, 4, 8}) {
        SCOPED_TRACE(pad);
        const size_t rowLength = static_cast<size_t>((2 + pad - 1) / pad * pad);  // 9 bits, padded
        auto img = full(9, 2, 8, gray4(), {.maskPad = pad, .maskData = std::vector<uint8_t>(2 * rowLength, 0)});
        for (size_t row = 0; row < 2; ++row) img->maskData[row * rowLength] = 0x80;  // column 0 opaque
        auto scaled = img->createScaled(-9, 2);
        ASSERT_EQ(scaled->getTransparencyMask()->getPixel(8, 1), 1);
        EXPECT_EQ(scaled->getTransparencyMask()->getPixel(0, 1), 0);
    }

    // A pad whose scaled mask would hold more bytes than an image may.
    auto widePad = full(1, 1, 8, gray4(), {.maskPad = 1 << 21, .maskData = std::vector<uint8_t>(1 << 21, 0xFF)});
    EXPECT_EQ(widePad->createScaled(1, 2)->maskData.size(), size_t{1} << 22);
    EXPECT_KIT_ERROR(widePad->createScaled(1, 1024), KIT::ERROR_ARGUMENT_NOT_VALID);

    auto alpha = full(4, 2, 8, gray4(), {.alphaData = std::vector<uint8_t>(8, 200)});
    alpha->alphaData.pop_back();
    EXPECT_KIT_ERROR(alpha->createScaled(4, 2), KIT::ERROR_ARGUMENT_NOT_VALID);
    alpha->alphaData.push_back(200);
    EXPECT_EQ(alpha->createScaled(-8, 1)->getAlpha(7, 0), 200);
}

TEST(ImageData, ScaledAndMirrored) {
    auto img = make<ImageData>(4, 2, 24, direct24());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) img->setPixel(x, y, (y + 1) * 0x100000 + x);
    auto mirrored = img->createScaled(-4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(mirrored->getPixel(x, y), img->getPixel(3 - x, y));
    auto flipped = img->createScaled(4, -2);
    EXPECT_EQ(flipped->getPixel(2, 0), img->getPixel(2, 1));
    auto wide = img->createScaled(8, 1);
    EXPECT_EQ(wide->getPixel(0, 0), img->getPixel(0, 0));
    EXPECT_EQ(wide->getPixel(1, 0), img->getPixel(0, 0));
    EXPECT_EQ(wide->getPixel(7, 0), img->getPixel(3, 0));
    EXPECT_KIT_ERROR(img->createScaled(0, 2), KIT::ERROR_ARGUMENT_NOT_VALID);
    // The most negative int has no mirror: refused, not negated.
    EXPECT_KIT_ERROR(img->createScaled(INT_MIN, 2), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(img->createScaled(4, INT_MIN), KIT::ERROR_ARGUMENT_NOT_VALID);

    // Index pixels, mask and alpha bytes scale with them.
    auto idx = full(2, 1, 4, gray4(), {.alphaData = {10, 20}});
    idx->setPixel(0, 0, 3);
    idx->setPixel(1, 0, 12);
    auto s = idx->createScaled(-4, 1);
    std::vector<int> px(4);
    s->getPixels(0, 0, 4, px, 0);
    EXPECT_EQ(px, (std::vector<int>{12, 12, 3, 3}));
    EXPECT_EQ(s->alphaData, (std::vector<uint8_t>{20, 20, 10, 10}));

    auto withMask = full(8, 1, 8, gray4(), {.maskPad = 1, .maskData = {0xA5}, .alphaData = {1, 2, 3, 4, 5, 6, 7, 8}});
    auto m = withMask->createScaled(16, 1);
    EXPECT_EQ(m->maskData, (std::vector<uint8_t>{0xCC, 0x33}));
    EXPECT_TRUE(m->alphaData.empty());  // a mask wins over alpha bytes
    auto global = full(2, 2, 8, gray4(), {.alpha = 77});
    EXPECT_EQ(global->createScaled(3, 3)->alpha, 77);
}

TEST(ImageData, RepadAndOneBitMask) {
    std::vector<uint8_t> rows{1, 2, 3, 0, 4, 5, 6, 0};
    EXPECT_EQ(ImageData::repadScanlines(rows, 3, 2, 8, 4, 4), rows);
    EXPECT_EQ(ImageData::repadScanlines(rows, 3, 2, 8, 4, 1), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_KIT_ERROR(ImageData::repadScanlines(rows, 3, 3, 8, 4, 1), KIT::ERROR_ARGUMENT_NOT_VALID);
    // Rows too short for their size are refused when the pad stays too: an
    // icon's mask goes from pad 2 to pad 2 straight to the system.
    EXPECT_KIT_ERROR(ImageData::repadScanlines({0xFF}, 32, 32, 1, 2, 2), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(ImageData::repadScanlines(rows, 3, 3, 8, 4, 4), KIT::ERROR_ARGUMENT_NOT_VALID);

    std::vector<RGB> c{RGB(255, 255, 255), RGB(1, 1, 1), RGB(0, 0, 0)};
    auto mask = make<ImageData>(3, 1, 8, make<PaletteData>(c));
    mask->setPixel(0, 0, 2);
    mask->setPixel(1, 0, 1);
    auto one = ImageData::makeOneBitMask(mask);
    ASSERT_EQ(one->depth, 1);
    EXPECT_EQ(one->getPixel(0, 0), 0);
    EXPECT_EQ(one->getPixel(1, 0), 1);
    EXPECT_EQ(one->getPixel(2, 0), 1);
    EXPECT_EQ(ImageData::makeOneBitMask(one).get(), one.get());
}

TEST(ImageData, MaskShiftAndWidth) {
    EXPECT_EQ(ImageData::maskShift(0), 0);
    EXPECT_EQ(ImageData::maskShift(0x7E0), 5);
    EXPECT_EQ(ImageData::maskWidth(0x7E0, 5), 6);
    EXPECT_EQ(ImageData::maskWidth(0xFF000000u, 24), 8);
    EXPECT_EQ(ImageData::maskWidth(0x7E0, 4), 0);
    EXPECT_EQ(ImageData::maskWidth(0x7E0, 32), 0);
}
