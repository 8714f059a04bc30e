// One canonical Huffman code of a deflate block.
//
// Codes of up to fastBits bits are decoded with one table look-up on the
// next bits of the stream; longer codes are finished bit by bit against the
// number of codes of each length, which needs no further tables.
#pragma once

#include <cstdint>

#include "kit/kithelper/Object.h"

namespace kit::internal::image {

class PngHuffmanTable : public Object {
public:
    static constexpr int maxBits = 15;
    static constexpr int fastBits = 10;
    static constexpr int maxSymbols = 288;

    // Builds the code from one length per symbol (0: symbol unused). Answers
    // false for a code that is over-subscribed, or incomplete with more than
    // one code (a lone one-bit code, and an empty code, are allowed, as the
    // deflate format's own encoders produce them).
    bool build(const uint8_t* lengths, int n);

    // fast[bits] = symbol | length << 9, or 0 when the code is longer.
    uint16_t fast[1 << fastBits];
    uint16_t count[maxBits + 1];
    uint16_t symbols[maxSymbols];
};

}  // namespace kit::internal::image
