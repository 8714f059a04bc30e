// Decoder of the one-dimensional bilevel coding of fax machines (TIFF
// compression 2, and 3 without two-dimensional rows): alternating white and
// black run lengths, starting with white. Writes one bit per pixel, most
// significant first, white 0 and black 1, each row padded to a whole byte.
#pragma once

#include <cstdint>
#include <span>

#include "kit/KIT.h"

namespace kit::internal::image {

class TIFFModifiedHuffmanCodec {
public:
    // Whether each row's code starts on a byte of its own (compression 2)
    // or follows the previous row directly (compression 3).
    enum class RowStart { ByteAligned, Packed };

    // Decodes up to rowCount rows of rowSize pixels into dest from offset;
    // answers the bytes written. A code that matches nothing, or a strip that
    // ends inside a row, is error 40; nothing is written past dest's end.
    [[nodiscard]] int decode(std::span<const uint8_t> src, std::span<uint8_t> dest, int offset, int rowSize,
                             int rowCount, RowStart rowStart = RowStart::Packed);

private:
    static constexpr int EndOfLine = -1;

    [[nodiscard]] bool decodeRow();
    [[nodiscard]] int decodeRunLength();
    [[nodiscard]] bool restIsPadding() const;
    int getNextBit();
    void setNextBits(int value, int64_t count);

    bool isWhite_ = true;
    std::span<const uint8_t> src_;
    size_t byteOffsetSrc_ = 0;
    int bitOffsetSrc_ = 0;
    std::span<uint8_t> dest_;
    size_t byteOffsetDest_ = 0;
    int bitOffsetDest_ = 0;
    int rowSize_ = 0;
};

}  // namespace kit::internal::image
