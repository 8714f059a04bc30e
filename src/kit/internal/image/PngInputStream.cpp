/*
 * Serves the data of consecutive IDAT chunks as one stream. Chunks come, in file order, either
 * from a queue filled by holdsAtLeast or from the reader on demand. A non-IDAT chunk ends the
 * data, and any such chunk other than IEND is kept for takeFollowingChunk.
 */
#include "kit/internal/image/PngInputStream.h"

#include <algorithm>
#include <cstring>

namespace kit::internal::image {

using kithelper::IOException;

Ref<PngChunk> PngInputStream::readDataChunk() {
    if (ended_) return nullptr;
    Ref<PngChunk> next = reader_->readNextChunk();
    // A reader that runs out before any ending chunk is an I/O error.
    if (!next) throw IOException("no data");
    if (next->getKind() != PngChunk::IDAT) {
        ended_ = true;
        if (next->getKind() != PngChunk::IEND) following_ = next;
        return nullptr;
    }
    total_ += static_cast<size_t>(next->getLength());
    return next;
}

bool PngInputStream::holdsAtLeast(size_t n) {
    // For example, a first IDAT of 100 bytes with n = 250 and 100-byte chunks queues two more and
    // leaves total_ at 300.
    while (total_ < n)
        if (Ref<PngChunk> next = readDataChunk())
            ahead_.push_back(std::move(next));
        else
            return false;
    return true;
}

bool PngInputStream::nextDataChunk() {
    while (offset_ == chunkLength_) {
        Ref<PngChunk> next;
        if (!ahead_.empty()) {
            next = std::move(ahead_.front());
            ahead_.pop_front();
        } else if (!(next = readDataChunk())) {
            return false;
        }
        chunk_ = next;
        chunkLength_ = next->getLength();
        offset_ = 0;  // empty IDAT chunks are passed over
    }
    return true;
}

int PngInputStream::read() {
    if (!chunk_) throw IOException("");
    if (offset_ == chunkLength_ && !nextDataChunk()) return -1;
    return chunk_->dataPtr()[offset_++];
}

int PngInputStream::nextRun(const uint8_t** p, int max) {
    if (!chunk_) throw IOException("");
    if (offset_ == chunkLength_ && !nextDataChunk()) return 0;
    int n = std::min(chunkLength_ - offset_, max);
    *p = chunk_->dataPtr() + offset_;
    offset_ += n;
    return n;
}

int PngInputStream::readRange(std::span<uint8_t> b, int off, int len) {
    checkRange(b, off, len);
    if (!chunk_) throw IOException("");
    // The end of the data is -1; an empty range before it reads nothing.
    if (offset_ == chunkLength_ && !nextDataChunk()) return -1;
    const uint8_t* p = nullptr;
    // Copies from one chunk only, so a call may return fewer than len bytes even before the end of
    // the data.
    const int n = nextRun(&p, len);
    if (n > 0) std::memcpy(b.data() + off, p, static_cast<size_t>(n));
    return n;
}

}  // namespace kit::internal::image
