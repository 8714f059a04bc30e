#include "kit/internal/image/PngHuffmanTable.h"

#include <algorithm>
#include <cstring>

namespace kit::internal::image {

namespace {

const uint16_t lengthBases[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
                                  // clang-format off
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// clang-format on
const uint8_t lengthExtraBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t distanceBases[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
                                    // clang-format off
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
// clang-format on
const uint8_t distanceExtraBits[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Literal/length symbols: bytes below, lengths from here.
constexpr int EndOfBlockSymbol = 256, FirstLengthSymbol = 257;

constexpr int literalRootBits = PngHuffmanTable::LiteralRootBits;
constexpr int distanceRootBits = PngHuffmanTable::DistanceRootBits;
constexpr int codeLengthRootBits = PngHuffmanTable::CodeLengthRootBits;

uint32_t specialEntry(PngHuffmanTable::SpecialValue v, uint32_t length) {
    return PngHuffmanTable::Special | length << PngHuffmanTable::CodeLengthShift | length |
           static_cast<uint32_t>(v) << PngHuffmanTable::ValueShift;
}

// What symbol s with a code of `length` bits decodes to.
uint32_t symbolEntry(int s, uint32_t length, PngHuffmanTable::Alphabet alphabet) {
    using T = PngHuffmanTable;
    const auto plain = [&](uint32_t value, uint32_t extra) {
        return value << T::ValueShift | length << T::CodeLengthShift | (length + extra);
    };
    switch (alphabet) {
    case T::Alphabet::CodeLengths: break;
    case T::Alphabet::LiteralLength:
        if (s < EndOfBlockSymbol) return plain(static_cast<uint32_t>(s), 0) | T::Literal;
        if (s == EndOfBlockSymbol) return specialEntry(T::SpecialValue::EndOfBlock, length);
        // 286 and 287: in the fixed code, but never valid
        if (s - FirstLengthSymbol >= 29) return specialEntry(T::SpecialValue::InvalidSymbol, length);
        return plain(lengthBases[s - FirstLengthSymbol], lengthExtraBits[s - FirstLengthSymbol]);
    case T::Alphabet::Distance:
        if (s >= 30) return specialEntry(T::SpecialValue::InvalidSymbol, length);  // 30 and 31: likewise
        return plain(distanceBases[s], distanceExtraBits[s]);
    }
    return plain(static_cast<uint32_t>(s), 0);
}

// The low `length` bits of code in the opposite order: codes are sent most
// significant bit first, the bit reader delivers least significant first.
struct Reversal {
    uint8_t bytes[256];
    constexpr Reversal() : bytes() {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
            bytes[i] = static_cast<uint8_t>(r);
        }
    }
};
constexpr Reversal reversal;

uint32_t reversed(uint32_t code, int length) {
    const uint32_t r = static_cast<uint32_t>(reversal.bytes[code & 0xFF]) << 8 | reversal.bytes[(code >> 8) & 0xFF];
    return r >> (16 - length);
}

}  // namespace

bool PngHuffmanTable::build(const uint8_t* lengths, int n, Alphabet alphabet) {
    uint16_t count[maxBits + 1] = {};
    for (int s = 0; s < n; ++s) {
        if (lengths[s] > maxBits) return false;
        ++count[lengths[s]];
    }
    const int used = n - count[0];
    int left = 1;
    int longest = 0;
    for (int len = 1; len <= maxBits; ++len) {
        left <<= 1;
        left -= count[len];
        if (left < 0) return false;  // over-subscribed
        if (count[len]) longest = len;
    }
    if (left > 0 && !(used <= 1 && longest <= 1)) return false;  // incomplete

    rootBits_ = alphabet == Alphabet::LiteralLength ? literalRootBits
                : alphabet == Alphabet::Distance    ? distanceRootBits
                                                    : codeLengthRootBits;
    rootMask_ = (1u << rootBits_) - 1;
    const int root = rootBits_;

    // Symbols ordered by code length, then by value: the canonical order,
    // in which each code is the one before it plus one.
    uint16_t symbols[maxSymbols];
    uint16_t offs[maxBits + 2];
    offs[1] = 0;
    for (int len = 1; len <= maxBits; ++len) offs[len + 1] = static_cast<uint16_t>(offs[len] + count[len]);
    for (int s = 0; s < n; ++s)
        if (lengths[s]) symbols[offs[lengths[s]]++] = static_cast<uint16_t>(s);

    // Codes longer than the first table share a second table per run of
    // their first `root` bits (runs are consecutive in canonical order); a
    // second table is as large as its longest code needs.
    struct Code {
        uint32_t code;
        int length;
        int symbol;
    };
    Code codes[maxSymbols];
    int codeCount = 0;
    {
        uint32_t code = 0;
        int idx = 0;
        for (int len = 1; len <= maxBits; ++len) {
            for (int k = 0; k < count[len]; ++k, ++idx, ++code) codes[codeCount++] = {code, len, symbols[idx]};
            code <<= 1;
        }
    }
    size_t size = size_t(1) << root;
    struct Run {
        uint32_t prefix;
        int bits;
        size_t start;
    };
    Run runs[maxSymbols];
    int runCount = 0;
    for (int i = 0; i < codeCount; ++i) {
        if (codes[i].length <= root) continue;
        const uint32_t prefix = codes[i].code >> (codes[i].length - root);
        if (runCount && runs[runCount - 1].prefix == prefix) {
            runs[runCount - 1].bits = std::max(runs[runCount - 1].bits, codes[i].length - root);
        } else {
            runs[runCount++] = {prefix, codes[i].length - root, 0};
        }
    }
    for (int r = 0; r < runCount; ++r) {
        runs[r].start = size;
        size += size_t(1) << runs[r].bits;
    }
    entries_.resize(size);
    const size_t rootSize = size_t(1) << root;
    const uint32_t noCode = specialEntry(SpecialValue::NoCode, 0);
    if (left > 0) std::fill(entries_.begin() + static_cast<std::ptrdiff_t>(rootSize), entries_.end(), noCode);

    // The first table grows from one entry: the first 2^len entries hold
    // every code of up to len bits, so doubling them (a copy) and writing
    // each code of len + 1 bits once gives the next size. Each code is
    // written once instead of at every index that starts with it, with no
    // loop whose length changes from code to code.
    entries_[0] = noCode;
    int next = 0;  // the next code, in canonical order
    for (int len = 1; len <= root; ++len) {
        const size_t half = size_t(1) << (len - 1);
        std::copy_n(entries_.begin(), half, entries_.begin() + static_cast<std::ptrdiff_t>(half));
        for (; next < codeCount && codes[next].length == len; ++next)
            entries_[reversed(codes[next].code, len)] =
                symbolEntry(codes[next].symbol, static_cast<uint32_t>(len), alphabet);
    }
    // Longer codes: a link in the first table, and their entries in their
    // run's second table.
    for (int run = 0; next < codeCount; ++next) {
        const Code& c = codes[next];
        const uint32_t prefix = c.code >> (c.length - root);
        while (runs[run].prefix != prefix) ++run;
        const Run& r = runs[run];
        entries_[reversed(prefix, root)] =
            Link | static_cast<uint32_t>(r.bits) << CodeLengthShift | static_cast<uint32_t>(r.start) << ValueShift;
        const int rest = c.length - root;
        const uint32_t e = symbolEntry(c.symbol, static_cast<uint32_t>(c.length), alphabet);
        for (uint32_t at = reversed(c.code, rest); at < (1u << r.bits); at += 1u << rest) entries_[r.start + at] = e;
    }

    if (alphabet == Alphabet::LiteralLength) {
        // Two literals in one entry where both codes fit the first table:
        // the entries whose bits start with the first code and go on with
        // the second. Codes come shortest first, so the second codes that
        // fit after a first one are a run from the start.
        for (int i = 0; i < codeCount && codes[i].length < root; ++i) {
            const Code& first = codes[i];
            if (first.symbol >= EndOfBlockSymbol) continue;
            const uint32_t r1 = reversed(first.code, first.length);
            for (int j = 0; j < codeCount && first.length + codes[j].length <= root; ++j) {
                const Code& second = codes[j];
                if (second.symbol >= EndOfBlockSymbol) continue;
                const uint32_t both = static_cast<uint32_t>(first.length + second.length);
                const uint32_t e = Literal | LiteralPair |
                                   static_cast<uint32_t>(first.symbol | second.symbol << 8) << ValueShift |
                                   static_cast<uint32_t>(first.length) << CodeLengthShift | both;
                for (uint32_t at = r1 | reversed(second.code, second.length) << first.length; at <= rootMask_;
                     at += 1u << both)
                    entries_[at] = e;
            }
        }
    }
    return true;
}

}  // namespace kit::internal::image
