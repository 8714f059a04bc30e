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
    // Ten bits cover nearly every literal and distance code of real data in
    // one look-up, with a table (2 KiB) that stays in the first-level cache.
    static constexpr int fastBits = 10;
    static constexpr int maxSymbols = 288;

    // Builds the code from one length per symbol (0: symbol unused). Answers
    // false for a code that is over-subscribed, or incomplete with more than
    // one code (a lone one-bit code, and an empty code, are allowed, as the
    // deflate format's own encoders produce them).
    [[nodiscard]] bool build(const uint8_t* lengths, int n);

    // One look-up on the next bits of the stream (least significant bit
    // first): the symbol and the length of its code, or length 0 when the
    // code is longer than fastBits and is finished from `count`.
    struct Hit {
        int symbol;
        int length;
    };
    Hit lookup(uint64_t bits) const {
        const uint16_t e = fast[bits & ((1u << fastBits) - 1)];
        return {e & symbolMask, e >> lengthShift};
    }

    // fast[bits] = symbol | length << lengthShift, or 0 when the code is longer.
    static constexpr int lengthShift = 9;
    static constexpr int symbolMask = (1 << lengthShift) - 1;
    uint16_t fast[1 << fastBits];
    uint16_t count[maxBits + 1];
    uint16_t symbols[maxSymbols];
};

}  // namespace kit::internal::image
