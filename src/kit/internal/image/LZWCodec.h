// The LZW coding of GIF image data: variable-width codes (at most 12 bits)
// packed least significant bit first into data sub-blocks of at most 255
// bytes, with a clear code 2^n and an end code 2^n + 1 for a code size n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    // The decoder keeps at most this many pixels of an image's data at
    // once (the whole image up to this size); a larger image is decoded
    // through a window that moves along it.
    static constexpr size_t WindowPixels = size_t(1) << 20;
    // Bytes past an image's pixels (taken as one stream, row after row)
    // that the decoder may write when it decodes them where they go: a
    // string is written before it is checked against the end, and its copy
    // may run up to 15 bytes past it.
    static constexpr size_t WriteSlack = TableSize + 16;
    // Data bytes in each full sub-block the encoder writes: one less than a
    // sub-block can hold, the layout this writer has always produced (every
    // reader takes any length up to 255).
    static constexpr int EncodedBlockBytes = 254;

    // The order of the rows in the data: top to bottom, or the four passes
    // of an interlaced image.
    enum class Rows { Sequential, Interlaced };

    // Decodes the sub-blocks that follow the code-size byte into `image`
    // (allocated and zero-filled by the caller; rows the data does not
    // reach stay zero). A row is stored as soon as its last pixel is
    // decoded; data that ends inside a row stores that row with the
    // previous row's pixels after the decoded ones. An 8-bit image not
    // interlaced whose data is at least WriteSlack bytes longer than its
    // pixels is decoded there, as one stream, its rows then moved to their
    // places (where nobody sees them before the end); its data is cut back
    // to its rows after. Code sizes
    // outside MinCodeSize..MaxCodeSize, and codes that would chain in a
    // cycle, are an invalid image. Answers how many of the image's pixels
    // the data reached (the rows an interlaced image repeats while its
    // first passes come in are not counted).
    size_t decodeImage(LEDataInputStream& input, FileFormat& owner, ImageData& image, Rows rows, int initialCodeSize);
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

    // Decoding. The pixels go to a window over the image's pixel stream,
    // where every table entry's string has already been written once, so a
    // code costs one copy (a short string is copied from the table itself).
    // Data that breaks this (a code beyond the next free one, a string
    // chained through stale entries, pixels past the image) is decoded from
    // there on by the careful decoder, which follows each code's prefix
    // chain and writes pixel by pixel, exactly as the data asks.
    // 11 bytes an entry: an image that uses few codes writes few of its
    // pages.
    struct DecodeTable {
        // Each entry as the format defines it: its prefix code and last pixel.
        uint16_t prefix[TableSize];
        uint8_t suffix[TableSize];
        // The entry's first pixels and short length, or for a longer string
        // its first pixel, length and where it is in the window (see
        // longHead).
        uint64_t head[TableSize];
    };
    // Where the careful decoder starts: at `code`, which is the first code
    // of the data, the first after a clear code, or any other.
    enum class Expect { First, AfterClear, Any };
    // The state the careful decoder takes over, when it has to.
    struct Handover {
        bool pending = false;
        int code = 0;
        Expect expect = Expect::Any;
        int oc = 0, fc = 0;
    };
    Handover decodeFast();
    void decodeCarefully(const Handover& from);
    size_t nextStop() const;
    size_t slideWindow(size_t from, size_t pos, int nextFree);
    void flushRows(size_t pos);
    void rowFromWindow(size_t pos);
    bool nextSubBlock();
    // Past the end code: the rest of the image's data up to its terminator.
    void skipRestOfData();
    int readCode();
    bool nextByte(uint32_t& byte);
    void storeRow(const uint8_t* row);
    void putRow(const uint8_t* row, int targetRow);
    // The rows the fast decoder stored in the image as one stream, to their
    // places; what it wrote past them cleared.
    void spreadRows();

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
    // Bits not yet taken, least significant first (the decoder keeps up to
    // 63 of them).
    uint64_t bitBuffer_ = 0;
    int bitsInBuffer_ = 0;
    uint8_t subBlock_[256];
    int subBlockLength_ = 0, subBlockPos_ = 0;
    bool ended_ = false;
    // Decoder state: the table, the window (pixels windowBase_ .. windowBase_
    // + windowSize_ of the stream), the rows stored so far, and the row the
    // careful decoder fills.
    struct DecodeScratch {
        DecodeTable table;
        std::unique_ptr<uint8_t[]> window;
        size_t windowCapacity = 0;
    };
    std::unique_ptr<DecodeScratch> scratch_;
    DecodeTable* table_ = nullptr;
    uint8_t* window_ = nullptr;
    size_t windowBase_ = 0, windowSize_ = 0, pixelCount_ = 0;
    // Whether the window is the image's own rows; where the fast decoder
    // stopped in the pixel stream.
    bool inPlace_ = false;
    // Whether the rows stored so far still lie one after the other at the
    // image's start, to be moved to their places (padded rows decoded in
    // place).
    bool rowsInStream_ = false;
    size_t fastEnd_ = 0;
    size_t rowsStored_ = 0;
    // Rows of pixels the data made, whole or in part (storeRow's calls).
    size_t rowsDecoded_ = 0;
    std::vector<uint8_t> row_;
    int rowFill_ = 0;
    // Encoder state.
    std::vector<LZWNode> nodes_;
    std::vector<uint8_t> sourceRow_;
    int sourceRowIndex_ = -1, sourceColumn_ = 0;
    std::vector<uint8_t> pending_;
};

}  // namespace kit::internal::image
