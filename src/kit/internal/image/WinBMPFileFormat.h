// Windows bitmap files: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel,
// run-length coded 8-bit (RLE8) and 4-bit (RLE4) images, and 16/32-bit
// images with bit-field masks. The icon codec borrows its palette reader,
// its row reader and its colour-table writer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kit/graphics/Point.h"
#include "kit/internal/image/FileFormat.h"

namespace kit::internal::image {

class WinBMPFileFormat : public FileFormat {
public:
    static constexpr int FileHeaderSize = 14;
    static constexpr int InfoHeaderSize = 40;
    // The compression field of the info header (also FileFormat::compression).
    static constexpr int CompressionNone = 0;
    static constexpr int CompressionRle8 = 1;
    static constexpr int CompressionRle4 = 2;
    static constexpr int CompressionBitFields = 3;

    bool recognize(LEDataInputStream& stream) override;
    ImageList decodeImages() override;
    void encodeImages(ImageLoader& loader) override;

    // The info header as read: its first 40 bytes, plus what the reader of
    // the colour table needs to know about the bytes that follow them.
    struct InfoHeader {
        std::vector<uint8_t> bytes;  // 40 bytes, little-endian fields
        int headerSize = 40;  // as the file gives it
        std::vector<uint8_t> masks;  // bit-field masks found inside a longer header
        int i32(int o) const;
        int u16(int o) const;
    };

    // The info header size of a bitmap file ("BM", then the size at byte
    // 14, a signed 32-bit value), with the stream left unchanged; none when
    // it is not one.
    static std::optional<int64_t> peekInfoHeaderSize(LEDataInputStream& stream);
    // Reads the 14-byte file header and returns the data offset; error 40
    // when the type is not "BM".
    static int readFileHeader(LEDataInputStream& input);
    // The channel layout bitmap files store at 16, 24 and 32 bits without
    // masks of their own (32 for any other depth).
    static Ref<PaletteData> directPalette(int depth);
    // The first `count` entries of a colour table of `entrySize`-byte entries
    // (blue, green, red, then any unused bytes) as an indexed palette; error
    // 40 when the table is shorter than its count.
    static Ref<PaletteData> paletteOfEntries(const std::vector<uint8_t>& table, int count, size_t entrySize);

    // The colour table or the masks that follow the info header.
    // `pixelsAt`: the stream position where the pixel data begins, when the
    // file says (-1 when not); a table without a colour count ends there.
    Ref<PaletteData> readBmpPalette(const InfoHeader& header, int64_t pixelsAt = -1);
    // Pixel rows top-down, each padded to 4 bytes; 32-bit pixels in the
    // byte order of the masks readBmpPalette gave.
    std::vector<uint8_t> readPixelRows(const InfoHeader& header);
    static std::vector<uint8_t> quadsOfPalette(const PaletteData& palette);

    // What the code after a coded row marks: the end of a line, or the end
    // of the bitmap (after its last stored row, the image's top one).
    enum class RowEnd { Line, Bitmap };
    [[nodiscard]] static int encodeRow(int compression, const uint8_t* src, int srcOffset, int numBytes, uint8_t* dest,
                                       RowEnd end);
    [[nodiscard]] static int encodeRowRle8(const uint8_t* src, int srcOffset, int numBytes, uint8_t* dest, RowEnd end);
    [[nodiscard]] static int encodeRowRle4(const uint8_t* src, int srcOffset, int numBytes, uint8_t* dest, RowEnd end);
    // RLE8 or RLE4 codes expanded into dest, rows of `stride` bytes in
    // stored order: 1 on success, -1 on malformed data (and for a zero
    // stride, which has no room for a pixel).
    [[nodiscard]] static int expandRle8(const uint8_t* src, size_t numBytes, size_t stride, uint8_t* dest,
                                        size_t destSize);
    [[nodiscard]] static int expandRle4(const uint8_t* src, size_t numBytes, size_t stride, uint8_t* dest,
                                        size_t destSize);
    // Uncompressed rows of `stride` bytes, stored bottom-up when
    // storedHeight is positive, read and returned top-down; error 40 when
    // the data ends first. A stream that knows its length is checked first
    // and read straight into the image; from any other, memory grows with
    // the bytes that arrive.
    [[nodiscard]] static std::vector<uint8_t> readRowsInDisplayOrder(LEDataInputStream& input, size_t stride,
                                                                     int64_t storedHeight);
    // Bytes of the image's rows as a file stores them: each padded to 4 bytes.
    static int64_t storedRowBytes(const ImageData& image);
    // The image itself when its direct pixels already have the channel
    // layout a bitmap file stores (blue in the lowest byte for 24 and 32
    // bits, 5-5-5 for 16), else a copy converted to it.
    static Ref<ImageData> inFileLayout(const Ref<ImageData>& image);
    // Whether the image is written with bit-field masks: 16-bit pixels
    // whose masks are not 5-5-5 but can be stated as masks.
    static bool writesBitFields(const ImageData& image);

    int importantColorCount = 0;
    graphics::Point resolution{0, 0};

private:
    InfoHeader readInfoHeader();
    std::vector<uint8_t> readRowsTopDown(const InfoHeader& header);
    // A run-length image's rows, top-down.
    std::vector<uint8_t> readRunLengthRows(const InfoHeader& header, size_t stride);
    // How far into a block of `size` bytes (rows of `stride`) RLE8 or RLE4
    // codes reach, found without writing a pixel; -1 on malformed data or
    // another compression.
    [[nodiscard]] static int64_t reachOfRunLengths(std::span<const uint8_t> src, size_t size, size_t stride,
                                                   int compression);
    // The most of a run-length image's pixel bytes its codes may leave
    // unreached (they stay 0): the whole of a small image, so that a short
    // file still gives what it holds, and no more of a large one, so that a
    // few bytes of codes cannot claim the budget.
    static constexpr int64_t UnreachedRunLengthBytes = int64_t(1) << 20;
    // RLE8 or RLE4 data expanded into dest, rows of `stride` bytes, the
    // stored rows placed from the bottom up when `bottomUp`: 1 on success,
    // -1 on malformed data or another compression.
    [[nodiscard]] static int expandRunLengths(std::span<const uint8_t> src, std::vector<uint8_t>& dest, size_t stride,
                                              int compression, bool bottomUp);
    // The first numColors entries of a colour table (blue, green, red and
    // one unused byte each) as an indexed palette.
    static Ref<PaletteData> paletteOfQuads(const std::vector<uint8_t>& quads, int numColors);
    int64_t writePixelRows(const ImageData& image, OutputStream& out, int compression);
    int64_t writePlainRows(const ImageData& image, OutputStream& out);

    // 32-bit masks that are kept as the file gives them: each pixel's bytes
    // are reversed, so that the image's value is the file's one.
    bool swapPixelBytes_ = false;
};

}  // namespace kit::internal::image
