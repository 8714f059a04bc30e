// The JPEG codec through the format dispatch: what the encoder writes, the
// depths it refuses, truncated files, and DC predictions that would
// overflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "CodecTestSupport.h"
#include "kit/internal/image/JPEGDecoder.h"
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

Bytes markerSegment(int marker, const Bytes& payload) { return jpegSegment(marker, payload); }

void append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }

}  // namespace

TEST(JpegCodec, EncodedFileStartsWithJfifAndTheQuality75Table) {
    const Bytes file = save({filled(16, 16, 0x336699)}, ImageData::IMAGE_JPEG);
    const Bytes head{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01,
                     // clang-format off
                     0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    // clang-format on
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
    const int rows[2][64] = {{16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57,
                              // clang-format off
         69, 56, 14, 17, 22, 29, 51, 87,      80, 62, 18, 22, 37, 56, 68, 109,    103, 77, 24, 35, 55, 64,
         81, 104, 113, 92, 49, 64, 78, 87,    103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99},
                             // clang-format on
                             {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
                              // clang-format off
         99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99}};
    // clang-format on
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
    auto eight = ImageData::createFull(
        {.width = 5, .height = 3, .depth = 8, .palette = make<graphics::PaletteData>(colours), .scanlinePad = 1});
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
    append(file, markerSegment(0xDB, dqt));
    append(file, markerSegment(0xC0, {8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 1, 1, 0x11, 0}));
    // One code each, "0": DC size 15, AC end of block.
    Bytes dc{0x00, 1};
    dc.resize(17, 0);
    dc.push_back(15);
    Bytes ac{0x10, 1};
    ac.resize(17, 0);
    ac.push_back(0x00);
    append(file, markerSegment(0xC4, dc));
    append(file, markerSegment(0xC4, ac));
    append(file, markerSegment(0xDA, {1, 1, 0x00, 0, 63, 0}));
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

// A progressive file of two block rows with a restart after each block:
// the first row's data is a stray marker below 0xC0. The restart drops it,
// finds RST0 and the second row decodes (the scan does not end at it).
TEST(JpegCodec, StrayMarkerBeforeARestartIsDroppedAndDecodingGoesOn) {
    Bytes file{0xFF, 0xD8};
    Bytes dqt{0x00};
    dqt.resize(65, 8);
    append(file, markerSegment(0xDB, dqt));
    append(file, markerSegment(0xC2, {8, 0, 16, 0, 8, 1, 1, 0x11, 0}));
    append(file, markerSegment(0xDD, {0, 1}));
    // DC codes: "0" size 0, "10" size 4.
    Bytes dc{0x00, 1, 1};
    dc.resize(17, 0);
    dc.insert(dc.end(), {0, 4});
    append(file, markerSegment(0xC4, dc));
    append(file, markerSegment(0xDA, {1, 1, 0x00, 0, 0, 0}));
    append(file, {0xFF, 0x05, 0xFF, 0xD0});
    JpegBitWriter bits;
    bits.put(0b10, 2);
    bits.put(0b1111, 4);  // DC +15
    append(file, bits.finish());
    append(file, {0xFF, 0xD9});
    ImageList images;
    ASSERT_EQ(errorCode([&] { images = load(file); }), kNoError);
    const Bytes rgba = toRgba(*images[0]);
    // The first block got zero bits (DC 0, mid-gray), the second DC +15
    // with step 8 (about 15 above); smoothing blends them near the seam.
    EXPECT_LT(rgba[0], 132);
    EXPECT_GT(rgba[4 * 8 * 15], 138);  // the first pixel of the last row
}

namespace {

struct Sampling {
    std::vector<std::pair<int, int>> factors;  // H, V per component
    int width, height;
    bool hugeSteps;  // 16-bit quantization steps: products past 16 bits
};

// A sequential file of random coefficients over the given sampling: mostly
// small values with now and then one of any size (up to 15 bits), so the
// inverse DCT, upsampling and colour conversion see both ordinary blocks
// and extreme ones.
Bytes randomCoefficients(const Sampling& s, std::mt19937& rng) {
    Bytes file{0xFF, 0xD8};
    append(file, markerSegment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    Bytes dqt{0x10};  // table 0, 16-bit steps
    for (int i = 0; i < 64; ++i) {
        const int step = s.hugeSteps ? static_cast<int>(rng() % 65536) : 1 + static_cast<int>(rng() % 4);
        dqt.push_back(static_cast<uint8_t>(step >> 8));
        dqt.push_back(static_cast<uint8_t>(step));
    }
    append(file, markerSegment(0xDB, dqt));
    const int n = static_cast<int>(s.factors.size());
    Bytes sof{8,
              static_cast<uint8_t>(s.height >> 8),
              static_cast<uint8_t>(s.height),
              static_cast<uint8_t>(s.width >> 8),
              static_cast<uint8_t>(s.width),
              static_cast<uint8_t>(n)};
    int maxH = 1, maxV = 1;
    for (int c = 0; c < n; ++c) {
        const auto [h, v] = s.factors[static_cast<size_t>(c)];
        sof.insert(sof.end(), {static_cast<uint8_t>(c + 1), static_cast<uint8_t>(h << 4 | v), 0});
        maxH = std::max(maxH, h);
        maxV = std::max(maxV, v);
    }
    append(file, markerSegment(0xC1, sof));
    // DC: sizes 0..15, five-bit codes equal to the size. AC: end of block,
    // then run 0 with sizes 1..15 and run 2 with sizes 1..10, eight-bit
    // codes equal to their index.
    Bytes dc{0x00};
    dc.resize(17, 0);
    dc[5] = 16;
    for (int i = 0; i < 16; ++i) dc.push_back(static_cast<uint8_t>(i));
    std::vector<int> acSymbols{0x00};
    for (int size = 1; size <= 15; ++size) acSymbols.push_back(size);
    for (int size = 1; size <= 10; ++size) acSymbols.push_back(0x20 | size);
    Bytes ac{0x10};
    ac.resize(17, 0);
    ac[8] = static_cast<uint8_t>(acSymbols.size());
    for (int v : acSymbols) ac.push_back(static_cast<uint8_t>(v));
    append(file, markerSegment(0xC4, dc));
    append(file, markerSegment(0xC4, ac));
    Bytes sos{static_cast<uint8_t>(n)};
    for (int c = 0; c < n; ++c) sos.insert(sos.end(), {static_cast<uint8_t>(c + 1), 0x00});
    sos.insert(sos.end(), {0, 63, 0});
    append(file, markerSegment(0xDA, sos));

    JpegBitWriter bits;
    const auto block = [&] {
        // Ordinary steps get a picture that stays mostly inside 0..255
        // (small DC differences), so rounding is not hidden by clamping.
        const int dcSize = static_cast<int>(rng() % (s.hugeSteps ? 16 : 4));
        bits.put(dcSize, 5);
        if (dcSize != 0) bits.put(static_cast<int>(rng()), dcSize);
        const int wanted = static_cast<int>(rng() % 20);
        int k = 0;
        for (int i = 0; i < wanted; ++i) {
            // Mostly values of up to 2 bits, as in photographs; sometimes any size.
            const bool run2 = rng() % 3 == 0;
            const int size =
                1 + static_cast<int>(rng() % (s.hugeSteps ? 4 : 16) == 0 ? rng() % (run2 ? 10 : 15) : rng() % 2);
            const int index = run2 ? 15 + size : size;
            const int run = acSymbols[static_cast<size_t>(index)] >> 4;
            if (k + run + 1 > 63) break;
            k += run + 1;
            bits.put(index, 8);
            bits.put(static_cast<int>(rng()), size);
        }
        if (k < 63) bits.put(0, 8);
    };
    if (n == 1) {
        for (int i = 0; i < ((s.width + 7) / 8) * ((s.height + 7) / 8); ++i) block();
    } else {
        const int mcus = ((s.width + 8 * maxH - 1) / (8 * maxH)) * ((s.height + 8 * maxV - 1) / (8 * maxV));
        for (int m = 0; m < mcus; ++m)
            for (const auto& [h, v] : s.factors)
                for (int b = 0; b < h * v; ++b) block();
    }
    append(file, bits.finish());
    append(file, {0xFF, 0xD9});
    return file;
}

}  // namespace

// The SSE2 routines (inverse DCT, upsampling, colour conversion) and their
// AVX2 forms give the plain routines' bytes: for ordinary steps, and for
// 16-bit steps whose products wrap in the inverse DCT's arithmetic. The
// widths leave tails for each narrower form after the wider one stops.
TEST(JpegCodec, VectorRoutinesGiveThePlainRoutinesPixels) {
    if (!JPEGDecoder::hasVectorCode()) GTEST_SKIP() << "built without SSE2";
    struct Restore {
        ~Restore() {
            JPEGDecoder::vectorCode = true;
            JPEGDecoder::wideVectorCode = true;
        }
    } restore;
    std::mt19937 rng(12345);
    const std::vector<Sampling> cases{
        {{{1, 1}}, 203, 37, false},  // gray
        {{{2, 2}, {1, 1}, {1, 1}}, 203, 37, false},  // chroma halved both ways
        {{{2, 2}, {1, 1}, {1, 1}}, 96, 17, false},  // rows of whole 16-pixel steps
        {{{2, 1}, {1, 1}, {1, 1}}, 61, 19, false},  // halved across
        {{{2, 1}, {1, 1}, {1, 1}}, 250, 8, false},
        {{{1, 1}, {1, 1}, {1, 1}}, 97, 9, false},  // full size
        {{{2, 2}, {1, 1}, {1, 1}}, 203, 37, true},
        {{{1, 1}}, 64, 64, true},
    };
    const auto decode = [](const Bytes& file, bool vector, bool wide) {
        JPEGDecoder::vectorCode = vector;
        JPEGDecoder::wideVectorCode = wide;
        return load(file)[0];
    };
    for (const Sampling& s : cases) {
        SCOPED_TRACE(std::to_string(s.factors.size()) + " components, " + std::to_string(s.factors[0].first) + "x" +
                     std::to_string(s.factors[0].second) + ", width " + std::to_string(s.width) +
                     (s.hugeSteps ? ", 16-bit steps" : ""));
        const Bytes file = randomCoefficients(s, rng);
        Ref<ImageData> plain = decode(file, false, false);
        Ref<ImageData> sse2 = decode(file, true, false);
        ASSERT_EQ(plain->data.size(), sse2->data.size());
        EXPECT_TRUE(plain->data == sse2->data) << "SSE2";
        if (JPEGDecoder::hasWideVectorCode()) {
            Ref<ImageData> avx2 = decode(file, true, true);
            ASSERT_EQ(plain->data.size(), avx2->data.size());
            EXPECT_TRUE(plain->data == avx2->data) << "AVX2";
        }
        // Far from flat, so the comparison covers real transforms.
        EXPECT_GT(std::count_if(plain->data.begin(), plain->data.end(), [](uint8_t v) { return v != 0 && v != 255; }),
                  static_cast<long>(plain->data.size() / 8));
    }
}

namespace {

// A baseline file of flat blocks whose luma and Cr step up by one unit of
// DC per row of MCUs (Cb stays at the centre), so that every output row
// shows which MCU rows its samples came from.
Bytes steppedRows(const std::vector<std::pair<int, int>>& factors, int width, int mcuRows, int lumaStep, int crStep) {
    Bytes file{0xFF, 0xD8};
    append(file, markerSegment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    Bytes dqt{0x00};
    dqt.resize(65, 1);  // table 0, every step 1
    append(file, markerSegment(0xDB, dqt));
    const int maxV = std::max({factors[0].second, factors[1].second, factors[2].second});
    const int height = 8 * maxV * mcuRows;
    Bytes sof{8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height), 0, static_cast<uint8_t>(width), 3};
    for (int c = 0; c < 3; ++c) {
        const auto [h, v] = factors[static_cast<size_t>(c)];
        sof.insert(sof.end(), {static_cast<uint8_t>(c + 1), static_cast<uint8_t>(h << 4 | v), 0});
    }
    append(file, markerSegment(0xC0, sof));
    // DC: sizes 0..15 as five-bit codes equal to the size; AC: end of block only.
    Bytes dc{0x00};
    dc.resize(17, 0);
    dc[5] = 16;
    for (int i = 0; i < 16; ++i) dc.push_back(static_cast<uint8_t>(i));
    Bytes ac{0x10};
    ac.resize(17, 0);
    ac[1] = 1;
    ac.push_back(0x00);
    append(file, markerSegment(0xC4, dc));
    append(file, markerSegment(0xC4, ac));
    append(file, markerSegment(0xDA, {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0}));
    JpegBitWriter bits;
    const auto block = [&](int difference) {
        int size = 0;
        while ((difference >> size) != 0) ++size;  // differences here are never negative
        bits.put(size, 5);
        if (size != 0) bits.put(difference, size);
        bits.put(0, 1);  // end of block
    };
    const int mcusPerRow = (width + 8 * factors[0].first - 1) / (8 * factors[0].first);
    for (int m = 0; m < mcuRows; ++m)
        for (int x = 0; x < mcusPerRow; ++x)
            for (int c = 0; c < 3; ++c) {
                const int step = c == 0 ? lumaStep : c == 2 ? crStep : 0;
                const auto [h, v] = factors[static_cast<size_t>(c)];
                for (int b = 0; b < h * v; ++b) block(m > 0 && x == 0 && b == 0 ? step : 0);
            }
    append(file, bits.finish());
    append(file, {0xFF, 0xD9});
    return file;
}

}  // namespace

// Each output row is made of the samples of its own MCU row, and where
// chroma is interpolated vertically, of the rows next to it above or below:
// whatever part of the rows the decoder keeps, a row never shows samples of
// another MCU row. Luma steps by 8 per MCU row and Cb stays centred, so
// blue is luma exactly; red steps with Cr, flat inside an MCU row and
// between its neighbours' values where interpolation blends them.
TEST(JpegCodec, OutputRowsTakeTheSamplesOfTheirOwnAndNeighbouringMcuRows) {
    struct Case {
        std::vector<std::pair<int, int>> factors;
        bool blends;  // chroma interpolated across MCU rows
    };
    const std::vector<Case> cases{
        {{{2, 2}, {1, 1}, {1, 1}}, true},  // chroma halved both ways
        {{{1, 1}, {1, 1}, {1, 1}}, false},  // full size
        {{{2, 1}, {1, 1}, {1, 1}}, false},  // halved across
        {{{1, 2}, {1, 1}, {1, 1}}, false},  // halved down: rows repeated
    };
    constexpr int McuRows = 7, LumaStep = 64, CrStep = 64;  // DC units: 8 sample levels
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.factors[0].first) + "x" + std::to_string(c.factors[0].second));
        const ImageList images = load(steppedRows(c.factors, 24, McuRows, LumaStep, CrStep));
        ASSERT_EQ(images.size(), 1u);
        const ImageData& image = *images[0];
        const int rowsPerMcu = image.height / McuRows;
        const auto at = [&](int y, int channel) {  // channel 0 blue, 2 red, in the row's middle column
            return image.data[static_cast<size_t>(y) * static_cast<size_t>(image.bytesPerLine) + 3 * 12 +
                              static_cast<size_t>(channel)];
        };
        std::vector<int> red(McuRows);
        for (int m = 0; m < McuRows; ++m) red[static_cast<size_t>(m)] = at(m * rowsPerMcu + rowsPerMcu / 2, 2);
        for (int m = 1; m < McuRows; ++m) ASSERT_GT(red[static_cast<size_t>(m)], red[static_cast<size_t>(m - 1)]);
        for (int y = 0; y < image.height; ++y) {
            SCOPED_TRACE("row " + std::to_string(y));
            const int m = y / rowsPerMcu;
            ASSERT_EQ(at(y, 0), 128 + 8 * m);
            const int r = at(y, 2);
            const bool edge = (y % rowsPerMcu == 0 && m > 0) || (y % rowsPerMcu == rowsPerMcu - 1 && m < McuRows - 1);
            if (!c.blends || !edge) {
                ASSERT_EQ(r, red[static_cast<size_t>(m)]);
            } else {
                const int other = y % rowsPerMcu == 0 ? m - 1 : m + 1;
                ASSERT_GT(r, std::min(red[static_cast<size_t>(m)], red[static_cast<size_t>(other)]));
                ASSERT_LT(r, std::max(red[static_cast<size_t>(m)], red[static_cast<size_t>(other)]));
            }
        }
    }
}

namespace {

// A baseline file of identical blocks: DC 0, then 40 at the first AC
// position, 1 at the next five and, after a run of two zeros, 1 again.
// Every AC symbol has an eight-bit code: `codeOf` gives the codes, among
// 255, of end of block, run 0 size 1, run 0 size 6 and run 2 size 1. A
// block takes 77 bits, so blocks start at every offset in a byte.
struct Layout {
    std::array<int, 4> codeOf;
    // With an interval, each ends padded and followed by its marker.
    int restartInterval = 0;
    // Gray, or three components at full size, each in a scan of its own.
    int components = 1;
    // A comment of this many bytes moves the data along the file.
    size_t commentLength = 0;
};

Bytes sameBlocks(int blocksAcross, int blocksDown, const Layout& layout) {
    const auto& codeOf = layout.codeOf;
    Bytes file{0xFF, 0xD8};
    if (layout.commentLength != 0) append(file, markerSegment(0xFE, Bytes(layout.commentLength, 0)));
    Bytes dqt{0x00};
    dqt.resize(65, 1);
    append(file, markerSegment(0xDB, dqt));
    const int width = 8 * blocksAcross, height = 8 * blocksDown;
    Bytes frame{8,
                static_cast<uint8_t>(height >> 8),
                static_cast<uint8_t>(height),
                static_cast<uint8_t>(width >> 8),
                static_cast<uint8_t>(width),
                static_cast<uint8_t>(layout.components)};
    for (int c = 1; c <= layout.components; ++c) frame.insert(frame.end(), {static_cast<uint8_t>(c), 0x11, 0});
    append(file, markerSegment(0xC0, frame));
    Bytes dc{0x00, 1};  // "0": size 0
    dc.resize(17, 0);
    dc.push_back(0);
    append(file, markerSegment(0xC4, dc));
    const std::array<int, 4> symbols{0x00, 0x01, 0x06, 0x21};
    Bytes ac{0x10};
    ac.resize(17, 0);
    ac[8] = 255;
    // The other codes get symbols that never occur.
    int filler = 0;
    for (int code = 0; code < 255; ++code) {
        const auto it = std::find(codeOf.begin(), codeOf.end(), code);
        if (it != codeOf.end()) {
            ac.push_back(static_cast<uint8_t>(symbols[static_cast<size_t>(it - codeOf.begin())]));
            continue;
        }
        while (std::find(symbols.begin(), symbols.end(), filler) != symbols.end()) ++filler;
        ac.push_back(static_cast<uint8_t>(filler++));
    }
    append(file, markerSegment(0xC4, ac));
    const int interval = layout.restartInterval;
    if (interval != 0)
        append(file, markerSegment(0xDD, {static_cast<uint8_t>(interval >> 8), static_cast<uint8_t>(interval)}));
    for (int c = 1; c <= layout.components; ++c) {
        append(file, markerSegment(0xDA, {1, static_cast<uint8_t>(c), 0x00, 0, 63, 0}));
        JpegBitWriter bits;
        for (int b = 0; b < blocksAcross * blocksDown; ++b) {
            if (interval != 0 && b != 0 && b % interval == 0) {
                append(file, bits.finish());
                bits = {};
                append(file, {0xFF, static_cast<uint8_t>(0xD0 + (b / interval - 1) % 8)});
            }
            bits.put(0, 1);
            bits.put(codeOf[2], 8);
            bits.put(40, 6);
            for (int i = 0; i < 5; ++i) {
                bits.put(codeOf[1], 8);
                bits.put(1, 1);
            }
            bits.put(codeOf[3], 8);
            bits.put(1, 1);
            bits.put(codeOf[0], 8);
        }
        append(file, bits.finish());
    }
    append(file, {0xFF, 0xD9});
    return file;
}

}  // namespace

// The same blocks decode alike wherever their bits fall: in data of plain
// bytes, in data dense with stuffed 0xFF bytes, across the reader's buffer
// fills (each file runs to several buffers), between restart markers, and
// in a scan whose header the reader meets only as it fills its buffer again.
TEST(JpegCodec, IdenticalBlocksDecodeAlikeWhereverTheirBitsFall) {
    constexpr std::array<int, 4> fewOnes{0x10, 0x01, 0x02, 0x05}, manyOnes{0xFB, 0xFE, 0xFC, 0xFD},
        mixed{0x7F, 0xF0, 0x3F, 0xEF};
    struct Case {
        const char* name;
        int across, down;
        Layout layout;
    };
    std::vector<Case> cases{
        {"codes of few ones (no 0xFF in the data)", 128, 64, {fewOnes}},
        {"codes of all but one bit set (0xFF every few bytes)", 128, 64, {manyOnes}},
        {"mixed", 128, 64, {mixed}},
        {"0xFF every few bytes, a restart after every block", 128, 64, {manyOnes, 1}},
        {"mixed, a restart every 3 blocks", 128, 64, {mixed, 3}},
    };
    // Three scans of 256 blocks (2464 bytes each), the comment putting the
    // second scan's header across the end of the reader's first buffer.
    constexpr size_t BufferSize = 4096, ScanHeader = 10;
    const Layout threeScans{manyOnes, 0, 3};
    const Bytes unmoved = sameBlocks(16, 16, threeScans);
    const Bytes secondScan{0xFF, 0xDA, 0, 8, 1, 2};
    const auto secondAt = static_cast<size_t>(
        std::search(unmoved.begin(), unmoved.end(), secondScan.begin(), secondScan.end()) - unmoved.begin());
    ASSERT_LT(secondAt + 4 + ScanHeader, BufferSize);
    cases.push_back({"three scans, the second's header across a buffer fill",
                     16,
                     16,
                     {manyOnes, 0, 3, BufferSize - secondAt - 4 - ScanHeader / 2}});
    Bytes reference;
    for (const auto& [name, across, down, layout] : cases) {
        SCOPED_TRACE(name);
        const Bytes file = sameBlocks(across, down, layout);
        ImageList images;
        ASSERT_EQ(errorCode([&] { images = load(file); }), kNoError);
        const ImageData& image = *images[0];
        ASSERT_EQ(image.width, 8 * across);
        ASSERT_EQ(image.height, 8 * down);
        // Bytes of a row: x counts bytes, a block is 8 pixels of them.
        const int blockBytes = 8 * image.depth / 8;
        const auto at = [&](int x, int y) {
            return image
                .data[static_cast<size_t>(y) * static_cast<size_t>(image.bytesPerLine) + static_cast<size_t>(x)];
        };
        // The first block is not flat, and every block repeats it.
        Bytes first;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < blockBytes; ++x) first.push_back(at(x, y));
        ASSERT_GT(*std::max_element(first.begin(), first.end()) - *std::min_element(first.begin(), first.end()), 10);
        int differing = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width * blockBytes / 8; ++x)
                differing += at(x, y) != first[static_cast<size_t>((y % 8) * blockBytes + x % blockBytes)] ? 1 : 0;
        EXPECT_EQ(differing, 0);
        if (layout.components != 1) continue;
        if (reference.empty()) reference = first;
        EXPECT_EQ(first, reference);
    }
}
