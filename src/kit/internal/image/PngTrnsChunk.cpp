/*
 * Checks and reads the tRNS chunk. validateWithPalette checks its place among the chunks, records
 * it in the shared read state, and then has checkLength test the size against the colour type. For
 * gray and RGB images, transparentPixel reads a single colour key packed into an int. For palette
 * images, alphaValues builds one alpha per palette entry.
 */
#include "kit/internal/image/PngTrnsChunk.h"

#include <algorithm>

#include "kit/internal/image/PngIhdrChunk.h"
#include "kit/internal/image/PngPlteChunk.h"

namespace kit::internal::image {

void PngTrnsChunk::checkLength(const PngIhdrChunk& h, const PngPlteChunk* palette) {
    switch (h.colorKind()) {
    case PngColorType::Gray:
        if (length_ != 2) KIT::error(KIT::ERROR_INVALID_IMAGE);
        break;
    case PngColorType::Rgb:
        if (length_ != 6) KIT::error(KIT::ERROR_INVALID_IMAGE);
        break;
    case PngColorType::Palette:
        // One alpha byte per palette entry at most, so any length from 0 to the entry count
        // passes.
        if (!palette || length_ > palette->getEntryCount()) KIT::error(KIT::ERROR_INVALID_IMAGE);
        break;
    case PngColorType::GrayAlpha:
    case PngColorType::RgbAlpha: KIT::error(KIT::ERROR_INVALID_IMAGE);  // alpha is in the pixels already
    }
}

void PngTrnsChunk::validateWithPalette(PngFileReadState& s, const PngIhdrChunk& h, const PngPlteChunk* palette) {
    // A colour type that needs a palette must have seen its PLTE first, so checkLength has the
    // palette to compare with.
    if (!s.seenHeader || (h.requiresPalette() && !s.seenPalette) || s.seenData || s.seenEnd)
        KIT::error(KIT::ERROR_INVALID_IMAGE);
    s.seenTransparency = true;
    checkLength(h, palette);
    validateGeneric();
}

bool PngTrnsChunk::usesAlphaValues(const PngIhdrChunk& h) const { return h.colorKind() == PngColorType::Palette; }

int PngTrnsChunk::transparentPixel(const PngIhdrChunk& h) const {
    // Sample i is the 16-bit field at 8 + 2i, past the length and type fields. At 16 bits only its
    // high byte is kept, so 0x1234 gives 0x12.
    auto sample = [&](int i) {
        int v = getInt16(8 + 2 * i) & 0xFFFF;
        return h.bitDepth > 8 ? v >> 8 : v;
    };
    const PngColorType color = h.colorKind();
    if (color == PngColorType::Gray) return sample(0);
    // Packed as red, green, blue bytes: samples 1, 2 and 3 give 0x010203.
    if (color == PngColorType::Rgb) return (sample(0) << 16) | (sample(1) << 8) | sample(2);
    KIT::error(KIT::ERROR_INVALID_IMAGE);
}

std::vector<uint8_t> PngTrnsChunk::alphaValues(const PngIhdrChunk& h, const PngPlteChunk& palette) const {
    if (h.colorKind() != PngColorType::Palette) KIT::error(KIT::ERROR_INVALID_IMAGE);
    const std::span<const uint8_t> d = dataBytes();
    // Entries the chunk gives no value for stay fully opaque. A 4-entry palette with a 2-byte
    // chunk gives {d0, d1, 0xFF, 0xFF}.
    std::vector<uint8_t> a(static_cast<size_t>(std::max(palette.getEntryCount(), 0)), 0xFF);
    const size_t n = std::min(d.size(), a.size());
    std::copy_n(d.begin(), n, a.begin());
    return a;
}

}  // namespace kit::internal::image
