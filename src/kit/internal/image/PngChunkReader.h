// Reads the chunks of a PNG file in order, validating each against the
// header and the chunks seen before it.
#pragma once

#include "kit/internal/image/PngIhdrChunk.h"
#include "kit/internal/image/PngPlteChunk.h"

namespace kit::internal::image {

class PngChunkReader : public Object {
public:
    explicit PngChunkReader(Ref<LEDataInputStream> input)
        : input_(std::move(input)), state_(make<PngFileReadState>()) {}

    Ref<PngIhdrChunk> readHeader();
    Ref<PngChunk> readNextChunk();
    bool isDataFinished() const { return state_->dataFinished; }
    bool hasMoreChunks() const { return !state_->seenEnd; }

private:
    Ref<LEDataInputStream> input_;
    Ref<PngFileReadState> state_;
    Ref<PngIhdrChunk> header_;
    Ref<PngPlteChunk> palette_;
};

}  // namespace kit::internal::image
