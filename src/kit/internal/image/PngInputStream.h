// The data of consecutive IDAT chunks as one byte stream; further chunks are
// pulled from the chunk reader (which validates them) as the data runs out.
#pragma once

#include <deque>
#include <utility>

#include "kit/internal/image/PngChunkReader.h"

namespace kit::internal::image {

class PngInputStream : public InputStream {
public:
    PngInputStream(Ref<PngChunk> firstIdat, Ref<PngChunkReader> reader)
        : reader_(std::move(reader)),
          chunk_(std::move(firstIdat)),
          chunkLength_(chunk_->getLength()),
          total_(static_cast<size_t>(chunkLength_)) {}

    // Whether the data, counted from its first byte, is at least n bytes
    // long. Reads data chunks ahead, no further than it takes to tell; the
    // bytes are handed out in order all the same.
    bool holdsAtLeast(size_t n);

    int read() override;
    int readRange(std::span<uint8_t> b, int off, int len) override;
    // Borrowed view of the next run of bytes (at most `max`), or 0 at the end
    // of the data; saves a copy for the inflater.
    int nextRun(const uint8_t** p, int max);
    void close() override { chunk_ = nullptr; }
    // A chunk other than IDAT that ended the data. The inflater reads a few
    // bytes ahead, so it may reach the chunk after the last IDAT before the
    // image is done with; that chunk is kept here for the decoder.
    PngChunkReader* reader() const { return reader_.get(); }
    Ref<PngChunk> takeFollowingChunk() { return std::exchange(following_, nullptr); }

private:
    bool nextDataChunk();
    // The next data chunk from the reader; null once the data has ended.
    Ref<PngChunk> readDataChunk();

    Ref<PngChunkReader> reader_;
    Ref<PngChunk> chunk_;
    int offset_ = 0;
    int chunkLength_ = 0;
    std::deque<Ref<PngChunk>> ahead_;  // data chunks read ahead, not yet handed out
    size_t total_ = 0;  // bytes of the data chunks read so far
    Ref<PngChunk> following_;
    bool ended_ = false;
};

}  // namespace kit::internal::image
