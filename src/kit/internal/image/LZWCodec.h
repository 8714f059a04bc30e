// The LZW coding of GIF image data: variable-width codes (at most 12 bits)
// packed least significant bit first into data sub-blocks of at most 255
// bytes, with a clear code 2^n and an end code 2^n + 1 for a code size n.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/internal/image/FileFormat.h"

namespace kit::internal::image {

// One string of the encoder's table: the strings that extend a string form
// a binary search tree ordered by their last pixel. Nodes live in a pool and
// refer to each other by index (-1: none).
struct LZWNode {
    int smaller = -1, larger = -1, firstChild = -1;
    int code = 0, prefixCode = -1, lastPixel = 0;
};

class LZWCodec : public Object {
public:
    // Codes are at most 12 bits wide, so the table has at most 4096 entries.
    static constexpr int MaxCodeWidth = 12;
    static constexpr int TableSize = 1 << MaxCodeWidth;
    // Initial code sizes: the format's smallest is 2; above 11 the first
    // codes would already be wider than MaxCodeWidth.
    static constexpr int MinCodeSize = 2;
    static constexpr int MaxCodeSize = MaxCodeWidth - 1;
    // Data bytes in each full sub-block the encoder writes: one less than a
    // sub-block can hold, the layout this writer has always produced (every
    // reader takes any length up to 255).
    static constexpr int EncodedBlockBytes = 254;

    // The order of the rows in the data: top to bottom, or the four passes
    // of an interlaced image.
    enum class Rows { Sequential, Interlaced };

    // Decodes the sub-blocks that follow the code-size byte into `image`
    // (allocated and zero-filled by the caller). Code sizes outside
    // MinCodeSize..MaxCodeSize, and codes that would chain in a cycle, are
    // an invalid image.
    void decodeImage(LEDataInputStream& input, FileFormat& owner, ImageData& image, Rows rows, int initialCodeSize);
    // Encodes the image's pixels; the caller has written the code-size
    // byte (the image depth).
    void encodeImage(LEDataOutputStream& output, const ImageData& image);
    // The code size written for an image depth: the format's smallest code
    // size is 2, so bilevel images use 2 as well.
    static int codeSizeFor(int depth) { return depth < MinCodeSize ? MinCodeSize : depth; }

private:
    // Both directions: the codes of an initial code size, an empty bit
    // buffer and an empty table; resetTable empties the table only, as a
    // clear code does.
    void startCodes(int initialCodeSize);
    void resetTable();

    // Decoding.
    int readCode();
    bool nextByte(uint32_t& byte);
    void storeRow(const std::vector<uint8_t>& row);
    void putRow(const std::vector<uint8_t>& row, int targetRow);

    // Encoding.
    int takePixel();
    void putCode(int code);
    void flushBits();

    LEDataInputStream* input_ = nullptr;
    LEDataOutputStream* output_ = nullptr;
    FileFormat* owner_ = nullptr;
    ImageData* image_ = nullptr;
    const ImageData* source_ = nullptr;
    int initialCodeSize_ = 0;
    int codeWidth_ = 0;
    int clearCode_ = 0, endCode_ = 0, firstFreeCode_ = 0, nextFreeCode_ = 0, widthLimit_ = 0;
    bool interlaced_ = false;
    int interlacePass_ = 1, targetRow_ = 0;
    uint32_t bitBuffer_ = 0;
    int bitsInBuffer_ = 0;
    uint8_t subBlock_[256];
    int subBlockLength_ = 0, subBlockPos_ = 0;
    bool ended_ = false;
    // Encoder state.
    std::vector<LZWNode> nodes_;
    std::vector<uint8_t> sourceRow_;
    int sourceRowIndex_ = -1, sourceColumn_ = 0;
    std::vector<uint8_t> pending_;
};

}  // namespace kit::internal::image
