/*
 * Builds a whole PNG file in bytes_ and copies it to the stream at the end. The constructor takes
 * the loader's first image and picks the colour type. encode then writes the signature and the
 * chunks in the order PNG requires (IHDR, PLTE, tRNS, IDAT, IEND), each framed by writeChunk with
 * its length and CRC. Pixel rows are unfiltered and compressed into one IDAT by PngDeflater.
 */
#include "kit/internal/image/PngEncoder.h"

#include <algorithm>

#include "kit/internal/image/PngDeflater.h"

namespace kit::internal::image {

PngEncoder::PngEncoder(ImageLoader& loader) : image_(loader.data.at(0)) {
    width_ = image_->width;
    height_ = image_->height;
    transparencyType = image_->getTransparencyType();
    // A non-direct palette gives colour type 3 whatever the transparency, with any alpha going to
    // tRNS; a direct one gives RGBA only for alpha transparency.
    colorType = !image_->palette->isDirect                          ? PngColorType::Palette
                : transparencyType == ImageData::TRANSPARENCY_ALPHA ? PngColorType::RgbAlpha
                                                                    : PngColorType::Rgb;
}

void PngEncoder::writeInt(uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) bytes_.push_back(static_cast<uint8_t>(v >> s));
}

void PngEncoder::writeChunk(const char* type, const std::vector<uint8_t>& data) {
    // A chunk's length is at most 2^31 - 1.
    checkFieldHolds(static_cast<int64_t>(data.size()), INT32_MAX);
    const size_t start = bytes_.size();
    writeInt(static_cast<uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), type, type + 4);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    // The CRC covers the type and data but not the length, hence start + 4; PNG's CRC starts from
    // all ones and is inverted at the end.
    uint32_t crc = PngChunk::crc32(0xFFFFFFFFu, bytes_.data() + start + 4, data.size() + 4) ^ 0xFFFFFFFFu;
    writeInt(crc);
}

void PngEncoder::writeHeader() {
    std::vector<uint8_t> d(13, 0);
    for (int i = 0; i < 4; ++i) {
        d[i] = static_cast<uint8_t>(static_cast<uint32_t>(width_) >> (24 - 8 * i));
        d[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height_) >> (24 - 8 * i));
    }
    d[8] = 8;
    d[9] = static_cast<uint8_t>(colorType);  // filter and interlace methods stay 0
    writeChunk("IHDR", d);
}

void PngEncoder::writePalette() {
    const auto& colors = image_->palette->getRGBs();
    if (colors.size() > 256) KIT::error(KIT::ERROR_INVALID_IMAGE);
    // Readers refuse a palette chunk without colours and a transparency
    // chunk longer than the palette: black entries fill the table up to
    // every index the pixels can take when it is empty, and up to the
    // transparent pixel.
    size_t entries = colors.empty() ? size_t{1} << std::min(image_->depth, 8) : colors.size();
    if (transparencyType == ImageData::TRANSPARENCY_PIXEL && image_->transparentPixel >= 0)
        entries = std::max(entries, std::min<size_t>(static_cast<size_t>(image_->transparentPixel) + 1, 256));
    std::vector<uint8_t> d(entries * 3, 0);
    for (size_t i = 0; i < colors.size(); ++i) {
        d[3 * i] = static_cast<uint8_t>(colors[i].red);
        d[3 * i + 1] = static_cast<uint8_t>(colors[i].green);
        d[3 * i + 2] = static_cast<uint8_t>(colors[i].blue);
    }
    writeChunk("PLTE", d);
}

void PngEncoder::writeTransparency() {
    std::vector<uint8_t> d;
    const PaletteData& p = *image_->palette;
    // Only palette images come here with alpha, as direct ones become RGBA. Each index gets the
    // alpha of its last pixel in scan order, an unused index gets 0, and indices past the palette
    // are ignored.
    if (transparencyType == ImageData::TRANSPARENCY_ALPHA) {
        d.assign(p.getRGBs().size(), 0);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                size_t index = static_cast<size_t>(image_->getPixel(x, y));
                if (index < d.size()) d[index] = static_cast<uint8_t>(image_->getAlpha(x, y));
            }
    } else if (colorType == PngColorType::Rgb) {
        int t = image_->transparentPixel;
        // Each component of the transparent pixel, by mask and shift (negative: right), goes out
        // as a 16-bit sample, the tRNS form for RGB; a shift of 32 gives 0 without shifting, which
        // for a 32-bit value would be undefined.
        auto comp = [&](int mask, int shift) {
            uint32_t v = static_cast<uint32_t>(t) & static_cast<uint32_t>(mask);
            return shift == 32 ? 0u : shift >= 0 ? (v << shift) & 0xFF : (v >> -shift) & 0xFF;
        };
        for (uint32_t c :
             {comp(p.redMask, p.redShift), comp(p.greenMask, p.greenShift), comp(p.blueMask, p.blueShift)}) {
            d.push_back(static_cast<uint8_t>(c >> 8));
            d.push_back(static_cast<uint8_t>(c));
        }
    } else {
        int t = image_->transparentPixel;
        if (t < 0 || t > 255) KIT::error(KIT::ERROR_INVALID_IMAGE);
        // Index t alone is transparent: t opaque entries, then 0; t = 2 gives 255, 255, 0.
        d.assign(static_cast<size_t>(t), 255);
        d.push_back(0);
    }
    writeChunk("tRNS", d);
}

void PngEncoder::writeImageData() {
    const PaletteData& p = *image_->palette;
    const size_t channels = colorType == PngColorType::Palette ? 1 : colorType == PngColorType::RgbAlpha ? 4 : 3;
    // One filter byte leads each row: width 10 in RGBA takes 1 + 4 × 10 = 41 bytes.
    const size_t rowLength = 1 + channels * static_cast<size_t>(width_);
    // The compressor takes at most 2^31 - 1 bytes.
    checkFieldHolds(static_cast<int64_t>(rowLength) * height_, INT32_MAX);
    std::vector<uint8_t> raw(rowLength * static_cast<size_t>(height_));
    std::vector<uint8_t> indices(width_);
    std::vector<int> pixels(width_);
    std::vector<uint8_t> alphas(width_);
    // Example: mask 0xFF0000 with shift -16 moves bits 16 to 23 down to 0 to 7; the cast keeps the
    // low byte.
    auto comp = [](int pixel, int mask, int shift) -> uint8_t {
        if (shift == 32) return 0;
        uint32_t v = static_cast<uint32_t>(pixel) & static_cast<uint32_t>(mask);
        return static_cast<uint8_t>(shift >= 0 ? v << shift : v >> -shift);
    };
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = raw.data() + rowLength * y;
        row[0] = static_cast<uint8_t>(PngFilter::None);
        if (colorType == PngColorType::Palette) {
            // Palette indices are copied as they are, one byte each, to match bit depth 8.
            image_->getPixelBytes(0, y, width_, indices, 0);
            std::copy(indices.begin(), indices.end(), row + 1);
            continue;
        }
        image_->getPixels(0, y, width_, pixels, 0);
        if (colorType == PngColorType::RgbAlpha) image_->getAlphas(0, y, width_, alphas, 0);
        uint8_t* o = row + 1;
        for (int x = 0; x < width_; ++x) {
            *o++ = comp(pixels[x], p.redMask, p.redShift);
            *o++ = comp(pixels[x], p.greenMask, p.greenShift);
            *o++ = comp(pixels[x], p.blueMask, p.blueShift);
            if (colorType == PngColorType::RgbAlpha) *o++ = alphas[x];
        }
    }
    writeChunk("IDAT", PngDeflater().deflate(raw));
}

void PngEncoder::encode(LEDataOutputStream& out) {
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    bytes_.assign(signature, signature + 8);
    writeHeader();
    if (colorType == PngColorType::Palette) writePalette();
    const bool pixel = transparencyType == ImageData::TRANSPARENCY_PIXEL;
    const bool alpha = transparencyType == ImageData::TRANSPARENCY_ALPHA;
    // RGBA carries alpha in its samples and never gets tRNS.
    if ((colorType == PngColorType::Rgb && pixel) || (colorType == PngColorType::Palette && (alpha || pixel)))
        writeTransparency();
    writeImageData();
    writeChunk("IEND", {});
    // Written in pieces: the stream counts a write's bytes in int.
    constexpr size_t Piece = size_t(1) << 30;
    // Example: a 2.5 GiB file goes out as 1 GiB, 1 GiB, then 0.5 GiB.
    for (size_t at = 0; at < bytes_.size(); at += Piece) {
        const size_t n = std::min(Piece, bytes_.size() - at);
        out.writeRange(std::span<const uint8_t>(bytes_).subspan(at, n), 0, static_cast<int>(n));
    }
}

}  // namespace kit::internal::image
