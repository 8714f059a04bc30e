/*
 * Recognises JPEG streams by their first two bytes and hands decoding to JPEGDecoder. It encodes
 * the first image as a three-component baseline YCbCr JPEG. encodeImages checks depth and size,
 * scales the default quantization tables, builds the frame and scan headers, converts every pixel
 * into one plane per component, and only then writes the segments and the entropy-coded data.
 * encodeMCUs feeds 8x8 blocks through forwardDCT and encodeBlock. Those emit bits via emitBits,
 * then putByte and flushBuffer, sharing block, lastDc, pendingByte, bitsPending and outCount,
 * which encodeImages resets before the MCUs are written.
 */
#include "kit/internal/image/JPEGFileFormat.h"

#include <algorithm>
#include <cstdlib>

#include "kit/internal/image/JPEGDecoder.h"
#include "kit/internal/image/JPEGQuantizationTable.h"
#include "kit/kithelper/exceptions.h"

namespace kit::internal::image {

namespace {

// The start-of-image marker, compared against the first two bytes read big-endian.
constexpr int StartOfImageMarker = 0xFFD8;

// JFIF 1.1, no units, density 1 x 1, no thumbnail.
const std::vector<uint8_t> jfifApp0{0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00,
                                    0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};

// RGB to YCbCr with 16 fraction bits (0.299, 0.587, 0.114; 0.16874,
// 0.33126, 0.5; 0.41869, 0.08131); 8388608 is 128 x 65536. Each result is
// rounded (32768 and 32767 are a half, less one in the chroma so that 255.5
// stays 255): truncated chroma would shift every colour by half a level.
struct ColorTables {
    // Each table holds one coefficient times i, with the rounding and the 128 offset folded into a
    // single term per output, so a conversion is three loads, two adds and a shift. White (255,
    // 255, 255) gives Y = (65536 x 255 + 32768) >> 16 = 255 and Cb = (0 + 8421375) >> 16 = 128.
    std::array<int, 256> rY, gY, bY, rCb, gCb, bCb, gCr, bCr;
    ColorTables() {
        for (int i = 0; i < 256; ++i) {
            const auto k = static_cast<size_t>(i);
            rY[k] = 19595 * i;
            gY[k] = 38470 * i;
            bY[k] = 7471 * i + 32768;
            rCb[k] = -11059 * i;
            gCb[k] = -21709 * i;
            bCb[k] = 32768 * i + 8388608 + 32767;
            gCr[k] = -27439 * i;
            bCr[k] = -5329 * i;
        }
    }
    // r, g and b index the tables unchecked, so each must be 0..255. Cr reuses bCb for its red
    // term because both coefficients are 0.5 and both carry the same offsets.
    std::array<uint8_t, 3> convert(int r, int g, int b) const {
        const auto R = static_cast<size_t>(r), G = static_cast<size_t>(g), B = static_cast<size_t>(b);
        return {static_cast<uint8_t>((rY[R] + gY[G] + bY[B]) >> 16),
                static_cast<uint8_t>((rCb[R] + gCb[G] + bCb[B]) >> 16),
                static_cast<uint8_t>((bCb[R] + gCr[G] + bCr[B]) >> 16)};  // rCr is bCb
    }
};

const ColorTables& colorTables() {
    static const ColorTables t;
    return t;
}

// Bits needed for a magnitude 0..2047.
const std::array<int, 2048>& bitCounts() {
    // Each entry is its half's entry plus one, giving bit lengths: 5 gives b[2] + 1 = b[1] + 2 =
    // 3, and 0 stays 0.
    static const std::array<int, 2048> t = [] {
        std::array<int, 2048> b{};
        for (size_t v = 1; v < b.size(); ++v) b[v] = b[v / 2] + 1;
        return b;
    }();
    return t;
}

// Magnitudes above 2047 are clamped and so count as 11 bits.
int bitCount(int magnitude) { return bitCounts()[static_cast<size_t>(std::min(magnitude, 2047))]; }

// Descaling of the forward DCT: division by 2^n rounded to the nearest
// (halves upwards), an add and an arithmetic shift, which already rounds
// negative values down. Taking one more off the negative ones would move
// every such coefficient a further step from its value.
int D(int x, int n) { return (x + (1 << (n - 1))) >> n; }

}  // namespace

bool JPEGFileFormat::recognize(LEDataInputStream& stream) {
    // Only the bytes actually read are pushed back, so a one-byte stream
    // reaches the next format test as it was.
    const std::vector<uint8_t> b = peekBytes(stream, JPEGStartOfImage::ByteCount);
    return b.size() == JPEGStartOfImage::ByteCount && (b[0] << 8 | b[1]) == StartOfImageMarker;
}

ImageList JPEGFileFormat::decodeImages() { return JPEGDecoder::loadImage(*this); }

// Any other depth makes encodeImages fail before output starts.
bool JPEGFileFormat::canEncodeDepth(int depth) {
    return depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

void JPEGFileFormat::writeSegment(const JPEGSegment& segment) {
    // A false result from writeTo becomes an I/O error.
    if (!segment.writeTo(*output)) KIT::error(KIT::ERROR_IO);
}

void JPEGFileFormat::encodeImages(ImageLoader& ldr) {
    // Only the first image is encoded; at() throws std::out_of_range when the list is empty.
    const Ref<ImageData> image = ldr.data.at(0);
    // Refused before anything is written, so no half file is left behind.
    if (!canEncodeDepth(image->depth)) KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
    // The frame header keeps each side in 16 bits, and readers take 65,500
    // at most; the sample planes are sized from what it holds.
    checkFieldHolds(image->width, JPEGFrameHeader::MaxSide);
    checkFieldHolds(image->height, JPEGFrameHeader::MaxSide);
    width = image->width;
    height = image->height;

    auto chrominance = JPEGQuantizationTable::defaultChrominance();
    auto luminance = JPEGQuantizationTable::defaultLuminance();
    // scaleToQuality changes the shared table objects. The same objects are copied into
    // quantTables here and written at 334 and 335, so the file carries the tables the blocks were
    // quantized with. Each id is masked to 0..3 to pick a slot.
    for (const auto& table : {chrominance, luminance}) {
        table->scaleToQuality(quality);
        const auto ids = table->tableIds();
        const auto values = table->tableValues();
        for (size_t i = 0; i < ids.size(); ++i)
            std::copy_n(values[i].begin(), 64, quantTables[static_cast<size_t>(ids[i] & 3)].begin());
    }

    componentCount = 3;
    // The lengths follow from the JPEG layout for three components: a frame header is 8 + 3 x 3 =
    // 17 bytes and a scan header 6 + 2 x 3 = 12. Each buffer gets two more bytes for the marker.
    constexpr int FrameLength = 17, ScanLength = 12, Precision = 8;
    frame = make<JPEGFrameHeader>(std::vector<uint8_t>(static_cast<size_t>(FrameLength + 2)));
    frame->setMarker(static_cast<int>(JpegMarker::BaselineFrame));
    frame->setLength(FrameLength);
    frame->setPrecision(Precision);
    frame->setLineWidth(width);
    frame->setLineCount(height);
    frame->setComponentCount(componentCount);
    frame->componentIds = {1, 2, 3};
    frame->componentParams = {{1, {0, 2, 2, 0, 0}}, {2, {1, 1, 1, 0, 0}}, {3, {1, 1, 1, 0, 0}}};
    frame->writeComponents();
    componentSpecs.clear();
    // componentSpecs follows componentIds, so index ci later means the ci-th component written.
    for (int id : frame->componentIds) componentSpecs.push_back(frame->componentParams[id]);
    maxHorizontal = frame->maxHorizontalFactor();
    maxVertical = frame->maxVerticalFactor();
    // Ceiling division: width 17 with maxHorizontal 2 needs (17 + 15) / 16 = 2 MCU columns.
    mcuColumns = (width + 8 * maxHorizontal - 1) / (8 * maxHorizontal);
    mcuRows = (height + 8 * maxVertical - 1) / (8 * maxVertical);
    // Every pixel is converted before the first byte is written: a pixel
    // the palette has no colour for (error 5) leaves no half file behind.
    convertToPlanes(*image);

    writeSegment(JPEGStartOfImage());
    writeSegment(JPEGAppn(jfifApp0));
    writeSegment(*luminance);
    writeSegment(*chrominance);
    writeSegment(*frame);

    for (const auto& table : {JPEGHuffmanTable::defaultLuminanceDc(), JPEGHuffmanTable::defaultChrominanceDc(),
                              JPEGHuffmanTable::defaultLuminanceAc(), JPEGHuffmanTable::defaultChrominanceAc()}) {
        writeSegment(*table);
        // One table segment can hold several tables. Class 0 goes to dcTables, any other class to
        // acTables, in slot id & 3. encodeBlock reads only slots 0 and 1.
        for (const auto& t : table->getTables())
            (t->getTableClassId() == 0 ? dcTables : acTables)[static_cast<size_t>(t->getTableId() & 3)] = t;
    }
    // Cleared so each component's first DC difference is its own value.
    lastDc.fill(0);

    auto scan = make<JPEGScanHeader>(std::vector<uint8_t>(static_cast<size_t>(ScanLength + 2)));
    scan->setMarker(static_cast<int>(JpegMarker::StartOfScan));
    scan->setLength(ScanLength);
    scan->setComponentCount(componentCount);
    scan->setSpectralStart(0);
    scan->setSpectralEnd(63);
    // The first component selects tables 0 and 0, the others 1 and 1, matching the choice
    // encodeBlock makes.
    scan->componentParams = {{0, 0}, {1, 1}, {1, 1}};
    scan->writeComponents();
    writeSegment(*scan);

    // Output buffer and bit accumulator start empty for the entropy-coded data.
    outCount = 0;
    pendingByte = 0;
    bitsPending = 0;
    encodeMCUs();
    if (bitsPending != 0) putByte(pendingByte << (8 - bitsPending));  // padded with zero bits
    flushBuffer();
    writeSegment(JPEGEndOfImage());
}

void JPEGFileFormat::convertToPlanes(const ImageData& image) {
    const ColorTables& t = colorTables();
    const PaletteData& palette = *image.palette;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    std::array<std::vector<uint8_t>, 3> full;
    for (auto& p : full) p.resize(w * h);

    // Indexed palettes convert each colour once.
    std::vector<std::array<uint8_t, 3>> converted;
    // Pixel values of an indexed image are used directly as indexes into converted.
    if (!palette.isDirect)
        for (const RGB& c : palette.colors) converted.push_back(t.convert(c.red, c.green, c.blue));
    // Masks first, then shifts left for a positive shift or right without sign extension for a
    // negative one, keeping the low byte. A mask of 0xFF0000 with shift -16 yields bits 16 to 23.
    const auto channel = [](int pixel, int mask, int shift) {
        const int v = pixel & mask;
        if (shift >= 32 || shift <= -32) return 0;  // an empty mask
        return (shift >= 0 ? v << shift : static_cast<int>(static_cast<unsigned>(v) >> -shift)) & 0xFF;
    };
    std::vector<int> pixels(w);
    for (size_t y = 0; y < h; ++y) {
        image.getPixels(0, static_cast<int>(y), width, pixels, 0);
        for (size_t x = 0; x < w; ++x) {
            const int p = pixels[x];
            std::array<uint8_t, 3> ycc;
            if (palette.isDirect) {
                ycc = t.convert(channel(p, palette.redMask, palette.redShift),
                                channel(p, palette.greenMask, palette.greenShift),
                                channel(p, palette.blueMask, palette.blueShift));
            } else if (p >= 0 && static_cast<size_t>(p) < converted.size()) {
                ycc = converted[static_cast<size_t>(p)];
            } else {
                unsuitableImage();  // a pixel the palette has no colour for
            }
            for (size_t c = 0; c < 3; ++c) full[c][y * w + x] = ycc[c];
        }
    }

    // Each plane is bufW x bufH samples, zero-filled before being written.
    planes.assign(3, {});
    for (size_t ci = 0; ci < 3; ++ci) {
        const auto& spec = componentSpecs[ci];
        const int bufW = spec[JPEGFrameHeader::BufferWidth], bufH = spec[JPEGFrameHeader::BufferHeight];
        std::vector<uint8_t>& plane = planes[ci];
        plane.assign(static_cast<size_t>(bufW) * static_cast<size_t>(bufH), 0);
        // fx and fy are image pixels per sample: with a maximum factor of 2 and a component factor
        // of 1, each sample covers 2 x 2 pixels.
        const int fx = maxHorizontal / spec[JPEGFrameHeader::H], fy = maxVertical / spec[JPEGFrameHeader::V];
        // Partial cells at the right and bottom edges average the pixels
        // they have, so one-pixel-wide or -high images keep their colour.
        // The average is rounded, as the colours themselves are.
        const int filledW = (width + fx - 1) / fx, filledH = (height + fy - 1) / fy;
        for (int j = 0; j < filledH; ++j) {
            for (int k = 0; k < filledW; ++k) {
                int sum = 0, count = 0;
                for (int dy = 0; dy < fy && j * fy + dy < height; ++dy)
                    for (int dx = 0; dx < fx && k * fx + dx < width; ++dx, ++count)
                        sum += full[ci][static_cast<size_t>(j * fy + dy) * w + static_cast<size_t>(k * fx + dx)];
                // Rounded by adding half the count: a sum of 3 over 2 pixels gives (3 + 1) / 2 =
                // 2.
                plane[static_cast<size_t>(j) * static_cast<size_t>(bufW) + static_cast<size_t>(k)] =
                    static_cast<uint8_t>((sum + count / 2) / count);
            }
        }
        // Padding past the image repeats the last sample of each row, then the last filled row, so
        // edge blocks extend the border instead of fading to black.
        for (int j = 0; j < filledH; ++j) {
            uint8_t* row = plane.data() + static_cast<size_t>(j) * static_cast<size_t>(bufW);
            std::fill(row + filledW, row + bufW, row[filledW - 1]);
        }
        for (int j = filledH; j < bufH; ++j)
            std::copy_n(plane.data() + static_cast<size_t>(filledH - 1) * static_cast<size_t>(bufW), bufW,
                        plane.data() + static_cast<size_t>(j) * static_cast<size_t>(bufW));
    }
}

// Interleaved order: for each MCU, each component in turn, its V rows of H blocks left to right.
void JPEGFileFormat::encodeMCUs() {
    for (int row = 0; row < mcuRows; ++row) {
        for (int col = 0; col < mcuColumns; ++col) {
            for (size_t ci = 0; ci < static_cast<size_t>(componentCount); ++ci) {
                const auto& spec = componentSpecs[ci];
                const int H = spec[JPEGFrameHeader::H], V = spec[JPEGFrameHeader::V];
                const int bufW = spec[JPEGFrameHeader::BufferWidth];
                for (int by = 0; by < V; ++by) {
                    for (int bx = 0; bx < H; ++bx) {
                        // Samples are level-shifted by 128 so they lie in -128..127 before the
                        // DCT.
                        const int top = (row * V + by) * 8, left = (col * H + bx) * 8;
                        for (int y = 0; y < 8; ++y)
                            for (int x = 0; x < 8; ++x)
                                block[static_cast<size_t>(y * 8 + x)] =
                                    planes[ci][static_cast<size_t>(top + y) * static_cast<size_t>(bufW) +
                                               static_cast<size_t>(left + x)] -
                                    128;
                        forwardDCT();
                        encodeBlock(ci, spec[JPEGFrameHeader::Tq]);
                    }
                }
            }
        }
    }
}

// quantTables hold values in zigzag order while block is in natural order; naturalOrder maps each
// zigzag index i to its natural position p.
void JPEGFileFormat::encodeBlock(size_t component, int tableId) {
    const auto& zigzag = JPEGDecoder::naturalOrder;
    const auto& q = quantTables[static_cast<size_t>(tableId)];
    for (size_t i = 0; i < 64; ++i) {
        const auto p = static_cast<size_t>(zigzag[i]);
        const int qv = q[i];
        const int v = block[p];
        // Rounds half away from zero: v = -13 and qv = 10 give a = 18, quantized 1, stored -1.
        const int a = std::abs(v) + (qv >> 1);
        const int quantized = a < qv ? 0 : a / qv;
        block[p] = v < 0 ? -quantized : quantized;
    }
    // The luminance component uses table 0, the chrominance ones table 1.
    const size_t t = component == 0 ? 0 : 1;
    const JPEGHuffmanTable& dc = *dcTables[t];
    const JPEGHuffmanTable& ac = *acTables[t];

    // DC is coded as the difference from the same component's previous block.
    const int diff = block[0] - lastDc[component];
    lastDc[component] = block[0];
    int n = bitCount(std::abs(diff));
    emitBits(dc.getEncodeCodes()[static_cast<size_t>(n)], dc.getEncodeLengths()[static_cast<size_t>(n)]);
    // Negative values are sent as value minus one, cut to its low n bits by emitBits: diff -3 has
    // n = 2 and sends -4's low bits, 00.
    if (n != 0) emitBits(diff < 0 ? diff - 1 : diff, n);

    int run = 0;
    for (size_t k = 1; k < 64; ++k) {
        const int v = block[static_cast<size_t>(zigzag[k])];
        if (v == 0) {
            // An end-of-block symbol is sent only when the final coefficient is zero. It stands
            // for all trailing zeros, so runs still pending then never need 0xF0 symbols; a
            // nonzero coefficient 63 ends the block with no end-of-block symbol.
            if (k == 63)
                emitBits(ac.getEncodeCodes()[0x00], ac.getEncodeLengths()[0x00]);
            else
                ++run;
            continue;
        }
        // Runs longer than 15 are sent as 0xF0 symbols for 16 zeros each before the run and size
        // symbol.
        while (run > 15) {
            emitBits(ac.getEncodeCodes()[0xF0], ac.getEncodeLengths()[0xF0]);
            run -= 16;
        }
        n = bitCount(std::abs(v));
        const auto symbol = static_cast<size_t>(run * 16 + n);
        emitBits(ac.getEncodeCodes()[symbol], ac.getEncodeLengths()[symbol]);
        emitBits(v < 0 ? v - 1 : v, n);
        run = 0;
    }
}

// A separable integer DCT done in place on block, first along each row, then down each column,
// with 13-bit fixed-point constants.
void JPEGFileFormat::forwardDCT() {
    // base and step pick the eight elements of one row or column. evenShift 0 makes outputs 0 and
    // 4 multiply by evenScale instead of descaling.
    const auto pass = [this](int base, int step, int evenShift, int oddShift, int evenScale) {
        const auto d = [&](int i) -> int& { return block[static_cast<size_t>(base + i * step)]; };
        const int t0 = d(0) + d(7), t7 = d(0) - d(7), t1 = d(1) + d(6), t6 = d(1) - d(6);
        const int t2 = d(2) + d(5), t5 = d(2) - d(5), t3 = d(3) + d(4), t4 = d(3) - d(4);
        const int t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
        if (evenShift == 0) {
            d(0) = (t10 + t11) * evenScale;
            d(4) = (t10 - t11) * evenScale;
        } else {
            d(0) = D(t10 + t11, evenShift);
            d(4) = D(t10 - t11, evenShift);
        }
        int z1 = (t12 + t13) * 4433;
        d(2) = D(z1 + t13 * 6270, oddShift);
        d(6) = D(z1 - t12 * 15137, oddShift);
        z1 = t4 + t7;
        int z2 = t5 + t6, z3 = t4 + t6, z4 = t5 + t7;
        const int z5 = (z3 + z4) * 9633;
        z3 = z3 * -16069 + z5;
        z4 = z4 * -3196 + z5;
        z1 *= -7373;
        z2 *= -20995;
        d(7) = D(t4 * 2446 + z1 + z3, oddShift);
        d(5) = D(t5 * 16819 + z2 + z4, oddShift);
        d(3) = D(t6 * 25172 + z2 + z3, oddShift);
        d(1) = D(t7 * 12299 + z1 + z4, oddShift);
    };
    // Rows keep 2 extra bits (x4); columns remove them with the 13 fraction bits.
    for (int r = 0; r < 8; ++r) pass(r * 8, 1, 0, 11, 4);
    for (int c = 0; c < 8; ++c) pass(c, 8, 5, 18, 1);
}

// Sends the low `length` bits of code, most significant first, completing a byte every eight bits.
// A zero length means the table has no code for the symbol and fails as invalidImage.
void JPEGFileFormat::emitBits(int code, int length) {
    if (length == 0) invalidImage();  // no code for this symbol
    for (int i = length - 1; i >= 0; --i) {
        pendingByte = pendingByte << 1 | ((code >> i) & 1);
        if (++bitsPending == 8) {
            putByte(pendingByte);
            pendingByte = 0;
            bitsPending = 0;
        }
    }
}

void JPEGFileFormat::putByte(int b) {
    // Flushes before storing when full. The stuffed zero byte passes through the same check, so it
    // may start a new buffer.
    if (outCount == static_cast<int>(outBuffer.size())) flushBuffer();
    outBuffer[static_cast<size_t>(outCount++)] = static_cast<uint8_t>(b);
    if ((b & 0xFF) == 0xFF) putByte(0);  // byte stuffing
}

void JPEGFileFormat::flushBuffer() {
    try {
        // A library exception is rethrown as an I/O error with the original as cause; outCount is
        // reset only after a successful write.
        output->writeRange(outBuffer, 0, outCount);
    } catch (const kithelper::Exception& e) {
        KIT::errorWithCause(KIT::ERROR_IO, &e);
    }
    outCount = 0;
}

}  // namespace kit::internal::image
