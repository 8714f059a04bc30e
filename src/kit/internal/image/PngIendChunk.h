#pragma once

#include "kit/internal/image/PngChunk.h"

namespace kit::internal::image {

class PngIendChunk : public PngChunk {
public:
    using PngChunk::PngChunk;
    // A complete empty IEND chunk.
    PngIendChunk();
    int getKind() const override { return IEND; }
    void validate(PngFileReadState& state, const PngIhdrChunk* header) override;
};

}  // namespace kit::internal::image
