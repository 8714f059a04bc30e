// The pixel-transfer routines, driven through small buffers.
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cstdint>

#include "kit/graphics/ImageData.h"

using kit::graphics::ImageData;
using Bytes = std::vector<uint8_t>;

namespace {

// Operation flags are bits combined with |: COPY alone moves pixels, ALPHA makes the transfer
// honour the mode in its alpha argument, and DITHER asks for error diffusion when colours are
// mapped into a palette.
constexpr int COPY = ImageData::TRANSFER_COPY;
constexpr int ALPHA = ImageData::TRANSFER_ALPHA;
constexpr int DITHER = ImageData::TRANSFER_DITHER;

// A direct-to-direct row transfer between 8-bit buffers (one byte a pixel).
Bytes row8(const Bytes& src, int destWidth, bool flipX = false, int op = COPY, int alphaMode = 255,
           const Bytes& alpha = {}) {
    // Every destination byte starts as 0xEE, so a pixel the transfer skips shows up as 0xEE in the
    // returned row, and a refused transfer returns the row unchanged.
    Bytes dest(static_cast<size_t>(destWidth), 0xEE);
    // At depth 8 one byte is one pixel, so the source width is its byte count. The same w is the
    // alpha stride, so alpha bytes line up one to one with source pixels. flipX is passed as the
    // horizontal mirror flag.
    int w = static_cast<int>(src.size());
    // The whole byte is one channel, so converted pixels keep their values.
    ImageData::transferDirectToDirect(
        op,
        {.data = src, .depth = 8, .bytesPerLine = w, .byteOrder = 1, .width = w, .height = 1, .colors = {0xFF, 0, 0}},
        {.mode = alphaMode, .data = alpha, .bytesPerLine = w},
        {.data = dest,
         .depth = 8,
         .bytesPerLine = destWidth,
         .byteOrder = 1,
         .width = destWidth,
         .height = 1,
         .colors = {0xFF, 0, 0}},
        {.x = flipX});
    // Callers compare the whole row, sentinel bytes included, so a stray write anywhere in it
    // fails the test.
    return dest;
}

// Palettes as three component arrays.
struct Pal {
    // Entry i of the palette is (r[i], g[i], b[i]); the three arrays are passed as the colors of
    // an index image, on either side of a transfer.
    Bytes r, g, b;
    // Each call appends at the next index, so the order of calls fixes every colour's index.
    // Values are cast to uint8_t, so anything outside 0..255 would wrap.
    void add(int red, int green, int blue) {
        r.push_back(static_cast<uint8_t>(red));
        g.push_back(static_cast<uint8_t>(green));
        b.push_back(static_cast<uint8_t>(blue));
    }
};

// 24-bit pixels (red, green, blue bytes) into 8-bit indexes.
Bytes toIndexes(const Bytes& rgb, const Pal& p, int op, int alphaMode = 255, const Bytes& alpha = {}) {
    // Integer division drops any trailing one or two bytes; for example, 12 bytes make 4 pixels.
    int w = static_cast<int>(rgb.size() / 3);
    // Same sentinel as in row8: one index byte per pixel, 0xEE wherever nothing is written.
    Bytes dest(static_cast<size_t>(w), 0xEE);
    // The source masks put red in the high byte of each 24-bit pixel read MSB first, so each byte
    // triple is (red, green, blue). Giving the destination the palette arrays as its colors makes
    // it an index image.
    ImageData::transferDirectToIndex(op,
                                     {.data = rgb,
                                      .depth = 24,
                                      .bytesPerLine = w * 3,
                                      .byteOrder = 1,
                                      .width = w,
                                      .height = 1,
                                      .colors = {0xFF0000, 0xFF00, 0xFF}},
                                     {.mode = alphaMode, .data = alpha, .bytesPerLine = w},
                                     {.data = dest,
                                      .depth = 8,
                                      .bytesPerLine = w,
                                      .byteOrder = 1,
                                      .width = w,
                                      .height = 1,
                                      .colors = {p.r, p.g, p.b}});
    return dest;
}

}  // namespace

// widenToEight()[n] holds, for every n-bit value, its 8-bit equivalent made by repeating the
// value's bits downward; t[0] has the single entry 0.
TEST(Transfer, StaticTables) {
    const auto& t = ImageData::widenToEight();
    EXPECT_EQ(t[0], Bytes{0});
    EXPECT_EQ(t[1], (Bytes{0, 255}));
    EXPECT_EQ(t[2], (Bytes{0, 85, 170, 255}));
    // For 3 bits, 1 is 001 repeated into 00100100 = 36 and 2 is 010 into 01001001 = 73.
    EXPECT_EQ(t[3], (Bytes{0, 36, 73, 109, 146, 182, 219, 255}));
    // Four bits repeated twice is v * 17; for example, 0xA becomes 0xAA = 170.
    for (int v = 0; v < 16; ++v) EXPECT_EQ(t[4][v], v * 17);
    EXPECT_EQ(t[5][31], 255);
    // Sixteen is 10000 in five bits; followed by its top three bits 100 it becomes 10000100 = 132.
    EXPECT_EQ(t[5][16], 132);
    // identityMapping maps each byte value to itself, one entry for each of the 256 values.
    ASSERT_EQ(ImageData::identityMapping().size(), 256u);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(ImageData::identityMapping()[v], v);
}

// The cases pin how a row is resampled: the first destination pixel takes the first source pixel
// and, beyond one pixel, the last takes the last.
TEST(Transfer, StepperSamplesAndMirrors) {
    // Scaling 2 to 4 gives each source pixel twice.
    EXPECT_EQ(row8({1, 2}, 4), (Bytes{1, 1, 2, 2}));
    // Shrinking keeps both ends, so 4 to 2 yields 1 and 4 rather than 1 and 3.
    EXPECT_EQ(row8({1, 2, 3, 4}, 2), (Bytes{1, 4}));
    // Mirroring fills the destination right to left, so the same two samples come out as 4, 1.
    EXPECT_EQ(row8({1, 2, 3, 4}, 2, true), (Bytes{4, 1}));
    // Growing 3 to 5 also keeps the ends: 1 and 3 are doubled and the middle 2 appears once.
    EXPECT_EQ(row8({1, 2, 3}, 5), (Bytes{1, 1, 2, 3, 3}));
    // Five to three takes every other pixel: 1, 3, 5.
    EXPECT_EQ(row8({1, 2, 3, 4, 5}, 3), (Bytes{1, 3, 5}));
    // A single destination pixel takes the first source pixel, not a middle one.
    EXPECT_EQ(row8({1, 2, 3}, 1), Bytes{1});
    // Nothing happens for an empty destination or alpha mode 0, with or without the flag.
    EXPECT_EQ(row8({1, 2}, 0), Bytes{});
    // Mode 0 is honoured even under a plain COPY, unlike the other modes tested here, which COPY
    // without ALPHA ignores.
    EXPECT_EQ(row8({1, 2}, 2, false, COPY, 0), (Bytes{0xEE, 0xEE}));
    EXPECT_EQ(row8({1, 2}, 2, false, COPY | ALPHA, 0), (Bytes{0xEE, 0xEE}));

    // Rows: a one-pixel-wide destination takes the first pixel of each
    // sampled row; vertical mirroring fills bottom to top.
    Bytes src{1, 2, 3, 4, 5, 6};  // 3 x 2
    // With one byte per row at stride 1, the two destination rows are dest[0] and dest[1].
    Bytes dest(2, 0);
    // The empty alpha argument keeps its defaults, and {.y = true} asks for vertical mirroring.
    // Source row 0 yields 1 and row 1 yields 4; mirrored, row 1's sample lands in dest[0].
    ImageData::transferDirectToDirect(
        COPY, {.data = src, .depth = 8, .bytesPerLine = 3, .byteOrder = 1, .width = 3, .height = 2}, {},
        {.data = dest, .depth = 8, .bytesPerLine = 1, .byteOrder = 1, .width = 1, .height = 2}, {.y = true});
    EXPECT_EQ(dest, (Bytes{4, 1}));
}

// Pixels are unpacked through their channel masks and byte order, then repacked for the
// destination's masks and byte order.
TEST(Transfer, DirectFormatsAndConversion) {
    // 16-bit byte order decides which byte comes first; 24-bit is always MSB first.
    Bytes src16{0x34, 0x12};
    // Two bytes hold the single 16-bit destination pixel.
    Bytes msb(2);
    // byteOrder 0 reads {0x34, 0x12} as 0x1234. Both sides use the same 5-6-5 masks, so the value
    // passes unchanged, and byteOrder 1 writes its high byte first.
    ImageData::transferDirectToDirect(COPY,
                                      {.data = src16,
                                       .depth = 16,
                                       .bytesPerLine = 2,
                                       .byteOrder = 0,
                                       .width = 1,
                                       .height = 1,
                                       .colors = {0xF800, 0x7E0, 0x1F}},
                                      {},
                                      {.data = msb,
                                       .depth = 16,
                                       .bytesPerLine = 2,
                                       .byteOrder = 1,
                                       .width = 1,
                                       .height = 1,
                                       .colors = {0xF800, 0x7E0, 0x1F}});
    EXPECT_EQ(msb, (Bytes{0x12, 0x34}));

    // 32-bit 8-8-8 to 5-5-5 keeps the high five bits; back widens by repetition.
    Bytes px32{0x00, 0x84, 0xFF, 0x08};  // byte order 1: 0x0084FF08
    // Red 0x84, green 0xFF and blue 0x08 keep their top five bits: 0x84 >> 3 = 16, 0xFF >> 3 = 31
    // and 0x08 >> 3 = 1.
    Bytes px16(2);
    // The source masks pick the low three bytes of the MSB-first word; the top byte, 0x00, lies
    // outside every mask and is dropped.
    ImageData::transferDirectToDirect(COPY,
                                      {.data = px32,
                                       .depth = 32,
                                       .bytesPerLine = 4,
                                       .byteOrder = 1,
                                       .width = 1,
                                       .height = 1,
                                       .colors = {0xFF0000, 0xFF00, 0xFF}},
                                      {},
                                      {.data = px16,
                                       .depth = 16,
                                       .bytesPerLine = 2,
                                       .byteOrder = 0,
                                       .width = 1,
                                       .height = 1,
                                       .colors = {0x7C00, 0x3E0, 0x1F}});
    // The destination was written LSB first, so px16[0] is the low byte.
    int v = px16[0] | px16[1] << 8;
    // Red sits in bits 10 to 14 of the 5-5-5 layout.
    EXPECT_EQ(v >> 10, 0x10);
    EXPECT_EQ(v >> 5 & 31, 31);
    EXPECT_EQ(v & 31, 1);
    // Widening back repeats bits: red 10000 becomes 10000100 = 0x84, green 11111 becomes 0xFF, and
    // blue 00001 becomes 00001000 = 0x08. This pixel therefore survives the round trip exactly.
    Bytes back(3);
    ImageData::transferDirectToDirect(COPY,
                                      {.data = px16,
                                       .depth = 16,
                                       .bytesPerLine = 2,
                                       .byteOrder = 0,
                                       .width = 1,
                                       .height = 1,
                                       .colors = {0x7C00, 0x3E0, 0x1F}},
                                      {},
                                      {.data = back,
                                       .depth = 24,
                                       .bytesPerLine = 3,
                                       .byteOrder = 1,
                                       .width = 1,
                                       .height = 1,
                                       .colors = {0xFF0000, 0xFF00, 0xFF}});
    EXPECT_EQ(back, (Bytes{0x84, 0xFF, 0x08}));

    // Equal formats with all masks 0 copy every byte raw.
    Bytes raw{1, 2, 3, 4, 5, 6, 7, 8};
    // With colors omitted all masks are zero. With equal depth and byte order, pixels then move as
    // raw bytes: the mirror swaps the two 4-byte pixels but keeps the byte order inside each.
    Bytes out(8);
    ImageData::transferDirectToDirect(
        COPY, {.data = raw, .depth = 32, .bytesPerLine = 8, .byteOrder = 0, .width = 2, .height = 1}, {},
        {.data = out, .depth = 32, .bytesPerLine = 8, .byteOrder = 0, .width = 2, .height = 1}, {.x = true});
    EXPECT_EQ(out, (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));
}

// The cases cover constant weights and each named alpha mode with a direct source.
TEST(Transfer, AlphaModesDirect) {
    // Constant 128: black over white and white over black both give 127.
    Bytes white{255, 255, 255}, black{0, 0, 0};
    // d starts white and receives black at weight 128.
    Bytes d = white;
    ImageData::transferDirectToDirect(COPY | ALPHA,
                                      {.data = black,
                                       .depth = 24,
                                       .bytesPerLine = 3,
                                       .byteOrder = 1,
                                       .width = 1,
                                       .height = 1,
                                       .colors = {0xFF0000, 0xFF00, 0xFF}},
                                      {.mode = 128},
                                      {.data = d,
                                       .depth = 24,
                                       .bytesPerLine = 3,
                                       .byteOrder = 1,
                                       .width = 1,
                                       .height = 1,
                                       .colors = {0xFF0000, 0xFF00, 0xFF}});
    // White under black at weight 128 lands on 127 in every channel.
    EXPECT_EQ(d, (Bytes{127, 127, 127}));
    // d is reset to black for the reverse blend.
    d = black;
    ImageData::transferDirectToDirect(COPY | ALPHA,
                                      {.data = white,
                                       .depth = 24,
                                       .bytesPerLine = 3,
                                       .byteOrder = 1,
                                       .width = 1,
                                       .height = 1,
                                       .colors = {0xFF0000, 0xFF00, 0xFF}},
                                      {.mode = 128},
                                      {.data = d,
                                       .depth = 24,
                                       .bytesPerLine = 3,
                                       .byteOrder = 1,
                                       .width = 1,
                                       .height = 1,
                                       .colors = {0xFF0000, 0xFF00, 0xFF}});
    // Both directions come to 127. A blend of (src * 128 + dest * 127) / 255 would not do that,
    // since it gives 128 for white over black.
    EXPECT_EQ(d, (Bytes{127, 127, 127}));

    // Eight one-byte pixels, so a single mask byte covers the whole row, one bit for each pixel.
    Bytes eight{1, 2, 3, 4, 5, 6, 7, 8};
    // Mask bits 0x80: only the first pixel is drawn.
    EXPECT_EQ(row8(eight, 8, false, COPY | ALPHA, ImageData::ALPHA_MASK_BITS, {0x80}),
              (Bytes{1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    // Separate bytes: 255 draws, 0 skips, empty data draws everything.
    EXPECT_EQ(row8({1, 2}, 2, false, COPY | ALPHA, ImageData::ALPHA_SEPARATE_BYTES, {255, 0}), (Bytes{1, 0xEE}));
    // Empty data is taken as no alpha at all, rather than as data too short for the row, which
    // elsewhere blocks the whole transfer.
    EXPECT_EQ(row8({1, 2}, 2, false, COPY | ALPHA, ImageData::ALPHA_SEPARATE_BYTES, {}), (Bytes{1, 2}));
    // Mask bytes: any non-zero byte is opaque.
    EXPECT_EQ(row8({1, 2}, 2, false, COPY | ALPHA, ImageData::ALPHA_MASK_BYTES, {0, 9}), (Bytes{0xEE, 2}));
    // From source: a direct source's alpha reads 0, so nothing is drawn.
    EXPECT_EQ(row8({1, 2}, 2, false, COPY | ALPHA, ImageData::ALPHA_FROM_SOURCE), (Bytes{0xEE, 0xEE}));
    // Indexes: not for a direct source.
    EXPECT_EQ(row8({1, 2}, 2, false, COPY | ALPHA, ImageData::ALPHA_MASK_INDEXES, {1}), (Bytes{0xEE, 0xEE}));
    // Without the flag the mode is not looked at.
    EXPECT_EQ(row8({1, 2}, 2, false, COPY, ImageData::ALPHA_MASK_BYTES, {0, 0}), (Bytes{1, 2}));

    // Colours: exactly the pixels of (200, 100, 50) are left alone.
    Bytes src{200, 100, 50, 200, 100, 51};
    // dest is zeroed so the skipped pixel reads back as 0, 0, 0.
    Bytes dest(6, 0);
    // ALPHA_MASK_COLORS reads its data as one red, green, blue triple. The second pixel differs
    // from it only in blue, by one, and is still copied.
    ImageData::transferDirectToDirect(COPY | ALPHA,
                                      {.data = src,
                                       .depth = 24,
                                       .bytesPerLine = 6,
                                       .byteOrder = 1,
                                       .width = 2,
                                       .height = 1,
                                       .colors = {0xFF0000, 0xFF00, 0xFF}},
                                      {.mode = ImageData::ALPHA_MASK_COLORS, .data = Bytes{200, 100, 50}},
                                      {.data = dest,
                                       .depth = 24,
                                       .bytesPerLine = 6,
                                       .byteOrder = 1,
                                       .width = 2,
                                       .height = 1,
                                       .colors = {0xFF0000, 0xFF00, 0xFF}});
    // The first pixel keeps its zeros and the second is copied whole.
    EXPECT_EQ(dest, (Bytes{0, 0, 0, 200, 100, 51}));
}

// A transfer whose source, destination or alpha data would reach past its buffer is refused as a
// whole; these cases check that no partial row gets written.
TEST(Transfer, RequestsOutsideTheBuffersWriteNothing) {
    Bytes src{1, 2, 3, 4};
    // Four sentinel bytes are shared by the cases below, and none of them may change any byte.
    Bytes dest(4, 0xEE);
    // Source rectangle wider than the buffer.
    ImageData::transferDirectToDirect(
        COPY, {.data = src, .depth = 8, .bytesPerLine = 4, .byteOrder = 1, .width = 8, .height = 1}, {},
        {.data = dest, .depth = 8, .bytesPerLine = 4, .byteOrder = 1, .width = 4, .height = 1});
    // Width 8 at depth 8 needs eight bytes of row, but the buffer has four; the four pixels that
    // would fit are not copied either.
    EXPECT_EQ(dest, Bytes(4, 0xEE));
    // Destination rows beyond the buffer.
    ImageData::transferIndexToIndex(
        COPY, {.data = src, .depth = 8, .bytesPerLine = 4, .byteOrder = 1, .width = 4, .height = 1}, {},
        {.data = dest, .depth = 8, .bytesPerLine = 4, .byteOrder = 1, .width = 4, .height = 2});
    // Height 2 at stride 4 needs eight destination bytes. The one row that fits is not written.
    EXPECT_EQ(dest, Bytes(4, 0xEE));
    // Alpha bytes that do not cover the source.
    ImageData::transferDirectToDirect(COPY | ALPHA,
                                      {.data = src,
                                       .depth = 8,
                                       .bytesPerLine = 4,
                                       .byteOrder = 1,
                                       .width = 4,
                                       .height = 1,
                                       .colors = {0xE0, 0x1C, 0x3}},
                                      {.mode = -1, .data = Bytes{255}, .bytesPerLine = 4},
                                      {.data = dest,
                                       .depth = 8,
                                       .bytesPerLine = 4,
                                       .byteOrder = 1,
                                       .width = 4,
                                       .height = 1,
                                       .colors = {0xE0, 0x1C, 0x3}});
    // One alpha byte at stride 4 leaves three of the four pixels without alpha data, and the
    // transfer writes none of them.
    EXPECT_EQ(dest, Bytes(4, 0xEE));
    // Alpha modes that are neither a constant weight (1..255) nor a named
    // mode: nothing to weigh by, so nothing is written (a large one would
    // overflow the blend).
    for (int mode : {256, 1 << 24, INT32_MAX, -7, INT32_MIN}) {
        // Under ALPHA each of these modes is refused before any pixel is drawn.
        EXPECT_EQ(row8({1, 2}, 2, false, COPY | ALPHA, mode), Bytes(2, 0xEE)) << mode;
        EXPECT_EQ(row8({1, 2}, 2, false, COPY, mode), (Bytes{1, 2})) << mode;  // looked at only under the flag
    }
    // Channels wider than eight bits.
    Bytes wide(4, 0xEE);
    // Source channels ten bits wide are refused, not narrowed to the destination's eight, so the
    // destination keeps its sentinels.
    ImageData::transferDirectToDirect(COPY,
                                      {.data = Bytes{1, 2, 3, 4},
                                       .depth = 32,
                                       .bytesPerLine = 4,
                                       .byteOrder = 1,
                                       .width = 1,
                                       .height = 1,
                                       .colors = {0x3FF00000, 0xFFC00, 0x3FF}},
                                      {},
                                      {.data = wide,
                                       .depth = 32,
                                       .bytesPerLine = 4,
                                       .byteOrder = 1,
                                       .width = 1,
                                       .height = 1,
                                       .colors = {0xFF0000, 0xFF00, 0xFF}});
    EXPECT_EQ(wide, Bytes(4, 0xEE));
}

// Rectangles, strides and alpha positions at int's extremes are requests
// like any other outside the buffers: nothing is written and no position is
// worked out past 64 bits. A destination whose rows overlap (a stride below
// its row) is refused too, so no height makes a transfer run longer than
// its buffer allows.
TEST(Transfer, ExtremeRequestsWriteNothing) {
    // All cases share one source row of four 8-bit pixels.
    const Bytes src{1, 2, 3, 4};
    // Each case pairs a label for the failure message with a call that writes into the buffer it
    // is handed.
    struct Case {
        const char* what;
        std::function<void(Bytes& dest)> run;
    } cases[] = {
        {"mask bits at the last alpha row",
         [&](Bytes& dest) {
             // Alpha row INT32_MAX at stride INT32_MIN starts about 4.6e18 bytes before the single
             // alpha byte; that offset fits in 64 bits and is refused.
             ImageData::transferIndexToIndex(
                 COPY | ALPHA, {.data = src, .depth = 8, .bytesPerLine = 4, .byteOrder = 1, .width = 4, .height = 1},
                 {.mode = -4, .data = Bytes{0xFF}, .bytesPerLine = INT32_MIN, .y = INT32_MAX},
                 {.data = dest, .depth = 8, .bytesPerLine = 4, .byteOrder = 1, .width = 4, .height = 1});
         }},
        {"mask bits under the tallest source",
         [&](Bytes& dest) {
             // Stride 0 lets all INT32_MAX source rows sit on the same four bytes. The alpha rows,
             // though, lie INT32_MAX bytes apart, about 4.6e18 bytes in all against one alpha
             // byte.
             ImageData::transferIndexToIndex(
                 COPY | ALPHA,
                 {.data = src, .depth = 8, .bytesPerLine = 0, .byteOrder = 1, .width = 4, .height = INT32_MAX},
                 {.mode = -4, .data = Bytes{0xFF}, .bytesPerLine = INT32_MAX},
                 {.data = dest, .depth = 8, .bytesPerLine = 4, .byteOrder = 1, .width = 4, .height = 1});
         }},
        {"index rows at the last row",
         [&](Bytes& dest) {
             // y + height overflows int. At stride INT32_MAX the first destination row already
             // starts near 4.6e18 bytes into a 4-byte buffer.
             ImageData::transferIndexToIndex(
                 COPY, {.data = src, .depth = 8, .bytesPerLine = 4, .byteOrder = 1, .width = 4, .height = 1}, {},
                 {.data = dest,
                  .depth = 1,
                  .bytesPerLine = INT32_MAX,
                  .byteOrder = 1,
                  .y = INT32_MAX,
                  .width = 4,
                  .height = INT32_MAX});
         }},
        {"direct rows at the last row and column",
         [&](Bytes& dest) {
             // At four bytes a pixel, x = INT32_MAX alone is about 8.6e9 bytes into a row, beyond
             // int's range before any row offset is added.
             ImageData::transferDirectToDirect(
                 COPY, {.data = src, .depth = 8, .bytesPerLine = 4, .byteOrder = 1, .width = 4, .height = 1}, {},
                 {.data = dest,
                  .depth = 32,
                  .bytesPerLine = INT32_MAX,
                  .byteOrder = 1,
                  .x = INT32_MAX,
                  .y = INT32_MAX,
                  .width = INT32_MAX,
                  .height = INT32_MAX});
         }},
        {"destination rows on top of each other",
         [&](Bytes& dest) {
             // Stride 0 puts all 1 << 20 one-pixel rows on dest[0]. Each row fits on its own, but
             // rows on top of each other are refused.
             ImageData::transferIndexToIndex(
                 COPY, {.data = src, .depth = 8, .bytesPerLine = 4, .byteOrder = 1, .width = 4, .height = 1}, {},
                 {.data = dest, .depth = 8, .bytesPerLine = 0, .byteOrder = 1, .width = 1, .height = 1 << 20});
         }},
    };
    // Each case gets a fresh sentinel buffer, so one case that writes cannot hide another; the
    // label names the failing case.
    for (auto& c : cases) {
        Bytes dest(4, 0xEE);
        c.run(dest);
        EXPECT_EQ(dest, Bytes(4, 0xEE)) << c.what;
    }
}

// Index images of 1, 2, 4 and 8 bits are repacked, resampled and, when both sides have colors,
// remapped by nearest colour.
TEST(Transfer, IndexToIndexPaths) {
    // A 1-bit mask row 0xA5 scaled from 8 to 16 pixels.
    Bytes mask{0xA5}, wide(2);
    // 0xA5 is 10100101. Doubling each bit gives 11001100 00110011, that is 0xCC 0x33.
    ImageData::transferIndexToIndex(
        COPY, {.data = mask, .depth = 1, .bytesPerLine = 1, .byteOrder = 1, .width = 8, .height = 1}, {},
        {.data = wide, .depth = 1, .bytesPerLine = 2, .byteOrder = 1, .width = 16, .height = 1});
    EXPECT_EQ(wide, (Bytes{0xCC, 0x33}));

    // 1-bit LSB-first order.
    Bytes lsb{0x01}, msbOut(1);
    // With byteOrder 0, pixel 0 is the lowest bit of its byte. Rewritten MSB first, that set pixel
    // becomes the top bit, 0x80.
    ImageData::transferIndexToIndex(
        COPY, {.data = lsb, .depth = 1, .bytesPerLine = 1, .byteOrder = 0, .width = 8, .height = 1}, {},
        {.data = msbOut, .depth = 1, .bytesPerLine = 1, .byteOrder = 1, .width = 8, .height = 1});
    EXPECT_EQ(msbOut, Bytes{0x80});

    // 2-bit widened to 4-bit without palettes: identity, high nibble first.
    Bytes two{0x1B}, four(2);  // indexes 0, 1, 2, 3
    // 0x1B is 00 01 10 11. With no colors on either side the indexes pass through unchanged, and
    // the 4-bit destination puts the earlier pixel in the high nibble.
    ImageData::transferIndexToIndex(
        COPY, {.data = two, .depth = 2, .bytesPerLine = 1, .byteOrder = 1, .width = 4, .height = 1}, {},
        {.data = four, .depth = 4, .bytesPerLine = 2, .byteOrder = 1, .width = 4, .height = 1});
    EXPECT_EQ(four, (Bytes{0x01, 0x23}));

    // 8-bit narrowed to 4-bit without palettes: index AND 15.
    Bytes eight{0x1F, 0x22}, nib(1);
    // 0x1F & 15 = 0xF and 0x22 & 15 = 2, packed high nibble first as 0xF2.
    ImageData::transferIndexToIndex(
        COPY, {.data = eight, .depth = 8, .bytesPerLine = 2, .byteOrder = 1, .width = 2, .height = 1}, {},
        {.data = nib, .depth = 4, .bytesPerLine = 1, .byteOrder = 1, .width = 2, .height = 1});
    EXPECT_EQ(nib, Bytes{0xF2});

    // Black/white into white/black: the nearest-colour mapping swaps indexes;
    // a destination holding a colour twice gives the lower index.
    Pal bw, wb, dup;
    // bw and wb hold the same two colours in opposite order. dup holds white at both index 1 and
    // index 2.
    bw.add(0, 0, 0);
    bw.add(255, 255, 255);
    wb.add(255, 255, 255);
    wb.add(0, 0, 0);
    dup.add(9, 9, 9);
    dup.add(255, 255, 255);
    dup.add(255, 255, 255);
    Bytes idx{0, 1, 1}, out(3);
    // Each source colour is matched to its nearest destination entry, so black (bw 0) becomes wb 1
    // and white becomes wb 0.
    ImageData::transferIndexToIndex(COPY,
                                    {.data = idx,
                                     .depth = 8,
                                     .bytesPerLine = 3,
                                     .byteOrder = 1,
                                     .width = 3,
                                     .height = 1,
                                     .colors = {bw.r, bw.g, bw.b}},
                                    {},
                                    {.data = out,
                                     .depth = 8,
                                     .bytesPerLine = 3,
                                     .byteOrder = 1,
                                     .width = 3,
                                     .height = 1,
                                     .colors = {wb.r, wb.g, wb.b}});
    EXPECT_EQ(out, (Bytes{1, 0, 0}));
    // Black is nearest to (9, 9, 9) at index 0. White ties between indexes 1 and 2, and the lower
    // one wins.
    ImageData::transferIndexToIndex(COPY,
                                    {.data = idx,
                                     .depth = 8,
                                     .bytesPerLine = 3,
                                     .byteOrder = 1,
                                     .width = 3,
                                     .height = 1,
                                     .colors = {bw.r, bw.g, bw.b}},
                                    {},
                                    {.data = out,
                                     .depth = 8,
                                     .bytesPerLine = 3,
                                     .byteOrder = 1,
                                     .width = 3,
                                     .height = 1,
                                     .colors = {dup.r, dup.g, dup.b}});
    EXPECT_EQ(out, (Bytes{0, 1, 1}));

    // 4-bit to 4-bit through a nearest-colour mapping treats both nibbles alike.
    Pal a, b;
    // a gives index i the red value i * 16 and b gives it (15 - i) * 16, so the nearest match
    // turns every index i into 15 - i.
    for (int i = 0; i < 16; ++i) a.add(i * 16, 0, 0);
    for (int i = 15; i >= 0; --i) b.add(i * 16, 0, 0);
    Bytes nibs{0x12, 0x3F}, mapped(2);
    // 0x12 becomes 14, 13, that is 0xED, and 0x3F becomes 12, 0, that is 0xC0, so the mapping
    // reaches the low nibble as well as the high one.
    ImageData::transferIndexToIndex(COPY,
                                    {.data = nibs,
                                     .depth = 4,
                                     .bytesPerLine = 2,
                                     .byteOrder = 1,
                                     .width = 4,
                                     .height = 1,
                                     .colors = {a.r, a.g, a.b}},
                                    {},
                                    {.data = mapped,
                                     .depth = 4,
                                     .bytesPerLine = 2,
                                     .byteOrder = 1,
                                     .width = 4,
                                     .height = 1,
                                     .colors = {b.r, b.g, b.b}});
    EXPECT_EQ(mapped, (Bytes{0xED, 0xC0}));
}

// Error diffusion and the index-based alpha modes, for index images on both sides.
TEST(Transfer, IndexToIndexDitherAndMasks) {
    Pal gray, bw;
    // The only source colour is grey 128, which the black-and-white destination lacks.
    gray.add(128, 128, 128);
    bw.add(0, 0, 0);
    bw.add(255, 255, 255);
    // out starts at 9, a value no bw index takes, so any unwritten pixel shows.
    Bytes grays{0, 0, 0, 0}, out(4, 9);
    // Grey 128 is 127 from white and 128 from black, so the first pixel turns white. Seven
    // sixteenths of its error, -127, brings the next pixel to about 72, which turns black, and the
    // pattern keeps alternating.
    ImageData::transferIndexToIndex(COPY | DITHER,
                                    {.data = grays,
                                     .depth = 8,
                                     .bytesPerLine = 4,
                                     .byteOrder = 1,
                                     .width = 4,
                                     .height = 1,
                                     .colors = {gray.r, gray.g, gray.b}},
                                    {},
                                    {.data = out,
                                     .depth = 8,
                                     .bytesPerLine = 4,
                                     .byteOrder = 1,
                                     .width = 4,
                                     .height = 1,
                                     .colors = {bw.r, bw.g, bw.b}});
    EXPECT_EQ(out, (Bytes{1, 0, 1, 0}));

    // Five by three greys (40, 90, 140, 200) into black and white: the result
    // pins the error shares (7 to the next pixel of the row; 3, 5 and 1 to the
    // next row) and the carry between rows. Mirrored, each row comes out
    // reversed, since the neighbourhood follows the order pixels are made.
    Pal greys;
    // Grey indexes 0 to 3 stand for 40, 90, 140 and 200.
    for (int v : {40, 90, 140, 200}) greys.add(v, v, v);
    // A 5 x 3 field of those indexes, stored row by row.
    Bytes field{0, 3, 1, 0, 2, 3, 2, 2, 2, 3, 0, 0, 0, 2, 2};
    Bytes expected{0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0};
    // The same field runs plain and mirrored; the mirrored result must be each row reversed.
    for (bool flipX : {false, true}) {
        // 9 marks unwritten pixels.
        Bytes dithered(15, 9);
        ImageData::transferIndexToIndex(COPY | DITHER,
                                        {.data = field,
                                         .depth = 8,
                                         .bytesPerLine = 5,
                                         .byteOrder = 1,
                                         .width = 5,
                                         .height = 3,
                                         .colors = {greys.r, greys.g, greys.b}},
                                        {},
                                        {.data = dithered,
                                         .depth = 8,
                                         .bytesPerLine = 5,
                                         .byteOrder = 1,
                                         .width = 5,
                                         .height = 3,
                                         .colors = {bw.r, bw.g, bw.b}},
                                        {.x = flipX});
        Bytes want = expected;
        if (flipX)
            for (int y = 0; y < 3; ++y) std::reverse(want.begin() + 5 * y, want.begin() + 5 * y + 5);
        EXPECT_EQ(dithered, want) << flipX;
    }

    // A destination holding every source colour: dithering changes nothing.
    Pal four, fourRev;
    // four and fourRev hold the same four colours in reverse order.
    four.add(0, 0, 0);
    four.add(10, 20, 30);
    four.add(200, 0, 0);
    four.add(255, 255, 255);
    fourRev.add(255, 255, 255);
    fourRev.add(200, 0, 0);
    fourRev.add(10, 20, 30);
    fourRev.add(0, 0, 0);
    // src uses every colour of four, and plain and dithered get the same transfer without and with
    // DITHER.
    Bytes src{0, 1, 2, 3, 3, 2}, plain(6), dithered(6);
    for (auto* d : {&plain, &dithered})
        ImageData::transferIndexToIndex(COPY | (d == &dithered ? DITHER : 0),
                                        {.data = src,
                                         .depth = 8,
                                         .bytesPerLine = 6,
                                         .byteOrder = 1,
                                         .width = 6,
                                         .height = 1,
                                         .colors = {four.r, four.g, four.b}},
                                        {},
                                        {.data = *d,
                                         .depth = 8,
                                         .bytesPerLine = 6,
                                         .byteOrder = 1,
                                         .width = 6,
                                         .height = 1,
                                         .colors = {fourRev.r, fourRev.g, fourRev.b}});
    // Each source colour exists exactly in the destination, so each pixel's error is zero and
    // there is nothing to spread.
    EXPECT_EQ(plain, dithered);
    // Index i maps to 3 - i, because the two palettes are reversed.
    EXPECT_EQ(plain, (Bytes{3, 2, 1, 0, 0, 1}));

    // Mask indexes: pixels of index 3 leave the destination alone wherever 3 is listed.
    for (const Bytes& list : {Bytes{3}, Bytes{7, 3}, Bytes{1, 2, 3}}) {
        // Index 3 is in every list, index 0 in none, and index 1 only in the last. Index 7 lies
        // outside the four-colour palette and does not stop 3 from matching.
        Bytes px{3, 0, 3, 1}, dst(4, 0xEE);
        ImageData::transferIndexToIndex(COPY | ALPHA,
                                        {.data = px,
                                         .depth = 8,
                                         .bytesPerLine = 4,
                                         .byteOrder = 1,
                                         .width = 4,
                                         .height = 1,
                                         .colors = {four.r, four.g, four.b}},
                                        {.mode = ImageData::ALPHA_MASK_INDEXES, .data = list},
                                        {.data = dst,
                                         .depth = 8,
                                         .bytesPerLine = 4,
                                         .byteOrder = 1,
                                         .width = 4,
                                         .height = 1,
                                         .colors = {four.r, four.g, four.b}});
        // Both pixels of index 3 are skipped in every run.
        EXPECT_EQ(dst[0], 0xEE);
        EXPECT_EQ(dst[2], 0xEE);
        EXPECT_EQ(dst[1], 0);
        EXPECT_EQ(dst[3], (list == Bytes{1, 2, 3} ? 0xEE : 1));
    }

    // Mask bits with an alpha stride wider than a row: each destination row
    // reads the bits of its sampled source row, with and without dithering.
    for (int op : {COPY | ALPHA, COPY | ALPHA | DITHER}) {
        // Rows hold indexes 1, 1 and 2, 2. The palettes on both sides are equal, so a drawn pixel
        // keeps its index, even when dithering.
        Bytes px{1, 1, 2, 2};  // 2 x 2
        // Row 1's bits are read at offset 2. Reading the next byte instead, 0xAA = 10101010, would
        // draw row 1's first pixel rather than its second.
        Bytes bits{0x80, 0xAA, 0x40, 0x55};  // stride 2: row 0 = 0x80, row 1 = 0x40
        Bytes dst(4, 0xEE);
        ImageData::transferIndexToIndex(op,
                                        {.data = px,
                                         .depth = 8,
                                         .bytesPerLine = 2,
                                         .byteOrder = 1,
                                         .width = 2,
                                         .height = 2,
                                         .colors = {four.r, four.g, four.b}},
                                        {.mode = ImageData::ALPHA_MASK_BITS, .data = bits, .bytesPerLine = 2},
                                        {.data = dst,
                                         .depth = 8,
                                         .bytesPerLine = 2,
                                         .byteOrder = 1,
                                         .width = 2,
                                         .height = 2,
                                         .colors = {four.r, four.g, four.b}});
        // In row 0, 0x80 draws pixel 0 only; in row 1, 0x40 draws pixel 1 only.
        EXPECT_EQ(dst, (Bytes{1, 0xEE, 0xEE, 2})) << op;
    }
}

TEST(Transfer, IndexToDirect) {
    Pal p;
    // p maps index i to (i, 100 + i, 200 + i), so each output byte shows which index it came from.
    for (int i = 0; i < 16; ++i) p.add(i, 100 + i, 200 + i);
    // 0x5A holds index 5 in its high nibble, read first, then index 10.
    Bytes idx{0x5A}, rgb(6);
    ImageData::transferIndexToDirect(COPY,
                                     {.data = idx,
                                      .depth = 4,
                                      .bytesPerLine = 1,
                                      .byteOrder = 1,
                                      .width = 2,
                                      .height = 1,
                                      .colors = {p.r, p.g, p.b}},
                                     {},
                                     {.data = rgb,
                                      .depth = 24,
                                      .bytesPerLine = 6,
                                      .byteOrder = 1,
                                      .width = 2,
                                      .height = 1,
                                      .colors = {0xFF0000, 0xFF00, 0xFF}});
    EXPECT_EQ(rgb, (Bytes{5, 105, 205, 10, 110, 210}));
    // Constant alpha 255 with the flag equals no flag.
    Bytes again(6);
    // The empty alpha argument carries its defaults, so adding ALPHA changes nothing here.
    ImageData::transferIndexToDirect(COPY | ALPHA,
                                     {.data = idx,
                                      .depth = 4,
                                      .bytesPerLine = 1,
                                      .byteOrder = 1,
                                      .width = 2,
                                      .height = 1,
                                      .colors = {p.r, p.g, p.b}},
                                     {},
                                     {.data = again,
                                      .depth = 24,
                                      .bytesPerLine = 6,
                                      .byteOrder = 1,
                                      .width = 2,
                                      .height = 1,
                                      .colors = {0xFF0000, 0xFF00, 0xFF}});
    EXPECT_EQ(again, rgb);
    // Mask indexes work for an index source.
    Bytes masked(6, 0);
    // Index 10 is listed, so the second pixel leaves its zeros alone, while index 5 is drawn.
    ImageData::transferIndexToDirect(COPY | ALPHA,
                                     {.data = idx,
                                      .depth = 4,
                                      .bytesPerLine = 1,
                                      .byteOrder = 1,
                                      .width = 2,
                                      .height = 1,
                                      .colors = {p.r, p.g, p.b}},
                                     {.mode = ImageData::ALPHA_MASK_INDEXES, .data = Bytes{10}},
                                     {.data = masked,
                                      .depth = 24,
                                      .bytesPerLine = 6,
                                      .byteOrder = 1,
                                      .width = 2,
                                      .height = 1,
                                      .colors = {0xFF0000, 0xFF00, 0xFF}});
    EXPECT_EQ(masked, (Bytes{5, 105, 205, 0, 0, 0}));
}

// Direct pixels are matched to the nearest palette entry, optionally dithered and masked.
TEST(Transfer, DirectToIndex) {
    Pal bw;
    bw.add(0, 0, 0);
    bw.add(255, 255, 255);
    // 127 is one step nearer black and 128 one step nearer white, so the split falls between them.
    EXPECT_EQ(toIndexes({127, 127, 127, 128, 128, 128}, bw, COPY), (Bytes{0, 1}));
    // Four pixels of grey 128 dither as in the index-source case: white first, then black once the
    // carried error tips the balance.
    EXPECT_EQ(toIndexes(Bytes(12, 128), bw, COPY | DITHER), (Bytes{1, 0, 1, 0}));
    // As with a direct destination, mask indexes find no index in a direct source, so under ALPHA
    // no pixel is drawn.
    EXPECT_EQ(toIndexes(Bytes(6, 128), bw, COPY | ALPHA, ImageData::ALPHA_MASK_INDEXES, {0}), (Bytes{0xEE, 0xEE}));
    // A direct source gives alpha 0 under ALPHA_FROM_SOURCE whatever its value, here 200, so both
    // pixels stay 0xEE.
    EXPECT_EQ(toIndexes(Bytes(6, 200), bw, COPY | ALPHA, ImageData::ALPHA_FROM_SOURCE), (Bytes{0xEE, 0xEE}));
}
