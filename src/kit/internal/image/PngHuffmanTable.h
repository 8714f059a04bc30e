// One canonical Huffman code of a deflate block, as look-up tables.
//
// A first table indexed by the next `rootBits` bits of the stream answers
// every code of up to rootBits bits with one look-up; longer codes go on to
// a second table for their first rootBits bits, indexed by the bits after
// them. Each entry says what the code stands for already decoded: a literal
// byte (or two, see below), the base and extra-bit count of a length or
// distance, a symbol of the code-length code, or the end of the block.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kithelper/Object.h"

namespace kit::internal::image {

class PngHuffmanTable : public Object {
public:
    static constexpr int maxBits = 15;
    static constexpr int maxSymbols = 288;
    // First-table sizes by alphabet: ten bits answer nearly every
    // literal/length code of real data at once and leave room for two short
    // literals per look-up (eleven measured no faster and cost twice the
    // filling per block); distance codes are fewer and shorter. The tables
    // stay in the first-level cache. Fixed, so that a decoding loop can hold
    // the masks as constants.
    static constexpr int LiteralRootBits = 10, DistanceRootBits = 8, CodeLengthRootBits = 7;

    // What the symbols of a code stand for.
    enum class Alphabet {
        CodeLengths,  // symbols 0..18 as themselves
        LiteralLength,  // bytes, end of block, then lengths (286 and 287 invalid)
        Distance,  // distances (30 and 31 invalid)
    };

    // Bits of an entry: what it consumes (the code and, for lengths and
    // distances, the extra bits after it), the code's own length, flags,
    // and the value in the upper half.
    static constexpr uint32_t ConsumedMask = 0xFF;
    static constexpr int CodeLengthShift = 8;
    static constexpr uint32_t Literal = 1u << 12;
    // Two literals whose codes fit the first table together: the value
    // holds the first byte, then the second.
    static constexpr uint32_t LiteralPair = 1u << 13;
    // A code longer than rootBits: the value is where its second table
    // starts, the code-length field how many bits index it.
    static constexpr uint32_t Link = 1u << 14;
    // Not a literal, length or distance: the value says which.
    static constexpr uint32_t Special = 1u << 15;
    static constexpr int ValueShift = 16;
    enum class SpecialValue : uint32_t { EndOfBlock = 0, InvalidSymbol = 1, NoCode = 2 };

    static uint32_t consumed(uint32_t e) { return e & ConsumedMask; }
    static uint32_t codeLength(uint32_t e) { return (e >> CodeLengthShift) & 0xF; }
    static uint32_t value(uint32_t e) { return e >> ValueShift; }
    static SpecialValue special(uint32_t e) { return static_cast<SpecialValue>(value(e)); }
    // The length or distance of an entry that is one: its base plus the
    // extra bits that follow the code in `bits`.
    static uint32_t withExtraBits(uint32_t e, uint64_t bits) {
        return value(e) + static_cast<uint32_t>((bits & ((uint64_t(1) << consumed(e)) - 1)) >> codeLength(e));
    }

    // Builds the code from one length per symbol (0: symbol unused). Answers
    // false for a code that is over-subscribed, or incomplete with more than
    // one code (a lone one-bit code, and an empty code, are allowed, as the
    // deflate format's own encoders produce them); bit patterns no code
    // starts with decode to SpecialValue::NoCode.
    [[nodiscard]] bool build(const uint8_t* lengths, int n, Alphabet alphabet);

    // The entry for the next bits of the stream (least significant bit
    // first), second table included.
    uint32_t entry(uint64_t bits) const {
        const uint32_t e = entries_[bits & rootMask_];
        if (!(e & Link)) return e;
        return entries_[value(e) + ((bits >> rootBits_) & ((1u << codeLength(e)) - 1))];
    }
    // The first-table entry alone; a Link is for entry() or the caller.
    const uint32_t* entries() const { return entries_.data(); }
    int rootBits() const { return rootBits_; }
    uint32_t rootMask() const { return rootMask_; }

    // One symbol of the code-length code: the symbol and the length of its
    // code, or length 0 for bits no code starts with.
    struct Hit {
        int symbol;
        int length;
    };
    Hit lookup(uint64_t bits) const {
        const uint32_t e = entry(bits);
        if (e & Special) return {0, 0};
        return {static_cast<int>(value(e)), static_cast<int>(codeLength(e))};
    }

private:
    std::vector<uint32_t> entries_;
    int rootBits_ = 0;
    uint32_t rootMask_ = 0;
};

}  // namespace kit::internal::image
