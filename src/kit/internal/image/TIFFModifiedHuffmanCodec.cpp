/*
 * Decodes modified Huffman coded bilevel rows. decode resets the source and destination cursors
 * and calls decodeRow for each row. decodeRow alternates white and black runs from decodeRunLength
 * until the row's width is reached, and setNextBits writes each run. decodeRunLength matches codes
 * against a Lookup table built once for each colour, taking bits through getNextBit. All decoding
 * state lives in members that decode resets, so each call starts fresh.
 */
#include "kit/internal/image/TIFFModifiedHuffmanCodec.h"

#include <array>
#include <vector>

#include "kit/internal/image/FileFormat.h"

namespace kit::internal::image {

namespace {

// A code as a string of '0' and '1' characters, with its run length; a run of -1 is the
// end-of-line code.
struct Code {
    const char* bits;
    int run;
};

// ITU-T T.4 one-dimensional codes: terminating 0-63, make-up 64-1728, then
// the extended make-up codes and end-of-line shared by both colours.
constexpr Code whiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},         {"1011", 4},
    {"1100", 5},         {"1110", 6},         {"1111", 7},         {"10011", 8},        {"10100", 9},
    {"00111", 10},       {"01000", 11},       {"001000", 12},      {"000011", 13},      {"110100", 14},
    {"110101", 15},      {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},     {"0101000", 24},
    {"0101011", 25},     {"0010011", 26},     {"0100100", 27},     {"0011000", 28},     {"00000010", 29},
    {"00000011", 30},    {"00011010", 31},    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},
    {"00010100", 35},    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},    {"00101101", 44},
    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},    {"00001011", 48},    {"01010010", 49},
    {"01010011", 50},    {"01010100", 51},    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},
    {"01011000", 55},    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},    {"11011", 64},
    {"10010", 128},      {"010111", 192},     {"0110111", 256},    {"00110110", 320},   {"00110111", 384},
    {"01100100", 448},   {"01100101", 512},   {"01101000", 576},   {"01100111", 640},   {"011001100", 704},
    {"011001101", 768},  {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};

constexpr Code blackCodes[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64},
    {"000011001000", 128},
    {"000011001001", 192},
    {"000001011011", 256},
    {"000000110011", 320},
    {"000000110100", 384},
    {"000000110101", 448},
    {"0000001101100", 512},
    {"0000001101101", 576},
    {"0000001001010", 640},
    {"0000001001011", 704},
    {"0000001001100", 768},
    {"0000001001101", 832},
    {"0000001110010", 896},
    {"0000001110011", 960},
    {"0000001110100", 1024},
    {"0000001110101", 1088},
    {"0000001110110", 1152},
    {"0000001110111", 1216},
    {"0000001010010", 1280},
    {"0000001010011", 1344},
    {"0000001010100", 1408},
    {"0000001010101", 1472},
    {"0000001011010", 1536},
    {"0000001011011", 1600},
    {"0000001100100", 1664},
    {"0000001100101", 1728},
};

// These are added to both colours' tables; the last one's run of -1 equals EndOfLine.
constexpr Code sharedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560}, {"000000000001", -1},
};

// The longest code in the tables has 13 bits.
constexpr int MaxCodeLength = 13;
// Kept apart from EndOfLine (-1) and from every run length (0 or more).
constexpr int NoCode = -2;

// Run length by (length, code) for each colour; NoCode where none matches.
struct Lookup {
    // byLength[l] has 2^l slots indexed by the code's value as an l-bit number, so a lookup is two
    // indexings; a table holds 16383 ints in all.
    std::array<std::vector<int>, MaxCodeLength + 1> byLength;
    // Bits read before the first lookup: no code of the colour is shorter (white 4, black 2).
    int initialLength;

    template <size_t N>
    Lookup(const Code (&codes)[N], int initial) : initialLength(initial) {
        for (int l = 0; l <= MaxCodeLength; ++l) byLength[l].assign(size_t(1) << l, NoCode);
        auto add = [&](const Code& c) {
            int length = 0, value = 0;
            // Bits are taken most significant first: "0111" gives length 4, value 7. Keying by
            // length as well keeps black "010" (run 1) and "0010" (run 6) apart, though both have
            // value 2.
            for (const char* p = c.bits; *p; ++p, ++length) value = value * 2 + (*p - '0');
            byLength[length][value] = c.run;
        };
        for (const Code& c : codes) add(c);
        for (const Code& c : sharedCodes) add(c);
    }
};

const Lookup& lookup(bool white) {
    // Built on first use and kept for the program's life.
    static const Lookup w(whiteCodes, 4), b(blackCodes, 2);
    return white ? w : b;
}

}  // namespace

int TIFFModifiedHuffmanCodec::decode(std::span<const uint8_t> src, std::span<uint8_t> dest, int offset, int rowSize,
                                     int rowCount, RowStart rowStart) {
    src_ = src;
    dest_ = dest;
    byteOffsetSrc_ = 0;
    bitOffsetSrc_ = 0;
    // Writing begins at byte `offset`, bit 0.
    byteOffsetDest_ = static_cast<size_t>(offset);
    bitOffsetDest_ = 0;
    rowSize_ = rowSize;
    // A zero or negative count still resets the cursors, then answers 0.
    if (rowCount <= 0) return 0;
    for (int row = 0; row < rowCount; ++row) {
        // False when an end of line is followed only by padding: the strip ends early and the rows
        // written so far stay.
        if (!decodeRow()) break;
        // Each row ends on a byte boundary: a row of 10 pixels leaves bit offset 2, so writing
        // moves to the next byte.
        if (bitOffsetDest_ > 0) {
            ++byteOffsetDest_;
            bitOffsetDest_ = 0;
        }
        // Byte-aligned rows skip the unread rest of the current source byte.
        if (rowStart == RowStart::ByteAligned && bitOffsetSrc_ > 0) {
            ++byteOffsetSrc_;
            bitOffsetSrc_ = 0;
        }
    }
    // Bits past dest's end move the cursor without being stored, so the cursor is clamped to
    // dest's size: offset 0, dest of 4 bytes and cursor at 6 answer 4.
    return static_cast<int>(std::min(byteOffsetDest_, dest_.size()) - static_cast<size_t>(offset));
}

bool TIFFModifiedHuffmanCodec::decodeRow() {
    // Every row starts white; a row that starts black is coded with a white run of 0 first.
    isWhite_ = true;
    int64_t done = 0;
    while (done < rowSize_) {
        const int run = decodeRunLength();
        if (run < 0) return false;
        // White is written as 0 bits, black as 1.
        setNextBits(isWhite_ ? 0 : 1, run);
        done += run;
        isWhite_ = !isWhite_;
    }
    return true;
}

int TIFFModifiedHuffmanCodec::decodeRunLength() {
    const Lookup& table = lookup(isWhite_);
    int total = 0;
    for (;;) {
        int code = 0, length = 0;
        // Reads the colour's shortest code length, then one bit more at a time until a code
        // matches; black "0011" fails at 2 and 3 bits and matches at 4, run 5.
        for (; length < table.initialLength; ++length) code = code * 2 + getNextBit();
        int run = table.byLength[length][code];
        while (run == NoCode && length < MaxCodeLength) {
            code = code * 2 + getNextBit();
            run = table.byLength[++length][code];
        }
        // No code of up to 13 bits matched.
        if (run == NoCode) invalidImage();
        // Any other end-of-line code is skipped: the next code is read with the same colour and
        // total.
        if (run == EndOfLine) {
            // Only padding after it: the strip is done. An end of line that
            // merely reaches into the last byte still has a row behind it.
            if (restIsPadding()) return -1;
            continue;
        }
        // Make-up codes may follow one another; a sum that overflows is damage.
        if (total > INT32_MAX - run) invalidImage();
        total += run;
        // Runs of 64 or more are make-up codes and need a terminating code after them: white
        // "11011" (64) and then "0111" (2) give 66.
        if (run < 64) return total;
    }
}

bool TIFFModifiedHuffmanCodec::restIsPadding() const {
    // With the source used up, the rest counts as padding.
    if (byteOffsetSrc_ >= src_.size()) return true;
    // The mask keeps the current byte's unread bits: at bit offset 3 it is 0x1F.
    if ((src_[byteOffsetSrc_] & (0xFF >> bitOffsetSrc_)) != 0) return false;
    for (size_t i = byteOffsetSrc_ + 1; i < src_.size(); ++i)
        if (src_[i] != 0) return false;
    return true;
}

int TIFFModifiedHuffmanCodec::getNextBit() {
    if (byteOffsetSrc_ >= src_.size()) invalidImage();  // the strip ends inside a code
    // Bits are read most significant first in each byte.
    const int bit = (src_[byteOffsetSrc_] >> (7 - bitOffsetSrc_)) & 1;
    if (++bitOffsetSrc_ == 8) {
        bitOffsetSrc_ = 0;
        ++byteOffsetSrc_;
    }
    return bit;
}

void TIFFModifiedHuffmanCodec::setNextBits(int value, int64_t count) {
    // Runs past the end of the image are dropped, not written.
    auto setBit = [&] {
        // Bits beyond dest are counted but not stored, so the cursor still reaches where the image
        // would end.
        if (byteOffsetDest_ < dest_.size()) {
            const uint8_t mask = static_cast<uint8_t>(1 << (7 - bitOffsetDest_));
            dest_[byteOffsetDest_] = value ? (dest_[byteOffsetDest_] | mask) : (dest_[byteOffsetDest_] & ~mask);
        }
        if (++bitOffsetDest_ == 8) {
            bitOffsetDest_ = 0;
            ++byteOffsetDest_;
        }
    };
    // Fills the rest of a partly written byte bit by bit before storing whole bytes.
    while (count > 0 && bitOffsetDest_ != 0) {
        setBit();
        --count;
    }
    // Whole bytes are stored at once while they lie within dest.
    for (; count >= 8 && byteOffsetDest_ < dest_.size(); count -= 8, ++byteOffsetDest_)
        dest_[byteOffsetDest_] = value ? 0xFF : 0;
    // Whole bytes beyond dest only move the cursor: 20 bits on an aligned cursor past the end
    // advance 2 bytes and leave 4 bits for the loop below.
    byteOffsetDest_ += static_cast<size_t>(count / 8);
    count %= 8;
    while (count-- > 0) setBit();
}

}  // namespace kit::internal::image
