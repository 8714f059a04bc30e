/*
 * Decodes a sequential or progressive Huffman-coded JPEG stream into image data by driving a state
 * machine kept in jpeg_decompress_struct. readHeader parses markers up to the first scan header.
 * startDecompress builds the upsampler, inverse DCT, entropy and coefficient modules and starts
 * the first input pass. readScanlines then yields one output row per call, and finishDecompress
 * reads on to the end-of-image marker. Bytes come through a refillable buffer that supplies an EOI
 * marker when the stream runs out, and for large images requireFirstScanData checks, before
 * decoding allocates, that the first scan holds enough coded bytes to reach every block.
 */
#include "kit/internal/image/JPEGDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "kit/internal/image/FileFormat.h"
#include "kit/internal/image/JPEGDecoderModules.h"
#include "kit/internal/image/JPEGSegment.h"
#include "kit/internal/image/Processor.h"
#include "kit/kithelper/Invariant.h"
#include "kit/kithelper/exceptions.h"

namespace kit::internal::image {

namespace {

// Marker codes are the byte that follows 0xFF in the stream; TEM and RST0 to RST7 carry no length
// field, so nothing after them is read or skipped.
enum Marker : int {
    SOF0 = 0xC0,
    SOF1 = 0xC1,
    SOF2 = 0xC2,
    DHT = 0xC4,
    SOF9 = 0xC9,
    SOF10 = 0xCA,
    DAC = 0xCC,
    RST0 = 0xD0,
    RST7 = 0xD7,
    SOI = 0xD8,
    EOI = 0xD9,
    SOS = 0xDA,
    DQT = 0xDB,
    DNL = 0xDC,
    DRI = 0xDD,
    APP0 = 0xE0,
    APP1 = 0xE1,
    APP13 = 0xED,
    APP14 = 0xEE,
    APP15 = 0xEF,
    COM = 0xFE,
    TEM = 0x01,
};

constexpr int MaxComponents = 10;  // components a frame may have
constexpr int MaxBlocksInMCU = 10;  // blocks one MCU may hold
constexpr int AppBytesExamined = 14;  // enough for the JFIF and Adobe fields

// Rounds a quotient of positive operands up, e.g. ceilDiv(17, 8) is (17 + 7) / 8 = 3; the int64_t
// parameters keep products such as width times sampling factor from overflowing before the
// division, and the result is narrowed back to int.
int ceilDiv(int64_t a, int64_t b) { return static_cast<int>((a + b - 1) / b); }

}  // namespace

// clang-format off
const std::array<int, 64> JPEGDecoder::naturalOrder{
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// clang-format on

void JPEGDecoder::fillInputBuffer(jpeg_decompress_struct& cinfo) {
    // A buffer grown to hold data read ahead goes back to its own size once
    // that data is used.
    if (cinfo.input_buffer.size() > jpeg_decompress_struct::InputBufferSize)
        cinfo.input_buffer = std::vector<uint8_t>(jpeg_decompress_struct::InputBufferSize);
    // readRange fills from offset 0 with up to InputBufferSize bytes; a stream exception is
    // reported as ERROR_IO with that exception as its cause.
    int got = 0;
    try {
        got = cinfo.input_stream->readRange(cinfo.input_buffer, 0, jpeg_decompress_struct::InputBufferSize);
    } catch (const kithelper::Exception& e) {
        KIT::errorWithCause(KIT::ERROR_IO, &e);
    }
    if (got > 0) {
        cinfo.bytes_in_buffer = got;
    } else {
        // No bytes at the very start of the stream means there is no image at all; any later
        // failed read yields the two bytes FF D9 again, so marker reading always stops at an EOI
        // instead of running past the data.
        if (cinfo.start_of_file) invalidImage();  // empty input
        // A truncated file ends as if complete.
        cinfo.input_buffer[0] = 0xFF;
        cinfo.input_buffer[1] = EOI;
        cinfo.bytes_in_buffer = 2;
    }
    // Reading resumes at the buffer's front, and clearing start_of_file turns every later empty
    // read into a supplied EOI rather than an error.
    cinfo.next_input_byte = 0;
    ++cinfo.input_fills;
    cinfo.start_of_file = false;
}

// Returns the next byte, 0 to 255, refilling first when the buffer is spent; because a failed
// refill supplies FF D9, it never reports end of stream.
int JPEGDecoder::readByte(jpeg_decompress_struct& cinfo) {
    if (cinfo.next_input_byte >= cinfo.bytes_in_buffer) fillInputBuffer(cinfo);
    return cinfo.input_buffer[static_cast<size_t>(cinfo.next_input_byte++)];
}

// Advances n bytes across as many refills as needed, taking no more than the buffer still holds
// each round; an n of zero or less does nothing.
void JPEGDecoder::skipBytes(jpeg_decompress_struct& cinfo, int64_t n) {
    while (n > 0) {
        if (cinfo.next_input_byte >= cinfo.bytes_in_buffer) fillInputBuffer(cinfo);
        const int take = static_cast<int>(std::min<int64_t>(n, cinfo.bytes_in_buffer - cinfo.next_input_byte));
        cinfo.next_input_byte += take;
        n -= take;
    }
}

// Big-endian 16-bit value; the high byte is read into its own variable first because the operands
// of | are unsequenced, e.g. bytes 0x01 0x2C give 300.
int JPEGDecoder::read2(jpeg_decompress_struct& cinfo) {
    const int high = readByte(cinfo);
    return high << 8 | readByte(cinfo);
}

// The stream must open with exactly FF D8, with no fill bytes or data before it, unlike later
// markers; the SOI stays in unread_marker for readMarkers to dispatch.
void JPEGDecoder::firstMarker(jpeg_decompress_struct& cinfo) {
    const int c = readByte(cinfo);
    const int c2 = readByte(cinfo);
    if (c != 0xFF || c2 != SOI) invalidImage();
    cinfo.unread_marker = c2;
}

void JPEGDecoder::nextMarker(jpeg_decompress_struct& cinfo) {
    // The count stops at the int's limit: a file may hold more bytes than
    // that between two markers.
    auto discard = [&cinfo](int n) {
        cinfo.discarded_bytes = cinfo.discarded_bytes > std::numeric_limits<int>::max() - n
                                    ? std::numeric_limits<int>::max()
                                    : cinfo.discarded_bytes + n;
    };
    int c;
    // Skips non-FF bytes, then any run of FF fill bytes; the byte after the run is the marker code
    // unless it is zero, a stuffed FF, and then scanning resumes. E.g. 12 FF 00 FF FF C4 discards
    // 3 bytes and yields 0xC4.
    for (;;) {
        c = readByte(cinfo);
        while (c != 0xFF) {
            discard(1);
            c = readByte(cinfo);
        }
        do c = readByte(cinfo);
        while (c == 0xFF);
        if (c != 0) break;
        discard(2);  // a stuffed zero: data, not a marker
    }
    cinfo.discarded_bytes = 0;
    cinfo.unread_marker = c;
}

// Dispatches markers until a scan header or the end of the image; each handler consumes its own
// segment, and unread_marker is cleared after it so the next loop reads a fresh marker.
JPEGDecoder::Result JPEGDecoder::readMarkers(jpeg_decompress_struct& cinfo) {
    for (;;) {
        // A nonzero unread_marker was found earlier and is handled without reading; before SOI
        // only the strict firstMarker check applies.
        if (cinfo.unread_marker == 0) {
            if (!cinfo.saw_SOI)
                firstMarker(cinfo);
            else
                nextMarker(cinfo);
        }
        const int m = cinfo.unread_marker;
        switch (m) {
        case SOI: getSoi(cinfo); break;
        // SOF0 and SOF1 both decode as sequential Huffman; the flags record progression and
        // arithmetic coding, and startDecompress refuses the arithmetic forms.
        case SOF0:
        case SOF1: getSof(cinfo, {.progressive = false, .arithmetic = false}); break;
        case SOF2: getSof(cinfo, {.progressive = true, .arithmetic = false}); break;
        case SOF9: getSof(cinfo, {.progressive = false, .arithmetic = true}); break;
        case SOF10: getSof(cinfo, {.progressive = true, .arithmetic = true}); break;
        case DHT: getDht(cinfo); break;
        case DQT: getDqt(cinfo); break;
        case DRI: getDri(cinfo); break;
        case DAC: getDac(cinfo); break;
        // Only APP0 and APP14 are examined, for the JFIF and Adobe fields that decide the colour
        // space; other APPn, COM and DNL segments are skipped by their length.
        case APP0:
        case APP14: examineApp(cinfo, m); break;
        // The scan header is read but its entropy-coded data is left unread for the coefficient
        // controller.
        case SOS:
            getSos(cinfo);
            cinfo.unread_marker = 0;
            return REACHED_SCAN;
        case EOI: cinfo.unread_marker = 0; return REACHED_END;
        case TEM: break;
        default:
            if (m >= RST0 && m <= RST7) break;
            if ((m >= APP1 && m <= APP13) || m == APP15 || m == COM || m == DNL) {
                skipVariable(cinfo);
                break;
            }
            invalidImage();  // every other frame type and unknown markers
        }
        cinfo.unread_marker = 0;
    }
}

// A second SOI is refused; the rest resets per-image defaults: arithmetic conditioning values, no
// restart interval, and JFIF and Adobe fields that hold until an APP marker sets them.
void JPEGDecoder::getSoi(jpeg_decompress_struct& cinfo) {
    if (cinfo.saw_SOI) invalidImage();
    cinfo.arith_dc_L.fill(0);
    cinfo.arith_dc_U.fill(1);
    cinfo.arith_ac_K.fill(5);
    cinfo.restart_interval = 0;
    cinfo.jpeg_color_space = JpegColorSpace::Unknown;
    cinfo.saw_JFIF_marker = false;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
    cinfo.saw_Adobe_marker = false;
    cinfo.Adobe_transform = 0;
    cinfo.saw_SOI = true;
}

void JPEGDecoder::getSof(jpeg_decompress_struct& cinfo, FrameCoding coding) {
    cinfo.progressive_mode = coding.progressive;
    cinfo.arith_code = coding.arithmetic;
    const int length = read2(cinfo);
    cinfo.data_precision = readByte(cinfo);
    cinfo.image_height = read2(cinfo);
    cinfo.image_width = read2(cinfo);
    cinfo.num_components = readByte(cinfo);
    // All fields are read before the checks, so the declared length is compared with 8 fixed bytes
    // plus 3 per component, e.g. 17 for three components; a second SOF, a zero side or zero
    // components is refused.
    if (cinfo.saw_SOF || cinfo.image_height < 1 || cinfo.image_width < 1 || cinfo.num_components < 1 ||
        length != 3 * cinfo.num_components + 8)
        invalidImage();
    // One default entry per component in frame order; component_index keeps that position so
    // getSos can record frame indices in cur_comp_info.
    cinfo.comp_info.assign(static_cast<size_t>(cinfo.num_components), {});
    for (int i = 0; i < cinfo.num_components; ++i) {
        jpeg_component_info& c = cinfo.comp_info[static_cast<size_t>(i)];
        c.component_index = i;
        c.component_id = readByte(cinfo);
        const int factors = readByte(cinfo);
        // The high nibble is the horizontal factor and the low the vertical, e.g. 0x21 is 2 by 1;
        // their range is checked later in initialSetup.
        c.h_samp_factor = factors >> 4;
        c.v_samp_factor = factors & 0x0F;
        c.quant_tbl_no = readByte(cinfo);
    }
    cinfo.saw_SOF = true;
}

void JPEGDecoder::getSos(jpeg_decompress_struct& cinfo) {
    // A scan header is only valid after a frame header.
    if (!cinfo.saw_SOF) invalidImage();
    const int length = read2(cinfo);
    const int n = readByte(cinfo);
    // The length must be 6 plus 2 per listed component, with 1 to 4 components, e.g. 12 for a
    // three-component scan.
    if (length != 2 * n + 6 || n < 1 || n > 4) invalidImage();
    cinfo.comps_in_scan = n;
    for (int i = 0; i < n; ++i) {
        const int cs = readByte(cinfo);
        const int tables = readByte(cinfo);
        // Scan components name frame components by identifier; the first frame component with that
        // identifier is taken, and an unknown one is refused. Its DC and AC table numbers come
        // from the high and low nibbles.
        auto it = std::find_if(cinfo.comp_info.begin(), cinfo.comp_info.end(),
                               [&](const jpeg_component_info& c) { return c.component_id == cs; });
        if (it == cinfo.comp_info.end()) invalidImage();
        it->dc_tbl_no = tables >> 4;
        it->ac_tbl_no = tables & 0x0F;
        cinfo.cur_comp_info[static_cast<size_t>(i)] = it->component_index;
    }
    // Ss and Se bound the spectral band and Ah and Al the successive-approximation bits; for the
    // first progressive scan initialSetup requires Ss to be zero.
    cinfo.Ss = readByte(cinfo);
    cinfo.Se = readByte(cinfo);
    const int a = readByte(cinfo);
    cinfo.Ah = a >> 4;
    cinfo.Al = a & 0x0F;
    cinfo.next_restart_num = 0;
    // input_scan_number counts the scans read so far, so MaxScans caps how many a file may hold.
    if (++cinfo.input_scan_number > MaxScans) invalidImage();
}

void JPEGDecoder::getDht(jpeg_decompress_struct& cinfo) {
    // One segment may hold several tables, each at least 17 bytes (an index byte and 16 code
    // counts), so the loop stops when fewer remain, and exactly zero must be left.
    int remaining = read2(cinfo) - 2;
    while (remaining > 16) {
        int index = readByte(cinfo);
        JHUFF_TBL t;
        int count = 0;
        // bits[1..16] count the codes of each length, and their sum is the number of symbol values
        // that follow, limited to 256 and to what the segment still holds.
        for (size_t i = 1; i <= 16; ++i) count += t.bits[i] = static_cast<uint8_t>(readByte(cinfo));
        remaining -= 17;
        if (count > 256 || count > remaining) invalidImage();
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) t.huffval[i] = static_cast<uint8_t>(readByte(cinfo));
        remaining -= count;
        // Bit 0x10 of the index byte selects an AC table and the rest must be 0 to 3; the table
        // replaces any earlier one in that slot.
        const bool ac = (index & 0x10) != 0;
        if (ac) index -= 0x10;
        if (index < 0 || index > 3) invalidImage();
        (ac ? cinfo.ac_huff_tbl_ptrs : cinfo.dc_huff_tbl_ptrs)[static_cast<size_t>(index)] = t;
    }
    if (remaining != 0) invalidImage();
}

void JPEGDecoder::getDqt(jpeg_decompress_struct& cinfo) {
    // Each table is an index byte then 64 values, one byte each, or two when the high nibble is
    // nonzero, so it uses 65 or 129 bytes; values are placed through naturalOrder, and emplace
    // replaces an earlier table in that slot.
    int remaining = read2(cinfo) - 2;
    while (remaining > 0) {
        const int n = readByte(cinfo);
        const int index = n & 0x0F;
        const bool wide = (n >> 4) != 0;
        if (index > 3) invalidImage();
        JQUANT_TBL& t = cinfo.quant_tbl_ptrs[static_cast<size_t>(index)].emplace();
        for (size_t i = 0; i < 64; ++i)
            t.quantval[static_cast<size_t>(naturalOrder[i])] =
                wide ? static_cast<int16_t>(read2(cinfo)) : readByte(cinfo);
        remaining -= wide ? 129 : 65;
    }
    // A segment that ends partway through a table leaves remaining negative, and that is refused
    // like any leftover bytes.
    if (remaining != 0) invalidImage();
}

void JPEGDecoder::getDri(jpeg_decompress_struct& cinfo) {
    // The length must be exactly 4, the two length bytes and a 16-bit interval in MCUs; an
    // interval of zero means no restarts.
    if (read2(cinfo) != 4) invalidImage();
    cinfo.restart_interval = read2(cinfo);
}

void JPEGDecoder::getDac(jpeg_decompress_struct& cinfo) {
    // Entries are index and value pairs: indices 0 to 15 set the DC bounds L from the low nibble
    // and U from the high, with L no greater than U, and 16 to 31 set AC K values; e.g. 0x41 at
    // index 2 gives L = 1 and U = 4.
    int remaining = read2(cinfo) - 2;
    while (remaining > 0) {
        const int index = readByte(cinfo);
        const int value = readByte(cinfo);
        remaining -= 2;
        if (index > 31) invalidImage();
        if (index < 16) {
            cinfo.arith_dc_L[static_cast<size_t>(index)] = static_cast<uint8_t>(value & 0x0F);
            cinfo.arith_dc_U[static_cast<size_t>(index)] = static_cast<uint8_t>(value >> 4);
            if ((value & 0x0F) > (value >> 4)) invalidImage();
        } else {
            cinfo.arith_ac_K[static_cast<size_t>(index - 16)] = static_cast<uint8_t>(value);
        }
    }
    if (remaining != 0) invalidImage();
}

void JPEGDecoder::examineApp(jpeg_decompress_struct& cinfo, int marker) {
    // Up to 14 bytes go into b, the rest stay zero and the remainder of the segment is skipped; a
    // length under 2 reads nothing. JFIF needs all 14 bytes (signature and NUL, version, density
    // unit, two 16-bit densities); Adobe needs 12, of which byte 11 is the transform flag.
    const int length = read2(cinfo) - 2;
    const int n = std::clamp(length, 0, AppBytesExamined);
    std::array<int, AppBytesExamined> b{};
    for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = readByte(cinfo);
    if (marker == APP0 && n >= 14 && b[0] == 'J' && b[1] == 'F' && b[2] == 'I' && b[3] == 'F' && b[4] == 0) {
        cinfo.saw_JFIF_marker = true;
        cinfo.JFIF_major_version = b[5];
        cinfo.JFIF_minor_version = b[6];
        cinfo.density_unit = b[7];
        cinfo.X_density = b[8] << 8 | b[9];
        cinfo.Y_density = b[10] << 8 | b[11];
    } else if (marker == APP14 && n >= 12 && b[0] == 'A' && b[1] == 'd' && b[2] == 'o' && b[3] == 'b' && b[4] == 'e') {
        cinfo.saw_Adobe_marker = true;
        cinfo.Adobe_transform = b[11];
    }
    if (length > n) skipBytes(cinfo, length - n);
}

void JPEGDecoder::skipVariable(jpeg_decompress_struct& cinfo) {
    // Every skipped segment counts, so a long run of them is refused past MaxSkippedMarkers; the
    // length includes its own two bytes.
    if (++cinfo.skipped_markers > MaxSkippedMarkers) invalidImage();
    const int length = read2(cinfo) - 2;
    if (length > 0) skipBytes(cinfo, length);
}

void JPEGDecoder::defaultDecompressParms(jpeg_decompress_struct& cinfo) {
    // The stored colour space follows from the component count and the APP markers, and the output
    // space is grey for one component, RGB for three and CMYK for four. For three, JFIF means
    // YCbCr, then a nonzero Adobe transform means YCbCr and zero RGB, then identifiers R, G, B
    // mean RGB, and anything else is YCbCr.
    switch (cinfo.num_components) {
    case 1:
        cinfo.jpeg_color_space = JpegColorSpace::Grayscale;
        cinfo.out_color_space = JpegColorSpace::Grayscale;
        break;
    case 3: {
        constexpr int R = 82, G = 71, B = 66;  // identifiers spelling R, G, B
        const auto& c = cinfo.comp_info;
        if (cinfo.saw_JFIF_marker)
            cinfo.jpeg_color_space = JpegColorSpace::YCbCr;
        else if (cinfo.saw_Adobe_marker)
            cinfo.jpeg_color_space = cinfo.Adobe_transform != 0 ? JpegColorSpace::YCbCr : JpegColorSpace::Rgb;
        else if (c[0].component_id == R && c[1].component_id == G && c[2].component_id == B)
            cinfo.jpeg_color_space = JpegColorSpace::Rgb;
        else
            cinfo.jpeg_color_space = JpegColorSpace::YCbCr;
        cinfo.out_color_space = JpegColorSpace::Rgb;
        break;
    }
    case 4:
        // Four components are YCCK only when an Adobe marker sets a nonzero transform, otherwise
        // CMYK.
        cinfo.jpeg_color_space =
            cinfo.saw_Adobe_marker && cinfo.Adobe_transform != 0 ? JpegColorSpace::Ycck : JpegColorSpace::Cmyk;
        cinfo.out_color_space = JpegColorSpace::Cmyk;
        break;
    default: cinfo.jpeg_color_space = JpegColorSpace::Unknown; cinfo.out_color_space = JpegColorSpace::Unknown;
    }
}

void JPEGDecoder::initialSetup(jpeg_decompress_struct& cinfo) {
    // Sides over what the format's decoders take are invalid, and the
    // message says it is the size, not damage, that is wrong.
    static_assert(JPEGFrameHeader::MaxSide == 65500, "the message names the limit");
    if (cinfo.image_height > JPEGFrameHeader::MaxSide || cinfo.image_width > JPEGFrameHeader::MaxSide)
        KIT::errorWithDetail(KIT::ERROR_INVALID_IMAGE, nullptr,
                             " (the image is too large: it is " + std::to_string(cinfo.image_width) + " x " +
                                 std::to_string(cinfo.image_height) + ", a side may be at most 65,500 pixels)");
    // Only 8-bit samples are decoded; the message names the precision found.
    if (cinfo.data_precision != 8)
        KIT::errorWithDetail(KIT::ERROR_INVALID_IMAGE, nullptr,
                             " [data precision=" + std::to_string(cinfo.data_precision) + "]");
    if (cinfo.num_components > MaxComponents) invalidImage();
    // Each sampling factor must be 1 to 4, and the largest over all components sets the MCU size,
    // e.g. factors 2x2, 1x1, 1x1 give a 16 by 16 pixel MCU.
    cinfo.max_h_samp_factor = 1;
    cinfo.max_v_samp_factor = 1;
    for (const auto& c : cinfo.comp_info) {
        if (c.h_samp_factor < 1 || c.h_samp_factor > 4 || c.v_samp_factor < 1 || c.v_samp_factor > 4) invalidImage();
        cinfo.max_h_samp_factor = std::max(cinfo.max_h_samp_factor, c.h_samp_factor);
        cinfo.max_v_samp_factor = std::max(cinfo.max_v_samp_factor, c.v_samp_factor);
    }
    cinfo.min_DCT_scaled_size = 8;
    const int64_t w = cinfo.image_width, h = cinfo.image_height;
    const int64_t maxH = cinfo.max_h_samp_factor, maxV = cinfo.max_v_samp_factor;
    // Component sizes scale by factor over the maximum, rounded up: at width 100 with factors 2
    // and 1, the 1-factor component has ceil(100 / 2) = 50 samples and ceil(100 / 16) = 7 blocks,
    // the 2-factor one 100 samples and 13 blocks.
    for (auto& c : cinfo.comp_info) {
        c.DCT_scaled_size = 8;
        c.width_in_blocks = ceilDiv(w * c.h_samp_factor, maxH * 8);
        c.height_in_blocks = ceilDiv(h * c.v_samp_factor, maxV * 8);
        c.downsampled_width = ceilDiv(w * c.h_samp_factor, maxH);
        c.downsampled_height = ceilDiv(h * c.v_samp_factor, maxV);
        c.component_needed = true;
        // quant_table is cleared so latchQuantTables binds the table current at each component's
        // first scan.
        c.quant_table.reset();
    }
    // Frame MCU rows, e.g. height 100 with largest vertical factor 2 gives ceil(100 / 16) = 7.
    cinfo.total_iMCU_rows = ceilDiv(h, maxV * 8);
    // A component's first scan codes its DC coefficients: an AC scan first
    // is not a sound file, and its end-of-band runs would pass over any
    // number of blocks for a few bytes, so no data could be required of it
    // before the image is allocated.
    if (cinfo.progressive_mode && cinfo.Ss != 0) invalidImage();
    // A first scan that leaves out components, or progressive coding, means more scans follow, and
    // a later scan header in a file without this flag is refused.
    cinfo.has_multiple_scans = cinfo.comps_in_scan < cinfo.num_components || cinfo.progressive_mode;
    if (cinfo.progressive_mode) {
        // Every coefficient of every component starts at -1 in coef_bits, marking none as seen
        // yet.
        std::array<int, 64> unseen;
        unseen.fill(-1);
        cinfo.coef_bits.assign(static_cast<size_t>(cinfo.num_components), unseen);
    }
}

void JPEGDecoder::perScanSetup(jpeg_decompress_struct& cinfo) {
    // A one-component scan is not interleaved: each MCU is a single block and the scan walks that
    // component's own block grid, e.g. 13 by 7, rather than the frame's MCU grid.
    if (cinfo.comps_in_scan == 1) {
        jpeg_component_info& c = cinfo.comp_info[static_cast<size_t>(cinfo.cur_comp_info[0])];
        cinfo.MCUs_per_row = c.width_in_blocks;
        cinfo.MCU_rows_in_scan = c.height_in_blocks;
        c.MCU_width = c.MCU_height = c.MCU_blocks = 1;
        c.MCU_sample_width = 8;
        c.last_col_width = 1;
        // last_row_height is the number of block rows in the last partial group of v_samp_factor
        // rows, or the whole factor when it divides evenly, e.g. 13 rows with factor 2 gives 1.
        c.last_row_height = c.height_in_blocks % c.v_samp_factor;
        if (c.last_row_height == 0) c.last_row_height = c.v_samp_factor;
        cinfo.blocks_in_MCU = 1;
        cinfo.MCU_membership[0] = 0;
        return;
    }
    if (cinfo.comps_in_scan < 1 || cinfo.comps_in_scan > 4) invalidImage();
    // An interleaved scan uses the frame's MCU grid; each MCU holds h by v blocks of each
    // component in scan order, and MCU_membership maps each block slot to its scan component, e.g.
    // factors 2x2, 1x1, 1x1 give 6 slots 0, 0, 0, 0, 1, 2.
    cinfo.MCUs_per_row = ceilDiv(cinfo.image_width, int64_t(cinfo.max_h_samp_factor) * 8);
    cinfo.MCU_rows_in_scan = ceilDiv(cinfo.image_height, int64_t(cinfo.max_v_samp_factor) * 8);
    cinfo.blocks_in_MCU = 0;
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        jpeg_component_info& c = cinfo.comp_info[static_cast<size_t>(cinfo.cur_comp_info[static_cast<size_t>(i)])];
        c.MCU_width = c.h_samp_factor;
        c.MCU_height = c.v_samp_factor;
        c.MCU_blocks = c.MCU_width * c.MCU_height;
        c.MCU_sample_width = 8 * c.MCU_width;
        c.last_col_width = c.width_in_blocks % c.MCU_width;
        if (c.last_col_width == 0) c.last_col_width = c.MCU_width;
        c.last_row_height = c.height_in_blocks % c.MCU_height;
        if (c.last_row_height == 0) c.last_row_height = c.MCU_height;
        // A scan whose MCUs would hold more than MaxBlocksInMCU blocks is refused before a slot at
        // or beyond that count is written.
        if (cinfo.blocks_in_MCU + c.MCU_blocks > MaxBlocksInMCU) invalidImage();
        for (int b = 0; b < c.MCU_blocks; ++b) cinfo.MCU_membership[static_cast<size_t>(cinfo.blocks_in_MCU++)] = i;
    }
}

void JPEGDecoder::requireFirstScanData(jpeg_decompress_struct& cinfo) {
    // The least a block of the first scan costs, in bits: in a sequential
    // scan a DC code and an end-of-block code, in a progressive DC scan
    // (the first scan of a progressive file is one, initialSetup saw to
    // that) one code. Arithmetic coding is not looked at: it is refused
    // when decoding starts.
    if (cinfo.arith_code) return;
    QL_INVARIANT(!cinfo.progressive_mode || cinfo.Ss == 0);
    const int bitsPerBlock = cinfo.progressive_mode ? 1 : 2;
    perScanSetup(cinfo);
    // A lower bound on data bytes, e.g. 1000 MCUs of 6 blocks in a sequential scan need (1000 * 6
    // * 2 + 7) / 8 = 1500 bytes.
    const int64_t mcus = int64_t(cinfo.MCUs_per_row) * cinfo.MCU_rows_in_scan;
    const int64_t needed = (mcus * cinfo.blocks_in_MCU * bitsPerBlock + 7) / 8;
    // With restarts the data goes on after a restart marker, or after a
    // stray marker below 0xC0 (which a restart drops); a sound scan has at
    // most one of them per interval. Any other marker ends what the scan
    // can use, and so does every marker in a scan without restarts.
    const int64_t markersAllowed = cinfo.restart_interval == 0 ? 0 : ceilDiv(mcus, cinfo.restart_interval);
    constexpr int KeptFrom = 0xC0;  // a restart keeps these pending, but for restart markers
    // A marker is tolerated while the count of markers seen, this one included, stays within the
    // allowance and it is a restart or a code below 0xC0; e.g. 1000 MCUs with interval 64 allow
    // ceil(1000 / 64) = 16, so a 17th marker ends the check.
    const auto goesOnAfter = [&](int marker, int64_t markersSeen) {
        return markersSeen <= markersAllowed && (marker < KeptFrom || (marker >= RST0 && marker <= RST7));
    };

    // The bytes not yet read move to the front of the buffer, and what is
    // read ahead joins them. Bytes are looked at from `at` and kept from
    // `kept` on: the 0xFF bytes that may pad a marker say nothing one 0xFF
    // does not, so a run of them keeps one and cannot fill the buffer.
    std::vector<uint8_t>& buf = cinfo.input_buffer;
    // The unread bytes start the window and the input position goes back to 0, so afterwards the
    // decoder reads the kept bytes from the front.
    size_t filled = static_cast<size_t>(cinfo.bytes_in_buffer - cinfo.next_input_byte);
    std::memmove(buf.data(), buf.data() + cinfo.next_input_byte, filled);
    cinfo.next_input_byte = 0;
    size_t at = 0, kept = 0;
    int64_t dataBytes = 0, markers = 0;
    bool afterFF = false;
    // MaxPiece caps a single read at 1 MiB.
    constexpr int64_t MaxPiece = int64_t(1) << 20;
    while (dataBytes < needed) {
        if (at == filled) {
            // A piece no larger than the data still missing needs (or than
            // the usual buffer), so what is held stays near what the check
            // needs whatever the file holds after it.
            at = filled = kept;
            const auto want = static_cast<size_t>(
                std::clamp<int64_t>(needed - dataBytes, jpeg_decompress_struct::InputBufferSize, MaxPiece));
            // readRange takes int offsets, so a window beyond int range is reported as too large.
            if (filled + want > size_t(std::numeric_limits<int>::max())) imageTooLarge(0);
            buf.reserve(filled + want);  // no more than that: growth by doubling would hold up to twice
            buf.resize(filled + want);
            int got = 0;
            try {
                got = cinfo.input_stream->readRange(buf, static_cast<int>(filled), static_cast<int>(want));
            } catch (const kithelper::Exception& e) {
                KIT::errorWithCause(KIT::ERROR_IO, &e);
            }
            if (got <= 0) invalidImage();  // the file ends before the data could reach every block
            filled += static_cast<size_t>(got);
        }
        // The buffer is compacted in place: kept never passes at, so writing buf[kept] only
        // overwrites bytes already examined.
        const uint8_t b = buf[at++];
        // Outside a marker each byte is kept and a non-FF byte counts as data; after an FF,
        // further FF bytes are dropped, 00 counts as one data byte, and any other code is a
        // marker, counted and checked.
        if (!afterFF) {
            buf[kept++] = b;
            if (b == 0xFF)
                afterFF = true;
            else
                ++dataBytes;
        } else if (b != 0xFF) {
            afterFF = false;
            buf[kept++] = b;
            if (b == 0)
                ++dataBytes;  // a stuffed zero: the data byte 0xFF
            else if (!goesOnAfter(b, ++markers))
                invalidImage();  // the scan's data ends before it could reach every block
        }
    }
    // The unexamined tail moves down after the kept bytes, so decoding sees the same stream less
    // dropped FF fill bytes, with next_input_byte already at 0.
    std::memmove(buf.data() + kept, buf.data() + at, filled - at);
    cinfo.bytes_in_buffer = static_cast<int>(kept + (filled - at));
}

// Binds each scan component's quantization table once, at its first scan, so a later DQT does not
// change a component already bound; a missing or out-of-range table number is refused.
void JPEGDecoder::latchQuantTables(jpeg_decompress_struct& cinfo) {
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        jpeg_component_info& c = cinfo.comp_info[static_cast<size_t>(cinfo.cur_comp_info[static_cast<size_t>(i)])];
        if (c.quant_table) continue;
        if (c.quant_tbl_no < 0 || c.quant_tbl_no > 3 || !cinfo.quant_tbl_ptrs[static_cast<size_t>(c.quant_tbl_no)])
            invalidImage();
        c.quant_table = cinfo.quant_tbl_ptrs[static_cast<size_t>(c.quant_tbl_no)];
    }
}

// Leaves the struct at Start with input state reset, ready for readHeader.
void JPEGDecoder::create(jpeg_decompress_struct& cinfo) {
    resetInput(cinfo);
    cinfo.global_state = jpeg_decompress_struct::Start;
}

void JPEGDecoder::resetInput(jpeg_decompress_struct& cinfo) {
    cinfo.consume = jpeg_decompress_struct::Consume::Markers;
    cinfo.has_multiple_scans = false;
    cinfo.eoi_reached = false;
    cinfo.inheaders = true;
    cinfo.comp_info.clear();
    cinfo.input_scan_number = 0;
    cinfo.unread_marker = 0;
    cinfo.saw_SOI = cinfo.saw_SOF = false;
    cinfo.discarded_bytes = 0;
    cinfo.skipped_markers = 0;
    cinfo.coef_bits.clear();
    // With start_of_file set, an empty first read is an invalid image rather than a supplied EOI.
    cinfo.start_of_file = true;
}

// Returns 1 once the first scan header is read, or 2 when the image ends first, which is refused
// when requireImage is set; after a tables-only stream the state goes back to Start.
int JPEGDecoder::readHeader(jpeg_decompress_struct& cinfo, bool requireImage) {
    using S = jpeg_decompress_struct;
    if (cinfo.global_state != S::Start && cinfo.global_state != S::InHeaders) invalidImage();
    if (consumeInput(cinfo) == REACHED_SCAN) return 1;
    // The end of the image before any scan: the stream held tables only.
    if (requireImage) invalidImage();
    cinfo.global_state = S::Start;
    return 2;
}

// One step of input by global_state: from Start it resets and reads headers, and on reaching the
// first scan picks colour defaults and moves to Ready; in decoding states it decodes coefficient
// data or reads markers between scans, as consume says.
JPEGDecoder::Result JPEGDecoder::consumeInput(jpeg_decompress_struct& cinfo) {
    using S = jpeg_decompress_struct;
    switch (cinfo.global_state) {
    case S::Start:
        resetInput(cinfo);
        cinfo.global_state = S::InHeaders;
        [[fallthrough]];
    case S::InHeaders: {
        const Result r = consumeMarkers(cinfo);
        if (r == REACHED_SCAN) {
            defaultDecompressParms(cinfo);
            cinfo.global_state = S::Ready;
        }
        return r;
    }
    // Headers are complete; nothing more is read until startDecompress starts the first pass.
    case S::Ready: return REACHED_SCAN;
    case S::Preload:
    case S::Prescan:
    case S::Scanning:
    case 206:
    case S::BufferedImage:
    case S::BufferedPostPass:
    case S::Stopping:
        if (cinfo.consume == S::Consume::CoefficientData) return cinfo.coef->consume_data(cinfo);
        return consumeMarkers(cinfo);
    default: invalidImage();
    }
}

JPEGDecoder::Result JPEGDecoder::consumeMarkers(jpeg_decompress_struct& cinfo) {
    // Once EOI has been seen the end is reported again without reading.
    if (cinfo.eoi_reached) return REACHED_END;
    const Result r = readMarkers(cinfo);
    if (r == REACHED_SCAN) {
        // The first scan header sets up the frame; every later one starts a new input pass at
        // once.
        if (cinfo.inheaders) {
            // The first scan's own set-up follows from startDecompress.
            initialSetup(cinfo);
            cinfo.inheaders = false;
        } else {
            if (!cinfo.has_multiple_scans) invalidImage();  // a second scan in a one-scan file
            startInputPass(cinfo);
        }
    } else if (r == REACHED_END) {
        cinfo.eoi_reached = true;
        if (cinfo.inheaders) {
            if (cinfo.saw_SOF) invalidImage();  // a frame without a scan
        } else {
            // When input ends, output_scan_number is capped at the number of scans actually read.
            cinfo.output_scan_number = std::min(cinfo.output_scan_number, cinfo.input_scan_number);
        }
    }
    return r;
}

// The scan's MCU geometry and quantization tables are set before the entropy and coefficient
// modules start, and consume switches so the next consumeInput decodes this scan's data.
void JPEGDecoder::startInputPass(jpeg_decompress_struct& cinfo) {
    perScanSetup(cinfo);
    latchQuantTables(cinfo);
    cinfo.entropy->start_pass(cinfo);
    cinfo.coef->start_input_pass(cinfo);
    cinfo.consume = jpeg_decompress_struct::Consume::CoefficientData;
}

namespace {

// The range-limit table, used at offset 256: below it zeros, then the
// identity, then saturation at 255, then the wrapped halves the inverse
// DCT's masked lookups land in.
std::vector<uint8_t> rangeLimitTable() {
    // 1408 entries: zeros at 0 to 255, 0 to 255 at 256 to 511, 255 at 512 to 895, zeros at 896 to
    // 1279, and 0 to 127 at 1280 to 1407.
    constexpr size_t Size = 5 * 256 + 128;
    std::vector<uint8_t> t(Size, 0);
    for (size_t i = 0; i < 256; ++i) t[256 + i] = static_cast<uint8_t>(i);
    std::fill(t.begin() + 512, t.begin() + 896, uint8_t{255});
    for (size_t i = 0; i < 128; ++i) t[1280 + i] = static_cast<uint8_t>(i);
    return t;
}

}  // namespace

// From Ready it builds the modules and starts the first input pass; buffered output then waits at
// BufferedImage for startOutput, while otherwise Preload reads every scan of a multi-scan file
// before output starts.
void JPEGDecoder::startDecompress(jpeg_decompress_struct& cinfo, FileFormat& codec) {
    using S = jpeg_decompress_struct;
    if (cinfo.global_state == S::Ready) {
        cinfo.output_width = cinfo.image_width;
        cinfo.output_height = cinfo.image_height;
        cinfo.sample_range_limit = rangeLimitTable();
        cinfo.pass_number = 0;
        cinfo.upsample = std::make_shared<jpeg_upsampler>(cinfo);
        cinfo.idct = std::make_shared<jpeg_inverse_dct>(cinfo);
        if (cinfo.arith_code) invalidImage();  // arithmetic coding is not decoded
        if (cinfo.progressive_mode)
            cinfo.entropy = std::make_shared<phuff_entropy_decoder>();
        else
            cinfo.entropy = std::make_shared<huff_entropy_decoder>();
        // Whole-image coefficient storage is chosen when several scans must be gathered or several
        // passes shown; otherwise SinglePass storage is used.
        cinfo.coef = std::make_shared<jpeg_d_coef_controller>(cinfo,
                                                              cinfo.has_multiple_scans || cinfo.buffered_image
                                                                  ? jpeg_d_coef_controller::Storage::WholeImage
                                                                  : jpeg_d_coef_controller::Storage::SinglePass,
                                                              codec);
        cinfo.main = std::make_shared<jpeg_d_main_controller>(cinfo);
        startInputPass(cinfo);
        if (cinfo.buffered_image) {
            cinfo.global_state = S::BufferedImage;
            return;
        }
        cinfo.global_state = S::Preload;
    }
    if (cinfo.global_state == S::Preload) {
        if (cinfo.has_multiple_scans) {
            while (consumeInput(cinfo) != REACHED_END) {
            }
        }
        // Output uses every scan read.
        cinfo.output_scan_number = cinfo.input_scan_number;
    } else if (cinfo.global_state != S::Prescan) {
        invalidImage();
    }
    outputSetup(cinfo);
}

// Starts the inverse DCT, coefficient output and main controller passes and rewinds
// output_scanline unless already in Prescan, then enters Scanning.
void JPEGDecoder::outputSetup(jpeg_decompress_struct& cinfo) {
    if (cinfo.global_state != jpeg_decompress_struct::Prescan) {
        cinfo.idct->start_pass(cinfo);
        cinfo.coef->start_output_pass(cinfo);
        cinfo.main->start_pass();
        cinfo.output_scanline = 0;
        cinfo.global_state = jpeg_decompress_struct::Prescan;
    }
    cinfo.global_state = jpeg_decompress_struct::Scanning;
}

// Fills row with the next output row and returns 1, or returns 0 once all output_height rows are
// done.
int JPEGDecoder::readScanlines(jpeg_decompress_struct& cinfo, uint8_t* row) {
    if (cinfo.global_state != jpeg_decompress_struct::Scanning) invalidImage();
    if (cinfo.output_scanline >= cinfo.output_height) return 0;
    cinfo.upsample->upsample_row(cinfo, cinfo.output_scanline, row);
    ++cinfo.output_scanline;
    return 1;
}

// The scan a buffered pass shows is at least 1 and, once input has ended, no more than the scans
// read.
void JPEGDecoder::startOutput(jpeg_decompress_struct& cinfo, int scan) {
    using S = jpeg_decompress_struct;
    if (cinfo.global_state != S::BufferedImage && cinfo.global_state != S::Prescan) invalidImage();
    scan = std::max(scan, 1);
    if (cinfo.eoi_reached) scan = std::min(scan, cinfo.input_scan_number);
    cinfo.output_scan_number = scan;
    outputSetup(cinfo);
}

// Ends a buffered pass, then reads input while the scan shown is still the newest, so the next
// pass has at least one more scan unless EOI comes first.
void JPEGDecoder::finishOutput(jpeg_decompress_struct& cinfo) {
    using S = jpeg_decompress_struct;
    if (cinfo.global_state == S::Scanning && cinfo.buffered_image) {
        ++cinfo.pass_number;
        cinfo.global_state = S::BufferedPostPass;
    } else if (cinfo.global_state != S::BufferedPostPass) {
        invalidImage();
    }
    // The rest of the scan shown and the markers up to the next one.
    while (cinfo.output_scan_number >= cinfo.input_scan_number && !cinfo.eoi_reached) (void)consumeInput(cinfo);
    cinfo.global_state = S::BufferedImage;
}

// Only states from Start to Stopping may ask; the answer is whether EOI has been read.
bool JPEGDecoder::inputComplete(const jpeg_decompress_struct& cinfo) {
    if (cinfo.global_state < jpeg_decompress_struct::Start || cinfo.global_state > jpeg_decompress_struct::Stopping)
        invalidImage();
    return cinfo.eoi_reached;
}

void JPEGDecoder::finishDecompress(jpeg_decompress_struct& cinfo) {
    using S = jpeg_decompress_struct;
    // A non-buffered decode must have read every row before it can finish.
    if (cinfo.global_state == S::Scanning && !cinfo.buffered_image) {
        if (cinfo.output_scanline < cinfo.output_height) invalidImage();  // rows still to read
        ++cinfo.pass_number;
        cinfo.global_state = S::Stopping;
    } else if (cinfo.global_state == S::BufferedImage) {
        cinfo.global_state = S::Stopping;
    } else if (cinfo.global_state != S::Stopping) {
        invalidImage();
    }
    // The markers after the last scan, up to the end of the image.
    while (!cinfo.eoi_reached) (void)consumeInput(cinfo);
    // Back at Start, the struct can read another stream.
    cinfo.global_state = S::Start;
}

void JPEGDecoder::destroy(jpeg_decompress_struct& cinfo) { cinfo.global_state = jpeg_decompress_struct::Destroyed; }

// Computed once into a function-local static; without SSE2 under a GNU-compatible compiler the
// answer is always false.
bool JPEGDecoder::hasWideVectorCode() {
#if defined(__SSE2__) && defined(__GNUC__)
    // The check also asks whether the system saves the 256-bit registers.
    // QL_JPEG_SSE2 in the environment keeps to the SSE2 forms, to measure
    // or check one against the other.
    static const bool has = processorHasAvx2() && !std::getenv("QL_JPEG_SSE2");
    return has;
#else
    return false;
#endif
}

std::vector<Ref<graphics::ImageData>> JPEGDecoder::loadImage(FileFormat& codec) {
    jpeg_decompress_struct cinfo;
    cinfo.input_stream = codec.input;
    cinfo.vector_code = vectorCode.load(std::memory_order_relaxed);
    // The wide form needs vector code enabled, the wide switch on and processor support; both
    // switches are read with relaxed ordering.
    cinfo.wide_vector_code = cinfo.vector_code && wideVectorCode.load(std::memory_order_relaxed) && hasWideVectorCode();
    create(cinfo);
    (void)readHeader(cinfo, true);
    ImageLoader* loader = codec.loader;
    // Buffered output is used only for progressive images whose loader has listeners, so each pass
    // can be reported.
    cinfo.buffered_image = cinfo.progressive_mode && loader && loader->hasListeners();

    Ref<PaletteData> palette;
    int depth = 0;
    // Only RGB output at 24 bits with a palette from three masks and greyscale at 8 bits with 256
    // grey entries are produced.
    if (cinfo.out_color_space == JpegColorSpace::Rgb) {
        palette = make<PaletteData>(0xFF, 0xFF00, 0xFF0000);
        depth = 24;
    } else if (cinfo.out_color_space == JpegColorSpace::Grayscale) {
        std::vector<RGB> gray;
        for (int i = 0; i < 256; ++i) gray.emplace_back(i, i, i);
        palette = make<PaletteData>(std::move(gray));
        depth = 8;
    } else {
        invalidImage();  // four-component and other colour spaces
    }
    constexpr int ScanlinePad = 4;
    const int64_t bytes = codec.reserveImageBytes(cinfo.image_width, cinfo.image_height, depth, ScanlinePad);
    // The reserved byte total divided by the height gives the padded row size.
    const int rowBytes = static_cast<int>(bytes / cinfo.image_height);
    // Only images above CheckedDataPixels pixels pay for the first-scan data check before decoding
    // allocates.
    if (int64_t(cinfo.image_width) * cinfo.image_height > CheckedDataPixels) requireFirstScanData(cinfo);
    startDecompress(cinfo, codec);

    const auto imageParams = [&](std::vector<uint8_t> data) {
        return ImageData::Params{.width = cinfo.output_width,
                                 .height = cinfo.output_height,
                                 .depth = depth,
                                 .palette = palette,
                                 .scanlinePad = ScanlinePad,
                                 .data = std::move(data),
                                 .type = ImageData::IMAGE_JPEG};
    };
    Ref<ImageData> image;
    if (cinfo.buffered_image) {
        // Every pass is shown, so the rows start zero-filled in the image
        // and each pass's rows are read straight into it.
        image = ImageData::createFull(imageParams({}));
        if (image->data.size() != static_cast<size_t>(bytes)) invalidImage();
        const auto rowAt = [&](int y) {
            return image->data.data() + static_cast<size_t>(rowBytes) * static_cast<size_t>(y);
        };
        // Each pass shows the newest scan read, and finishOutput then reads on until a newer one
        // arrives; at MaxProgressPasses all remaining input is read first, so that pass is the
        // last.
        for (int pass = 1;; ++pass) {
            if (pass == MaxProgressPasses)
                while (!cinfo.eoi_reached) (void)consumeInput(cinfo);
            const int scan = cinfo.input_scan_number;
            startOutput(cinfo, scan);
            while (cinfo.output_scanline < cinfo.output_height)
                (void)readScanlines(cinfo, rowAt(cinfo.output_scanline));
            finishOutput(cinfo);
            const bool done = inputComplete(cinfo);
            // The progress report carries the zero-based index of the scan shown.
            codec.notifyProgress(image, scan - 1,
                                 done ? FileFormat::Progress::ImageDone : FileFormat::Progress::Partial);
            if (done) break;
        }
    } else {
        // Each row is made in a small buffer that stays in cache and appended
        // to the image's bytes, so no byte of a large image is written twice
        // (cleared first, then decoded). The padding stays zero.
        std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
        std::vector<uint8_t> pixels;
        pixels.reserve(static_cast<size_t>(bytes));
        while (readScanlines(cinfo, row.data()) != 0) pixels.insert(pixels.end(), row.begin(), row.end());
        image = ImageData::createFull(imageParams(std::move(pixels)));
        // The decoded bytes must match the reserved size exactly.
        if (image->data.size() != static_cast<size_t>(bytes)) invalidImage();
    }
    // finishDecompress reads on to EOI before the struct is marked destroyed.
    finishDecompress(cinfo);
    destroy(cinfo);
    return {image};
}

}  // namespace kit::internal::image
