// JPEG marker segments: standard quantization tables and their quality
// scaling, standard Huffman tables and the codes derived from them, frame
// and scan headers as the encoder fills them.
#include <gtest/gtest.h>

#include <set>

#include "CodecTestSupport.h"
#include "kit/internal/image/JPEGHuffmanTable.h"
#include "kit/internal/image/JPEGQuantizationTable.h"
#include "kit/internal/image/JPEGSegment.h"

using namespace codec_test;

TEST(JpegQuantizationTable, QualityScalingKnownAnswers) {
    struct Case {
        int quality;
        int firstLuminance;  // 16 at quality 50
        int lastLuminance;  // 99 at quality 50
    };
    for (Case c : {Case{50, 16, 99}, Case{75, 8, 50}, Case{1, 255, 255}, Case{0, 255, 255}, Case{100, 1, 1},
                   Case{200, 1, 1}, Case{10, 80, 255}}) {
        SCOPED_TRACE(c.quality);
        auto t = JPEGQuantizationTable::defaultLuminance();
        t->scaleToQuality(c.quality);
        const auto values = t->tableValues();
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].front(), c.firstLuminance);
        EXPECT_EQ(values[0].back(), c.lastLuminance);
        if (c.quality >= 100) {
            EXPECT_EQ(std::set<int>(values[0].begin(), values[0].end()), std::set<int>{1});
        }
    }
    // Every entry, in the order a file stores them (zigzag): the standard
    // luminance table read along the zigzag, and at quality 75 each step
    // halved. Entry 2 is the first step below the top-left one (12), which
    // the table's rows would give as 10.
    const std::vector<int> zigzag50{16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                                    // clang-format off
                                    26, 24, 22, 22, 24, 49, 35, 37, 29,  40,  58,  51,  61,  60, 57,  51,
                                    56, 55, 64, 72, 92, 78, 64, 68, 87,  69,  55,  56,  80,  109, 81, 87,
                                    95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
    // clang-format on
    for (int quality : {50, 75}) {
        SCOPED_TRACE(quality);
        auto t = JPEGQuantizationTable::defaultLuminance();
        t->scaleToQuality(quality);
        std::vector<int> expected;
        for (int v : zigzag50) expected.push_back(quality == 50 ? v : (v * 50 + 50) / 100);
        EXPECT_EQ(t->tableValues()[0], expected);
    }
    // Each call is a copy of its own.
    auto a = JPEGQuantizationTable::defaultChrominance();
    a->scaleToQuality(100);
    EXPECT_EQ(JPEGQuantizationTable::defaultChrominance()->tableValues()[0][0], 17);
    EXPECT_EQ(a->tableIds(), std::vector<int>{1});
    EXPECT_TRUE(a->isValid());
    // A 16-bit table is clamped at 32767, not 255.
    Bytes wide{0xFF, 0xDB, 0, 2 + 1 + 128, 0x10};
    for (int i = 0; i < 64; ++i) wide.insert(wide.end(), {0x10, 0x00});
    JPEGQuantizationTable w(wide);
    w.scaleToQuality(1);
    EXPECT_EQ(w.tableValues()[0][0], 32767);
}

TEST(JpegHuffmanTable, StandardTablesDeriveTheirCodes) {
    auto dc = JPEGHuffmanTable::defaultLuminanceDc();
    ASSERT_EQ(dc->getTables().size(), 1u);
    const JPEGHuffmanTable& t = *dc->getTables()[0];
    EXPECT_EQ(t.getTableClassId(), 0);
    EXPECT_EQ(t.getMaxCodes()[0], -1);
    // Symbol: code, length.
    const std::pair<int, int> expected[] = {{0b00, 2},  {0b010, 3}, {0b011, 3},  {0b100, 3},
                                            {0b101, 3}, {0b110, 3}, {0b1110, 4}, {0b11110, 5}};
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(t.getEncodeCodes()[s], expected[s].first) << s;
        EXPECT_EQ(t.getEncodeLengths()[s], expected[s].second) << s;
    }
    EXPECT_EQ(t.getEncodeLengths()[12], 0);  // not in the table
    // Every standard table holds its symbols once each and fills its code space
    // short of the all-ones code of the longest length.
    for (auto seg : {JPEGHuffmanTable::defaultLuminanceDc(), JPEGHuffmanTable::defaultChrominanceDc(),
                     JPEGHuffmanTable::defaultLuminanceAc(), JPEGHuffmanTable::defaultChrominanceAc()}) {
        const JPEGHuffmanTable& x = *seg->getTables()[0];
        const auto& v = x.getValues();
        EXPECT_EQ(std::set<int>(v.begin(), v.end()).size(), v.size());
        EXPECT_EQ(v.size(), x.getTableClassId() == 0 ? 12u : 162u);
        double kraft = 0;
        for (int s : v) kraft += 1.0 / (1 << x.getEncodeLengths()[static_cast<size_t>(s)]);
        int longest = 0;
        for (int s : v) longest = std::max<int>(longest, x.getEncodeLengths()[static_cast<size_t>(s)]);
        EXPECT_DOUBLE_EQ(kraft + 1.0 / (1 << longest), 1.0);
    }
    EXPECT_EQ(JPEGHuffmanTable::defaultLuminanceAc()->getTables()[0]->getEncodeCodes()[0x01], 0b00);
    EXPECT_EQ(JPEGHuffmanTable::defaultLuminanceAc()->getTables()[0]->getEncodeCodes()[0x00], 0b1010);  // end of block
    // Counts running past the segment are refused.
    Bytes bad{0xFF, 0xC4, 0, 2 + 1 + 16 + 1, 0x00, 0, 3};
    bad.resize(4 + 1 + 16 + 1, 0);
    EXPECT_EQ(errorCode([&] { JPEGHuffmanTable(bad).deriveTables(); }), KIT::ERROR_INVALID_IMAGE);
}

TEST(JpegHeaders, FrameAndScanComponents) {
    // 17 x 1 with luma sampled 2 x 2: planes of 32 x 16 and 16 x 8.
    JPEGFrameHeader frame(Bytes(10 + 3 * 3, 0));
    frame.setMarker(0xFFC0);
    frame.setLength(8 + 3 * 3);
    frame.setPrecision(8);
    frame.setLineCount(1);
    frame.setLineWidth(17);
    frame.setComponentCount(3);
    frame.componentIds = {0, 1, 2};
    frame.componentParams = {{0, {0, 2, 2, 0, 0}}, {1, {1, 1, 1, 0, 0}}, {2, {1, 1, 1, 0, 0}}};
    frame.writeComponents();
    EXPECT_EQ(frame.maxHorizontalFactor(), 2);
    EXPECT_EQ(frame.maxVerticalFactor(), 2);
    EXPECT_EQ(frame.componentParams[0][JPEGFrameHeader::BufferWidth], 32);
    EXPECT_EQ(frame.componentParams[0][JPEGFrameHeader::BufferHeight], 16);
    EXPECT_EQ(frame.componentParams[1][JPEGFrameHeader::BufferWidth], 16);
    EXPECT_EQ(frame.componentParams[1][JPEGFrameHeader::BufferHeight], 8);
    EXPECT_EQ(Bytes(frame.bytes.begin() + 10, frame.bytes.end()), (Bytes{1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
    frame.componentParams[1] = {1, 4, 2, 0, 0};  // eight blocks in one component
    EXPECT_EQ(errorCode([&] { frame.writeComponents(); }), KIT::ERROR_INVALID_IMAGE);
    frame.setComponentCount(0);
    EXPECT_EQ(errorCode([&] { frame.writeComponents(); }), KIT::ERROR_INVALID_IMAGE);
    // Sizes are 16-bit fields: one that does not fit is refused, not cut.
    for (int size : {65536, 65552, -1}) {
        EXPECT_EQ(errorCode([&] { frame.setLineWidth(size); }), KIT::ERROR_INVALID_IMAGE) << size;
        EXPECT_EQ(errorCode([&] { frame.setLineCount(size); }), KIT::ERROR_INVALID_IMAGE) << size;
    }
    EXPECT_EQ(frame.lineWidth(), 17);
    frame.setLineCount(65535);
    EXPECT_EQ(frame.lineCount(), 65535);

    JPEGScanHeader scan(Bytes(8 + 2 * 3, 0));
    scan.setMarker(0xFFDA);
    scan.setComponentCount(3);
    scan.componentParams = {{0, 0}, {1, 1}, {1, 1}};
    scan.writeComponents();
    scan.setSpectralStart(0);
    scan.setSpectralEnd(63);
    EXPECT_TRUE(scan.isValid());
    EXPECT_EQ(Bytes(scan.bytes.begin() + 4, scan.bytes.end()), (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
    scan.componentParams.pop_back();
    EXPECT_EQ(errorCode([&] { scan.writeComponents(); }), KIT::ERROR_INVALID_IMAGE);
}

TEST(JpegSegments, StartAndEndOfImage) {
    EXPECT_EQ(JPEGStartOfImage().bytes, (Bytes{0xFF, 0xD8}));
    EXPECT_EQ(JPEGEndOfImage().bytes, (Bytes{0xFF, 0xD9}));
    EXPECT_EQ(JPEGEndOfImage().length(), 0);
    auto in = make<LEDataInputStream>(make<kithelper::ByteArrayInputStream>(Bytes{0xFF, 0xD8, 0xFF}));
    EXPECT_TRUE(JPEGStartOfImage(*in).isValid());
    auto shortIn = make<LEDataInputStream>(make<kithelper::ByteArrayInputStream>(Bytes{0xFF}));
    EXPECT_FALSE(JPEGStartOfImage(*shortIn).isValid());
}
