/*
 * Reads and writes the palette chunk. The constructor takes the entry count from the data length.
 * validate checks where the chunk stands in the file through the flags shared in PngFileReadState,
 * then limits the count by the header's bit depth and by 256. colors and paletteData turn the data
 * bytes into RGB values, and storePaletteData writes a palette back into the chunk's bytes.
 */
#include "kit/internal/image/PngPlteChunk.h"

#include <algorithm>

#include "kit/internal/image/PngIhdrChunk.h"

namespace kit::internal::image {

using graphics::PaletteData;
using graphics::RGB;

PngPlteChunk::PngPlteChunk(std::vector<uint8_t> reference) : PngChunk(std::move(reference)) {
    // Integer division, so a length of 9 gives 3 entries, and so does a length of 10, which
    // validate later refuses.
    entryCount = length_ / 3;
}

// The palette must come after the header and before any tRNS, data or end chunk, and only once. A
// missing header object is refused along with those.
void PngPlteChunk::validate(PngFileReadState& s, const PngIhdrChunk* h) {
    if (!s.seenHeader || !h || s.seenPalette || s.seenTransparency || s.seenData || s.seenEnd)
        KIT::error(KIT::ERROR_INVALID_IMAGE);
    s.seenPalette = true;
    validateGeneric();
    if (length_ % 3 != 0) KIT::error(KIT::ERROR_INVALID_IMAGE);
    // Compared in 64 bits: a 16-bit depth allows any count up to 256.
    if (static_cast<int64_t>(entryCount) > (int64_t(1) << h->bitDepth) || entryCount > 256)
        KIT::error(KIT::ERROR_INVALID_IMAGE);
}

std::string PngPlteChunk::describeContents() const { return "\n\tPalette size:" + std::to_string(entryCount); }

// A count of 0 pads nothing, so the palette holds exactly the chunk's entries.
Ref<PaletteData> PngPlteChunk::paletteData() const { return make<PaletteData>(colors(0)); }

std::vector<RGB> PngPlteChunk::colors(size_t count) const {
    const std::span<const uint8_t> d = dataBytes();  // entryCount is length_ / 3: inside them
    std::vector<RGB> colors;
    colors.reserve(std::max(count, static_cast<size_t>(entryCount)));
    for (size_t i = 0; i < static_cast<size_t>(entryCount); ++i)
        colors.emplace_back(d[3 * i], d[3 * i + 1], d[3 * i + 2]);
    // With count 10 and 4 entries, entries 4 to 9 are black; a count below the entry count removes
    // nothing.
    colors.resize(std::max(count, colors.size()), RGB(0, 0, 0));
    return colors;
}

void PngPlteChunk::storePaletteData(const PaletteData& palette) {
    const auto& c = palette.getRGBs();
    for (size_t i = 0; i < c.size(); ++i) {
        // Entry i starts at 8 + 3i, past the chunk's 4-byte length and 4-byte type fields.
        setByte(8 + 3 * i, c[i].red);
        setByte(8 + 3 * i + 1, c[i].green);
        setByte(8 + 3 * i + 2, c[i].blue);
    }
}

}  // namespace kit::internal::image
