/*
 * An IDAT chunk whose data bytes are read by index, counted from offset 8 of the raw chunk bytes.
 */
#pragma once

#include "kit/internal/image/PngChunk.h"

namespace kit::internal::image {

class PngIdatChunk : public PngChunk {
public:
    using PngChunk::PngChunk;
    int getKind() const override { return IDAT; }
    void validate(PngFileReadState& state, const PngIhdrChunk* header) override;
    int dataByte(int index) const { return reference_.at(8 + static_cast<size_t>(index)); }
};

}  // namespace kit::internal::image
