// Reading and writing pixel values and alpha values of an ImageData.
#include <cstring>

#include "kit/KIT.h"
#include "kit/graphics/ImageData.h"

namespace kit::graphics {

namespace {

// These are the depths the pixel readers can decode; getPixel and setPixel refuse any other depth
// as unsupported before touching a byte.
bool isPixelDepth(int depth) {
    switch (depth) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
    }
}

// Shift of pixel x within its byte for the packed depths.
int packedShift(int depth, int x) {
    // Packed pixels run from the high bits down. At depth 4, x = 5 is the low nibble (shift 0); at
    // depth 2, x = 1 sits at shift 4; depth 1 takes the default, so x = 3 gives shift 4.
    switch (depth) {
    case 4: return (x & 1) ? 0 : 4;
    case 2: return 2 * (3 - (x & 3));
    default: return 7 - (x & 7);
    }
}

// 4-, 2- and 1-bit pixels share bytes, so x = 13 at depth 2 is byte 3. Wider depths take depth / 8
// bytes each, so x = 13 at depth 24 starts at byte 39.
size_t byteOf(int depth, int x) {
    switch (depth) {
    case 4: return static_cast<size_t>(x >> 1);
    case 2: return static_cast<size_t>(x >> 2);
    case 1: return static_cast<size_t>(x >> 3);
    default: return static_cast<size_t>(x) * static_cast<size_t>(depth / 8);
    }
}

int readPixel(const uint8_t* row, int depth, int x) {
    const uint8_t* p = row + byteOf(depth, x);
    // 32 and 24 bits are read most significant byte first and 16 bits low byte first; writePixel
    // keeps the same orders, so a value written and read back returns cut to the depth.
    switch (depth) {
    // The bytes are assembled as unsigned so that a top byte of 0x80 or more cannot overflow int;
    // the cast then gives a negative int for such pixels.
    case 32: return static_cast<int>(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
    case 24: return p[0] << 16 | p[1] << 8 | p[2];
    case 16: return p[1] << 8 | p[0];
    case 8: return p[0];
    case 4: return (p[0] >> packedShift(4, x)) & 0x0F;
    case 2: return (p[0] >> packedShift(2, x)) & 0x03;
    default: return (p[0] >> packedShift(1, x)) & 0x01;
    }
}

// Stores value, cut to the pixel's width, keeping the other pixels of a
// shared byte.
void writePixel(uint8_t* row, int depth, int x, int value) {
    uint8_t* p = row + byteOf(depth, x);
    uint32_t v = static_cast<uint32_t>(value);
    switch (depth) {
    case 32:
        p[0] = static_cast<uint8_t>(v >> 24);
        p[1] = static_cast<uint8_t>(v >> 16);
        p[2] = static_cast<uint8_t>(v >> 8);
        p[3] = static_cast<uint8_t>(v);
        break;
    case 24:
        p[0] = static_cast<uint8_t>(v >> 16);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v);
        break;
    case 16:
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        break;
    case 8: p[0] = static_cast<uint8_t>(v); break;
    default: {
        // Only the pixel's own bits are cleared. For example, at depth 4, x = 2 (shift 4, bits
        // 0xF), byte 0xAB and value 5 give 0x5B.
        uint32_t bits = (1u << depth) - 1;
        int s = packedShift(depth, x);
        p[0] = static_cast<uint8_t>((p[0] & ~(bits << s)) | ((v & bits) << s));
    }
    }
}

// Visits `count` pixels from (x, y) left to right, continuing at column 0 of
// the next row; the row start is computed only when the row changes.
template <typename F>
void forRun(const ImageData& d, int x, int y, int count, F&& visit) {
    // Only x wraps, so the row offset grows past the last row if count runs beyond the image;
    // checkRun refuses such runs before this is reached.
    size_t row = static_cast<size_t>(y) * static_cast<size_t>(d.bytesPerLine);
    for (int k = 0; k < count; ++k) {
        visit(row, x, k);
        if (++x == d.width) {
            x = 0;
            row += static_cast<size_t>(d.bytesPerLine);
        }
    }
}

}  // namespace

void ImageData::checkPixelBytes() const {
    // minRow is the bytes a row of width pixels needs, rounded up: width 10 needs 5 at depth 4 and
    // 2 at depth 1. The data must then hold height whole lines of bytesPerLine, so any pixel
    // addressed through bytesPerLine lies inside it.
    int64_t minRow = (int64_t{width} * depth + 7) / 8;
    if (width < 1 || height < 1 || bytesPerLine < minRow ||
        static_cast<int64_t>(data.size()) < int64_t{bytesPerLine} * height)
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
}

// The checks every run makes, in order: array, count, position; then that
// the run ends within the image and within the caller's array.
void ImageData::checkRun(int x, int y, int count, size_t arraySize, int startIndex) const {
    // A zero count passes once the position is valid, whatever the array's size or startIndex,
    // because the range checks below are skipped.
    if (count < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (x >= width || y >= height || x < 0 || y < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (count == 0) return;
    // A run wraps onto later rows, so its end is measured in pixels from the image's start. In a
    // 10x4 image, a run of 15 from (5, 3) ends at 50 > 40 and is refused; the 64-bit sum cannot
    // overflow.
    if (int64_t{y} * width + x + count > int64_t{width} * height) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // A bad range in the caller's array raises index-out-of-bounds, not argument-not-valid.
    if (startIndex < 0 || int64_t{startIndex} + count > static_cast<int64_t>(arraySize))
        KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
}

int ImageData::getPixel(int x, int y) const {
    if (x >= width || y >= height || x < 0 || y < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (!isPixelDepth(depth)) KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
    // The buffer's size is checked against width, depth and bytesPerLine on every call, after the
    // coordinates and the depth.
    checkPixelBytes();
    return readPixel(data.data() + static_cast<size_t>(y) * bytesPerLine, depth, x);
}

void ImageData::setPixel(int x, int y, int pixelValue) {
    if (x >= width || y >= height || x < 0 || y < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (!isPixelDepth(depth)) KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
    checkPixelBytes();
    writePixel(data.data() + static_cast<size_t>(y) * bytesPerLine, depth, x, pixelValue);
}

bool ImageData::startPixelRun(const void* array, int x, int y, int count, size_t arraySize, int startIndex,
                              bool indexesOnly) const {
    // Shared start of the four run methods: it returns false for a zero count after the null and
    // range checks. indexesOnly limits the byte variants to depths 1, 2, 4 and 8, whose values fit
    // a byte.
    if (!array) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    checkRun(x, y, count, arraySize, startIndex);
    if (count == 0) return false;
    if (indexesOnly ? (depth != 1 && depth != 2 && depth != 4 && depth != 8) : !isPixelDepth(depth))
        KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
    checkPixelBytes();
    return true;
}

void ImageData::getPixelBytes(int x, int y, int count, std::span<uint8_t> pixels, int startIndex) const {
    if (!startPixelRun(pixels.data(), x, y, count, pixels.size(), startIndex, true)) return;
    forRun(*this, x, y, count, [&](size_t row, int cx, int k) {
        // At the depths allowed here, readPixel's value always fits the byte, so nothing is lost.
        pixels[static_cast<size_t>(startIndex + k)] = static_cast<uint8_t>(readPixel(data.data() + row, depth, cx));
    });
}

void ImageData::getPixels(int x, int y, int count, std::span<int> pixels, int startIndex) const {
    if (!startPixelRun(pixels.data(), x, y, count, pixels.size(), startIndex, false)) return;
    forRun(*this, x, y, count, [&](size_t row, int cx, int k) {
        pixels[static_cast<size_t>(startIndex + k)] = readPixel(data.data() + row, depth, cx);
    });
}

void ImageData::setPixelBytes(int x, int y, int count, std::span<const uint8_t> pixels, int startIndex) {
    if (!startPixelRun(pixels.data(), x, y, count, pixels.size(), startIndex, true)) return;
    forRun(*this, x, y, count, [&](size_t row, int cx, int k) {
        // writePixel cuts each byte to the depth: at depth 2, a byte of 7 stores 3.
        writePixel(data.data() + row, depth, cx, pixels[static_cast<size_t>(startIndex + k)]);
    });
}

void ImageData::setPixels(int x, int y, int count, std::span<const int> pixels, int startIndex) {
    if (!startPixelRun(pixels.data(), x, y, count, pixels.size(), startIndex, false)) return;
    forRun(*this, x, y, count, [&](size_t row, int cx, int k) {
        writePixel(data.data() + row, depth, cx, pixels[static_cast<size_t>(startIndex + k)]);
    });
}

int ImageData::getAlpha(int x, int y) const {
    if (x >= width || y >= height || x < 0 || y < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // With no alpha data, every pixel reads as fully opaque. Alpha rows are exactly width bytes,
    // without the pixel rows' padding.
    if (alphaData.empty()) return 255;
    size_t i = static_cast<size_t>(y) * width + x;
    // Alpha data shorter than width * height is refused for the pixels it does not reach.
    if (i >= alphaData.size()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    return alphaData[i];
}

void ImageData::getAlphas(int x, int y, int count, std::span<uint8_t> alphas, int startIndex) const {
    if (!alphas.data()) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    checkRun(x, y, count, alphas.size(), startIndex);
    if (count == 0) return;
    // checkRun has already bounded startIndex + count by the array's size, so this subspan stays
    // inside it.
    auto out = alphas.subspan(static_cast<size_t>(startIndex), static_cast<size_t>(count));
    if (alphaData.empty()) {
        std::fill(out.begin(), out.end(), uint8_t{255});
        return;
    }
    size_t from = static_cast<size_t>(y) * width + x;
    // from + count is at most width * height after checkRun, so this refuses only alpha data that
    // is too short.
    if (from + count > alphaData.size()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    std::memcpy(out.data(), alphaData.data() + from, static_cast<size_t>(count));
}

void ImageData::setAlpha(int x, int y, int alpha) {
    if (x >= width || y >= height || x < 0 || y < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (alpha < 0 || alpha > 255) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    size_t size = static_cast<size_t>(width) * height;
    // The first alpha write creates width * height zeros, so every pixel not set afterwards turns
    // fully transparent instead of reading 255.
    if (alphaData.empty()) alphaData.assign(size, 0);
    if (alphaData.size() < size) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    alphaData[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(alpha);
}

void ImageData::setAlphas(int x, int y, int count, std::span<const uint8_t> alphas, int startIndex) {
    if (!alphas.data()) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    checkRun(x, y, count, alphas.size(), startIndex);
    if (count == 0) return;
    size_t size = static_cast<size_t>(width) * height;
    // The alpha data is created the same way as in setAlpha, so pixels outside this run become 0.
    if (alphaData.empty()) alphaData.assign(size, 0);
    if (alphaData.size() < size) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // A run that wraps across rows is one contiguous copy, because alpha rows are exactly width
    // bytes long.
    std::memcpy(alphaData.data() + static_cast<size_t>(y) * width + x, alphas.data() + startIndex,
                static_cast<size_t>(count));
}

}  // namespace kit::graphics
