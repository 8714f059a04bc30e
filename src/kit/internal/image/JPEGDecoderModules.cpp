#include "kit/internal/image/JPEGDecoderModules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kit/internal/image/FileFormat.h"
#include "kit/internal/image/JPEGSegment.h"

namespace kit::internal::image {

namespace {

// Integer inverse DCT: 13 fraction bits in the constants, 2 extra bits kept
// between the column and the row pass.
constexpr int CONST_BITS = 13;
constexpr int PASS1_BITS = 2;
// The arithmetic wraps at 32 bits (unsigned) so that damaged coefficients
// give wrong samples rather than undefined behaviour; valid data never wraps.
using W = uint32_t;
constexpr W FIX_0_298631336 = 2446, FIX_0_390180644 = 3196, FIX_0_541196100 = 4433, FIX_0_765366865 = 6270,
            FIX_0_899976223 = 7373, FIX_1_175875602 = 9633, FIX_1_501321110 = 12299, FIX_1_847759065 = 15137,
            FIX_1_961570560 = 16069, FIX_2_053119869 = 16819, FIX_2_562915447 = 20995, FIX_3_072711026 = 25172;
// Samples are looked up at 256 + 128 + (v & 1023) in the range-limit table.
constexpr int RangeLimitOffset = 256;
constexpr int RangeCenter = 128;
constexpr int RangeMask = 1023;

// Rounded arithmetic shift right of a wrapped value.
inline int descale(W x, int n) { return static_cast<int32_t>(x + (W(1) << (n - 1))) >> n; }

jpeg_component_info& scanComponent(jpeg_decompress_struct& cinfo, int i) {
    return cinfo.comp_info[static_cast<size_t>(cinfo.cur_comp_info[static_cast<size_t>(i)])];
}

// The even and odd butterflies of one column or row; `in` are the eight
// (dequantized) inputs, `out` the eight results before descaling.
inline void butterflies(const W in[8], W out[8]) {
    W z2 = in[2], z3 = in[6];
    W z1 = (z2 + z3) * FIX_0_541196100;
    const W tmp2 = z1 - z3 * FIX_1_847759065;
    const W tmp3 = z1 + z2 * FIX_0_765366865;
    const W tmp0e = (in[0] + in[4]) << CONST_BITS;
    const W tmp1e = (in[0] - in[4]) << CONST_BITS;
    const W tmp10 = tmp0e + tmp3, tmp13 = tmp0e - tmp3, tmp11 = tmp1e + tmp2, tmp12 = tmp1e - tmp2;

    W t0 = in[7], t1 = in[5], t2 = in[3], t3 = in[1];
    z1 = t0 + t3;
    z2 = t1 + t2;
    z3 = t0 + t2;
    W z4 = t1 + t3;
    const W z5 = (z3 + z4) * FIX_1_175875602;
    t0 *= FIX_0_298631336;
    t1 *= FIX_2_053119869;
    t2 *= FIX_3_072711026;
    t3 *= FIX_1_501321110;
    z1 *= W(0) - FIX_0_899976223;
    z2 *= W(0) - FIX_2_562915447;
    z3 = z3 * (W(0) - FIX_1_961570560) + z5;
    z4 = z4 * (W(0) - FIX_0_390180644) + z5;
    t0 += z1 + z3;
    t1 += z2 + z4;
    t2 += z2 + z3;
    t3 += z1 + z4;
    out[0] = tmp10 + t3;
    out[7] = tmp10 - t3;
    out[1] = tmp11 + t2;
    out[6] = tmp11 - t2;
    out[2] = tmp12 + t1;
    out[5] = tmp12 - t1;
    out[3] = tmp13 + t0;
    out[4] = tmp13 - t0;
}

}  // namespace

// --- Inverse DCT ------------------------------------------------------------------------

jpeg_inverse_dct::jpeg_inverse_dct(jpeg_decompress_struct& cinfo)
    : cur_method(static_cast<size_t>(cinfo.num_components), -1) {
    for (auto& c : cinfo.comp_info) c.dct_table.fill(0);
}

void jpeg_inverse_dct::start_pass(jpeg_decompress_struct& cinfo) {
    for (auto& c : cinfo.comp_info) {
        auto& method = cur_method[static_cast<size_t>(c.component_index)];
        if (!c.component_needed || method != -1 || !c.quant_table) continue;
        c.dct_table = c.quant_table->quantval;
        method = 0;
    }
}

void jpeg_inverse_dct::inverse_dct(const jpeg_decompress_struct& cinfo, const jpeg_component_info& c,
                                   const JBLOCK& block, const SampleRows& out, int col) {
    const uint8_t* range = cinfo.sample_range_limit.data() + RangeLimitOffset + RangeCenter;
    const int* q = c.dct_table.data();
    // A block with only its DC term is flat: the two passes below give every
    // sample this value, so it is worked out once.
    uint64_t ac = static_cast<uint16_t>(block[1] | block[2] | block[3]);
    for (size_t i = 4; i < 64; i += 4) {
        uint64_t word;
        std::memcpy(&word, &block[i], sizeof word);
        ac |= word;
    }
    if (ac == 0) {
        const uint8_t v = range[descale(static_cast<W>(block[0] * q[0]) << PASS1_BITS, PASS1_BITS + 3) & RangeMask];
        for (int r = 0; r < 8; ++r) std::memset(out.row(r) + col, v, 8);
        return;
    }
    std::array<int, 64> ws;
    for (int x = 0; x < 8; ++x) {
        const auto at = [&](int r) { return static_cast<size_t>(8 * r + x); };
        // 16-bit coefficients times 16-bit multipliers fit 32 bits.
        const auto dequantized = [&](int r) { return static_cast<W>(block[at(r)] * q[at(r)]); };
        if (block[at(1)] == 0 && block[at(2)] == 0 && block[at(3)] == 0 && block[at(4)] == 0 && block[at(5)] == 0 &&
            block[at(6)] == 0 && block[at(7)] == 0) {
            const int v = static_cast<int32_t>(dequantized(0) << PASS1_BITS);
            for (int r = 0; r < 8; ++r) ws[at(r)] = v;
            continue;
        }
        W in[8], res[8];
        for (int r = 0; r < 8; ++r) in[r] = dequantized(r);
        butterflies(in, res);
        for (int r = 0; r < 8; ++r) ws[at(r)] = descale(res[r], CONST_BITS - PASS1_BITS);
    }
    for (int r = 0; r < 8; ++r) {
        const int* w = &ws[static_cast<size_t>(8 * r)];
        uint8_t* o = out.row(r) + col;
        if (w[1] == 0 && w[2] == 0 && w[3] == 0 && w[4] == 0 && w[5] == 0 && w[6] == 0 && w[7] == 0) {
            const uint8_t v = range[descale(static_cast<W>(w[0]), PASS1_BITS + 3) & RangeMask];
            std::fill(o, o + 8, v);
            continue;
        }
        W in[8], res[8];
        for (int i = 0; i < 8; ++i) in[i] = static_cast<W>(w[i]);
        butterflies(in, res);
        for (int i = 0; i < 8; ++i) o[i] = range[descale(res[i], CONST_BITS + PASS1_BITS + 3) & RangeMask];
    }
}

// --- Coefficient controller -------------------------------------------------------------

jpeg_d_coef_controller::jpeg_d_coef_controller(jpeg_decompress_struct& cinfo, Storage storage, FileFormat& codec)
    : storage_(storage) {
    if (storage == Storage::SinglePass) {
        output_ = Output::SinglePass;
        return;
    }
    constexpr int BitsPerCoefficient = 16;
    for (const auto& c : cinfo.comp_info) {
        const int rows = JPEGFrameHeader::roundUp(c.height_in_blocks, c.v_samp_factor);
        const int cols = JPEGFrameHeader::roundUp(c.width_in_blocks, c.h_samp_factor);
        (void)codec.reserveImageBytes(int64_t(cols) * 64, rows, BitsPerCoefficient);
        whole_image.emplace_back(static_cast<size_t>(rows) * static_cast<size_t>(cols), JBLOCK{});
        columns_.push_back(static_cast<size_t>(cols));
    }
    coef_bits_latch.assign(static_cast<size_t>(cinfo.num_components), {});
}

void jpeg_d_coef_controller::start_iMCU_row(jpeg_decompress_struct& cinfo) {
    if (cinfo.comps_in_scan > 1) {
        MCU_rows_per_iMCU_row = 1;
    } else {
        const jpeg_component_info& c = scanComponent(cinfo, 0);
        MCU_rows_per_iMCU_row = cinfo.input_iMCU_row < cinfo.total_iMCU_rows - 1 ? c.v_samp_factor : c.last_row_height;
    }
    MCU_ctr = 0;
    MCU_vert_offset = 0;
}

void jpeg_d_coef_controller::start_input_pass(jpeg_decompress_struct& cinfo) {
    cinfo.input_iMCU_row = 0;
    start_iMCU_row(cinfo);
}

JPEGDecoder::Result jpeg_d_coef_controller::consume_data(jpeg_decompress_struct& cinfo) {
    // Once the data has run into a marker that no restart can clear, every
    // further MCU of the scan would be left as it is: end the scan at once,
    // so that a small file of many empty scans costs no pass over the image.
    constexpr int RST0 = 0xD0, RST7 = 0xD7;
    if (cinfo.entropy->insufficient_data &&
        (cinfo.restart_interval == 0 || cinfo.unread_marker < RST0 || cinfo.unread_marker > RST7)) {
        cinfo.input_iMCU_row = cinfo.total_iMCU_rows;
        cinfo.consume = jpeg_decompress_struct::Consume::Markers;
        return JPEGDecoder::SCAN_COMPLETED;
    }
    std::array<JBLOCK*, 10> blocks{};
    for (int yoffset = MCU_vert_offset; yoffset < MCU_rows_per_iMCU_row; ++yoffset) {
        for (int mcu = MCU_ctr; mcu < cinfo.MCUs_per_row; ++mcu) {
            size_t n = 0;
            for (int ci = 0; ci < cinfo.comps_in_scan; ++ci) {
                const jpeg_component_info& c = scanComponent(cinfo, ci);
                const int startCol = mcu * c.MCU_width;
                for (int y = 0; y < c.MCU_height; ++y)
                    for (int x = 0; x < c.MCU_width; ++x)
                        blocks[n++] = &blockAt(c.component_index, cinfo.input_iMCU_row * c.v_samp_factor + yoffset + y,
                                               startCol + x);
            }
            (void)cinfo.entropy->decode_mcu(cinfo, std::span<JBLOCK*>(blocks.data(), n));
        }
        MCU_ctr = 0;
    }
    if (++cinfo.input_iMCU_row < cinfo.total_iMCU_rows) {
        start_iMCU_row(cinfo);
        return JPEGDecoder::ROW_COMPLETED;
    }
    cinfo.consume = jpeg_decompress_struct::Consume::Markers;
    return JPEGDecoder::SCAN_COMPLETED;
}

void jpeg_d_coef_controller::start_output_pass(jpeg_decompress_struct& cinfo) {
    if (storage_ == Storage::WholeImage) output_ = smoothing_ok(cinfo) ? Output::Smoothed : Output::WholeImage;
    cinfo.output_iMCU_row = 0;
}

bool jpeg_d_coef_controller::smoothing_ok(jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode || cinfo.coef_bits.empty()) return false;
    bool useful = false;
    for (const auto& c : cinfo.comp_info) {
        if (!c.quant_table) return false;
        const auto& q = c.quant_table->quantval;
        // Natural positions of the DC and the five lowest AC coefficients.
        for (int pos : {0, 1, 8, 16, 9, 2})
            if (q[static_cast<size_t>(pos)] == 0) return false;
        const auto& bits = cinfo.coef_bits[static_cast<size_t>(c.component_index)];
        if (bits[0] < 0) return false;
        auto& latch = coef_bits_latch[static_cast<size_t>(c.component_index)];
        for (size_t k = 1; k < latch.size(); ++k) {
            latch[k] = bits[k];
            if (bits[k] != 0) useful = true;
        }
    }
    return useful;
}

JPEGDecoder::Result jpeg_d_coef_controller::decompress(jpeg_decompress_struct& cinfo, std::span<const SampleRows> out) {
    if (output_ == Output::SinglePass) return decompressOnePass(cinfo, out);
    const bool smooth = output_ == Output::Smoothed;
    // Read input until the rows this output row needs are in.
    for (;;) {
        if (cinfo.eoi_reached) break;
        if (smooth) {
            if (cinfo.input_scan_number > cinfo.output_scan_number) break;
            const int delta = cinfo.Ss == 0 ? 1 : 0;
            if (cinfo.input_scan_number == cinfo.output_scan_number &&
                cinfo.input_iMCU_row > cinfo.output_iMCU_row + delta)
                break;
        } else if (!(cinfo.input_scan_number < cinfo.output_scan_number ||
                     (cinfo.input_scan_number == cinfo.output_scan_number &&
                      cinfo.input_iMCU_row <= cinfo.output_iMCU_row))) {
            break;
        }
        (void)JPEGDecoder::consumeInput(cinfo);
    }
    decompressWhole(cinfo, out, smooth);
    return ++cinfo.output_iMCU_row < cinfo.total_iMCU_rows ? JPEGDecoder::ROW_COMPLETED : JPEGDecoder::SCAN_COMPLETED;
}

void jpeg_d_coef_controller::decompressWhole(jpeg_decompress_struct& cinfo, std::span<const SampleRows> out,
                                             bool smooth) {
    const bool lastRow = cinfo.output_iMCU_row == cinfo.total_iMCU_rows - 1;
    JBLOCK work;
    for (const auto& c : cinfo.comp_info) {
        if (!c.component_needed) continue;
        int blockRows = c.v_samp_factor;
        if (lastRow) {
            blockRows = c.height_in_blocks % c.v_samp_factor;
            if (blockRows == 0) blockRows = c.v_samp_factor;
        }
        const SampleRows& dst = out[static_cast<size_t>(c.component_index)];
        for (int br = 0; br < blockRows; ++br) {
            const int row = cinfo.output_iMCU_row * c.v_samp_factor + br;
            const SampleRows at{dst.row(br * 8), dst.stride};
            for (int col = 0; col < c.width_in_blocks; ++col) {
                const JBLOCK& b = blockAt(c.component_index, row, col);
                if (smooth) {
                    work = b;
                    smoothBlock(cinfo, c.component_index, row, col, work);
                    jpeg_inverse_dct::inverse_dct(cinfo, c, work, at, col * 8);
                } else {
                    jpeg_inverse_dct::inverse_dct(cinfo, c, b, at, col * 8);
                }
            }
        }
    }
}

void jpeg_d_coef_controller::smoothBlock(const jpeg_decompress_struct& cinfo, int ci, int row, int col,
                                         JBLOCK& work) const {
    const jpeg_component_info& c = cinfo.comp_info[static_cast<size_t>(ci)];
    const auto& q = c.quant_table->quantval;
    const auto& latch = coef_bits_latch[static_cast<size_t>(ci)];
    const int above = std::max(row - 1, 0), below = std::min(row + 1, c.height_in_blocks - 1);
    const int left = std::max(col - 1, 0), right = std::min(col + 1, c.width_in_blocks - 1);
    const auto dc = [&](int r, int x) { return int64_t(blockAt(ci, r, x)[0]); };
    const int64_t DC1 = dc(above, left), DC2 = dc(above, col), DC3 = dc(above, right);
    const int64_t DC4 = dc(row, left), DC5 = dc(row, col), DC6 = dc(row, right);
    const int64_t DC7 = dc(below, left), DC8 = dc(below, col), DC9 = dc(below, right);
    const int64_t Q00 = q[0];
    struct Prediction {
        size_t latchIndex, position;
        int64_t num;
    };
    const Prediction predictions[] = {
        {1, 1, 36 * Q00 * (DC4 - DC6)},
        {2, 8, 36 * Q00 * (DC2 - DC8)},
        {3, 16, 9 * Q00 * (DC2 + DC8 - 2 * DC5)},
        {4, 9, 5 * Q00 * (DC1 - DC3 - DC7 + DC9)},
        {5, 2, 9 * Q00 * (DC4 + DC6 - 2 * DC5)},
    };
    for (const Prediction& p : predictions) {
        const int Al = latch[p.latchIndex];
        if (Al == 0 || work[p.position] != 0) continue;
        const int64_t Q = q[p.position];
        int64_t pred = (Q * 128 + std::abs(p.num)) / (Q * 256);
        if (Al > 0 && pred >= (int64_t(1) << Al)) pred = (int64_t(1) << Al) - 1;
        work[p.position] = static_cast<int16_t>(p.num < 0 ? -pred : pred);
    }
}

JPEGDecoder::Result jpeg_d_coef_controller::decompressOnePass(jpeg_decompress_struct& cinfo,
                                                              std::span<const SampleRows> out) {
    const int lastMCUCol = cinfo.MCUs_per_row - 1;
    const bool lastRow = cinfo.input_iMCU_row == cinfo.total_iMCU_rows - 1;
    std::array<JBLOCK*, 10> blocks{};
    for (int i = 0; i < cinfo.blocks_in_MCU; ++i) blocks[static_cast<size_t>(i)] = &MCU_buffer[static_cast<size_t>(i)];
    const auto n = static_cast<size_t>(cinfo.blocks_in_MCU);
    for (int yoffset = MCU_vert_offset; yoffset < MCU_rows_per_iMCU_row; ++yoffset) {
        for (int mcu = MCU_ctr; mcu <= lastMCUCol; ++mcu) {
            for (size_t i = 0; i < n; ++i) MCU_buffer[i].fill(0);
            (void)cinfo.entropy->decode_mcu(cinfo, std::span<JBLOCK*>(blocks.data(), n));
            size_t blkn = 0;
            for (int ci = 0; ci < cinfo.comps_in_scan; ++ci) {
                const jpeg_component_info& c = scanComponent(cinfo, ci);
                if (!c.component_needed) {
                    blkn += static_cast<size_t>(c.MCU_blocks);
                    continue;
                }
                const int useful = mcu < lastMCUCol ? c.MCU_width : c.last_col_width;
                const SampleRows& dst = out[static_cast<size_t>(c.component_index)];
                for (int y = 0; y < c.MCU_height; ++y) {
                    if (!lastRow || yoffset + y < c.last_row_height) {
                        const SampleRows at{dst.row((yoffset + y) * 8), dst.stride};
                        for (int x = 0; x < useful; ++x)
                            jpeg_inverse_dct::inverse_dct(cinfo, c, MCU_buffer[blkn + static_cast<size_t>(x)], at,
                                                          (mcu * c.MCU_width + x) * 8);
                    }
                    blkn += static_cast<size_t>(c.MCU_width);
                }
            }
        }
        MCU_ctr = 0;
    }
    ++cinfo.output_iMCU_row;
    if (++cinfo.input_iMCU_row < cinfo.total_iMCU_rows) {
        start_iMCU_row(cinfo);
        return JPEGDecoder::ROW_COMPLETED;
    }
    cinfo.consume = jpeg_decompress_struct::Consume::Markers;
    return JPEGDecoder::SCAN_COMPLETED;
}

// --- Main controller --------------------------------------------------------------------

jpeg_d_main_controller::jpeg_d_main_controller(jpeg_decompress_struct& cinfo) {
    for (const auto& c : cinfo.comp_info) {
        const int rows = 8 * c.v_samp_factor;
        const int width = c.width_in_blocks * 8;
        groupRows.push_back(rows);
        stride.push_back(width);
        buffer.emplace_back(static_cast<size_t>(Slots) * static_cast<size_t>(rows) * static_cast<size_t>(width));
    }
}

void jpeg_d_main_controller::start_pass() { iMCU_rows_done = 0; }

void jpeg_d_main_controller::ensure(jpeg_decompress_struct& cinfo, int k, bool needNext) {
    const int want = std::min(needNext ? k + 1 : k, cinfo.total_iMCU_rows - 1);
    if (iMCU_rows_done > want) return;
    std::array<SampleRows, 10> out{};
    while (iMCU_rows_done <= want) {
        const int slot = iMCU_rows_done % Slots;
        for (size_t ci = 0; ci < buffer.size(); ++ci)
            out[ci] = {buffer[ci].data() + static_cast<ptrdiff_t>(slot) * groupRows[ci] * stride[ci], stride[ci]};
        (void)cinfo.coef->decompress(cinfo, std::span<const SampleRows>(out.data(), buffer.size()));
        ++iMCU_rows_done;
    }
}

const uint8_t* jpeg_d_main_controller::row(const jpeg_decompress_struct& cinfo, int ci, int r) const {
    const auto i = static_cast<size_t>(ci);
    r = std::clamp(r, 0, cinfo.comp_info[i].downsampled_height - 1);
    const int slot = (r / groupRows[i]) % Slots;
    return buffer[i].data() + static_cast<ptrdiff_t>(slot * groupRows[i] + r % groupRows[i]) * stride[i];
}

// --- Upsampling and colour conversion ---------------------------------------------------

jpeg_upsampler::jpeg_upsampler(jpeg_decompress_struct& cinfo) {
    using CS = JpegColorSpace;
    const int n = cinfo.num_components;
    switch (cinfo.jpeg_color_space) {
        case CS::Grayscale:
            if (n != 1) invalidImage();
            break;
        case CS::Rgb:
        case CS::YCbCr:
            if (n != 3) invalidImage();
            break;
        case CS::Cmyk:
        case CS::Ycck:
            if (n != 4) invalidImage();
            break;
        case CS::Unknown:
            if (n < 1) invalidImage();
            break;
    }
    switch (cinfo.out_color_space) {
        case CS::Grayscale:
            cinfo.out_color_components = 1;
            if (cinfo.jpeg_color_space != CS::Grayscale && cinfo.jpeg_color_space != CS::YCbCr) invalidImage();
            convert_ = Convert::Gray;
            for (size_t i = 1; i < cinfo.comp_info.size(); ++i) cinfo.comp_info[i].component_needed = false;
            break;
        case CS::Rgb:
            cinfo.out_color_components = 3;
            if (cinfo.jpeg_color_space == CS::YCbCr) convert_ = Convert::YCbCrToRgb;
            else if (cinfo.jpeg_color_space == CS::Grayscale) convert_ = Convert::GrayToRgb;
            else if (cinfo.jpeg_color_space == CS::Rgb) convert_ = Convert::Copy;
            else invalidImage();
            break;
        default: invalidImage();  // four-component output is refused before any row
    }
    if (convert_ == Convert::YCbCrToRgb) {
        // YCbCr to RGB with 16 fraction bits: 1.402, 1.772, 0.71414, 0.34414.
        constexpr int Fraction = 16;
        constexpr int Half = 1 << (Fraction - 1);
        for (int i = 0; i < 256; ++i) {
            const int x = i - 128;
            Cr_r_tab[static_cast<size_t>(i)] = (91881 * x + Half) >> Fraction;
            Cb_b_tab[static_cast<size_t>(i)] = (116130 * x + Half) >> Fraction;
            Cr_g_tab[static_cast<size_t>(i)] = -46802 * x;
            Cb_g_tab[static_cast<size_t>(i)] = -22554 * x + Half;
        }
    }
    const int maxH = cinfo.max_h_samp_factor, maxV = cinfo.max_v_samp_factor;
    const size_t bufWidth = static_cast<size_t>(JPEGFrameHeader::roundUp(cinfo.output_width, maxH)) + 16;
    for (const auto& c : cinfo.comp_info) {
        const int H = c.h_samp_factor, V = c.v_samp_factor;
        Method m;
        if (!c.component_needed) m = Method::None;
        else if (H == maxH && V == maxV) m = Method::FullSize;
        else if (2 * H == maxH && V == maxV) m = c.downsampled_width > 2 ? Method::FancyH : Method::DoubleH;
        else if (2 * H == maxH && 2 * V == maxV) {
            m = c.downsampled_width > 2 ? Method::FancyHV : Method::DoubleHV;
            if (m == Method::FancyHV) need_context_rows = true;
        } else if (maxH % H == 0 && maxV % V == 0) m = Method::Integral;
        else invalidImage();
        methods.push_back(m);
        h_expand.push_back(maxH / H);
        v_expand.push_back(maxV / V);
        color_buf.emplace_back(m == Method::None || m == Method::FullSize ? 0 : bufWidth);
    }
}

void jpeg_upsampler::upsample_row(jpeg_decompress_struct& cinfo, int y, uint8_t* out) {
    const int k = y / (8 * cinfo.max_v_samp_factor);
    cinfo.main->ensure(cinfo, k, need_context_rows);
    std::array<const uint8_t*, 4> rows{};
    const size_t used = std::min<size_t>(methods.size(), rows.size());
    for (size_t ci = 0; ci < used; ++ci) {
        const jpeg_component_info& c = cinfo.comp_info[ci];
        const int cidx = static_cast<int>(ci);
        const int n = c.downsampled_width;
        uint8_t* o = color_buf[ci].data();
        switch (methods[ci]) {
            case Method::None: rows[ci] = nullptr; continue;
            case Method::FullSize: rows[ci] = cinfo.main->row(cinfo, cidx, y); continue;
            case Method::FancyH: {
                const uint8_t* in = cinfo.main->row(cinfo, cidx, y);
                o[0] = in[0];
                o[1] = static_cast<uint8_t>((in[0] * 3 + in[1] + 2) >> 2);
                for (int j = 1; j < n - 1; ++j) {
                    const int v = in[j] * 3;
                    o[2 * j] = static_cast<uint8_t>((v + in[j - 1] + 1) >> 2);
                    o[2 * j + 1] = static_cast<uint8_t>((v + in[j + 1] + 2) >> 2);
                }
                o[2 * n - 2] = static_cast<uint8_t>((in[n - 1] * 3 + in[n - 2] + 1) >> 2);
                o[2 * n - 1] = in[n - 1];
                break;
            }
            case Method::DoubleH: {
                const uint8_t* in = cinfo.main->row(cinfo, cidx, y);
                for (int j = 0; j < n; ++j) o[2 * j] = o[2 * j + 1] = in[j];
                break;
            }
            case Method::FancyHV: {
                const int i = y / 2;
                const uint8_t* in = cinfo.main->row(cinfo, cidx, i);
                const uint8_t* nb = cinfo.main->row(cinfo, cidx, y % 2 == 0 ? i - 1 : i + 1);
                const auto col = [&](int j) { return in[j] * 3 + nb[j]; };
                int cur = col(0), next = col(1);
                o[0] = static_cast<uint8_t>((cur * 4 + 8) >> 4);
                o[1] = static_cast<uint8_t>((cur * 3 + next + 7) >> 4);
                int prev = cur;
                cur = next;
                for (int j = 1; j < n - 1; ++j) {
                    next = col(j + 1);
                    o[2 * j] = static_cast<uint8_t>((cur * 3 + prev + 8) >> 4);
                    o[2 * j + 1] = static_cast<uint8_t>((cur * 3 + next + 7) >> 4);
                    prev = cur;
                    cur = next;
                }
                o[2 * n - 2] = static_cast<uint8_t>((cur * 3 + prev + 8) >> 4);
                o[2 * n - 1] = static_cast<uint8_t>((cur * 4 + 7) >> 4);
                break;
            }
            case Method::DoubleHV: {
                const uint8_t* in = cinfo.main->row(cinfo, cidx, y / 2);
                for (int j = 0; j < n; ++j) o[2 * j] = o[2 * j + 1] = in[j];
                break;
            }
            case Method::Integral: {
                const uint8_t* in = cinfo.main->row(cinfo, cidx, y / v_expand[ci]);
                const int h = h_expand[ci];
                for (int j = 0; j < n; ++j) std::fill(o + j * h, o + (j + 1) * h, in[j]);
                break;
            }
        }
        rows[ci] = o;
    }

    const uint8_t* r = cinfo.sample_range_limit.data() + RangeLimitOffset;
    const int w = cinfo.output_width;
    switch (convert_) {
        case Convert::Gray: std::copy(rows[0], rows[0] + w, out); break;
        case Convert::GrayToRgb:
            for (int x = 0; x < w; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = rows[0][x];
            break;
        case Convert::Copy:
            for (int x = 0; x < w; ++x) {
                out[3 * x + 2] = rows[0][x];
                out[3 * x + 1] = rows[1][x];
                out[3 * x] = rows[2][x];
            }
            break;
        case Convert::YCbCrToRgb: {
            const uint8_t* Y = rows[0];
            const uint8_t* Cb = rows[1];
            const uint8_t* Cr = rows[2];
            for (int x = 0; x < w; ++x) {
                const int yy = Y[x];
                const auto cb = static_cast<size_t>(Cb[x]), cr = static_cast<size_t>(Cr[x]);
                out[3 * x + 2] = r[yy + Cr_r_tab[cr]];
                out[3 * x + 1] = r[yy + ((Cb_g_tab[cb] + Cr_g_tab[cr]) >> 16)];
                out[3 * x] = r[yy + Cb_b_tab[cb]];
            }
            break;
        }
    }
}

}  // namespace kit::internal::image
