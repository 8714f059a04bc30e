#include "kit/internal/image/PngLzBlockReader.h"

#include <cstring>
#include <source_location>

#include "kit/internal/image/PngDecodingDataStream.h"

namespace kit::internal::image {

namespace {

const uint16_t lengthBases[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t lengthExtraBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t distanceBases[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t distanceExtraBits[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const uint8_t codeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The two bits after a block's final flag.
enum class BlockType : uint32_t { Stored = 0, Fixed = 1, Dynamic = 2 };
// Symbols of the code-length code above the lengths 0..15 themselves.
enum CodeLengthSymbol : int { RepeatPrevious = 16, RepeatZeroShort = 17, RepeatZeroLong = 18 };
// Literal/length symbols: bytes below, lengths above.
enum LiteralSymbol : int { EndOfBlock = 256, FirstLengthSymbol = 257 };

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
        (void)t.literalTable.build(lengths, 288);  // the fixed codes are complete
        std::memset(lengths, 5, 32);
        (void)t.distanceTable.build(lengths, 32);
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
    if (!cl.build(clLengths, 19)) fail();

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
    if (!into.literalTable.build(lengths, hlit)) fail();
    if (!into.distanceTable.build(lengths + hlit, hdist)) fail();
}

int PngLzBlockReader::decodeSymbol(const PngHuffmanTable& t) {
    const uint64_t b = stream_.peekBits();
    if (const PngHuffmanTable::Hit hit = t.lookup(b); hit.length) {
        stream_.consume(hit.length);
        return hit.symbol;
    }
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= PngHuffmanTable::maxBits; ++len) {
        code |= static_cast<int>((b >> (len - 1)) & 1);
        int cnt = t.count[len];
        if (code - cnt < first) {
            stream_.consume(len);
            return t.symbols[index + (code - first)];
        }
        index += cnt;
        first += cnt;
        first <<= 1;
        code <<= 1;
    }
    fail();
}

void PngLzBlockReader::inflateCodes(const PngHuffmanTables& t, uint8_t* start, uint8_t*& out, uint8_t* end) {
    // The bit state lives in locals for the whole block: the output stores
    // could otherwise alias it and force a reload after every byte.
    PngDecodingDataStream& s = stream_;
    uint64_t bits = s.bits_;
    int count = s.count_;
    const uint8_t* in = s.in_;
    int inLeft = s.inLeft_;
    uint8_t* p = out;
    const int padding = s.padding_;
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
            uint64_t v = 0;
            for (int i = 7; i >= 0; --i) v = (v << 8) | in[i];
            const int bytes = (63 - count) >> 3;
            bits |= v << count;
            in += bytes;
            inLeft -= bytes;
            count += bytes * 8;
        } else {
            save();
            s.refillSlow();
            load();
        }
    };
    auto consume = [&](int n) {
        bits >>= n;
        count -= n;
        if (count < s.padding_) {
            save();
            fail();
        }
    };
    auto symbol = [&](const PngHuffmanTable& table) {
        if (const PngHuffmanTable::Hit hit = table.lookup(bits); hit.length) {
            consume(hit.length);
            return hit.symbol;
        }
        save();
        int v = decodeSymbol(table);
        load();
        return v;
    };
    for (;;) {
        refill();
        int sym = symbol(t.literalTable);
        if (sym < 256) {
            if (p == end) fail();  // more data than the image holds
            *p++ = static_cast<uint8_t>(sym);
            continue;
        }
        if (sym == EndOfBlock) break;
        sym -= FirstLengthSymbol;
        if (sym >= 29) fail();  // 286 and 287: in the fixed code, but never valid
        size_t len = lengthBases[sym];
        if (int n = lengthExtraBits[sym]) {
            len += bits & ((1u << n) - 1);
            consume(n);
        }
        refill();
        int dsym = symbol(t.distanceTable);
        if (dsym >= 30) fail();  // 30 and 31: likewise
        size_t dist = distanceBases[dsym];
        if (int n = distanceExtraBits[dsym]) {
            dist += bits & ((1u << n) - 1);
            consume(n);
        }
        if (dist > windowSize_) fail();
        if (len > static_cast<size_t>(end - p)) fail();
        size_t have = static_cast<size_t>(p - start);
        if (dist > have) {
            // A distance past the first byte, but within the window, reads
            // zeros instead of failing: files that rely on it keep decoding
            // as they always have here (zlib refuses them).
            size_t z = std::min(len, dist - have);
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
            p = stop;
        } else if (dist >= len) {
            std::memcpy(p, src, len);
            p += len;
        } else if (dist == 1) {
            std::memset(p, *src, len);
            p += len;
        } else {
            while (len--) *p++ = *src++;
        }
    }
    save();
    out = p;
}

void PngLzBlockReader::inflate(uint8_t* out, size_t size) {
    uint8_t* start = out;
    uint8_t* p = out;
    uint8_t* end = out + size;
    bool last = false;
    while (!last) {
        last = stream_.readBits(1) != 0;
        const uint32_t type = stream_.readBits(2);
        if (type > static_cast<uint32_t>(BlockType::Dynamic)) fail();  // type 3 is reserved
        switch (static_cast<BlockType>(type)) {
            case BlockType::Stored: {
                stream_.alignToByte();
                uint32_t len = stream_.readBits(16);
                uint32_t nlen = stream_.readBits(16);
                if (len != (~nlen & 0xFFFF)) fail();
                if (len > static_cast<size_t>(end - p)) fail();
                while (len--) *p++ = static_cast<uint8_t>(stream_.readBits(8));
                break;
            }
            case BlockType::Fixed: inflateCodes(PngHuffmanTables::fixedTables(), start, p, end); break;
            case BlockType::Dynamic:
                PngHuffmanTables::dynamicTables(stream_, dynamic_);
                inflateCodes(dynamic_, start, p, end);
                break;
        }
    }
    if (p != end) fail();  // the data ended before the image did
}

}  // namespace kit::internal::image
