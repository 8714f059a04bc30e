#include "kit/internal/image/WinICOFileFormat.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "kit/KITException.h"
#include "kit/internal/image/PNGFileFormat.h"
#include "kit/internal/image/WinBMPFileFormat.h"

namespace kit::internal::image {

namespace {

// The directory keeps a size in one byte, where 0 stands for 256.
constexpr int MaxIconSize = 256;
int sizeOfDirectoryByte(int b) { return b == 0 ? MaxIconSize : b; }
int directoryByteOfSize(int size) { return size == MaxIconSize ? 0 : size; }

// Images of 256 pixels and more are usually stored as whole PNG files.
constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int PngIhdrEnd = 24;  // signature, IHDR length and type, width, height

int bigEndian32(const std::vector<uint8_t>& b, size_t o) {
    return static_cast<int>(static_cast<uint32_t>(b[o]) << 24 | static_cast<uint32_t>(b[o + 1]) << 16 |
                            static_cast<uint32_t>(b[o + 2]) << 8 | b[o + 3]);
}

}  // namespace

bool WinICOFileFormat::recognize(LEDataInputStream& stream) {
    std::vector<uint8_t> b = peekBytes(stream, 4);
    return b.size() == 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0;
}

int WinICOFileFormat::readIconHeader() { return readIconHeaderOptional(true); }

int WinICOFileFormat::readIconHeaderOptional(bool hasHeader) {
    // Without the leading words the icon is taken as what they would say.
    int reserved = hasHeader ? input->readShort() : 0;
    int type = hasHeader ? input->readShort() : 1;
    int count = input->readShort();
    if (reserved != 0 || type != 1 || count <= 0) invalidImage();
    return count;
}

std::vector<WinICOFileFormat::DirectoryEntry> WinICOFileFormat::readDirectory(int count) {
    // Entries are added as they are read: the count, a 16-bit field, may
    // claim many more than the data holds.
    std::vector<DirectoryEntry> entries;
    for (int i = 0; i < count; ++i) {
        DirectoryEntry& e = entries.emplace_back();
        int w = input->read();
        int h = input->read();
        if (w < 0 || h < 0) invalidImage();
        e[0] = sizeOfDirectoryByte(w);
        e[1] = sizeOfDirectoryByte(h);
        e[2] = input->readShort();
        e[3] = input->readShort();
        e[4] = input->readShort();
        e[5] = input->readInt();
        e[6] = input->readInt();
    }
    return entries;
}

std::vector<uint8_t> WinICOFileFormat::readImageHeader(const DirectoryEntry& entry) {
    int colors = entry[2] == 0 ? 256 : entry[2];
    if (colors != 2 && colors != 8 && colors != 16 && colors != 32 && colors != 256) invalidImage();
    skipTo(entry[6]);
    std::vector<uint8_t> h(WinBMPFileFormat::InfoHeaderSize);
    if (readFully(*input, h, 0, static_cast<int>(h.size())) != static_cast<int>(h.size())) invalidImage();
    auto i32 = [&](int o) {
        return static_cast<int>(h[o] | (h[o + 1] << 8) | (h[o + 2] << 16) | (static_cast<uint32_t>(h[o + 3]) << 24));
    };
    if ((h[12] | (h[13] << 8)) != 1) invalidImage();
    const int infoWidth = i32(4), infoHeight = i32(8), bitCount = h[14] | (h[15] << 8);
    int height = entry[1];
    if (infoHeight == height && bitCount == 1) height /= 2;
    if (entry[0] != infoWidth || static_cast<int64_t>(height) * 2 != infoHeight ||
        (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32))
        invalidImage();
    for (int i = 0; i < 4; ++i) h[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (8 * i));
    return h;
}

std::vector<uint8_t>& WinICOFileFormat::invertBytes(std::vector<uint8_t>& data, size_t end) {
    for (size_t i = 0; i < end && i < data.size(); ++i) data[i] = static_cast<uint8_t>(255 - data[i]);
    return data;
}

std::vector<uint8_t> WinICOFileFormat::repadRows(std::vector<uint8_t> data, int width, int height, int depth, int pad,
                                                 int newPad) {
    if (pad == newPad) return data;
    const size_t s = static_cast<size_t>((static_cast<int64_t>(width) * depth + 7) / 8);
    const size_t oldRow = (s + pad - 1) / pad * pad, newRow = (s + newPad - 1) / newPad * newPad;
    std::vector<uint8_t> out(newRow * height, 0);
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + y * newRow, data.data() + y * oldRow, std::min(oldRow, newRow));
    return out;
}

Ref<ImageData> WinICOFileFormat::readIconImage(const DirectoryEntry& entry) {
    WinBMPFileFormat::InfoHeader header;
    header.bytes = readImageHeader(entry);
    auto bmp = make<WinBMPFileFormat>();
    bmp->input = input;
    if (header.i32(16) != 0) invalidImage();  // icon images are never compressed
    Ref<PaletteData> palette = bmp->readBmpPalette(header);
    std::vector<uint8_t> shape = bmp->readPixelRows(header);
    const int width = header.i32(4);
    const int height = std::abs(header.i32(8));
    const int depth = header.u16(14);
    reserveImageBytes(width, height, depth + 1, 4);  // the colour rows and the mask
    header.bytes[14] = 1;
    header.bytes[15] = 0;
    std::vector<uint8_t> mask = bmp->readPixelRows(header);
    mask = repadRows(std::move(mask), width, height, 1, 4, 2);
    invertBytes(mask, mask.size());
    return ImageData::createFull({.width = width,
                                  .height = height,
                                  .depth = depth,
                                  .palette = palette,
                                  .data = std::move(shape),
                                  .maskPad = 2,
                                  .maskData = std::move(mask),
                                  .type = ImageData::IMAGE_ICO});
}

Ref<ImageData> WinICOFileFormat::readPngImage(const DirectoryEntry& entry) {
    skipTo(entry[6]);
    std::vector<uint8_t> head = peekBytes(*input, PngIhdrEnd);
    if (head.size() < PngIhdrEnd) invalidImage();
    // Counted against this file's budget, shared with the other entries.
    reserveImageBytes(bigEndian32(head, 16), bigEndian32(head, 20), 32 + 8, 4);
    auto png = make<PNGFileFormat>();
    png->input = input;
    png->loader = loader;
    Ref<ImageData> image = png->decodeImages().at(0);
    image->type = 3;
    return image;
}

bool WinICOFileFormat::isPngEntry(const DirectoryEntry& entry) {
    skipTo(entry[6]);
    std::vector<uint8_t> head = peekBytes(*input, sizeof PngSignature);
    return std::equal(head.begin(), head.end(), std::begin(PngSignature), std::end(PngSignature));
}

ImageList WinICOFileFormat::decodeImages() {
    int count = readIconHeader();
    std::vector<DirectoryEntry> entries = readDirectory(count);
    // The stream only moves forward: read the images in the order of their
    // data, and hand them back in directory order.
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return entries[a][6] < entries[b][6]; });
    ImageList read(entries.size());
    ErrorCode firstError{};  // none yet
    for (size_t i : order) {
        // An entry that cannot be decoded is left out; the others still load.
        try {
            read[i] = isPngEntry(entries[i]) ? readPngImage(entries[i]) : readIconImage(entries[i]);
        } catch (const KITException& e) {
            if (e.code != KIT::ERROR_INVALID_IMAGE && e.code != KIT::ERROR_UNSUPPORTED_COLOR_DEPTH) throw;
            if (firstError == ErrorCode{}) firstError = e.code;
        }
    }
    ImageList images;
    for (auto& image : read)
        if (image) images.push_back(std::move(image));
    if (images.empty()) KIT::error(firstError);
    return images;
}

bool WinICOFileFormat::canWriteIcon(const ImageData& image) {
    switch (image.depth) {
    case 1:
    case 4:
    case 8: {
        if (image.palette->isDirect) return false;
        size_t n = image.palette->getRGBs().size();
        return n == 2 || n == 16 || n == 32 || n == 256;
    }
    case 24:
    case 32: return image.palette->isDirect;
    default: return false;
    }
}

int WinICOFileFormat::imageByteSize(const ImageData& image) {
    int colors = image.palette->isDirect ? 0 : static_cast<int>(image.palette->getRGBs().size());
    int shapeStride = (image.width * image.depth + 31) / 32 * 4;
    int maskStride = (image.width + 31) / 32 * 4;
    return 40 + 4 * colors + (shapeStride + maskStride) * image.height;
}

std::vector<uint8_t> WinICOFileFormat::iconAlpha(const ImageData& image) {
    const size_t w = static_cast<size_t>(image.width);
    std::vector<uint8_t> alpha(w * static_cast<size_t>(image.height));
    const Ref<ImageData> mask = image.getTransparencyMask();
    const int whole = image.alpha != -1 ? std::clamp(image.alpha, 0, 255) : 255;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            int a = !image.alphaData.empty() ? image.getAlpha(x, y) : whole;
            if (mask->getPixel(x, y) == 0) a = 0;
            alpha[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = static_cast<uint8_t>(a);
        }
    return alpha;
}

void WinICOFileFormat::writeColorRows(const ImageData& rows, const std::vector<uint8_t>& alpha) {
    const size_t bpl = static_cast<size_t>((rows.width * rows.depth + 7) / 8);
    const size_t fileRow = (bpl + 3) / 4 * 4;
    const size_t w = static_cast<size_t>(rows.width);
    std::vector<uint8_t> buf(fileRow, 0);
    for (int y = rows.height - 1; y >= 0; --y) {
        std::memcpy(buf.data(), rows.data.data() + static_cast<size_t>(y) * rows.bytesPerLine, bpl);
        // Readers take the fourth byte of a 32-bit pixel as its alpha.
        if (rows.depth == 32)
            for (size_t x = 0; x < w; ++x) buf[x * 4 + 3] = alpha[static_cast<size_t>(y) * w + x];
        output->writeArray(buf);
    }
}

void WinICOFileFormat::writeMaskRows(const ImageData& image, const std::vector<uint8_t>& alpha) {
    // The mask has one bit per pixel: a pixel more than half transparent is
    // left out, the rest is drawn.
    constexpr int OpaqueFrom = 128;
    const size_t w = static_cast<size_t>(image.width);
    const size_t bpl = (w + 7) / 8;
    const size_t fileRow = (bpl + 3) / 4 * 4;
    std::vector<uint8_t> buf(fileRow, 0);
    for (int y = image.height - 1; y >= 0; --y) {
        std::fill(buf.begin(), buf.end(), 0);
        // A set bit marks a transparent pixel, leftmost pixel in the high bit.
        for (size_t x = 0; x < w; ++x)
            if (alpha[static_cast<size_t>(y) * w + x] < OpaqueFrom) buf[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        output->writeArray(buf);
    }
}

void WinICOFileFormat::checkIconSize(const ImageData& image) {
    if (image.width > MaxIconSize || image.height > MaxIconSize) unsuitableImage();
}

void WinICOFileFormat::encodeStream(ImageLoader& ldr, Ref<LEDataOutputStream> stream) {
    // Checked before the write starts, so it is reported as the caller's
    // argument and not as a failed write.
    checkImagesToSave(ldr);
    checkIconSize(*ldr.data[0]);
    FileFormat::encodeStream(ldr, std::move(stream));
}

void WinICOFileFormat::encodeImages(ImageLoader& ldr) {
    const ImageData& image = *ldr.data.at(0);
    checkIconSize(image);
    if (!canWriteIcon(image)) invalidImage();
    image.checkPixelBytes();  // the rows are copied directly
    const int colors = image.palette->isDirect ? 0 : static_cast<int>(image.palette->getRGBs().size());
    const int shapeStride = (image.width * image.depth + 31) / 32 * 4;
    const int maskStride = (image.width + 31) / 32 * 4;
    output->writeShort(0);
    output->writeShort(1);
    output->writeShort(1);
    output->write(directoryByteOfSize(image.width));
    output->write(directoryByteOfSize(image.height));
    // 256 colours are written as 0, which readers take as 256: the byte
    // after the colour count is reserved and must stay 0.
    output->write(colors >= 256 ? 0 : colors);
    output->write(0);
    output->writeShort(0);
    output->writeShort(0);
    output->writeInt(imageByteSize(image));
    output->writeInt(22);
    output->writeInt(40);
    output->writeInt(image.width);
    output->writeInt(image.height * 2);
    output->writeShort(1);
    output->writeShort(image.depth);
    output->writeInt(0);
    output->writeInt((shapeStride + maskStride) * image.height);
    output->writeInt(0);
    output->writeInt(0);
    output->writeInt(colors);
    output->writeInt(0);
    if (colors > 0) output->writeArray(WinBMPFileFormat::quadsOfPalette(*image.palette));
    // Direct rows go out in the channel layout the file stores. The
    // transparency comes from the image as given (a transparent pixel is one
    // of its values), its mask or its alpha, whichever it has.
    const std::vector<uint8_t> alpha = iconAlpha(image);
    writeColorRows(*WinBMPFileFormat::inFileLayout(ldr.data.at(0)), alpha);
    writeMaskRows(image, alpha);
}

}  // namespace kit::internal::image
