#include "kit/internal/image/PngLzBlockReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <source_location>

#include "kit/internal/image/PngDecodingDataStream.h"
#include "kit/internal/image/Processor.h"

namespace kit::internal::image {

namespace {

const uint8_t codeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The two bits after a block's final flag.
enum class BlockType : uint32_t { Stored = 0, Fixed = 1, Dynamic = 2 };
// Symbols of the code-length code above the lengths 0..15 themselves.
enum CodeLengthSymbol : int { RepeatPrevious = 16, RepeatZeroShort = 17, RepeatZeroLong = 18 };
// The literal/length symbol that ends a block.
constexpr int EndOfBlock = 256;

// The error names the check that failed, not this helper.
[[noreturn]] void fail(std::source_location where = std::source_location::current()) {
    PngDecodingDataStream::fail(where);
}

// Matches far enough back and away from the end of the output are copied
// in chunks of this many bytes (one vector register).
constexpr size_t CopyChunk = 16;

}  // namespace

const PngHuffmanTables& PngHuffmanTables::fixedTables() {
    static const PngHuffmanTables tables = [] {
        PngHuffmanTables t;
        uint8_t lengths[288];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        // The fixed codes are complete.
        (void)t.literalTable.build(lengths, 288, PngHuffmanTable::Alphabet::LiteralLength);
        std::memset(lengths, 5, 32);
        (void)t.distanceTable.build(lengths, 32, PngHuffmanTable::Alphabet::Distance);
        return t;
    }();
    return tables;
}

void PngHuffmanTables::dynamicTables(PngDecodingDataStream& s, PngHuffmanTables& into) {
    int hlit = static_cast<int>(s.readBits(5)) + 257;
    int hdist = static_cast<int>(s.readBits(5)) + 1;
    int hclen = static_cast<int>(s.readBits(4)) + 4;
    uint8_t clLengths[19] = {};
    for (int i = 0; i < hclen; ++i) clLengths[codeLengthOrder[i]] = static_cast<uint8_t>(s.readBits(3));
    PngHuffmanTable cl;
    if (!cl.build(clLengths, 19, PngHuffmanTable::Alphabet::CodeLengths)) fail();

    // Literal/length and distance lengths form one sequence; a repeat may
    // run from the first part into the second but never past the end, and
    // there is nothing to repeat before the first length.
    uint8_t lengths[288 + 32] = {};
    int total = hlit + hdist;
    int n = 0;
    while (n < total) {
        const PngHuffmanTable::Hit hit = cl.lookup(s.peekBits());
        // Code-length codes are at most 7 bits: a valid one is always in the fast table.
        if (hit.length == 0) fail();
        s.consume(hit.length);
        const int sym = hit.symbol;
        if (sym < RepeatPrevious) {
            lengths[n++] = static_cast<uint8_t>(sym);
            continue;
        }
        int rep;
        uint8_t val = 0;
        if (sym == RepeatPrevious) {
            if (n == 0) fail();
            val = lengths[n - 1];
            rep = 3 + static_cast<int>(s.readBits(2));
        } else if (sym == RepeatZeroShort) {
            rep = 3 + static_cast<int>(s.readBits(3));
        } else {  // RepeatZeroLong
            rep = 11 + static_cast<int>(s.readBits(7));
        }
        if (n + rep > total) fail();
        std::memset(lengths + n, val, rep);
        n += rep;
    }
    if (lengths[EndOfBlock] == 0) fail();  // a block needs its end-of-block code
    if (!into.literalTable.build(lengths, hlit, PngHuffmanTable::Alphabet::LiteralLength)) fail();
    if (!into.distanceTable.build(lengths + hlit, hdist, PngHuffmanTable::Alphabet::Distance)) fail();
}

namespace {

using H = PngHuffmanTable;

uint64_t load64(const uint8_t* b) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];  // one unaligned load on x86
    return v;
}

// Copies a match of len bytes from dist back to p, after every check;
// answers where the output goes on.
inline uint8_t* copyMatch(uint8_t* p, const uint8_t* start, const uint8_t* end, size_t len, size_t dist,
                          size_t windowSize) {
    if (dist > windowSize) fail();
    if (len > static_cast<size_t>(end - p)) fail();
    const size_t have = static_cast<size_t>(p - start);
    if (dist > have) {
        // A distance past the first byte, but within the window, reads
        // zeros instead of failing: files that rely on it keep decoding
        // as they always have here (zlib refuses them).
        const size_t z = std::min(len, dist - have);
        std::memset(p, 0, z);
        p += z;
        len -= z;
    }
    const uint8_t* src = p - dist;
    if (dist >= CopyChunk && static_cast<size_t>(end - p) >= len + CopyChunk) {
        // Whole chunks, the last one running past the match into bytes
        // that later output overwrites; each chunk reads only bytes
        // written before it.
        uint8_t* const stop = p + len;
        while (p < stop) {
            std::memcpy(p, src, CopyChunk);
            p += CopyChunk;
            src += CopyChunk;
        }
        return stop;
    }
    if (dist >= len) {
        std::memcpy(p, src, len);
    } else if (dist == 1) {
        std::memset(p, *src, len);
    } else {
        for (size_t i = 0; i < len; ++i) p[i] = src[i];
    }
    return p + len;
}

constexpr int LiteralPairShift = std::countr_zero(H::LiteralPair);

// For a distance d below CopyChunk: the byte of the last d before the
// output that each byte of a chunk repeating them is, and the step that
// keeps such a chunk in phase (the most whole repetitions a chunk holds).
struct Repeats {
    uint8_t from[CopyChunk][CopyChunk];
    uint8_t step[CopyChunk];
    constexpr Repeats() : from(), step() {
        for (size_t d = 1; d < CopyChunk; ++d) {
            for (size_t k = 0; k < CopyChunk; ++k) from[d][k] = static_cast<uint8_t>(k % d);
            step[d] = static_cast<uint8_t>(CopyChunk - CopyChunk % d);
        }
    }
};
constexpr Repeats repeats;

// Copies a match of len bytes from dist back, 1 <= dist < CopyChunk: a chunk
// of the repeated bytes is stored again and again, a whole number of
// repetitions further each time, so no byte waits for the one dist before
// it. The last store may run up to CopyChunk - 1 bytes past the match.
inline uint8_t* repeatShort(uint8_t* p, size_t len, size_t dist) {
    const uint8_t* const src = p - dist;
    uint8_t chunk[CopyChunk];
    if (dist == 1) {
        std::memset(chunk, *src, CopyChunk);  // a run, the most common of them
    } else {
        const uint8_t* const from = repeats.from[dist];
        for (size_t k = 0; k < CopyChunk; ++k) chunk[k] = src[from[k]];
    }
    const size_t step = repeats.step[dist];
    uint8_t* const stop = p + len;
    for (uint8_t* q = p; q < stop; q += step) std::memcpy(q, chunk, CopyChunk);
    return stop;
}

// One literal entry: its byte, or its two, written as two (the second one
// is overwritten next when the entry holds one); answers where the output
// goes on.
inline uint8_t* putLiterals(uint8_t* p, uint32_t e) {
    const uint32_t v = H::value(e);
    if constexpr (std::endian::native == std::endian::little) {
        const uint16_t both = static_cast<uint16_t>(v);  // one store for the two bytes
        std::memcpy(p, &both, 2);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    return p + 1 + ((e >> LiteralPairShift) & 1);
}

// Where this much input is left in the current run and this much room in
// the output, a step (two refills of at most 7 bytes; three literal
// entries, or two and a longest match with its last two chunks' overrun)
// needs no check of either. Three entries of a first table take 30 bits at
// most, which leaves the 20 of a long length code and its extra bits
// before the second refill.
constexpr int FastInput = 16;
constexpr size_t FastOutput = PngLzBlockReader::PauseRoom;
static_assert(FastOutput == 2 * 2 + 258 + 2 * CopyChunk);

// The bit state of the fast steps, in plain locals of their own so that
// nothing else can see (and the compiler need not store) them.
struct FastState {
    uint64_t bits;
    int count;
    const uint8_t* in;
    uint8_t* out;
};

// Decodes steps while FastInput bytes of input are left before inEnd and
// FastOutput of room before end; answers whether the block ended. Inlined
// only into the out-of-line forms below: inlined into the careful loop, its
// state would share registers with that loop's and go to memory on every
// step.
[[gnu::always_inline]] inline bool fastStepsBody(const PngHuffmanTables& t, FastState& state, const uint8_t* inEnd,
                                                 const uint8_t* start, uint8_t* end, size_t windowSize) {
    uint64_t bits = state.bits;
    // Only the low byte of the count counts: a step subtracts a whole entry,
    // whose low byte is the bits it consumes, and the bytes above take the
    // borrows. The low byte stays within 0..63, so a refill's or-ing of 56
    // into it is the addition it stands for.
    uint32_t count = static_cast<uint32_t>(state.count);
    const uint8_t* in = state.in;
    uint8_t* p = state.out;
    const uint32_t* const literals = t.literalTable.entries();
    // The first tables' sizes are fixed by their alphabets: masks and shifts
    // are constants, which leaves registers for the bit state.
    constexpr int literalRoot = H::LiteralRootBits;
    constexpr uint32_t literalMask = (1u << literalRoot) - 1;
    // The table pointers are copied: the output is written through byte
    // pointers, which could alias the tables' fields.
    const uint32_t* const distances = t.distanceTable.entries();
    constexpr int distanceRoot = H::DistanceRootBits;
    constexpr uint32_t distanceMask = (1u << distanceRoot) - 1;
    const uint8_t* const inLimit = inEnd - FastInput;
    const uint8_t* const outLimit = end - FastOutput;
    // Plain statements, no lambdas over the bit state: a closure that
    // holds references to it keeps it in memory.
    bool ended = false;
    do {
        // Tops the bits up to 56 or more from the 8 bytes at `in`; bits
        // above the count already hold the same bytes, so or-ing them in
        // again is harmless.
        bits |= load64(in) << (count & 63);
        in += 7 - ((count >> 3) & 7);
        count |= 56;
        uint32_t e = literals[bits & literalMask];
        if (e & H::Literal) {
            p = putLiterals(p, e);
            bits >>= H::consumed(e);
            count -= e;
            e = literals[bits & literalMask];
            if (e & H::Literal) {
                p = putLiterals(p, e);
                bits >>= H::consumed(e);
                count -= e;
                e = literals[bits & literalMask];
                if (e & H::Literal) {
                    p = putLiterals(p, e);
                    bits >>= H::consumed(e);
                    count -= e;
                    continue;
                }
            }
        }
        if (e & H::Link) e = literals[H::value(e) + ((bits >> literalRoot) & ((1u << H::codeLength(e)) - 1))];
        if (e & H::Literal) {
            p = putLiterals(p, e);
            bits >>= H::consumed(e);
            count -= e;
            continue;
        }
        if (e & H::Special) {
            if (H::special(e) != H::SpecialValue::EndOfBlock) fail();
            bits >>= H::consumed(e);
            count -= e;
            ended = true;
            break;
        }
        const size_t len = H::withExtraBits(e, bits);
        bits >>= H::consumed(e);
        count -= e;
        bits |= load64(in) << (count & 63);
        in += 7 - ((count >> 3) & 7);
        count |= 56;
        uint32_t d = distances[bits & distanceMask];
        if (d & H::Link) d = distances[H::value(d) + ((bits >> distanceRoot) & ((1u << H::codeLength(d)) - 1))];
        if (d & H::Special) fail();
        const size_t dist = H::withExtraBits(d, bits);
        bits >>= H::consumed(d);
        count -= d;
        if (dist >= CopyChunk && dist <= static_cast<size_t>(p - start) && dist <= windowSize) {
            // Two chunks whatever the length (most matches are short, and a
            // loop's exit would be mispredicted on each), then the rest.
            const uint8_t* src = p - dist;
            uint8_t* const stop = p + len;
            std::memcpy(p, src, CopyChunk);
            std::memcpy(p + CopyChunk, src + CopyChunk, CopyChunk);
            for (p += 2 * CopyChunk, src += 2 * CopyChunk; p < stop; p += CopyChunk, src += CopyChunk)
                std::memcpy(p, src, CopyChunk);
            p = stop;
        } else if (dist <= static_cast<size_t>(p - start)) {
            // dist < CopyChunk <= windowSize (256 at least)
            if (len <= dist) {
                // One chunk: the bytes it reads past the match's source are
                // stored past the match, where later output overwrites them.
                // Read whole before it is stored (the two overlap).
                uint8_t chunk[CopyChunk];
                std::memcpy(chunk, p - dist, CopyChunk);
                std::memcpy(p, chunk, CopyChunk);
                p += len;
            } else {
                p = repeatShort(p, len, dist);
            }
        } else {
            p = copyMatch(p, start, end, len, dist, windowSize);
        }
    } while (p <= outLimit && in <= inLimit);
    const int held = static_cast<int>(count & 0xFF);
    state = {bits & ((uint64_t(1) << held) - 1), held, in, p};  // the bytes ahead are read again from `in`
    return ended;
}

[[gnu::noinline]] bool fastStepsPlain(const PngHuffmanTables& t, FastState& state, const uint8_t* inEnd,
                                      const uint8_t* start, uint8_t* end, size_t windowSize) {
    return fastStepsBody(t, state, inEnd, start, end, windowSize);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same steps where the processor has the bit-field instructions: masks
// and variable shifts of the bit buffer in one instruction each, which
// takes about a tenth of the instructions off the steps.
[[gnu::noinline, gnu::target("bmi,bmi2")]] bool fastStepsBmi2(const PngHuffmanTables& t, FastState& state,
                                                              const uint8_t* inEnd, const uint8_t* start, uint8_t* end,
                                                              size_t windowSize) {
    return fastStepsBody(t, state, inEnd, start, end, windowSize);
}
#endif

bool fastSteps(const PngHuffmanTables& t, FastState& state, const uint8_t* inEnd, const uint8_t* start, uint8_t* end,
               size_t windowSize) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (processorHasBmi2()) return fastStepsBmi2(t, state, inEnd, start, end, windowSize);
#endif
    return fastStepsPlain(t, state, inEnd, start, end, windowSize);
}

}  // namespace

bool PngLzBlockReader::inflateCodes(const PngHuffmanTables& t, uint8_t* start, uint8_t*& out, uint8_t* pause,
                                    uint8_t* end) {
    // The bit state lives in locals for the whole block: the output stores
    // could otherwise alias it and force a reload after every byte.
    PngDecodingDataStream& s = stream_;
    uint64_t bits = s.bits_;
    int count = s.count_;
    const uint8_t* in = s.in_;
    int inLeft = s.inLeft_;
    uint8_t* p = out;
    const int padding = s.padding_;
    const bool pauses = pause < end;
    // The fast loop never runs past pause when the call pauses: it stops
    // once PauseRoom of room is left before this end.
    uint8_t* const fastEnd = pauses ? pause + PauseRoom : end;
    auto save = [&] {
        s.bits_ = bits;
        s.count_ = count;
        s.in_ = in;
        s.inLeft_ = inLeft;
    };
    auto load = [&] {
        bits = s.bits_;
        count = s.count_;
        in = s.in_;
        inLeft = s.inLeft_;
    };
    // A code (15 bits at most) and its extra bits (13 at most) fit in 32.
    auto refill = [&] {
        if (count >= 32) return;
        if (inLeft >= 8 && padding == 0) {
            const int bytes = (63 - count) >> 3;
            bits |= load64(in) << count;
            in += bytes;
            inLeft -= bytes;
            count += bytes * 8;
        } else {
            save();
            s.refillSlow();
            load();
        }
    };
    auto consume = [&](uint32_t n) {
        bits >>= n;
        count -= static_cast<int>(n);
        if (count < s.padding_) {
            save();
            fail();
        }
    };
    bool ended = false;
    for (;;) {
        if (pauses && p >= pause) break;
        // The fast refill needs fewer than 64 bits in hand (a slow refill
        // may leave 64; a step always consumes some).
        if (inLeft >= FastInput && padding == 0 && count < 64 && static_cast<size_t>(fastEnd - p) >= FastOutput) {
            const uint8_t* const inEnd = in + inLeft;
            FastState state{bits, count, in, p};
            ended = fastSteps(t, state, inEnd, start, fastEnd, windowSize_);
            bits = state.bits;
            count = state.count;
            in = state.in;
            p = state.out;
            inLeft = static_cast<int>(inEnd - in);
            if (ended) break;
            continue;
        }
        // One step with every check, near the end of the input run or of
        // the output.
        refill();
        const uint32_t e = t.literalTable.entry(bits);
        if (e & H::Special) {
            if (H::special(e) != H::SpecialValue::EndOfBlock) fail();
            consume(H::consumed(e));
            ended = true;
            break;
        }
        if (e & H::Literal) {
            const bool pair = (e & H::LiteralPair) != 0;
            consume(H::consumed(e));
            if (static_cast<size_t>(end - p) < (pair ? 2u : 1u)) fail();  // more data than the image holds
            *p++ = static_cast<uint8_t>(H::value(e));
            if (pair) *p++ = static_cast<uint8_t>(H::value(e) >> 8);
            continue;
        }
        const size_t len = H::withExtraBits(e, bits);
        consume(H::consumed(e));
        refill();
        const uint32_t d = t.distanceTable.entry(bits);
        if (d & H::Special) fail();
        const size_t dist = H::withExtraBits(d, bits);
        consume(H::consumed(d));
        p = copyMatch(p, start, end, len, dist, windowSize_);
    }
    save();
    out = p;
    return ended;
}

uint8_t* PngLzBlockReader::inflate(uint8_t* start, uint8_t* p, uint8_t* pause, uint8_t* end) {
    const bool pauses = pause < end;
    for (;;) {
        switch (state_) {
        case State::Header: {
            if (last_ || (pauses && p >= pause)) return p;
            last_ = stream_.readBits(1) != 0;
            const uint32_t type = stream_.readBits(2);
            if (type > static_cast<uint32_t>(BlockType::Dynamic)) fail();  // type 3 is reserved
            switch (static_cast<BlockType>(type)) {
            case BlockType::Stored: {
                stream_.alignToByte();
                const uint32_t len = stream_.readBits(16);
                const uint32_t nlen = stream_.readBits(16);
                if (len != (~nlen & 0xFFFF)) fail();
                storedLeft_ = len;
                state_ = State::Stored;
                break;
            }
            case BlockType::Fixed:
                tables_ = &PngHuffmanTables::fixedTables();
                state_ = State::Codes;
                break;
            case BlockType::Dynamic:
                PngHuffmanTables::dynamicTables(stream_, dynamic_);
                tables_ = &dynamic_;
                state_ = State::Codes;
                break;
            }
            break;
        }
        case State::Stored: {
            size_t n = storedLeft_;
            if (pauses)
                n = std::min(n, static_cast<size_t>(std::max(pause, p) - p));
            else if (n > static_cast<size_t>(end - p))
                fail();
            storedLeft_ -= static_cast<uint32_t>(n);
            while (n--) *p++ = static_cast<uint8_t>(stream_.readBits(8));
            if (storedLeft_ != 0) return p;
            state_ = State::Header;
            break;
        }
        case State::Codes:
            if (!inflateCodes(*tables_, start, p, pause, end)) return p;
            state_ = State::Header;
            break;
        }
    }
}

}  // namespace kit::internal::image
