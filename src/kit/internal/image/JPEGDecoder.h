// The JPEG decoder's records and its input side: the buffered input source,
// the marker reader (frame, scan, table, restart and application segments)
// and the image and scan geometry worked out from the headers. Entropy
// decoding and the conversion of coefficients to pixels build on these.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kit/graphics/ImageData.h"
#include "kit/internal/image/LEDataInputStream.h"

namespace kit::internal::image {

struct JQUANT_TBL {
    std::array<int, 64> quantval{};  // natural order; 16-bit patterns of 0x8000 and above are negative
    bool sent_table = false;
};

struct JHUFF_TBL {
    std::array<uint8_t, 17> bits{};  // bits[L]: codes of length L; bits[0] unused
    std::array<uint8_t, 256> huffval{};
    bool sent_table = false;
};

struct jpeg_component_info {
    int component_id = 0;
    int component_index = 0;
    int h_samp_factor = 0;
    int v_samp_factor = 0;
    int quant_tbl_no = 0;
    int dc_tbl_no = 0;
    int ac_tbl_no = 0;
    int width_in_blocks = 0;
    int height_in_blocks = 0;
    int DCT_scaled_size = 8;
    int downsampled_width = 0;
    int downsampled_height = 0;
    bool component_needed = false;
    int MCU_width = 0;
    int MCU_height = 0;
    int MCU_blocks = 0;
    int MCU_sample_width = 0;
    int last_col_width = 0;
    int last_row_height = 0;
    std::optional<JQUANT_TBL> quant_table;  // latched at the component's first scan
    std::array<int, 64> dct_table{};  // the inverse DCT's multipliers, natural order
    // The same multipliers as the 16-bit values they are (table entries
    // are 16-bit patterns), for the vector transforms to load as they are.
    std::array<int16_t, 64> dct_table16{};
};

class jpeg_entropy_decoder;
class jpeg_d_coef_controller;
class jpeg_d_main_controller;
class jpeg_upsampler;
class jpeg_inverse_dct;

enum class JpegColorSpace { Unknown = 0, Grayscale = 1, Rgb = 2, YCbCr = 3, Cmyk = 4, Ycck = 5 };

struct jpeg_decompress_struct {
    static constexpr int InputBufferSize = 4096;

    // Where the decoder stands; JPEGDecoder's operations each accept only
    // some states (error 40 otherwise). A new record is as create() leaves it.
    enum State : int {
        Destroyed = 0,
        Start = 200,
        InHeaders = 201,
        Ready = 202,
        Preload = 203,
        Prescan = 204,
        Scanning = 205,
        BufferedImage = 207,
        BufferedPostPass = 208,
        Stopping = 210,
    };
    int global_state = Start;

    Ref<LEDataInputStream> input_stream;
    std::vector<uint8_t> input_buffer = std::vector<uint8_t>(InputBufferSize);
    int bytes_in_buffer = 0;
    int next_input_byte = 0;
    // Counts the buffer's fills: a reader that kept positions in the buffer
    // knows by it that they no longer hold.
    unsigned input_fills = 0;
    bool start_of_file = true;

    int image_width = 0, image_height = 0;
    int num_components = 0;
    JpegColorSpace jpeg_color_space = JpegColorSpace::Unknown;
    JpegColorSpace out_color_space = JpegColorSpace::Unknown;
    int data_precision = 0;
    bool progressive_mode = false, arith_code = false;
    std::vector<jpeg_component_info> comp_info;
    std::array<std::optional<JQUANT_TBL>, 4> quant_tbl_ptrs;
    std::array<std::optional<JHUFF_TBL>, 4> dc_huff_tbl_ptrs, ac_huff_tbl_ptrs;
    std::array<uint8_t, 16> arith_dc_L{}, arith_dc_U{}, arith_ac_K{};
    int restart_interval = 0;

    bool saw_JFIF_marker = false;
    int JFIF_major_version = 1, JFIF_minor_version = 1, density_unit = 0;
    int X_density = 1, Y_density = 1;
    bool saw_Adobe_marker = false;
    int Adobe_transform = 0;

    int max_h_samp_factor = 0, max_v_samp_factor = 0;
    int min_DCT_scaled_size = 8;
    int total_iMCU_rows = 0;
    bool has_multiple_scans = false;

    int input_scan_number = 0;
    int comps_in_scan = 0;
    std::array<int, 4> cur_comp_info{};  // indexes into comp_info, in scan order
    int MCUs_per_row = 0, MCU_rows_in_scan = 0, blocks_in_MCU = 0;
    std::array<int, 10> MCU_membership{};
    int Ss = 0, Se = 0, Ah = 0, Al = 0;
    int unread_marker = 0;

    // Marker reader.
    bool saw_SOI = false, saw_SOF = false;
    int next_restart_num = 0;
    int discarded_bytes = 0;
    int skipped_markers = 0;

    // Input controller: what consumeInput reads next, and where it stands.
    enum class Consume { Markers, CoefficientData };
    Consume consume = Consume::Markers;
    bool eoi_reached = false;
    bool inheaders = true;
    int input_iMCU_row = 0;

    // Output side.
    bool buffered_image = false;
    bool vector_code = false;  // the SSE2 routines, where built
    bool wide_vector_code = false;  // their AVX2 forms, where the processor has AVX2
    int output_width = 0, output_height = 0;
    int out_color_components = 0;
    int output_scanline = 0;
    int output_scan_number = 0;
    int output_iMCU_row = 0;
    int pass_number = 0;  // output passes ended
    // Per component and coefficient (zigzag order): the bit position the
    // progressive scans have reached so far, -1 before any.
    std::vector<std::array<int, 64>> coef_bits;
    // Clamps at offset 256 (see JPEGDecoderModules.cpp).
    std::vector<uint8_t> sample_range_limit;

    std::shared_ptr<jpeg_entropy_decoder> entropy;
    std::shared_ptr<jpeg_d_coef_controller> coef;
    std::shared_ptr<jpeg_d_main_controller> main;
    std::shared_ptr<jpeg_upsampler> upsample;
    std::shared_ptr<jpeg_inverse_dct> idct;
};

class FileFormat;

class JPEGDecoder {
public:
    enum Result { SUSPENDED = 0, REACHED_SCAN = 1, REACHED_END = 2, ROW_COMPLETED = 3, SCAN_COMPLETED = 4 };

    // At most this many scans: more would make a small file cost endless passes.
    static constexpr int MaxScans = 1000;
    // At most this many segments skipped by their length before the end.
    static constexpr int MaxSkippedMarkers = 10000;
    // An image of more pixels than this is allocated only once the file is
    // seen to hold enough data for its first scan to reach every block, so
    // a few damaged bytes cannot claim the budget. A smaller one is
    // allocated at once and a short file still gives what it holds; it costs
    // no read ahead. (The same threshold as a GIF frame's.)
    static constexpr int64_t CheckedDataPixels = int64_t(1) << 20;
    // Progress events cost a pass over the whole image each: after this
    // many, the rest of the file is read at once and only the final image
    // is sent, so a small file of many tiny scans stays cheap to show.
    static constexpr int MaxProgressPasses = 64;

    JPEGDecoder() = delete;

    // Whether decodes use the SSE2 forms of the inverse DCT, upsampling and
    // colour conversion (where the compiler targets SSE2). They give the
    // same samples as the plain forms; tests switch them off to compare.
    static inline std::atomic<bool> vectorCode{true};
    [[nodiscard]] static constexpr bool hasVectorCode() {
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    }
    // Whether decodes with vectorCode on use the AVX2 forms of those
    // routines where the processor has AVX2 (the build's baseline is SSE2,
    // so they are picked at run time). Same samples again; tests switch
    // them off to compare both forms on a machine that has AVX2.
    static inline std::atomic<bool> wideVectorCode{true};
    [[nodiscard]] static bool hasWideVectorCode();

    // Decodes the codec's input into one image; progressive files send an
    // event per scan through the codec's loader when someone listens.
    [[nodiscard]] static std::vector<Ref<graphics::ImageData>> loadImage(FileFormat& codec);

    // The decoder's operations, in the order loadImage calls them: create,
    // readHeader, startDecompress, then readScanlines until every row is
    // out, or per shown scan startOutput, readScanlines, finishOutput and
    // inputComplete; finishDecompress, destroy. Each refuses a record in a
    // state it does not accept (error 40).
    static void create(jpeg_decompress_struct& cinfo);
    // Reads markers up to and including the first scan header, chooses the
    // colour spaces and works out the image and first scan's geometry:
    // answers 1. A stream of tables only answers 2 and leaves the record at
    // its start, unless an image is required (then error 40).
    static int readHeader(jpeg_decompress_struct& cinfo, bool requireImage = true);
    // Sets up the modules for the image; in buffered mode that is all, else
    // it reads every scan of a multi-scan file and starts the output pass.
    static void startDecompress(jpeg_decompress_struct& cinfo, FileFormat& codec);
    // The next output row into `row`: 1, or 0 once every row is out.
    static int readScanlines(jpeg_decompress_struct& cinfo, uint8_t* row);
    // Buffered mode: an output pass showing the given scan.
    static void startOutput(jpeg_decompress_struct& cinfo, int scan);
    // Buffered mode: ends the output pass and reads the input up to the
    // next scan (or the end).
    static void finishOutput(jpeg_decompress_struct& cinfo);
    [[nodiscard]] static bool inputComplete(const jpeg_decompress_struct& cinfo);
    // Reads the rest of the input up to the end of the image.
    static void finishDecompress(jpeg_decompress_struct& cinfo);
    static void destroy(jpeg_decompress_struct& cinfo);
    // Reads markers until a scan header or the end of the image.
    [[nodiscard]] static Result readMarkers(jpeg_decompress_struct& cinfo);
    static void initialSetup(jpeg_decompress_struct& cinfo);
    static void perScanSetup(jpeg_decompress_struct& cinfo);
    static void latchQuantTables(jpeg_decompress_struct& cinfo);
    // Error 40 unless the input holds enough entropy-coded data for the
    // first scan (whose header was just read) to reach every block it
    // covers, at the least a block can cost in that scan. The data read to
    // find out is kept in the input buffer for the decode.
    static void requireFirstScanData(jpeg_decompress_struct& cinfo);

    // The input source: a byte, or a fake end-of-image marker once the data ends.
    [[nodiscard]] static int readByte(jpeg_decompress_struct& cinfo);
    static void skipBytes(jpeg_decompress_struct& cinfo, int64_t n);

    static const std::array<int, 64> naturalOrder;

    // Skips to the next marker and makes it the unread one.
    static void nextMarker(jpeg_decompress_struct& cinfo);

    // Input side: reads markers or the current scan's data.
    static Result consumeInput(jpeg_decompress_struct& cinfo);

private:
    static void fillInputBuffer(jpeg_decompress_struct& cinfo);
    [[nodiscard]] static int read2(jpeg_decompress_struct& cinfo);
    static void firstMarker(jpeg_decompress_struct& cinfo);
    static Result consumeMarkers(jpeg_decompress_struct& cinfo);
    static void resetInput(jpeg_decompress_struct& cinfo);
    static void startInputPass(jpeg_decompress_struct& cinfo);
    static void outputSetup(jpeg_decompress_struct& cinfo);
    static void getSoi(jpeg_decompress_struct& cinfo);
    // How a start-of-frame marker says the scans are coded.
    struct FrameCoding {
        bool progressive;
        bool arithmetic;
    };
    static void getSof(jpeg_decompress_struct& cinfo, FrameCoding coding);
    static void getSos(jpeg_decompress_struct& cinfo);
    static void getDht(jpeg_decompress_struct& cinfo);
    static void getDqt(jpeg_decompress_struct& cinfo);
    static void getDri(jpeg_decompress_struct& cinfo);
    static void getDac(jpeg_decompress_struct& cinfo);
    static void examineApp(jpeg_decompress_struct& cinfo, int marker);
    static void skipVariable(jpeg_decompress_struct& cinfo);
    static void defaultDecompressParms(jpeg_decompress_struct& cinfo);
};

}  // namespace kit::internal::image
