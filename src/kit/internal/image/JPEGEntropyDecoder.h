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
    std::array<int, 18> maxcode{};   // by code length; -1 where none; [17] a sentinel
    std::array<int, 17> valoffset{}; // first symbol's index minus first code, by length
    JHUFF_TBL pub;
    std::array<int, 256> look_nbits{};
    std::array<uint8_t, 256> look_sym{};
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
    static void make_derived_table(const jpeg_decompress_struct& cinfo, HuffClass kind, int tblno,
                                   d_derived_tbl& dtbl);

    bool insufficient_data = false;

protected:
    // Bit reader over the record's input buffer.
    void resetBits() {
        get_buffer = 0;
        bits_left = 0;
    }
    void fill_bit_buffer(jpeg_decompress_struct& cinfo, int nbits);
    int get_bits(jpeg_decompress_struct& cinfo, int n) {
        if (bits_left < n) fill_bit_buffer(cinfo, n);
        bits_left -= n;
        return static_cast<int>((get_buffer >> bits_left) & ((uint64_t(1) << n) - 1));
    }
    int get_bit(jpeg_decompress_struct& cinfo) { return get_bits(cinfo, 1); }
    int decode_symbol(jpeg_decompress_struct& cinfo, const d_derived_tbl& t);
    // Drops the bits held, reads the expected restart marker (or
    // resynchronises) and clears the DC predictions.
    void process_restart(jpeg_decompress_struct& cinfo);
    static int extend(int r, int s) { return r < (1 << (s - 1)) ? r + ((-1) << s) + 1 : r; }
    // last + diff, wrapping at 32 bits instead of overflowing.
    static int addDc(int last, int diff) {
        return static_cast<int>(static_cast<uint32_t>(last) + static_cast<uint32_t>(diff));
    }

    uint64_t get_buffer = 0;
    int bits_left = 0;
    int restarts_to_go = 0;
    int EOBRUN = 0;
    std::array<int, 4> last_dc_val{};

private:
    int slow_decode(jpeg_decompress_struct& cinfo, const d_derived_tbl& t, int minBits);
};

class huff_entropy_decoder final : public jpeg_entropy_decoder {
public:
    void start_pass(jpeg_decompress_struct& cinfo) override;
    bool decode_mcu(jpeg_decompress_struct& cinfo, std::span<JBLOCK*> blocks) override;

private:
    std::array<d_derived_tbl, 4> dc_derived_tbls, ac_derived_tbls;
    std::array<const d_derived_tbl*, 10> dc_cur_tbls{}, ac_cur_tbls{};
    std::array<bool, 10> dc_needed{}, ac_needed{};
};

class phuff_entropy_decoder final : public jpeg_entropy_decoder {
public:
    void start_pass(jpeg_decompress_struct& cinfo) override;
    bool decode_mcu(jpeg_decompress_struct& cinfo, std::span<JBLOCK*> blocks) override;

private:
    enum class Kind { DcFirst, DcRefine, AcFirst, AcRefine };
    void dcFirst(jpeg_decompress_struct& cinfo, std::span<JBLOCK*> blocks);
    void dcRefine(jpeg_decompress_struct& cinfo, std::span<JBLOCK*> blocks);
    void acFirst(jpeg_decompress_struct& cinfo, JBLOCK& block);
    void acRefine(jpeg_decompress_struct& cinfo, JBLOCK& block);

    Kind kind_ = Kind::DcFirst;
    std::array<d_derived_tbl, 4> derived_tbls;
    const d_derived_tbl* ac_derived_tbl = nullptr;
};

}  // namespace kit::internal::image
