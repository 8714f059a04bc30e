// The output side of the JPEG decoder: the coefficient controller (whole
// image or one pass), the integer inverse DCT, the main controller that
// keeps the sample rows of the MCU row being output per component (and its
// neighbours above and below where vertical interpolation needs them), and
// the upsampler with the colour conversion to gray or blue-green-red rows.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "kit/internal/image/JPEGEntropyDecoder.h"

namespace kit::internal::image {

class FileFormat;

// Rows of samples: row r starts at base + r * stride.
struct SampleRows {
    uint8_t* base = nullptr;
    ptrdiff_t stride = 0;
    uint8_t* row(int r) const { return base + r * stride; }
};

class jpeg_inverse_dct {
public:
    explicit jpeg_inverse_dct(jpeg_decompress_struct& cinfo);
    // Loads the multipliers of components whose table has been latched.
    void start_pass(jpeg_decompress_struct& cinfo);
    // One block to 8 x 8 samples at column `col` of `out`.
    static void inverse_dct(const jpeg_decompress_struct& cinfo, const jpeg_component_info& c, const JBLOCK& block,
                            const SampleRows& out, int col);

    // Blocks given one at a time and transformed two at a time where the
    // AVX2 routines run (one block per 128-bit half), otherwise at once.
    // A block has to stay in place until flush(), which does the one held
    // back; the samples are those of inverse_dct.
    class Batch {
    public:
        explicit Batch(const jpeg_decompress_struct& cinfo) : cinfo_(cinfo) {}
        void add(const jpeg_component_info& c, const JBLOCK& block, const SampleRows& out, int col);
        // The same for a block known to have AC terms or not (`flat`).
        void add(const jpeg_component_info& c, const JBLOCK& block, const SampleRows& out, int col, bool flat);
        void flush();
        // flush() if the block held back lies in [first, last).
        void flushIfHeldIn(const JBLOCK* first, const JBLOCK* last);

    private:
        struct Job {
            const jpeg_component_info* c;
            const JBLOCK* block;
            SampleRows out;
            int col;
        };
        const jpeg_decompress_struct& cinfo_;
        Job held_{};
        bool holding_ = false;
    };

private:
    // inverse_dct for a block with only its DC term, and for any other.
    static void flatBlock(const jpeg_decompress_struct& cinfo, const jpeg_component_info& c, const JBLOCK& block,
                          const SampleRows& out, int col);
    static void transform(const jpeg_decompress_struct& cinfo, const jpeg_component_info& c, const JBLOCK& block,
                          const SampleRows& out, int col);

    std::vector<int> cur_method;  // -1 until the component's table is loaded
};

class jpeg_d_coef_controller {
public:
    enum class Storage { WholeImage, SinglePass };
    // Error 40 when the whole-image buffer would pass the codec's byte budget.
    jpeg_d_coef_controller(jpeg_decompress_struct& cinfo, Storage storage, FileFormat& codec);

    void start_input_pass(jpeg_decompress_struct& cinfo);
    // Decodes one MCU row of the current scan into the whole-image buffer.
    JPEGDecoder::Result consume_data(jpeg_decompress_struct& cinfo);
    void start_output_pass(jpeg_decompress_struct& cinfo);
    // Produces the samples of iMCU row output_iMCU_row, one SampleRows per
    // component (8 x V rows each).
    JPEGDecoder::Result decompress(jpeg_decompress_struct& cinfo, std::span<const SampleRows> out);

private:
    enum class Output { WholeImage, Smoothed, SinglePass };
    void start_iMCU_row(jpeg_decompress_struct& cinfo);
    JPEGDecoder::Result decompressOnePass(jpeg_decompress_struct& cinfo, std::span<const SampleRows> out);
    void decompressWhole(jpeg_decompress_struct& cinfo, std::span<const SampleRows> out, bool smooth);
    [[nodiscard]] bool smoothing_ok(jpeg_decompress_struct& cinfo);
    void smoothBlock(const jpeg_decompress_struct& cinfo, int ci, int row, int col, JBLOCK& work) const;
    JBLOCK& blockAt(int ci, int row, int col) {
        return whole_image[static_cast<size_t>(ci)]
            .get()[static_cast<size_t>(row) * columns_[static_cast<size_t>(ci)] + static_cast<size_t>(col)];
    }
    const JBLOCK& blockAt(int ci, int row, int col) const {
        return whole_image[static_cast<size_t>(ci)]
            .get()[static_cast<size_t>(row) * columns_[static_cast<size_t>(ci)] + static_cast<size_t>(col)];
    }
    struct FreeBlocks {
        void operator()(JBLOCK* p) const { std::free(p); }
    };

    Storage storage_;
    Output output_ = Output::WholeImage;
    int MCU_ctr = 0, MCU_vert_offset = 0, MCU_rows_per_iMCU_row = 0;
    // Two MCUs' blocks, used in turn, so that blocks of one MCU can wait
    // to be transformed two at a time with blocks of the next.
    static constexpr size_t MaxBlocksInMCU = 10;
    std::array<JBLOCK, 2 * MaxBlocksInMCU> MCU_buffer{};
    // Zeroed by calloc: fresh pages from the system come zeroed already, so
    // a large buffer is not written twice (a vector would clear it again).
    std::vector<std::unique_ptr<JBLOCK[], FreeBlocks>> whole_image;
    std::vector<size_t> columns_;
    std::vector<std::array<int, 6>> coef_bits_latch;
};

class jpeg_d_main_controller {
public:
    // Made after the upsampler, whose methods say which rows each
    // component's output needs.
    explicit jpeg_d_main_controller(jpeg_decompress_struct& cinfo);
    void start_pass();
    // Makes the rows of iMCU row k and, when interpolation needs it, the
    // first row of k + 1 available.
    void ensure(jpeg_decompress_struct& cinfo, int k, bool needNext);
    // Row r of component ci, clamped to the component's real rows.
    const uint8_t* row(const jpeg_decompress_struct& cinfo, int ci, int r) const;

private:
    // iMCU rows kept per component: k alone when no output row looks past
    // its own iMCU row; k and k + 1 when some component's interpolation
    // needs k + 1 decoded ahead; k - 1, k and k + 1 for such a component.
    // Fewer slots are fewer pages a decode first touches.
    std::vector<std::vector<uint8_t>> buffer;
    std::vector<int> groupRows, stride, slots;
    int iMCU_rows_done = 0;
};

class jpeg_upsampler {
public:
    // Error 40 for sampling ratios that are not whole or colour spaces
    // that cannot be output.
    explicit jpeg_upsampler(jpeg_decompress_struct& cinfo);
    bool need_context_rows = false;
    // Whether component ci's rows are interpolated with the rows above and
    // below them, which may lie in the iMCU rows next to the current one.
    [[nodiscard]] bool usesNeighbourRows(size_t ci) const {
        return ci < methods.size() && methods[ci] == Method::FancyHV;
    }
    // Output row y (gray, or three bytes blue-green-red per pixel) into `out`.
    void upsample_row(jpeg_decompress_struct& cinfo, int y, uint8_t* out);

private:
    enum class Method { None, FullSize, FancyH, DoubleH, FancyHV, DoubleHV, Integral };
    enum class Convert { Copy, Gray, YCbCrToRgb, GrayToRgb };
    bool vector_ = false, wide_ = false;
    std::vector<Method> methods;
    std::vector<int> h_expand, v_expand;
    std::vector<std::vector<uint8_t>> color_buf;
    Convert convert_ = Convert::Gray;
    std::array<int, 256> Cr_r_tab{}, Cb_b_tab{}, Cr_g_tab{}, Cb_g_tab{};
};

}  // namespace kit::internal::image
