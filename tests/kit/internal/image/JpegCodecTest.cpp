// The JPEG codec through the format dispatch: what the encoder writes, the
// depths it refuses, truncated files, and DC predictions that would
// overflow.
#include <gtest/gtest.h>

#include <algorithm>

#include "CodecTestSupport.h"
#include "kit/internal/image/JPEGQuantizationTable.h"

using namespace codec_test;

namespace {

Ref<ImageData> filled(int w, int h, int rgb) {
    auto image = make<ImageData>(w, h, 24, make<graphics::PaletteData>(0xFF0000, 0xFF00, 0xFF));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->setPixel(x, y, rgb);
    return image;
}

// Bits written most significant first, with a zero byte after each 0xFF.
struct JpegBitWriter {
    Bytes out;
    int pending = 0, count = 0;
    void put(int value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            pending = pending << 1 | ((value >> i) & 1);
            if (++count == 8) flush();
        }
    }
    void flush() {
        out.push_back(static_cast<uint8_t>(pending));
        if (pending == 0xFF) out.push_back(0);
        pending = count = 0;
    }
    Bytes finish() {
        if (count != 0) put(0, 8 - count);
        return out;
    }
};

Bytes segment(int marker, const Bytes& payload) { return jpegSegment(marker, payload); }

void append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }

}  // namespace

TEST(JpegCodec, EncodedFileStartsWithJfifAndTheQuality75Table) {
    const Bytes file = save({filled(16, 16, 0x336699)}, ImageData::IMAGE_JPEG);
    const Bytes head{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01,
                     0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    ASSERT_GT(file.size(), head.size() + 64);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(head.size())), head);
    auto luminance = JPEGQuantizationTable::defaultLuminance();
    luminance->scaleToQuality(75);
    const std::vector<int> expected = luminance->tableValues()[0];
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(file[head.size() + i], expected[i]) << i;
    EXPECT_EQ(Bytes(file.end() - 2, file.end()), (Bytes{0xFF, 0xD9}));

    // And it reads back as the colour it was, 24-bit.
    Ref<ImageData> back = load(file)[0];
    EXPECT_EQ(back->type, ImageData::IMAGE_JPEG);
    EXPECT_EQ(back->depth, 24);
    const Bytes rgba = toRgba(*back);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        EXPECT_NEAR(rgba[i], 0x33, 3);
        EXPECT_NEAR(rgba[i + 1], 0x66, 3);
        EXPECT_NEAR(rgba[i + 2], 0x99, 3);
    }
}

// A file stores each quantisation table in zigzag order: the step of the
// k-th coefficient along the zigzag is entry k. Ours are the standard tables
// at quality 75 (half their values), each step where its coefficient is.
TEST(JpegCodec, QuantisationStepsAreStoredInZigzagOrder) {
    const int rows[2][64] = {
        {16, 11, 10, 16, 24, 40, 51, 61,      12, 12, 14, 19, 26, 58, 60, 55,     14, 13, 16, 24, 40, 57,
         69, 56, 14, 17, 22, 29, 51, 87,      80, 62, 18, 22, 37, 56, 68, 109,    103, 77, 24, 35, 55, 64,
         81, 104, 113, 92, 49, 64, 78, 87,    103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99},
        {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
         99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99}};
    // The zigzag walk over the 8 x 8 block: anti-diagonals, alternating direction.
    std::vector<int> zigzag;
    for (int d = 0; d < 15; ++d)
        for (int i = 0; i <= d; ++i) {
            const int r = d % 2 == 0 ? d - i : i, c = d - r;
            if (r < 8 && c < 8) zigzag.push_back(r * 8 + c);
        }
    ASSERT_EQ(zigzag.size(), 64u);
    const Bytes file = save({filled(16, 16, 0x336699)}, ImageData::IMAGE_JPEG);
    for (int table = 0; table < 2; ++table) {
        SCOPED_TRACE(table);
        // The table's segment: marker, length 67, then the table's id.
        size_t at = 0;
        for (size_t i = 0; i + 4 < file.size() && !at; ++i)
            if (file[i] == 0xFF && file[i + 1] == 0xDB && file[i + 4] == table) at = i + 5;
        ASSERT_NE(at, 0u);
        for (size_t k = 0; k < 64; ++k)
            EXPECT_EQ(file[at + k], std::clamp((rows[table][zigzag[k]] * 50 + 50) / 100, 1, 255)) << k;
    }
}

TEST(JpegCodec, PaletteAndSixteenBitImagesEncodeThroughTheirColours) {
    struct Case {
        const char* what;
        Ref<ImageData> image;
    };
    std::vector<graphics::RGB> colours{graphics::RGB(10, 200, 30), graphics::RGB(220, 40, 90)};
    auto four = make<ImageData>(9, 5, 4, make<graphics::PaletteData>(colours));
    auto eight = ImageData::createFull({.width = 5, .height = 3, .depth = 8,
                                        .palette = make<graphics::PaletteData>(colours), .scanlinePad = 1});
    auto sixteen = make<ImageData>(6, 4, 16, make<graphics::PaletteData>(0x7C00, 0x03E0, 0x001F));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) four->setPixel(x, y, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) eight->setPixel(x, y, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) sixteen->setPixel(x, y, 27 << 10 | 5 << 5 | 11);  // (216, 40, 88)
    const Case cases[] = {{"depth 4, odd width", four}, {"depth 8, 5-byte rows", eight}, {"depth 16", sixteen}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes rgba = toRgba(*load(save({c.image}, ImageData::IMAGE_JPEG))[0]);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            EXPECT_NEAR(rgba[i], 218, 6);
            EXPECT_NEAR(rgba[i + 1], 40, 6);
            EXPECT_NEAR(rgba[i + 2], 89, 6);
        }
    }
}

TEST(JpegCodec, RefusedDepthsWriteNothing) {
    for (int depth : {1, 2}) {
        SCOPED_TRACE(depth);
        graphics::ImageLoader loader;
        loader.data = {make<ImageData>(4, 4, depth, ImageData::createMonochromePalette())};
        auto out = make<kithelper::ByteArrayOutputStream>();
        EXPECT_EQ(errorCode([&] { FileFormat::save(out, ImageData::IMAGE_JPEG, &loader); }),
                  KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
        EXPECT_TRUE(out->toByteArray().empty());
    }
}

TEST(JpegCodec, TruncatedFileGivesTheRowsDecodedAndMidGrayAfter) {
    const Bytes file = save({filled(32, 64, 0xC02010)}, ImageData::IMAGE_JPEG);
    // Cut inside the entropy-coded data, before the second half of the rows.
    const Bytes sos{0xFF, 0xDA};
    const auto scan = std::search(file.begin(), file.end(), sos.begin(), sos.end());
    ASSERT_NE(scan, file.end());
    const long dataStart = (scan - file.begin()) + 14;
    const Bytes cut(file.begin(), file.begin() + dataStart + (static_cast<long>(file.size()) - 2 - dataStart) / 3);
    Ref<ImageData> image = load(cut)[0];
    ASSERT_EQ(image->height, 64);
    const Bytes rgba = toRgba(*image);
    EXPECT_NEAR(rgba[0], 0xC0, 4);  // the top left is decoded
    const size_t last = rgba.size() - 4;
    EXPECT_EQ((Bytes(rgba.begin() + static_cast<long>(last), rgba.begin() + static_cast<long>(last) + 3)),
              (Bytes{128, 128, 128}));
}

// Every block's DC difference is +32767: the running sum passes 2^31
// after 65,538 blocks, and must wrap rather than overflow.
TEST(JpegCodec, DcPredictionSumsWrapInsteadOfOverflowing) {
    const int width = 2048, height = 2064;  // 66,048 blocks
    Bytes file{0xFF, 0xD8};
    Bytes dqt{0x00};
    dqt.resize(65, 1);
    append(file, segment(0xDB, dqt));
    append(file, segment(0xC0, {8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 1, 1, 0x11, 0}));
    // One code each, "0": DC size 15, AC end of block.
    Bytes dc{0x00, 1};
    dc.resize(17, 0);
    dc.push_back(15);
    Bytes ac{0x10, 1};
    ac.resize(17, 0);
    ac.push_back(0x00);
    append(file, segment(0xC4, dc));
    append(file, segment(0xC4, ac));
    append(file, segment(0xDA, {1, 1, 0x00, 0, 63, 0}));
    JpegBitWriter bits;
    for (int i = 0; i < (width / 8) * (height / 8); ++i) {
        bits.put(0, 1);
        bits.put(0x7FFF, 15);
        bits.put(0, 1);
    }
    append(file, bits.finish());
    append(file, {0xFF, 0xD9});
    ImageList images;
    ASSERT_EQ(errorCode([&] { images = load(file); }), kNoError);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->depth, 8);
}
