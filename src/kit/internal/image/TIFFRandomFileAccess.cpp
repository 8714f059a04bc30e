/*
 * Gives random access over a forward-only stream by keeping every fetched byte in chunks of
 * ChunkSize. fetchTo pulls input up to a position into chunk position / ChunkSize, and read copies
 * from the chunks across their boundaries. seek only moves current_, so input is read only when
 * read or require needs bytes that have not been fetched yet.
 */
#include "kit/internal/image/TIFFRandomFileAccess.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kit/internal/image/FileFormat.h"

namespace kit::internal::image {

TIFFRandomFileAccess::TIFFRandomFileAccess(Ref<LEDataInputStream> input) : input_(std::move(input)) {}

void TIFFRandomFileAccess::fetchTo(int64_t position) {
    while (next_ < position) {
        // Position 10000 falls in chunk 1 at offset 1808.
        const size_t k = static_cast<size_t>(next_ / ChunkSize);
        const int offset = static_cast<int>(next_ % ChunkSize);
        if (buffers_.size() <= k) buffers_.resize(k + 1);
        if (buffers_[k].empty()) buffers_[k].resize(static_cast<size_t>(ChunkSize));
        // A read may deliver less than asked for; the loop keeps going until the position is
        // reached.
        const int got = input_->readRange(buffers_[k], offset, static_cast<int>(ChunkSize) - offset);
        // The data ends before an offset it names: a failed read of the
        // input, as for any stream that cannot deliver (error 39).
        if (got <= 0) throw kithelper::IOException("data ends at " + std::to_string(next_));
        next_ += got;
    }
}

void TIFFRandomFileAccess::seek(int64_t position) {
    if (position < 0) throw kithelper::IOException("pos < start");
    current_ = position;
}

void TIFFRandomFileAccess::require(int64_t end) { fetchTo(end); }

std::vector<uint8_t> TIFFRandomFileAccess::read(int64_t n) {
    // Refuses a count that would push the end past the largest int64 position.
    if (n < 0 || n > INT64_MAX - current_) invalidImage();
    fetchTo(current_ + n);
    std::vector<uint8_t> b(static_cast<size_t>(n));
    int64_t done = 0;
    while (done < n) {
        const int64_t at = current_ + done;
        const size_t k = static_cast<size_t>(at / ChunkSize);
        const int64_t offset = at % ChunkSize;
        // Each copy stops at the end of its chunk: 500 bytes from 8000 are copied as 192, then
        // 308.
        const int64_t take = std::min(n - done, ChunkSize - offset);
        std::memcpy(b.data() + done, buffers_[k].data() + offset, static_cast<size_t>(take));
        done += take;
    }
    current_ += n;
    return b;
}

}  // namespace kit::internal::image
