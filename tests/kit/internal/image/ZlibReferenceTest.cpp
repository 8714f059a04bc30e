// zlib as the reference for inflate and deflate, on the same inputs both
// ways: every stream zlib writes (each level, strategy and window size)
// inflates here to the original bytes, and zlib inflates what we write.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "CodecTestSupport.h"
#include "kit/internal/image/PngDecodingDataStream.h"

using namespace codec_test;

namespace {

std::vector<Bytes> inputs() {
    std::mt19937 rng(17);
    std::vector<Bytes> all{{}, {0}, Bytes(300, 'a'), Bytes(70000, 0)};
    Bytes text;
    const std::string words[] = {"catalog ", "program ", "download ", "version ", "\n", "category | ", "free "};
    while (text.size() < 200000) {
        const std::string& w = words[rng() % 7];
        text.insert(text.end(), w.begin(), w.end());
    }
    all.push_back(text);
    Bytes random(65536 + 77);
    for (auto& b : random) b = static_cast<uint8_t>(rng());
    all.push_back(random);
    // Rows of a picture: smooth, with small differences.
    Bytes rows(120000);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>((i % 640) / 3 + (i / 640) + rng() % 3);
    all.push_back(rows);
    return all;
}

Bytes zlibCompress(const Bytes& in, int level, int windowBits, int strategy) {
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
    Bytes out(deflateBound(&s, in.size()) + 16);
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// zlib's inflate of a whole stream; nothing when zlib refuses it.
std::optional<Bytes> zlibInflate(const Bytes& z, size_t size) {
    Bytes out(size + 1);
    uLongf length = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &length, z.data(), static_cast<uLong>(z.size())) != Z_OK) return std::nullopt;
    out.resize(length);
    return out;
}

TEST(ZlibReference, WhatZlibWritesInflatesHere) {
    struct Setting {
        int level, windowBits, strategy;
    };
    const Setting settings[] = {
        {0, 15, Z_DEFAULT_STRATEGY},  // stored blocks only
        {1, 15, Z_DEFAULT_STRATEGY},
        {6, 15, Z_DEFAULT_STRATEGY},
        {9, 15, Z_DEFAULT_STRATEGY},
        {6, 15, Z_FILTERED},
        {6, 15, Z_HUFFMAN_ONLY},
        {6, 15, Z_RLE},
        {6, 15, Z_FIXED},
        {9, 9, Z_DEFAULT_STRATEGY},
        {9, 12, Z_DEFAULT_STRATEGY},
    };
    for (const Bytes& in : inputs())
        for (const Setting& s : settings) {
            SCOPED_TRACE(testing::Message() << in.size() << " bytes, level " << s.level << ", window bits "
                                            << s.windowBits << ", strategy " << s.strategy);
            const Bytes z = zlibCompress(in, s.level, s.windowBits, s.strategy);
            EXPECT_EQ(PngDecodingDataStream::inflate(z, in.size()), in);
        }
}

// Runs that repeat their last 1 to 17 bytes (fresh random bytes each, so a
// run's matches reach back only into itself), between random bytes that
// keep the compressed data long enough for the inflater's fast steps; the
// data cut at many ends, so that runs and the image's end fall on every side
// of where the fast steps hand over to the careful ones. Also streams whose
// level changes midway: stored blocks between and after coded ones.
TEST(ZlibReference, ShortRepeatsAndMixedBlocksAtEveryEnd) {
    std::mt19937 rng(31);
    Bytes data;
    for (int run = 0; data.size() < 24000; ++run) {
        const size_t gap = run % 5 == 0 ? rng() % 3 : 8 + rng() % 40;  // runs close to the last one too
        for (size_t i = 0; i < gap; ++i) data.push_back(static_cast<uint8_t>(rng()));
        const size_t period = 1 + static_cast<size_t>(run + 4) % 17;  // the first one of 5 bytes
        const size_t length = period + rng() % 300;  // shorter and longer than a chunk, up to past 258
        const size_t from = data.size();
        for (size_t i = 0; i < period; ++i) data.push_back(static_cast<uint8_t>(rng()));
        for (size_t i = period; i < length; ++i) data.push_back(data[from + i - period]);
    }
    // zlib's deflate with its level changed twice on the way: stored blocks
    // after coded ones, and coded ones after them.
    const auto mixed = [](const Bytes& in) {
        z_stream s{};
        EXPECT_EQ(deflateInit(&s, 9), Z_OK);
        Bytes out(deflateBound(&s, in.size()) * 2 + 64);
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        const size_t third = in.size() / 3;
        const int levels[3] = {9, 0, 6};
        for (int part = 0; part < 3; ++part) {
            if (part > 0) {
                EXPECT_EQ(deflateParams(&s, levels[part], Z_DEFAULT_STRATEGY), Z_OK);
            }
            const size_t begin = third * static_cast<size_t>(part), end = part == 2 ? in.size() : begin + third;
            s.next_in = const_cast<Bytef*>(in.data() + begin);
            s.avail_in = static_cast<uInt>(end - begin);
            EXPECT_EQ(deflate(&s, part == 2 ? Z_FINISH : Z_NO_FLUSH), part == 2 ? Z_STREAM_END : Z_OK);
        }
        out.resize(s.total_out);
        deflateEnd(&s);
        return out;
    };
    for (size_t size = data.size() - 700; size <= data.size(); size += 23) {
        const Bytes in(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
        SCOPED_TRACE(size);
        EXPECT_EQ(PngDecodingDataStream::inflate(zlibCompress(in, 9, 15, Z_DEFAULT_STRATEGY), size), in);
        EXPECT_EQ(PngDecodingDataStream::inflate(zlibCompress(in, 6, 15, Z_RLE), size), in);
        EXPECT_EQ(PngDecodingDataStream::inflate(mixed(in), size), in);
    }
}

TEST(ZlibReference, ZlibInflatesWhatWeWrite) {
    for (const Bytes& in : inputs()) {
        SCOPED_TRACE(in.size());
        std::optional<Bytes> back = zlibInflate(PngDeflater().deflate(in), in.size());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, in);
    }
}

TEST(ZlibReference, DistancesBeyondTheDeclaredWindowAreRefused) {
    // Repeats 300 bytes back; zlib's stream declares a 32 KiB window.
    Bytes in(600);
    std::mt19937 rng(23);
    for (size_t i = 0; i < 300; ++i) in[i] = in[i + 300] = static_cast<uint8_t>(rng());
    Bytes z = zlibCompress(in, 9, 15, Z_DEFAULT_STRATEGY);
    ASSERT_EQ(z[0], 0x78);
    EXPECT_EQ(PngDecodingDataStream::inflate(z, in.size()), in);
    // The same blocks under a header that declares a 256-byte window
    // (CINFO 0, check bits fixed up): the 300-byte distance is too far.
    Bytes small = z;
    small[0] = 0x08;
    small[1] = 0x1D;
    ASSERT_EQ((small[0] * 256 + small[1]) % 31, 0);
    EXPECT_EQ(errorCode([&] { (void)PngDecodingDataStream::inflate(small, in.size()); }), KIT::ERROR_INVALID_IMAGE);
    // And a header byte zlib refuses is refused here too.
    Bytes badMethod = z;
    badMethod[0] = 0x79;  // method 9
    badMethod[1] = static_cast<uint8_t>(31 - (0x79 * 256) % 31);
    EXPECT_FALSE(zlibInflate(badMethod, in.size()).has_value());
    EXPECT_EQ(errorCode([&] { (void)PngDecodingDataStream::inflate(badMethod, in.size()); }), KIT::ERROR_INVALID_IMAGE);
}

}  // namespace
