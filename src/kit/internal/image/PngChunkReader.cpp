/*
 * Reads PNG chunks in stream order, caching the header so it is read and validated only once, and
 * checking each later chunk against a shared read state. Any chunk that fails to read is an
 * invalid-image error.
 */
#include "kit/internal/image/PngChunkReader.h"

#include "kit/internal/image/PngTrnsChunk.h"

namespace kit::internal::image {

Ref<PngIhdrChunk> PngChunkReader::readHeader() {
    if (!header_) {
        Ref<PngChunk> chunk = PngChunk::readNext(*input_);
        if (!chunk) KIT::error(KIT::ERROR_INVALID_IMAGE);
        Ref<PngIhdrChunk> h = kithelper::cast<PngIhdrChunk>(chunk);
        if (!h) KIT::error(KIT::ERROR_INVALID_IMAGE);
        h->validate(*state_, nullptr);
        header_ = h;
    }
    return header_;
}

Ref<PngChunk> PngChunkReader::readNextChunk() {
    // The first call returns the header, so a caller can use this method alone from the start.
    if (!header_) return readHeader();
    Ref<PngChunk> chunk = PngChunk::readNext(*input_);
    if (!chunk) KIT::error(KIT::ERROR_INVALID_IMAGE);
    switch (chunk->getKind()) {
    case PngChunk::TRNS:
        // The palette is null when no PLTE came before the tRNS chunk.
        static_cast<PngTrnsChunk*>(chunk.get())->validateWithPalette(*state_, *header_, palette_.get());
        break;
    case PngChunk::PLTE:
        chunk->validate(*state_, header_.get());
        palette_ = kithelper::cast<PngPlteChunk>(chunk);
        break;
    default: chunk->validate(*state_, header_.get());
    }
    // Once image data has been seen, any chunk other than IDAT marks it finished.
    if (state_->seenData && chunk->getKind() != PngChunk::IDAT) state_->dataFinished = true;
    return chunk;
}

}  // namespace kit::internal::image
