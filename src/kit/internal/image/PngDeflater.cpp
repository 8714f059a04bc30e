/*
 * Turns a byte array into a zlib stream: a two-byte header, one final deflate block with the fixed
 * Huffman codes, and the Adler-32 of the input. deflate points input_ at the caller's bytes and
 * calls compress. compress picks literals and matches with one step of lazy matching over the hash
 * chains of updateHashtable and findLongestMatch, and writes them through writeLiteral, writeMatch
 * and writeBits. Codes go out bit-reversed, as the bit buffer fills from its lowest bit while
 * deflate sends Huffman codes highest bit first.
 */
#include "kit/internal/image/PngDeflater.h"

#include <algorithm>

#include "kit/KIT.h"

namespace kit::internal::image {

namespace {

// Entries are {symbol, extra bits, min, max}, ascending and adjacent for findCode's binary search:
// length 20 lies in {269, 2, 19, 22} and goes out as symbol 269 with 20 - 19 = 1 in two extra
// bits.
const PngDeflater::Code lengthCodes[29] = {
    {257, 0, 3, 3},     {258, 0, 4, 4},     {259, 0, 5, 5},     {260, 0, 6, 6},     {261, 0, 7, 7},
    {262, 0, 8, 8},     {263, 0, 9, 9},     {264, 0, 10, 10},   {265, 1, 11, 12},   {266, 1, 13, 14},
    {267, 1, 15, 16},   {268, 1, 17, 18},   {269, 2, 19, 22},   {270, 2, 23, 26},   {271, 2, 27, 30},
    {272, 2, 31, 34},   {273, 3, 35, 42},   {274, 3, 43, 50},   {275, 3, 51, 58},   {276, 3, 59, 66},
    {277, 4, 67, 82},   {278, 4, 83, 98},   {279, 4, 99, 114},  {280, 4, 115, 130}, {281, 5, 131, 162},
    {282, 5, 163, 194}, {283, 5, 195, 226}, {284, 5, 227, 257}, {285, 0, 258, 258}};

const PngDeflater::Code distanceCodes[30] = {
    {0, 0, 1, 1},           {1, 0, 2, 2},          {2, 0, 3, 3},          {3, 0, 4, 4},
    {4, 1, 5, 6},           {5, 1, 7, 8},          {6, 2, 9, 12},         {7, 2, 13, 16},
    {8, 3, 17, 24},         {9, 3, 25, 32},        {10, 4, 33, 48},       {11, 4, 49, 64},
    {12, 5, 65, 96},        {13, 5, 97, 128},      {14, 6, 129, 192},     {15, 6, 193, 256},
    {16, 7, 257, 384},      {17, 7, 385, 512},     {18, 8, 513, 768},     {19, 8, 769, 1024},
    {20, 9, 1025, 1536},    {21, 9, 1537, 2048},   {22, 10, 2049, 3072},  {23, 10, 3073, 4096},
    {24, 11, 4097, 6144},   {25, 11, 6145, 8192},  {26, 12, 8193, 12288}, {27, 12, 12289, 16384},
    {28, 13, 16385, 24576}, {29, 13, 24577, 32768}};

struct Mirror {
    uint16_t t[256];
    Mirror() {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
            t[i] = static_cast<uint16_t>(r);
        }
    }
};
const Mirror mirror;

}  // namespace

// A b0 of 128 or more makes v negative and its C++ remainder negative, so hashSize is added to
// keep every bucket in 0..hashSize-1.
int PngDeflater::hash(uint8_t b0, uint8_t b1, uint8_t b2) {
    int32_t v = static_cast<int32_t>((static_cast<uint32_t>(b0) << 24) | (b1 << 16) | (b2 << 8));
    int h = v % hashSize;
    return h < 0 ? h + hashSize : h;
}

// Answers null when value lies outside every range, such as a length below 3.
const PngDeflater::Code* PngDeflater::findCode(int value, const Code* table, int n) {
    int low = -1, high = n;
    while (high - low > 1) {
        int middle = (low + high) / 2;
        if (value < table[middle].min)
            high = middle;
        else if (value > table[middle].max)
            low = middle;
        else
            return &table[middle];
    }
    return nullptr;
}

void PngDeflater::writeShortLE(int v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void PngDeflater::writeIntBE(uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) bytes_.push_back(static_cast<uint8_t>(v >> s));
}

// count is at most 16 and value must fit in it: bitCount_ stays below 16 between calls, so the
// buffer never holds more than 31 bits.
void PngDeflater::writeBits(uint32_t value, int count) {
    bitBuffer_ |= value << bitCount_;
    bitCount_ += count;
    if (bitCount_ >= 16) {
        bytes_.push_back(static_cast<uint8_t>(bitBuffer_));
        bytes_.push_back(static_cast<uint8_t>(bitBuffer_ >> 8));
        bitBuffer_ >>= 16;
        bitCount_ -= 16;
    }
}

void PngDeflater::alignToByte() {
    if (bitCount_ > 0) bytes_.push_back(static_cast<uint8_t>(bitBuffer_));
    if (bitCount_ > 8) bytes_.push_back(static_cast<uint8_t>(bitBuffer_ >> 8));
    bitBuffer_ = 0;
    bitCount_ = 0;
}

// Bytes 0 to 143 have the 8-bit codes 48 to 191; bytes 144 to 255 have 9-bit codes that are a 1
// followed by b, so the reversal is mirror.t[b] doubled with the 1 as lowest bit. Example: 144
// gives 9 × 2 + 1 = 19.
void PngDeflater::writeLiteral(uint8_t b) {
    if (b <= 143)
        writeBits(mirror.t[b + 48], 8);
    else
        writeBits(mirror.t[b] * 2u + 1, 9);
}

void PngDeflater::writeMatch(int length, int distance) {
    while (length > 0) {
        // At most 258 a piece, and never a rest of 1 or 2, which no length
        // code can carry: 259 and 260 go as 256 or 257, then 3.
        int part = length >= 261 ? 258 : (length == 259 || length == 260) ? length - 3 : length;
        // length must be at least 3, so part lies in 3..258 and the look-up finds an entry.
        // Symbols 280 and up have 8-bit codes from 192 (code - 88); 256 to 279 have 7-bit codes,
        // reversed as 8 bits after doubling.
        const Code* lc = findCode(part, lengthCodes, 29);
        if (lc->code >= 280)
            writeBits(mirror.t[lc->code - 88], 8);
        else
            writeBits(mirror.t[2 * (lc->code - 256)], 7);
        if (lc->extraBits) writeBits(static_cast<uint32_t>(part - lc->min), lc->extraBits);
        const Code* dc = findCode(distance, distanceCodes, 30);
        // Times 8 puts the five code bits at the top of the byte, so their 8-bit reversal lands in
        // the low five.
        writeBits(mirror.t[8 * dc->code], 5);
        if (dc->extraBits) writeBits(static_cast<uint32_t>(distance - dc->min), dc->extraBits);
        length -= part;
    }
}

// Each position must be passed once and in increasing order: an older_ slot is reused every
// windowSize positions.
void PngDeflater::updateHashtable(int from, int to) {
    for (int i = from; i < to && i + 3 <= inputLength_; ++i) {
        int h = hash(input_[i], input_[i + 1], input_[i + 2]);
        older_[i % windowSize] = head_[h];
        head_[h] = i;
        lastHashed_ = i;
    }
}

PngDeflater::Match PngDeflater::findLongestMatch(int position, int bucket) const {
    Match best;
    int counted = 0;
    // Ends at the -1 of an empty link, and at any position more than windowSize behind
    // lastHashed_, whose older_ slot a newer position has reused.
    for (int c = head_[bucket]; c > 0 && c > lastHashed_ - windowSize; c = older_[c % windowSize]) {
        int distance = position - c;
        if (distance >= windowSize) break;  // older entries are farther still
        // The first byte needs no comparison: in one bucket, equal second and
        // third bytes imply an equal first byte.
        int length = 1;
        while (position + length < inputLength_ && input_[position + length] == input_[c + length]) ++length;
        // Only a strictly longer match replaces the best, so of equal lengths the newest, nearest
        // candidate stays.
        if (length >= 3) {
            if (length > best.length) best = {length, distance};
            if (++counted == 32) break;  // bounds the work per position on repetitive data
        }
    }
    if (best.length >= 3 && best.distance >= 1 && best.distance <= windowSize) return best;
    return {};
}

// One step of lazy matching: a match is held as pending and replaced by the next position's match,
// after a literal for its first byte, only when that one is at least two bytes longer. Example:
// pending 3 at p and 5 at p + 1 give a literal, then the 5; 4 at p + 1 sends the 3.
void PngDeflater::compress() {
    head_.assign(hashSize, -1);
    older_.assign(windowSize, -1);
    lastHashed_ = -1;
    writeBits(1, 1);  // final block
    writeBits(1, 2);  // fixed codes
    if (inputLength_ > 0) {
        // The first byte has nothing before it to match and is never hashed.
        writeLiteral(input_[0]);
        int position = 1;
        Match pending;
        int pendingPosition = 0;
        // position is pendingPosition + 1 here, and both are already hashed (or too near the end
        // to be), so hashing resumes after them up to the match's end.
        auto emitPending = [&] {
            writeMatch(pending.length, pending.distance);
            int end = pendingPosition + pending.length;
            updateHashtable(position + 1, end);
            position = end;
            pending = {};
        };
        while (position < inputLength_) {
            if (inputLength_ - position < 3) {
                if (pending.length > 0) {
                    emitPending();
                } else {
                    writeLiteral(input_[position]);
                    ++position;
                }
                continue;
            }
            Match m = findLongestMatch(position, hash(input_[position], input_[position + 1], input_[position + 2]));
            updateHashtable(position, position + 1);
            if (m.length > 0 && pending.length < 0) {
                pending = m;
                pendingPosition = position;
                ++position;
            } else if (m.length > 0) {
                if (pending.length + 1 < m.length) {
                    writeLiteral(input_[pendingPosition]);
                    pending = m;
                    pendingPosition = position;
                    ++position;
                } else {
                    emitPending();
                }
            } else if (pending.length > 0) {
                emitPending();
            } else {
                writeLiteral(input_[position]);
                ++position;
            }
        }
    }
    writeBits(0, 7);  // end of block
    alignToByte();
}

void PngDeflater::compressLiteralsOnly() {
    writeBits(1, 1);
    writeBits(1, 2);
    for (int i = 0; i < inputLength_; ++i) writeLiteral(input_[i]);
    writeBits(0, 7);
    alignToByte();
}

// Writes whole bytes, so no bits may wait in the bit buffer. The do-while writes one empty final
// block for empty input; 70000 bytes go as 65535, then a final 4465.
void PngDeflater::storeBlocks() {
    int at = 0;
    do {
        int n = std::min(65535, inputLength_ - at);
        bytes_.push_back(at + n == inputLength_ ? 1 : 0);
        writeShortLE(n);
        writeShortLE(n ^ 0xFFFF);
        bytes_.insert(bytes_.end(), input_ + at, input_ + at + n);
        at += n;
    } while (at < inputLength_);
}

std::vector<uint8_t> PngDeflater::deflate(const std::vector<uint8_t>& data) {
    // Positions are int: a longer input would be cut, not compressed.
    if (data.size() > static_cast<size_t>(INT32_MAX)) KIT::error(KIT::ERROR_INVALID_IMAGE);
    // The caller's array is read only during this call: the pointer to it
    // is let go however the call ends.
    struct Release {
        PngDeflater& d;
        ~Release() {
            d.input_ = nullptr;
            d.inputLength_ = 0;
        }
    } release{*this};
    input_ = data.data();
    inputLength_ = static_cast<int>(data.size());
    bytes_.clear();
    bytes_.reserve(1024);
    // 0x78 0x9C: deflate with a 32K window; as a big-endian number 30876 = 31 × 996, the multiple
    // of 31 the zlib header check needs.
    bytes_.push_back(0x78);
    bytes_.push_back(0x9C);
    uint32_t s1 = 1, s2 = 0;
    for (uint8_t b : data) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    compress();
    writeIntBE((s2 << 16) | s1);
    return std::move(bytes_);
}

}  // namespace kit::internal::image
