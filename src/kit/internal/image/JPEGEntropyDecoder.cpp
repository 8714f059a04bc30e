#include "kit/internal/image/JPEGEntropyDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/internal/image/FileFormat.h"

namespace kit::internal::image {

namespace {

constexpr int RST0_MARKER = 0xD0;
constexpr int MaxSymbols = 256;
constexpr int MaxDcSymbol = 15;  // a DC difference has at most 15 bits
// The accumulator is topped up while it has room for one more byte.
constexpr int AccumulatorRefill = 56;
// Zero bits given at a marker: enough for any symbol and its extra bits.
constexpr int ZeroFillBits = 57;
// How far ahead a decoder looks for the next 0xFF at a time: a few MCUs'
// data, so that data without one costs no long search per MCU.
constexpr int PlainLookahead = 512;

uint64_t loadBigEndian64(const uint8_t* p) {
    uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
}

// Zigzag to natural order, with 16 spare entries of 63 so that a run past
// the end of the block still lands inside it.
constexpr std::array<int, 80> natural_order{
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// For each row of a block in natural order and each pattern of non-zero
// coefficients in it, the same coefficients as zigzag positions.
constexpr std::array<std::array<uint64_t, 256>, 8> zigzagOfRow = [] {
    std::array<int, 64> zigzagOf{};
    for (int k = 0; k < 64; ++k) zigzagOf[static_cast<size_t>(natural_order[static_cast<size_t>(k)])] = k;
    std::array<std::array<uint64_t, 256>, 8> table{};
    for (size_t row = 0; row < 8; ++row)
        for (size_t pattern = 0; pattern < 256; ++pattern)
            for (size_t col = 0; col < 8; ++col)
                if ((pattern >> col) & 1) table[row][pattern] |= uint64_t{1} << zigzagOf[row * 8 + col];
    return table;
}();

// The block's non-zero coefficients as a mask of zigzag positions.
uint64_t nonZeroInZigzag(const JBLOCK& block) {
    uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (size_t row = 0; row < 8; row += 2) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data() + row * 8));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data() + row * 8 + 8));
        // One byte a coefficient, 0xFF where it is zero; bit i of the
        // movemask is coefficient i of the two rows.
        const auto zeros = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero))));
        const unsigned nonZero = ~zeros;
        mask |= zigzagOfRow[row][nonZero & 0xFF] | zigzagOfRow[row + 1][(nonZero >> 8) & 0xFF];
    }
#else
    for (size_t row = 0; row < 8; ++row) {
        unsigned pattern = 0;
        for (size_t col = 0; col < 8; ++col) pattern |= unsigned{block[row * 8 + col] != 0} << col;
        mask |= zigzagOfRow[row][pattern];
    }
#endif
    return mask;
}

// The derived table of a table number, error 40 outside 0..3 (checked
// before the slot is touched).
d_derived_tbl& slot(std::array<d_derived_tbl, 4>& tables, int tblno) {
    if (tblno < 0 || tblno >= static_cast<int>(tables.size())) invalidImage();
    return tables[static_cast<size_t>(tblno)];
}

jpeg_component_info& scanComponent(jpeg_decompress_struct& cinfo, int i) {
    return cinfo.comp_info[static_cast<size_t>(cinfo.cur_comp_info[static_cast<size_t>(i)])];
}

}  // namespace

void jpeg_entropy_decoder::make_derived_table(const jpeg_decompress_struct& cinfo, HuffClass kind, int tblno,
                                              d_derived_tbl& dtbl) {
    if (tblno < 0 || tblno > 3) invalidImage();
    const auto& slot =
        (kind == HuffClass::Dc ? cinfo.dc_huff_tbl_ptrs : cinfo.ac_huff_tbl_ptrs)[static_cast<size_t>(tblno)];
    if (!slot) invalidImage();
    dtbl.pub = *slot;
    const JHUFF_TBL& h = dtbl.pub;

    std::array<uint8_t, MaxSymbols + 1> huffsize{};
    std::array<unsigned, MaxSymbols + 1> huffcode{};
    int p = 0;
    for (int l = 1; l <= 16; ++l) {
        const int count = h.bits[static_cast<size_t>(l)];
        if (p + count > MaxSymbols) invalidImage();
        for (int i = 0; i < count; ++i) huffsize[static_cast<size_t>(p++)] = static_cast<uint8_t>(l);
    }
    const int numsymbols = p;
    unsigned code = 0;
    int si = huffsize[0];
    p = 0;
    while (huffsize[static_cast<size_t>(p)] != 0) {
        while (huffsize[static_cast<size_t>(p)] == si) huffcode[static_cast<size_t>(p++)] = code++;
        if (code >= (1u << si)) invalidImage();  // more codes than the length holds
        code <<= 1;
        ++si;
    }
    p = 0;
    for (int l = 1; l <= 16; ++l) {
        const int count = h.bits[static_cast<size_t>(l)];
        if (count != 0) {
            dtbl.valoffset[static_cast<size_t>(l)] = p - static_cast<int>(huffcode[static_cast<size_t>(p)]);
            p += count;
            dtbl.maxcode[static_cast<size_t>(l)] = static_cast<int>(huffcode[static_cast<size_t>(p - 1)]);
        } else {
            dtbl.maxcode[static_cast<size_t>(l)] = -1;
        }
    }
    dtbl.maxcode[17] = 0xFFFFF;

    dtbl.look_nbits.fill(0);
    dtbl.lookup.fill(0);
    p = 0;
    for (int l = 1; l <= d_derived_tbl::LookaheadBits; ++l) {
        for (int i = 1; i <= h.bits[static_cast<size_t>(l)]; ++i, ++p) {
            int lookbits = static_cast<int>(huffcode[static_cast<size_t>(p)]) << (d_derived_tbl::LookaheadBits - l);
            for (int ctr = 1 << (d_derived_tbl::LookaheadBits - l); ctr > 0; --ctr, ++lookbits) {
                dtbl.look_nbits[static_cast<size_t>(lookbits)] = l;
                dtbl.look_sym[static_cast<size_t>(lookbits)] = h.huffval[static_cast<size_t>(p)];
                dtbl.lookup[static_cast<size_t>(lookbits)] =
                    static_cast<uint16_t>(l << 8 | h.huffval[static_cast<size_t>(p)]);
            }
        }
    }
    if (kind == HuffClass::Dc)
        for (int i = 0; i < numsymbols; ++i)
            if (h.huffval[static_cast<size_t>(i)] > MaxDcSymbol) invalidImage();

    dtbl.fast.fill(0);
    constexpr int F = d_derived_tbl::FastBits;
    for (int i = 0; i < numsymbols; ++i) {
        const int l = huffsize[static_cast<size_t>(i)];
        const int sym = h.huffval[static_cast<size_t>(i)];
        // A DC symbol is the size of its value alone; an AC one of zero
        // size ends the block (run 0) or skips 16 zeros (left to the
        // general path, which writes nothing for it).
        const int run = kind == HuffClass::Ac ? sym >> 4 : 0, size = sym & 15;
        const bool endOfBlock = kind == HuffClass::Ac && sym == 0;
        if ((kind == HuffClass::Ac && size == 0 && !endOfBlock) || l + size > F) continue;
        const int symbolCode = static_cast<int>(huffcode[static_cast<size_t>(i)]);
        const int spare = F - l - size;
        for (int bits = 0; bits < (1 << size); ++bits) {
            const int value = size != 0 ? extend(bits, size) : 0;
            const int32_t entry = static_cast<int32_t>(static_cast<uint32_t>(value) << d_derived_tbl::FastValueShift) |
                                  (endOfBlock ? d_derived_tbl::FastEndOfBlock : 0) | run << 4 | (l + size);
            const int first = (symbolCode << size | bits) << spare;
            for (int f = 0; f < (1 << spare); ++f) dtbl.fast[static_cast<size_t>(first + f)] = entry;
        }
    }
}

void jpeg_entropy_decoder::fill_bit_buffer(jpeg_decompress_struct& cinfo, BitState& b, int nbits) {
    const auto next = [&cinfo] {
        if (cinfo.next_input_byte < cinfo.bytes_in_buffer)
            return static_cast<int>(cinfo.input_buffer[static_cast<size_t>(cinfo.next_input_byte++)]);
        return JPEGDecoder::readByte(cinfo);
    };
    // Plain data bytes straight from the buffer; 0xFF and the buffer's end
    // take the general path below.
    if (cinfo.unread_marker == 0) {
        const uint8_t* buf = cinfo.input_buffer.data();
        int at = cinfo.next_input_byte;
        const int end = cinfo.bytes_in_buffer;
        // Four at a time while they fit and none is 0xFF.
        while (b.bits_left <= 32 && at + 4 <= end) {
            const uint32_t word =
                uint32_t{buf[at]} << 24 | uint32_t{buf[at + 1]} << 16 | uint32_t{buf[at + 2]} << 8 | buf[at + 3];
            const uint32_t inverted = ~word;  // a 0xFF byte becomes a zero byte
            if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) != 0) break;
            b.get_buffer = b.get_buffer << 32 | word;
            b.bits_left += 32;
            at += 4;
        }
        while (b.bits_left <= AccumulatorRefill && at < end && buf[at] != 0xFF) {
            b.get_buffer = b.get_buffer << 8 | buf[at++];
            b.bits_left += 8;
        }
        cinfo.next_input_byte = at;
    }
    while (b.bits_left <= AccumulatorRefill && cinfo.unread_marker == 0) {
        int c = next();
        if (c == 0xFF) {
            do c = next();
            while (c == 0xFF);
            if (c == 0) {
                c = 0xFF;  // a stuffed zero: the data byte 0xFF
            } else {
                cinfo.unread_marker = c;
                break;
            }
        }
        b.get_buffer = b.get_buffer << 8 | static_cast<uint64_t>(c);
        b.bits_left += 8;
    }
    if (cinfo.unread_marker != 0 && b.bits_left < nbits) {
        // The data ran into a marker: supply zeros once and note it.
        insufficient_data = true;
        b.get_buffer <<= ZeroFillBits - b.bits_left;
        b.bits_left = ZeroFillBits;
    }
}

int jpeg_entropy_decoder::slow_decode(jpeg_decompress_struct& cinfo, BitState& b, const d_derived_tbl& t, int minBits) {
    int l = minBits;
    int code = get_bits(cinfo, b, l);
    while (code > t.maxcode[static_cast<size_t>(l)]) {
        code = code << 1 | get_bit(cinfo, b);
        ++l;
    }
    if (l > 16) return 0;  // a corrupt code: symbol 0
    const int index = t.valoffset[static_cast<size_t>(l)] + code;
    return index >= 0 && index < MaxSymbols ? t.pub.huffval[static_cast<size_t>(index)] : 0;
}

void jpeg_entropy_decoder::process_restart(jpeg_decompress_struct& cinfo) {
    cinfo.discarded_bytes += bits_.bits_left / 8;
    bits_.bits_left = 0;
    if (cinfo.unread_marker == 0) JPEGDecoder::nextMarker(cinfo);
    const int desired = cinfo.next_restart_num;
    if (cinfo.unread_marker == RST0_MARKER + desired) {
        cinfo.unread_marker = 0;
    } else {
        // Resynchronise: markers ahead of the expected one stay pending,
        // markers behind it are dropped and the next one is read.
        for (;;) {
            const int m = cinfo.unread_marker;
            if (m < 0xC0) {
                JPEGDecoder::nextMarker(cinfo);
                continue;
            }
            if (m < RST0_MARKER || m > RST0_MARKER + 7) break;
            if (m == RST0_MARKER + ((desired + 1) & 7) || m == RST0_MARKER + ((desired + 2) & 7)) break;
            if (m == RST0_MARKER + ((desired - 1) & 7) || m == RST0_MARKER + ((desired - 2) & 7)) {
                JPEGDecoder::nextMarker(cinfo);
                continue;
            }
            cinfo.unread_marker = 0;  // any other restart stands for the expected one
            break;
        }
    }
    cinfo.next_restart_num = (desired + 1) & 7;
    last_dc_val.fill(0);
    EOBRUN = 0;
    restarts_to_go = cinfo.restart_interval;
    if (cinfo.unread_marker == 0) insufficient_data = false;
}

// --- Sequential ------------------------------------------------------------------------

void huff_entropy_decoder::start_pass(jpeg_decompress_struct& cinfo) {
    for (int ci = 0; ci < cinfo.comps_in_scan; ++ci) {
        const jpeg_component_info& c = scanComponent(cinfo, ci);
        make_derived_table(cinfo, HuffClass::Dc, c.dc_tbl_no, slot(dc_derived_tbls, c.dc_tbl_no));
        make_derived_table(cinfo, HuffClass::Ac, c.ac_tbl_no, slot(ac_derived_tbls, c.ac_tbl_no));
    }
    last_dc_val.fill(0);
    for (int b = 0; b < cinfo.blocks_in_MCU; ++b) {
        const size_t bi = static_cast<size_t>(b);
        const jpeg_component_info& c = scanComponent(cinfo, cinfo.MCU_membership[bi]);
        dc_cur_tbls[bi] = &dc_derived_tbls[static_cast<size_t>(c.dc_tbl_no)];
        ac_cur_tbls[bi] = &ac_derived_tbls[static_cast<size_t>(c.ac_tbl_no)];
        dc_needed[bi] = ac_needed[bi] = c.component_needed;
    }
    resetBits();
    insufficient_data = false;
    restarts_to_go = cinfo.restart_interval;
}

bool huff_entropy_decoder::decode_mcu(jpeg_decompress_struct& cinfo, std::span<JBLOCK*> blocks) {
    if (cinfo.restart_interval != 0 && restarts_to_go == 0) process_restart(cinfo);
    blocks_with_ac = 0;
    if (!insufficient_data) {
        // The accumulator of the coefficient loop lives in locals whose
        // address is never taken, so they stay in registers (a BitState
        // handed to the out-of-line paths would be kept in memory, and every
        // coefficient would wait for its own store to be read back). Here
        // the `left` bits held are the top bits of `hi`: where the next
        // eight bytes hold no 0xFF, a refill is then the same few steps for
        // every coefficient, without a branch that depends on the data
        // (bits below the held ones are zeros or the data that follows
        // them, which the next refill writes again). The rare paths get the
        // state in a BitState and give it back.
        uint64_t hi = 0;
        int left = 0;
        int at = 0;  // the next byte of the buffer not in `hi`
        const auto take = [&](const BitState& t) {
            left = t.bits_left;
            hi = left == 0 ? 0 : t.get_buffer << (64 - left);
            at = cinfo.next_input_byte;
        };
        take(bits_);
        const auto give = [&] {
            cinfo.next_input_byte = at;
            return BitState{left == 0 ? 0 : hi >> (64 - left), left};
        };
        // Where the plain bytes from `at` end (a 0xFF, a pending marker,
        // the buffer's end, or PlainLookahead bytes on); positions hold
        // while the buffer is not filled again, so the end found for one
        // MCU serves the next ones until they reach it.
        const uint8_t* data = cinfo.input_buffer.data();
        int plainEnd = plainEnd_;
        unsigned fills = plainFills_;
        const auto findPlainEnd = [&] {
            data = cinfo.input_buffer.data();
            fills = cinfo.input_fills;
            plainEnd = at;
            if (cinfo.unread_marker != 0) return;
            const int stop = std::min(cinfo.bytes_in_buffer, at + PlainLookahead);
            if (stop <= at) return;
            const void* ff = std::memchr(data + at, 0xFF, static_cast<size_t>(stop - at));
            plainEnd = ff != nullptr ? static_cast<int>(static_cast<const uint8_t*>(ff) - data) : stop;
        };
        if (fills != cinfo.input_fills || at + 8 > plainEnd) findPlainEnd();
        if (left > 63) plainEnd = 0;  // no room for the refill's shift (see slowly)
        const auto slowly = [&](auto&& step) {
            BitState t = give();
            step(t);
            take(t);
            // A fill of the buffer moves every position; and a full
            // accumulator has no room for the refill's shift.
            if (cinfo.input_fills != fills || left > 63) plainEnd = 0;
        };
        // Whole bytes up to 56 or more bits held (left < 64) where the next
        // eight are plain data; else, when short of a symbol and its value,
        // the general refill.
        const auto topUp = [&] {
            if (at + 8 <= plainEnd) {
                hi |= loadBigEndian64(data + at) >> left;
                at += (63 - left) >> 3;
                left |= 56;
            } else if (left < SymbolAndValueBits) {
                slowly([&](BitState& t) { refill(cinfo, t); });
                findPlainEnd();
            }
        };
        // The entry of the next code and its value bits, or zero where the
        // general path has to decode them. The bits are all in the
        // accumulator, so this reads exactly what that path would.
        const auto lookFast = [&](const d_derived_tbl& t) {
            return left < d_derived_tbl::FastBits ? 0
                                                  : t.fast[static_cast<size_t>(hi >> (64 - d_derived_tbl::FastBits))];
        };
        const auto consume = [&](int32_t fast) {
            hi <<= fast & 15;
            left -= fast & 15;
        };
        for (int i = 0; i < cinfo.blocks_in_MCU; ++i) {
            const size_t bi = static_cast<size_t>(i);
            JBLOCK& block = *blocks[bi];
            int s = 0;
            topUp();
            if (const int32_t fast = lookFast(*dc_cur_tbls[bi]); fast != 0) {
                consume(fast);
                s = fast >> d_derived_tbl::FastValueShift;
            } else {
                slowly([&](BitState& t) { (void)decode_with_value(cinfo, t, *dc_cur_tbls[bi], s); });
            }
            if (dc_needed[bi]) {
                const auto ci = static_cast<size_t>(cinfo.MCU_membership[bi]);
                last_dc_val[ci] = addDc(last_dc_val[ci], s);
                block[0] = static_cast<int16_t>(last_dc_val[ci]);
            }
            const d_derived_tbl& ac = *ac_cur_tbls[bi];
            // Coefficients of a component not wanted go to a block of no use.
            int16_t* const coef = ac_needed[bi] ? block.data() : discarded.data();
            // Every coefficient written is one that is not zero.
            unsigned withAc = 0;
            // Most coefficients are a short code and a small value, and
            // most blocks end with a short code: one lookup each.
            const auto fastOne = [&](int& k) {
                const int32_t fast = lookFast(ac);
                if (fast == 0) return false;
                consume(fast);
                if ((fast & d_derived_tbl::FastEndOfBlock) != 0) {
                    k = 64;
                    return true;
                }
                k += (fast >> 4) & 15;
                coef[natural_order[static_cast<size_t>(k)]] =
                    static_cast<int16_t>(fast >> d_derived_tbl::FastValueShift);
                withAc = 1;
                ++k;
                return true;
            };
            int k = 1;
            while (k < 64) {
                topUp();
                if (fastOne(k)) {
                    // A refill leaves room for two: a second one without.
                    if (k < 64) (void)fastOne(k);
                    continue;
                }
                int v = 0;
                slowly([&](BitState& t) { s = decode_with_value(cinfo, t, ac, v); });
                const int r = s >> 4;
                s &= 15;
                if (s != 0) {
                    k += r;
                    coef[natural_order[static_cast<size_t>(k)]] = static_cast<int16_t>(v);
                    withAc = 1;
                } else {
                    if (r != 15) break;
                    k += 15;
                }
                ++k;
            }
            blocks_with_ac |= withAc << i;
        }
        plainEnd_ = plainEnd;
        plainFills_ = fills;
        bits_ = give();
    }
    --restarts_to_go;
    return true;
}

// --- Progressive -----------------------------------------------------------------------

void phuff_entropy_decoder::start_pass(jpeg_decompress_struct& cinfo) {
    const bool isDc = cinfo.Ss == 0;
    bool bad = false;
    if (isDc) {
        bad = cinfo.Se != 0;
    } else {
        bad = cinfo.Se < cinfo.Ss || cinfo.Se > 63 || cinfo.comps_in_scan != 1;
    }
    if (cinfo.Ah != 0 && cinfo.Al != cinfo.Ah - 1) bad = true;
    if (cinfo.Al > 13) bad = true;  // a coefficient has at most 14 bits to refine
    if (bad) invalidImage();
    for (int ci = 0; ci < cinfo.comps_in_scan; ++ci) {
        auto& bits = cinfo.coef_bits[static_cast<size_t>(cinfo.cur_comp_info[static_cast<size_t>(ci)])];
        for (int k = cinfo.Ss; k <= cinfo.Se; ++k) bits[static_cast<size_t>(k)] = cinfo.Al;
    }
    kind_ = isDc ? (cinfo.Ah == 0 ? Kind::DcFirst : Kind::DcRefine) : (cinfo.Ah == 0 ? Kind::AcFirst : Kind::AcRefine);
    for (int ci = 0; ci < cinfo.comps_in_scan; ++ci) {
        const jpeg_component_info& c = scanComponent(cinfo, ci);
        if (isDc) {
            if (cinfo.Ah == 0) make_derived_table(cinfo, HuffClass::Dc, c.dc_tbl_no, slot(derived_tbls, c.dc_tbl_no));
        } else {
            ac_derived_tbl = &slot(derived_tbls, c.ac_tbl_no);
            make_derived_table(cinfo, HuffClass::Ac, c.ac_tbl_no, slot(derived_tbls, c.ac_tbl_no));
        }
    }
    last_dc_val.fill(0);
    resetBits();
    insufficient_data = false;
    EOBRUN = 0;
    restarts_to_go = cinfo.restart_interval;
}

bool phuff_entropy_decoder::decode_mcu(jpeg_decompress_struct& cinfo, std::span<JBLOCK*> blocks) {
    if (cinfo.restart_interval != 0 && restarts_to_go == 0) process_restart(cinfo);
    BitState b = bits_;
    switch (kind_) {
    case Kind::DcFirst:
        if (!insufficient_data) dcFirst(cinfo, b, blocks);
        break;
    case Kind::DcRefine: dcRefine(cinfo, b, blocks); break;
    case Kind::AcFirst:
        if (!insufficient_data) acFirst(cinfo, b, *blocks[0]);
        break;
    case Kind::AcRefine:
        if (!insufficient_data) acRefine(cinfo, b, *blocks[0]);
        break;
    }
    bits_ = b;
    --restarts_to_go;
    return true;
}

void phuff_entropy_decoder::dcFirst(jpeg_decompress_struct& cinfo, BitState& bs, std::span<JBLOCK*> blocks) {
    for (int b = 0; b < cinfo.blocks_in_MCU; ++b) {
        const auto ci = static_cast<size_t>(cinfo.MCU_membership[static_cast<size_t>(b)]);
        const jpeg_component_info& c = scanComponent(cinfo, static_cast<int>(ci));
        int s = decode_symbol(cinfo, bs, derived_tbls[static_cast<size_t>(c.dc_tbl_no)]);
        if (s != 0) s = extend(get_bits(cinfo, bs, s), s);
        last_dc_val[ci] = addDc(last_dc_val[ci], s);
        (*blocks[static_cast<size_t>(b)])[0] = static_cast<int16_t>(static_cast<uint32_t>(last_dc_val[ci]) << cinfo.Al);
    }
}

void phuff_entropy_decoder::dcRefine(jpeg_decompress_struct& cinfo, BitState& bs, std::span<JBLOCK*> blocks) {
    const int p1 = 1 << cinfo.Al;
    for (int b = 0; b < cinfo.blocks_in_MCU; ++b)
        if (get_bit(cinfo, bs))
            (*blocks[static_cast<size_t>(b)])[0] = static_cast<int16_t>((*blocks[static_cast<size_t>(b)])[0] | p1);
}

void phuff_entropy_decoder::acFirst(jpeg_decompress_struct& cinfo, BitState& bs, JBLOCK& block) {
    if (EOBRUN > 0) {
        --EOBRUN;
        return;
    }
    for (int k = cinfo.Ss; k <= cinfo.Se; ++k) {
        int s = decode_symbol(cinfo, bs, *ac_derived_tbl);
        const int r = s >> 4;
        s &= 15;
        if (s != 0) {
            k += r;
            const int v = extend(get_bits(cinfo, bs, s), s);
            block[static_cast<size_t>(natural_order[static_cast<size_t>(k)])] =
                static_cast<int16_t>(static_cast<uint32_t>(v) << cinfo.Al);
        } else if (r == 15) {
            k += 15;
        } else {
            EOBRUN = 1 << r;
            if (r != 0) EOBRUN += get_bits(cinfo, bs, r);
            --EOBRUN;
            break;
        }
    }
}

void phuff_entropy_decoder::acRefine(jpeg_decompress_struct& cinfo, BitState& bs, JBLOCK& block) {
    const int p1 = 1 << cinfo.Al;
    const int m1 = -1 * p1;
    const int Se = cinfo.Se;
    int k = cinfo.Ss;
    const d_derived_tbl& tbl = *ac_derived_tbl;
    // The accumulator in locals whose address is never taken, so they stay
    // in registers across the many single bits of a refinement; the rare
    // paths (a refill, a long code) get the state in a BitState and give it
    // back, and read exactly what they would have read from `bs`.
    uint64_t buf = bs.get_buffer;
    int left = bs.bits_left;
    const auto slowly = [&](auto&& step) {
        BitState t{buf, left};
        step(t);
        buf = t.get_buffer;
        left = t.bits_left;
    };
    const auto bits = [&](int n) {
        int v = 0;
        if (left < n) {
            slowly([&](BitState& t) { v = get_bits(cinfo, t, n); });
            return v;
        }
        left -= n;
        return static_cast<int>((buf >> left) & ((uint64_t(1) << n) - 1));
    };
    const auto symbol = [&] {
        if (left >= d_derived_tbl::LookaheadBits) {
            const auto look = static_cast<size_t>((buf >> (left - d_derived_tbl::LookaheadBits)) & 0xFF);
            if (const int entry = tbl.lookup[look]; entry != 0) {
                left -= entry >> 8;
                return entry & 0xFF;
            }
        }
        int sym = 0;
        slowly([&](BitState& t) { sym = decode_symbol(cinfo, t, tbl); });
        return sym;
    };
    // The band's coefficients that earlier scans made non-zero, one bit a
    // zigzag position. Each takes a correction bit where the scan passes
    // it; a run counts only the others, and a new coefficient goes to one
    // of those. Nothing this scan does to the block changes which of the
    // positions still ahead are non-zero: a correction keeps a coefficient
    // non-zero, and a new one is placed where the scan then leaves.
    const auto from = [](int at) { return at > 63 ? uint64_t{0} : ~uint64_t{0} << at; };
    const uint64_t history = nonZeroInZigzag(block) & from(k) & ~from(Se + 1);
    // Reads the correction bits of the coefficients in `m`, in zigzag
    // order, and applies them: a coefficient whose bit is set and whose
    // refined bit is still clear grows away from zero.
    const auto correct = [&](uint64_t m) {
        for (; m != 0; m &= m - 1) {
            int16_t& coef = block[static_cast<size_t>(natural_order[static_cast<size_t>(std::countr_zero(m))])];
            const int grow = bits(1) & static_cast<int>((coef & p1) == 0);
            coef = static_cast<int16_t>(coef + ((coef >= 0 ? p1 : m1) & -grow));
        }
    };
    if (EOBRUN == 0) {
        for (; k <= Se; ++k) {
            int s = symbol();
            const int r = s >> 4;
            s &= 15;
            int value = 0;
            if (s != 0) {
                value = bits(1) ? p1 : m1;  // a new coefficient of size 1 and this sign
            } else if (r != 15) {
                EOBRUN = 1 << r;
                if (r != 0) EOBRUN += bits(r);
                break;
            }
            // The run ends at the (r + 1)th coefficient without history from
            // k on (past the band when there are fewer); the ones with
            // history before it take their correction bits first.
            uint64_t open = ~history & from(k) & ~from(Se + 1);
            for (int i = 0; i < r; ++i) open &= open - 1;
            const int end = open != 0 ? std::countr_zero(open) : Se + 1;
            correct(history & from(k) & ~from(end));
            k = end;
            if (value != 0 && k <= Se)
                block[static_cast<size_t>(natural_order[static_cast<size_t>(k)])] = static_cast<int16_t>(value);
        }
    }
    if (EOBRUN > 0) {
        correct(history & from(k));
        --EOBRUN;
    }
    bs = {buf, left};
}

}  // namespace kit::internal::image
