// Inflate, deflate and the GIF LZW coder on raw streams, with no PNG or GIF
// around them, so a fault shows where it lives. Runs natively and under
// Wine; the comparison with zlib is in ZlibReferenceTest.cpp (native only).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "CodecTestSupport.h"
#include "LzwStreams.h"
#include "kit/internal/image/PngDecodingDataStream.h"

using namespace codec_test;

namespace {

Bytes inflate(const Bytes& z, size_t size) { return PngDecodingDataStream::inflate(z, size); }

// --- inflate and deflate -------------------------------------------------------------

// The canonical codes of a set of code lengths, most significant bit first.
std::vector<uint32_t> canonicalCodes(const std::vector<int>& lengths) {
    int count[16] = {};
    for (int l : lengths) ++count[l];
    count[0] = 0;
    uint32_t next[16] = {}, code = 0;
    for (int bits = 1; bits < 16; ++bits) next[bits] = code = (code + count[bits - 1]) << 1;
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// One final dynamic-code block holding `literals`: its 257 literal/length
// code lengths and its one distance code length are sent as the code-length
// symbols `sequence` (symbol, extra bits) under the code-length code
// `clLengths` (19 lengths, by symbol).
Bytes dynamicBlock(const std::vector<int>& clLengths, const std::vector<std::pair<int, int>>& sequence,
                   const std::vector<int>& literalLengths, const Bytes& literals) {
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    BitWriter w;
    w.bits(1, 1);
    w.bits(2, 2);
    w.bits(0, 5);  // 257 literal/length codes
    w.bits(0, 5);  // 1 distance code
    w.bits(19 - 4, 4);
    for (int symbol : order) w.bits(static_cast<uint32_t>(clLengths[symbol]), 3);
    const std::vector<uint32_t> clCodes = canonicalCodes(clLengths);
    for (auto [symbol, extra] : sequence) {
        w.code(clCodes[symbol], clLengths[symbol]);
        if (symbol >= 16) w.bits(static_cast<uint32_t>(extra), symbol == 16 ? 2 : symbol == 17 ? 3 : 7);
    }
    const std::vector<uint32_t> codes = canonicalCodes(literalLengths);
    for (uint8_t b : literals) w.code(codes[b], literalLengths[b]);
    w.code(codes[256], literalLengths[256]);
    return w.finish(literals);
}

TEST(Inflate, CodeLengthsThatStartWithARepeatAreRefused) {
    // Literal 5 and end-of-block get one-bit codes, everything else none.
    std::vector<int> literalLengths(257, 0);
    literalLengths[5] = literalLengths[256] = 1;
    std::vector<int> clLengths(19, 0);
    clLengths[0] = clLengths[1] = clLengths[16] = clLengths[18] = 2;
    // Lengths of symbols 0..4, 5, 6..143, 144..255, 256, then the distance.
    const std::vector<std::pair<int, int>> rest{{0, 0}, {0, 0}, {1, 0}, {18, 138 - 11}, {18, 112 - 11}, {1, 0}, {0, 0}};
    std::vector<std::pair<int, int>> valid{{0, 0}, {0, 0}, {0, 0}};
    valid.insert(valid.end(), rest.begin(), rest.end());
    // The same stream with its first three zero lengths sent as "repeat the
    // previous length three times": the only thing wrong with it is that
    // there is no previous length. Were the repeat taken as zeros, it would
    // decode exactly like the valid one.
    std::vector<std::pair<int, int>> repeat{{16, 0}};
    repeat.insert(repeat.end(), rest.begin(), rest.end());
    EXPECT_EQ(inflate(dynamicBlock(clLengths, valid, literalLengths, {5, 5, 5, 5}), 4), (Bytes{5, 5, 5, 5}));
    EXPECT_EQ(errorCode([&] {
                  (void)inflate(dynamicBlock(clLengths, repeat, literalLengths, {5, 5, 5, 5}), 4);
              }),
              KIT::ERROR_INVALID_IMAGE);
}

// Literal codes of every length from 1 to 15 bits, in a stream long enough
// that most of it is decoded away from its end: short codes come two to a
// look-up, long ones through a second table.
TEST(Inflate, CodesOfEveryLengthDecode) {
    // Bytes 0..13 get codes of 1..14 bits, byte 14 and end-of-block 15.
    std::vector<int> literalLengths(257, 0);
    for (int b = 0; b < 14; ++b) literalLengths[b] = b + 1;
    literalLengths[14] = literalLengths[256] = 15;
    std::vector<int> clLengths(19, 0);
    for (int s = 1; s <= 15; ++s) clLengths[s] = 4;
    clLengths[18] = 4;
    std::vector<std::pair<int, int>> sequence;
    for (int b = 0; b < 15; ++b) sequence.push_back({literalLengths[b], 0});
    sequence.insert(sequence.end(), {{18, 138 - 11}, {18, 103 - 11}, {15, 0}, {1, 0}});  // bytes 15..255, end, distance
    std::mt19937 rng(29);
    Bytes data(20000);
    for (auto& b : data) b = static_cast<uint8_t>(rng() % 15);
    EXPECT_EQ(inflate(dynamicBlock(clLengths, sequence, literalLengths, data), data.size()), data);
}

TEST(Inflate, OutputMustMatchTheSizeAskedFor) {
    const Bytes data{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 9};
    const Bytes z = zlib(data);
    EXPECT_EQ(inflate(z, data.size()), data);
    for (size_t size : {data.size() - 1, data.size() + 1, size_t(0)})
        EXPECT_EQ(errorCode([&] { (void)inflate(z, size); }), KIT::ERROR_INVALID_IMAGE) << size;
    // An empty stream inflates to nothing; bytes after the checksum are not read.
    Bytes empty = zlib({});
    EXPECT_TRUE(inflate(empty, 0).empty());
    empty.push_back(0xAB);
    EXPECT_TRUE(inflate(empty, 0).empty());
    // A stream cut anywhere is refused.
    for (size_t cut = 0; cut < z.size(); ++cut)
        EXPECT_EQ(errorCode([&] { (void)inflate(Bytes(z.begin(), z.begin() + cut), data.size()); }),
                  KIT::ERROR_INVALID_IMAGE)
            << cut;
}

TEST(Deflate, RoundTripsThroughInflate) {
    std::mt19937 rng(3);
    std::vector<Bytes> inputs{{}, {7}, Bytes(258, 'a'), Bytes(259, 'a'), Bytes(260, 'a'), Bytes(70000, 0)};
    Bytes noisy(100000);
    for (auto& b : noisy) b = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 'x');
    inputs.push_back(noisy);
    Bytes random(40000);
    for (auto& b : random) b = static_cast<uint8_t>(rng());
    inputs.push_back(random);
    // One string repeated at exactly the window's distance, then just beyond it.
    Bytes head(100);
    for (auto& b : head) b = static_cast<uint8_t>(rng());
    Bytes far = head;
    far.resize(32768, 'y');
    far.insert(far.end(), head.begin(), head.end());
    far.insert(far.end(), 10, 'z');
    far.insert(far.end(), head.begin(), head.end());
    inputs.push_back(far);
    for (const Bytes& in : inputs) EXPECT_EQ(inflate(PngDeflater().deflate(in), in.size()), in) << in.size();
}

// --- LZW ---------------------------------------------------------------------------

using lzw_streams::subBlocks;

// The pixels that sub-blocks of LZW data decode to, as one row of `count`.
Bytes lzwDecode(const Bytes& framed, int codeSize, int count) {
    Bytes row = lzw_streams::decode(framed, codeSize, count);
    row.resize(static_cast<size_t>(count));
    return row;
}

// Codes packed least significant bit first, each at its width.
struct CodeWriter {
    Bytes out;
    uint32_t acc = 0;
    int n = 0;
    void put(int code, int width) {
        acc |= static_cast<uint32_t>(code) << n;
        n += width;
        for (; n >= 8; n -= 8, acc >>= 8) out.push_back(static_cast<uint8_t>(acc));
    }
    Bytes finish() {
        if (n) out.push_back(static_cast<uint8_t>(acc));
        return subBlocks(out);
    }
};

TEST(Lzw, HandMadeCodeStreams) {
    // Code size 2: clear 4, end 5, first free code 6, codes 3 bits wide.
    struct Case {
        const char* what;
        std::vector<int> codes;  // all at 3 bits
        Bytes pixels;
    };
    const Case cases[] = {
        // 6 is used before it is made: the string of 1 plus its first pixel.
        {"a code used as it is made", {4, 1, 6, 6, 5}, {1, 1, 1, 1, 1}},
        {"no clear code first", {1, 6, 6, 5}, {1, 1, 1, 1, 1}},
        {"clear codes in a row", {4, 4, 4, 2, 3, 5}, {2, 3, 0}},
        {"data that ends without an end code", {4, 3, 3}, {3, 3, 0}},
        // Read as the code about to be made (6), not refused.
        {"a code beyond the next free one", {4, 1, 7, 5}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        CodeWriter w;
        for (int code : c.codes) w.put(code, 3);
        EXPECT_EQ(lzwDecode(w.finish(), 2, static_cast<int>(c.pixels.size())), c.pixels) << c.what;
    }
    CodeWriter one;
    one.put(4, 3);
    for (int size : {LZWCodec::MinCodeSize - 1, LZWCodec::MaxCodeSize + 1})
        EXPECT_EQ(errorCode([&] { (void)lzwDecode(one.finish(), size, 1); }), KIT::ERROR_INVALID_IMAGE) << size;
}

TEST(Lzw, AFullTableStaysAtTwelveBits) {
    // Code size 2, then one-pixel codes until the table is full: each adds
    // an entry, and the width grows as the decoder's table does. After
    // that, codes stay 12 bits wide.
    CodeWriter w;
    int width = 3, nextFree = 6;
    w.put(4, width);
    w.put(1, width);  // the first code adds nothing
    int pixels = 1;
    while (nextFree < LZWCodec::TableSize) {
        w.put(1, width);
        ++pixels;
        if (++nextFree == 1 << width && width < LZWCodec::MaxCodeWidth) ++width;
    }
    ASSERT_EQ(width, 12);
    for (int i = 0; i < 3; ++i, ++pixels) w.put(2, 12);
    w.put(5, 12);
    Bytes expected(static_cast<size_t>(pixels), 1);
    std::fill(expected.end() - 3, expected.end(), 2);
    EXPECT_EQ(lzwDecode(w.finish(), 2, pixels), expected);
}

TEST(Lzw, DataThatEndsEarlyOrLateAndStaleEntries) {
    // Code size 2: clear 4, end 5. Four plain pixels make entries 6, 7 and
    // 8; the width is 4 bits from the fourth code on.
    CodeWriter w;
    for (int code : {4, 1, 2, 3}) w.put(code, 3);
    for (int code : {0, 5}) w.put(code, 4);
    const Bytes fourPixels = w.finish();
    // Rows of 3 padded to 4 bytes. Data that ends inside a row leaves the
    // rest of it as the row before (the decoder fills one row buffer).
    EXPECT_EQ(lzw_streams::decode(fourPixels, 2, 3, 2), (Bytes{1, 2, 3, 0, 0, 2, 3, 0}));
    // Pixels past the image are dropped.
    EXPECT_EQ(lzw_streams::decode(fourPixels, 2, 3, 1), (Bytes{1, 2, 3, 0}));
    // Entries the data never made read as empty (pixel 0, prefix 0) even
    // right after an image that made them: 7 is used beyond the next free
    // code (6), making 6 = 1 1 and leaving 7 as the previous code; 7 then
    // reads as the never-made entry 7 (0 0) plus the first pixel, 1.
    CodeWriter stale;
    for (int code : {4, 1, 7, 7}) stale.put(code, 3);
    stale.put(5, 4);
    EXPECT_EQ(lzwDecode(stale.finish(), 2, 6), (Bytes{1, 1, 1, 0, 0, 1}));
}

// LZW codes of `pixels` from a table that is never cleared: once it is
// full the encoder goes on with the strings it has, as some encoders do.
Bytes lzwWithoutClearing(const Bytes& pixels, int codeSize) {
    std::map<std::pair<int, int>, int> table;  // (prefix code, pixel) -> code
    const int clear = 1 << codeSize;
    int nextFree = clear + 2, width = codeSize + 1;
    CodeWriter w;
    w.put(clear, width);
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const auto found = table.find({prefix, pixels[i]});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        w.put(prefix, width);
        if (nextFree < LZWCodec::TableSize) {
            table[{prefix, pixels[i]}] = nextFree++;
            // The decoder makes each entry one code later.
            if (nextFree > 1 << width && width < LZWCodec::MaxCodeWidth) ++width;
        }
        prefix = pixels[i];
    }
    w.put(prefix, width);
    w.put(clear + 1, width);
    return w.finish();
}

// The first of the rows (padded to 4 bytes) that does not hold its `w`
// pixels of `pixels`, or -1.
int firstRowDiffering(const Bytes& pixels, const Bytes& rows, int w) {
    const size_t width = static_cast<size_t>(w), stride = (width + 3) / 4 * 4;
    for (size_t y = 0; y * width < pixels.size(); ++y)
        if (!std::equal(pixels.begin() + static_cast<std::ptrdiff_t>(y * width),
                        pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * width),
                        rows.begin() + static_cast<std::ptrdiff_t>(y * stride)))
            return static_cast<int>(y);
    return -1;
}

TEST(Lzw, AnImageLargerThanTheWindowUsesItsOldestEntries) {
    // A random sequence over and over: the table learns ever longer pieces
    // of it in the first rows and, never cleared, serves the rest of an
    // image larger than the decoder's window from them.
    std::mt19937 rng(3);
    Bytes period(61);
    for (auto& v : period) v = static_cast<uint8_t>(rng());
    const int w = 1031, h = static_cast<int>(LZWCodec::WindowPixels / w) + 64;
    Bytes pixels(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = period[i % period.size()];
    EXPECT_EQ(firstRowDiffering(pixels, lzw_streams::decode(lzwWithoutClearing(pixels, 8), 8, w, h), w), -1);
}

TEST(Lzw, LongStringsTakenFromTheTableComeBackWhole) {
    // A run of one pixel makes the strings 1, 11, 111, ... up to a few
    // hundred pixels; after another pixel the run comes again, sent with
    // those strings, now taken from the table. Rows without padding are
    // decoded in place, the others through the window.
    for (const int w : {300, 301}) {
        SCOPED_TRACE(testing::Message() << "width " << w);
        const int h = 400;
        Bytes pixels(size_t(w) * h, 1);
        pixels[pixels.size() / 2] = 2;
        EXPECT_EQ(firstRowDiffering(pixels, lzw_streams::decode(lzwWithoutClearing(pixels, 8), 8, w, h), w), -1);
    }
}

// LZW data of an image's rows, as the writer makes it.
Bytes encodedRows(const std::vector<Bytes>& rows) {
    auto image = make<ImageData>(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 8,
                                 GIFFileFormat::greyPalette(256));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            image->setPixel(static_cast<int>(x), static_cast<int>(y), rows[y][x]);
    auto sink = make<kithelper::ByteArrayOutputStream>();
    LEDataOutputStream out(sink);
    LZWCodec().encodeImage(out, *image);
    return sink->toByteArray();
}

TEST(Lzw, StringsMadeBeforeTheWindowMovesAreReadAfterIt) {
    // Half a window of one pixel takes a thousand codes; then words of 8 to
    // 40 random pixels, picked at random, fill the table (never cleared)
    // with strings made in the second half of the window. The window moves
    // along the image (rows of 1031 pixels are padded, so not decoded in
    // place) and keeps that half at its start: the rows after it are made
    // of those strings, read where they are now.
    std::mt19937 rng(11);
    std::vector<Bytes> words(50);
    for (Bytes& word : words) {
        word.resize(8 + rng() % 33);
        for (auto& v : word) v = static_cast<uint8_t>(rng());
    }
    const int w = 1031, h = static_cast<int>(LZWCodec::WindowPixels / w) * 3 / 2;
    Bytes pixels(LZWCodec::WindowPixels / 2 + 8000, 0);
    while (pixels.size() < size_t(w) * h) {
        const Bytes& word = words[rng() % words.size()];
        pixels.insert(pixels.end(), word.begin(), word.end());
    }
    pixels.resize(size_t(w) * h);
    EXPECT_EQ(firstRowDiffering(pixels, lzw_streams::decode(lzwWithoutClearing(pixels, 8), 8, w, h), w), -1);
}

TEST(Lzw, AnInterlacedImageDropsRowsPastItsLastPass) {
    // Rows of 3 padded to 4 bytes. Interlaced rows come in the order of
    // the passes: for a height of 3, rows 0, 2, 1. Whatever the data holds
    // after them, whole rows or a part of one, changes nothing.
    const Bytes expected{1, 1, 1, 0, 3, 3, 3, 0, 2, 2, 2, 0};
    const std::vector<Bytes> rows{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    struct Case {
        const char* what;
        std::vector<Bytes> extra;
    };
    const Case cases[] = {
        {"nothing more", {}},
        {"a whole row more", {{7, 7, 7}}},
        {"many rows more", {{7, 7, 7}, {8, 8, 8}, {9, 9, 9}, {5, 5, 5}}},
    };
    for (const Case& c : cases) {
        std::vector<Bytes> all = rows;
        all.insert(all.end(), c.extra.begin(), c.extra.end());
        auto owner = make<GIFFileFormat>();
        auto image = make<ImageData>(3, 3, 8, GIFFileFormat::greyPalette(256));
        auto in = make<LEDataInputStream>(make<kithelper::ByteArrayInputStream>(encodedRows(all)));
        LZWCodec().decodeImage(*in, *owner, *image, LZWCodec::Rows::Interlaced, 8);
        EXPECT_EQ(image->data, expected) << c.what;
    }
    // Data of three rows and one more pixel, read as a 3 x 3 image: the
    // pixel after the last pass starts a row of its own that is dropped.
    Bytes data{1, 1, 1, 2, 2, 2, 3, 3, 3, 6};
    auto owner = make<GIFFileFormat>();
    auto image = make<ImageData>(3, 3, 8, GIFFileFormat::greyPalette(256));
    auto in = make<LEDataInputStream>(make<kithelper::ByteArrayInputStream>(encodedRows({data})));
    LZWCodec().decodeImage(*in, *owner, *image, LZWCodec::Rows::Interlaced, 8);
    EXPECT_EQ(image->data, expected);
}

// Rows of one byte a pixel with no padding are decoded in the image's own
// bytes, padded rows through the decoder's window, or, when the image's
// data has the decoder's room after the pixels, in the image's own bytes as
// one stream that is then spread over the padded rows. The same data, whole,
// cut anywhere or damaged, gives the same rows every way: a row the data
// ends in has the row before after its decoded pixels, the rows it never
// reached stay zero and so does every row's padding, whatever the decoder
// wrote past its last string, and the room is gone from the data after.
TEST(Lzw, RowsDecodedInPlaceMatchRowsDecodedThroughTheWindow) {
    constexpr int Width = 1020, Height = 40;
    std::mt19937 rng(7);
    std::vector<Bytes> rows(Height, Bytes(Width));
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)  // long runs, repeated stretches and noise
            rows[y][x] = static_cast<uint8_t>(y % 3 == 0 ? x / 40 : (y % 3 == 1 ? (x * 7 + y) % 13 : rng() % 200));
    const Bytes framedData = encodedRows(rows);
    Bytes data;  // the codes without their sub-block framing, to be cut anywhere
    for (size_t at = 0; at < framedData.size() && framedData[at] != 0; at += 1 + framedData[at])
        data.insert(data.end(), framedData.begin() + static_cast<std::ptrdiff_t>(at + 1),
                    framedData.begin() + static_cast<std::ptrdiff_t>(at + 1 + framedData[at]));
    struct Decoded {
        kit::ErrorCode error{};  // none
        size_t reached = 0;
        Bytes pixels;  // the rows without their padding
        bool clean = true;  // the padding zero and the data the rows' length
    };
    const auto decodeWithPad = [&](const Bytes& framed, int pad, size_t room = 0) {
        const size_t stride = size_t((Width + pad - 1) / pad * pad);
        auto image =
            make<ImageData>(Width, Height, 8, GIFFileFormat::greyPalette(256), pad, Bytes(stride * Height + room, 0));
        auto in = make<LEDataInputStream>(make<kithelper::ByteArrayInputStream>(framed));
        Decoded d;
        d.error = errorCode([&] {
            d.reached = LZWCodec().decodeImage(*in, *make<GIFFileFormat>(), *image, LZWCodec::Rows::Sequential, 8);
        });
        if (d.error != kit::ErrorCode{}) return d;
        d.clean = image->data.size() == stride * Height;
        for (int y = 0; y < Height; ++y) {
            const auto row = image->data.begin() + static_cast<std::ptrdiff_t>(y) * image->bytesPerLine;
            d.pixels.insert(d.pixels.end(), row, row + Width);
            d.clean = d.clean && std::all_of(row + Width, row + static_cast<std::ptrdiff_t>(stride),
                                             [](uint8_t b) { return b == 0; });
        }
        return d;
    };
    ASSERT_EQ(decodeWithPad(framedData, 4).pixels.size(), size_t(Width) * Height);
    // Cuts all along the data, the last bytes among them (without the
    // decoder's room, the end of the image is decoded pixel by pixel), and
    // damaged bytes, which hand the rest of the image to the careful
    // decoder or change the codes it reads.
    std::vector<std::pair<size_t, size_t>> changes{
        {data.size(), 0}, {data.size() - 1, 0}, {data.size() - 3, 0}, {data.size() - 40, 0}, {size_t(9), 0}};
    for (size_t cut = 100; cut < data.size(); cut += 211) changes.emplace_back(cut, 0);
    for (size_t at = 50; at < data.size(); at += 1013) changes.emplace_back(data.size(), at);
    for (const auto& [cut, damaged] : changes) {
        SCOPED_TRACE(testing::Message() << "data cut to " << cut << " of " << data.size() << " bytes, byte " << damaged
                                        << " damaged");
        Bytes changed(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
        if (damaged != 0) changed[damaged] ^= 0xA5;
        const Bytes framed = lzw_streams::subBlocks(changed);
        const Decoded inPlace = decodeWithPad(framed, 4);  // 1020 bytes a row: no padding
        const Decoded windowed = decodeWithPad(framed, 8);  // 1024 bytes a row
        const Decoded spread = decodeWithPad(framed, 8, LZWCodec::WriteSlack);
        for (const Decoded* d : {&inPlace, &spread}) {
            EXPECT_EQ(d->error, windowed.error);
            EXPECT_EQ(d->reached, windowed.reached);
            EXPECT_TRUE(d->pixels == windowed.pixels);
            EXPECT_TRUE(d->clean);
        }
        EXPECT_TRUE(windowed.clean);
        if (damaged != 0 || windowed.error != kit::ErrorCode{}) continue;
        if (cut == data.size()) {
            Bytes all;
            for (const Bytes& row : rows) all.insert(all.end(), row.begin(), row.end());
            EXPECT_TRUE(inPlace.pixels == all);
        } else {
            // The rows after the row the data ended in are zero.
            const size_t firstUnreached = (inPlace.reached + Width - 1) / Width * Width;
            EXPECT_TRUE(std::all_of(inPlace.pixels.begin() + static_cast<std::ptrdiff_t>(firstUnreached),
                                    inPlace.pixels.end(), [](uint8_t b) { return b == 0; }));
        }
    }
}

// Data that goes on past the image's end in ever longer strings: the
// string that crosses the end is written in full before the decoder sees
// it, and what it wrote past the pixels leaves neither the last row's
// padding nor the data's length changed.
TEST(Lzw, AStringPastTheEndLeavesTheLastRowsPaddingZero) {
    constexpr int Width = 1021, Height = 5;  // rows padded to 1024 bytes
    const Bytes framed = lzwWithoutClearing(Bytes(size_t(Width) * Height + 3000, 1), 8);
    for (const size_t room : {size_t(0), LZWCodec::WriteSlack}) {
        SCOPED_TRACE(testing::Message() << "room " << room);
        auto image = make<ImageData>(Width, Height, 8, GIFFileFormat::greyPalette(256), 4,
                                     Bytes(size_t(1024) * Height + room, 0));
        auto in = make<LEDataInputStream>(make<kithelper::ByteArrayInputStream>(framed));
        EXPECT_EQ(LZWCodec().decodeImage(*in, *make<GIFFileFormat>(), *image, LZWCodec::Rows::Sequential, 8),
                  size_t(Width) * Height);
        Bytes expected(size_t(1024) * Height, 1);
        for (size_t y = 0; y < size_t(Height); ++y)
            std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(y * 1024 + Width), 1024 - Width, 0);
        EXPECT_TRUE(image->data == expected);
    }
}

TEST(Lzw, EncoderOutputDecodesBackAtEveryDepth) {
    std::mt19937 rng(5);
    for (int depth : {1, 2, 4, 8}) {
        // Random pixels fill the table many times over (the encoder then
        // sends clear codes); runs make long strings and codes used as made.
        for (bool runs : {false, true}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << (runs ? " runs" : " random"));
            const int w = 301, h = 97;
            std::vector<RGB> colors(size_t(1) << depth);
            auto image = make<ImageData>(w, h, depth, make<PaletteData>(colors));
            Bytes pixels;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int v = static_cast<int>(runs ? (x / 37 + y) : rng()) & ((1 << depth) - 1);
                    image->setPixel(x, y, v);
                    pixels.push_back(static_cast<uint8_t>(v));
                }
            auto sink = make<kithelper::ByteArrayOutputStream>();
            LEDataOutputStream out(sink);
            LZWCodec().encodeImage(out, *image);
            EXPECT_EQ(lzwDecode(sink->toByteArray(), LZWCodec::codeSizeFor(depth), w * h), pixels);
        }
    }
}

}  // namespace
