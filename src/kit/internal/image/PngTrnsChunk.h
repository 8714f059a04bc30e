/*
 * Declares the tRNS chunk. It checks the chunk's length against the colour type and palette and
 * its place among the chunks, then reads either one transparent colour or per-entry alpha values.
 */
#pragma once

#include "kit/internal/image/PngChunk.h"

namespace kit::internal::image {

class PngPlteChunk;

class PngTrnsChunk : public PngChunk {
public:
    using PngChunk::PngChunk;
    int getKind() const override { return TRNS; }
    void checkLength(const PngIhdrChunk& header, const PngPlteChunk* palette);
    void validateWithPalette(PngFileReadState& state, const PngIhdrChunk& header, const PngPlteChunk* palette);
    bool usesAlphaValues(const PngIhdrChunk& header) const;
    int transparentPixel(const PngIhdrChunk& header) const;
    std::vector<uint8_t> alphaValues(const PngIhdrChunk& header, const PngPlteChunk& palette) const;
};

}  // namespace kit::internal::image
