// The JPEG entropy decoders: Huffman-coded scan data to 8x8 blocks of
// quantized coefficients in natural order, one MCU at a time. The sequential
// decoder reads baseline and extended frames; the progressive one the four
// kinds of progressive scan (DC or AC band, first pass or refinement).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kit/internal/image/JPEGDecoder.h"

namespace kit::internal::image {

using JBLOCK = std::array<int16_t, 64>;

// A Huffman table prepared for decoding, with an 8-bit look-ahead.
struct d_derived_tbl {
    static constexpr int LookaheadBits = 8;
    std::array<int, 18> maxcode{};  // by code length; -1 where none; [17] a sentinel
    std::array<int, 17> valoffset{};  // first symbol's index minus first code, by length
    JHUFF_TBL pub;
    std::array<int, 256> look_nbits{};
    std::array<uint8_t, 256> look_sym{};
    // Both in one entry (length << 8 | symbol), so a symbol costs one load.
    std::array<uint16_t, 256> lookup{};
    // The next FastBits bits decoded whole where a code and its value bits
    // fit in them: value << ValueShift | end of block << 8 | run << 4 | bits
    // used (a DC table's entries have no run); zero where they do not, and
    // for runs of 16 zeros.
    static constexpr int FastBits = 11;
    static constexpr int FastEndOfBlock = 1 << 8;
    static constexpr int FastValueShift = 9;
    std::array<int32_t, 1 << FastBits> fast{};
};

enum class HuffClass { Dc, Ac };

class jpeg_entropy_decoder {
public:
    virtual ~jpeg_entropy_decoder() = default;
    jpeg_entropy_decoder() = default;
    jpeg_entropy_decoder(const jpeg_entropy_decoder&) = delete;
    jpeg_entropy_decoder& operator=(const jpeg_entropy_decoder&) = delete;

    virtual void start_pass(jpeg_decompress_struct& cinfo) = 0;
    // Decodes one MCU into blocks_in_MCU blocks (zeroed, or holding earlier
    // scans' values when refining). Never suspends: always true.
    virtual bool decode_mcu(jpeg_decompress_struct& cinfo, std::span<JBLOCK*> blocks) = 0;

    // Builds a derived table from the record's table slot; error 40 for a
    // missing table or codes that do not fit their lengths.
    static void make_derived_table(const jpeg_decompress_struct& cinfo, HuffClass kind, int tblno, d_derived_tbl& dtbl);

    bool insufficient_data = false;
    // After a sequential decoder's decode_mcu: bit i set when block i got
    // an AC coefficient (one that is not zero).
    unsigned blocks_with_ac = 0;

protected:
    // Bit reader over the record's input buffer. Decoders work on a local
    // copy of the state, which the compiler keeps in registers, and store
    // it back at the end of the MCU.
    struct BitState {
        uint64_t get_buffer = 0;
        int bits_left = 0;
    };
    void resetBits() { bits_ = {}; }
    void fill_bit_buffer(jpeg_decompress_struct& cinfo, BitState& b, int nbits);
    int get_bits(jpeg_decompress_struct& cinfo, BitState& b, int n) {
        if (b.bits_left < n) fill_bit_buffer(cinfo, b, n);
        b.bits_left -= n;
        return static_cast<int>((b.get_buffer >> b.bits_left) & ((uint64_t(1) << n) - 1));
    }
    int get_bit(jpeg_decompress_struct& cinfo, BitState& b) { return get_bits(cinfo, b, 1); }
    int decode_symbol(jpeg_decompress_struct& cinfo, BitState& b, const d_derived_tbl& t) {
        if (b.bits_left < d_derived_tbl::LookaheadBits) {
            fill_bit_buffer(cinfo, b, 0);
            if (b.bits_left < d_derived_tbl::LookaheadBits) return slow_decode(cinfo, b, t, 1);
        }
        const auto look = static_cast<size_t>((b.get_buffer >> (b.bits_left - d_derived_tbl::LookaheadBits)) & 0xFF);
        if (const int entry = t.lookup[look]; entry != 0) {
            b.bits_left -= entry >> 8;
            return entry & 0xFF;
        }
        return slow_decode(cinfo, b, t, d_derived_tbl::LookaheadBits + 1);
    }
    // A symbol and its `s` extra bits (s = the symbol's low nibble when
    // `withBits`), read with at most one refill: a symbol takes at most 17
    // bits and its value 15 more. Answers the symbol; the extended value is
    // left in `value`.
    static constexpr int SymbolAndValueBits = 32;
    // Tops the accumulator up to SymbolAndValueBits where the data allows
    // (never past a marker, never padding with zeros).
    void refill(jpeg_decompress_struct& cinfo, BitState& b) {
        if (b.bits_left < SymbolAndValueBits) {
            // Four plain data bytes at once when no 0xFF is among them.
            const int at = cinfo.next_input_byte;
            if (at + 4 <= cinfo.bytes_in_buffer && cinfo.unread_marker == 0) {
                const uint8_t* p = cinfo.input_buffer.data() + at;
                const uint32_t word = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
                const uint32_t inverted = ~word;  // a 0xFF byte becomes a zero byte
                if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) == 0) {
                    b.get_buffer = b.get_buffer << 32 | word;
                    b.bits_left += 32;
                    cinfo.next_input_byte = at + 4;
                }
            }
            if (b.bits_left < SymbolAndValueBits) fill_bit_buffer(cinfo, b, 0);
        }
    }
    int decode_with_value(jpeg_decompress_struct& cinfo, BitState& b, const d_derived_tbl& t, int& value) {
        refill(cinfo, b);
        if (b.bits_left < SymbolAndValueBits) {
            {  // near a marker: bit by bit
                const int sym = decode_symbol(cinfo, b, t);
                const int s = sym & 15;
                value = s != 0 ? extend(get_bits(cinfo, b, s), s) : 0;
                return sym;
            }
        }
        const auto peek = [&b](int n) {
            return static_cast<int>((b.get_buffer >> (b.bits_left - n)) & ((uint64_t(1) << n) - 1));
        };
        int sym;
        if (const int entry = t.lookup[static_cast<size_t>(peek(d_derived_tbl::LookaheadBits))]; entry != 0) {
            b.bits_left -= entry >> 8;
            sym = entry & 0xFF;
        } else {
            int l = d_derived_tbl::LookaheadBits + 1;
            int code = peek(l);
            while (code > t.maxcode[static_cast<size_t>(l)]) code = peek(++l);
            b.bits_left -= l;
            const int index = l > 16 ? -1 : t.valoffset[static_cast<size_t>(l)] + code;
            sym = index >= 0 && index < 256 ? t.pub.huffval[static_cast<size_t>(index)] : 0;  // corrupt: symbol 0
        }
        const int s = sym & 15;
        value = 0;
        if (s != 0) {
            b.bits_left -= s;
            value = extend(static_cast<int>((b.get_buffer >> b.bits_left) & ((uint64_t(1) << s) - 1)), s);
        }
        return sym;
    }
    // Drops the bits held, reads the expected restart marker (or
    // resynchronises) and clears the DC predictions.
    void process_restart(jpeg_decompress_struct& cinfo);
    // r + 1 - 2^s when r < 2^(s-1), else r; without a branch, as the sign of
    // a coefficient is a coin toss for the branch predictor.
    static int extend(int r, int s) { return r + (((r - (1 << (s - 1))) >> 31) & ((-1 * (1 << s)) + 1)); }
    // last + diff, wrapping at 32 bits instead of overflowing.
    static int addDc(int last, int diff) {
        return static_cast<int>(static_cast<uint32_t>(last) + static_cast<uint32_t>(diff));
    }

    BitState bits_;
    int restarts_to_go = 0;
    int EOBRUN = 0;
    std::array<int, 4> last_dc_val{};

private:
    int slow_decode(jpeg_decompress_struct& cinfo, BitState& b, const d_derived_tbl& t, int minBits);
};

class huff_entropy_decoder final : public jpeg_entropy_decoder {
public:
    void start_pass(jpeg_decompress_struct& cinfo) override;
    bool decode_mcu(jpeg_decompress_struct& cinfo, std::span<JBLOCK*> blocks) override;

private:
    std::array<d_derived_tbl, 4> dc_derived_tbls, ac_derived_tbls;
    std::array<const d_derived_tbl*, 10> dc_cur_tbls{}, ac_cur_tbls{};
    std::array<bool, 10> dc_needed{}, ac_needed{};
    JBLOCK discarded{};
    // Where plain data ended when the last MCU was decoded, and the fill
    // of the input buffer that holds for.
    int plainEnd_ = 0;
    unsigned plainFills_ = 0;
};

class phuff_entropy_decoder final : public jpeg_entropy_decoder {
public:
    void start_pass(jpeg_decompress_struct& cinfo) override;
    bool decode_mcu(jpeg_decompress_struct& cinfo, std::span<JBLOCK*> blocks) override;

private:
    enum class Kind { DcFirst, DcRefine, AcFirst, AcRefine };
    void dcFirst(jpeg_decompress_struct& cinfo, BitState& b, std::span<JBLOCK*> blocks);
    void dcRefine(jpeg_decompress_struct& cinfo, BitState& b, std::span<JBLOCK*> blocks);
    void acFirst(jpeg_decompress_struct& cinfo, BitState& b, JBLOCK& block);
    void acRefine(jpeg_decompress_struct& cinfo, BitState& b, JBLOCK& block);

    Kind kind_ = Kind::DcFirst;
    std::array<d_derived_tbl, 4> derived_tbls;
    const d_derived_tbl* ac_derived_tbl = nullptr;
};

}  // namespace kit::internal::image
