/*
 * Reads bytes and little-endian integers from a source stream through a pushback buffer. The
 * buffer starts empty and is filled from its tail by unread; read and readRange drain it before
 * asking the source. position_ counts bytes handed out and moves back on unread. After close,
 * calls that check for an open stream throw, and the source is closed and dropped.
 */
#include "kit/internal/image/LEDataInputStream.h"

#include <algorithm>
#include <cstring>

#include "kit/kithelper/exceptions.h"

namespace kit::internal::image {

using kithelper::IllegalArgumentException;
using kithelper::IOException;

LEDataInputStream::LEDataInputStream(Ref<InputStream> source, int bufferSize) : source_(std::move(source)) {
    if (bufferSize < 1) throw IllegalArgumentException("bufferSize must be greater zero");
    buffer_.resize(bufferSize);
    // A position equal to the size means nothing is pending; unread can put back up to bufferSize
    // bytes.
    bufferPos_ = bufferSize;
}

void LEDataInputStream::checkOpen() const {
    if (closed_) throw IOException("buf is null");
}

InputStream& LEDataInputStream::source() const {
    if (!source_) throw IOException("no stream to read");
    return *source_;
}

int LEDataInputStream::read() {
    checkOpen();
    if (bufferPos_ < static_cast<int>(buffer_.size())) {
        ++position_;
        return buffer_[bufferPos_++];
    }
    int c = source().read();
    // End of stream (-1) does not move the position.
    if (c != -1) ++position_;
    return c;
}

// Example: length 10 with 3 bytes pending takes those 3, then asks the source for 7; if it gives
// 4, total is 7 and the next pass asks for the last 3.
int LEDataInputStream::readRange(std::span<uint8_t> b, int offset, int length) {
    checkOpen();  // a closed stream says so before any argument is looked at
    int total = 0;
    while (total < length) {
        checkOpen();
        int off = offset + total, len = length - total;
        if (off < 0 || off > static_cast<int>(b.size()) || len < 0 || static_cast<int>(b.size()) - off < len)
            throw kithelper::IndexOutOfBoundsException("array index out of bounds");
        int pending = static_cast<int>(buffer_.size()) - bufferPos_;
        int c = std::min(pending, len);
        if (c > 0) {
            std::memcpy(b.data() + off, buffer_.data() + bufferPos_, c);
            bufferPos_ += c;
        }
        int n = c;
        if (c < len) {
            int m = source().readRange(b, off + c, len - c);
            // A count above what was asked is a broken stream: taken as it
            // is, it would move the position past bytes never stored.
            if (m > len - c) throw IOException("the stream read more bytes than it was asked for");
            if (m > 0)
                n = c + m;
            else if (c == 0)
                n = m;
        }
        if (n <= 0) break;
        total += n;
    }
    // A negative length skips the loop and is rejected here.
    if (length < 0) throw kithelper::IndexOutOfBoundsException("array index out of bounds");
    position_ += total;
    // -1 means end of stream; a zero length returns 0.
    return total == 0 && length != 0 ? -1 : total;
}

int64_t LEDataInputStream::skip(int64_t n) {
    // Scratch is at most 64 KiB, and empty when n is zero or negative, in which case the loop
    // never runs.
    std::vector<uint8_t> scratch(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(n, 0), 1 << 16)));
    int64_t done = 0;
    while (done < n) {
        int want = static_cast<int>(std::min<int64_t>(n - done, static_cast<int64_t>(scratch.size())));
        int got = readRange(scratch, 0, want);
        if (got <= 0) break;
        done += got;
    }
    return done;
}

int LEDataInputStream::available() {
    checkOpen();
    const int64_t pending = static_cast<int64_t>(buffer_.size()) - bufferPos_;
    // Pending plus source bytes can exceed int, so the sum is clamped.
    return static_cast<int>(std::min<int64_t>(pending + source().available(), INT32_MAX));
}

std::optional<int64_t> LEDataInputStream::remainingBytes() {
    if (closed_ || !source_) return std::nullopt;
    const std::optional<int64_t> left = source_->remainingBytes();
    // Unknown or negative source counts leave the total unknown.
    if (!left || *left < 0) return std::nullopt;
    return *left + (static_cast<int64_t>(buffer_.size()) - bufferPos_);
}

void LEDataInputStream::close() {
    closed_ = true;
    buffer_.clear();
    bufferPos_ = 0;
    if (source_) {
        source_->close();
        source_ = nullptr;
    }
}

int LEDataInputStream::readInt() {
    uint8_t b[4] = {0, 0, 0, 0};
    for (auto& x : b) {
        int c = read();
        if (c < 0) break;  // missing bytes count as zero
        x = static_cast<uint8_t>(c);
    }
    // The top byte is widened to unsigned before shifting by 24, so the shift stays defined.
    return static_cast<int>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

int16_t LEDataInputStream::readShort() {
    uint8_t b[2] = {0, 0};
    for (auto& x : b) {
        int c = read();
        if (c < 0) break;
        x = static_cast<uint8_t>(c);
    }
    return static_cast<int16_t>(b[0] | (b[1] << 8));
}

void LEDataInputStream::unread(std::span<const uint8_t> b) {
    checkOpen();
    int n = static_cast<int>(b.size());
    // Bytes are placed just in front of the pending ones, so they are read next, in the given
    // order.
    if (bufferPos_ < n) throw IOException("cannot unread");
    position_ -= n;
    bufferPos_ -= n;
    if (n) std::memcpy(buffer_.data() + bufferPos_, b.data(), n);
}

std::vector<uint8_t> LEDataInputStream::readUpTo(size_t n) {
    constexpr size_t piece = 1 << 20;
    std::vector<uint8_t> out;
    while (out.size() < n) {
        size_t want = std::min(piece, n - out.size());
        size_t at = out.size();
        // Room doubles with the bytes that arrived, up to n itself: a short
        // stream costs what it holds, a whole one no more than n.
        if (at + want > out.capacity()) out.reserve(std::min(n, std::max(at + want, 2 * out.capacity())));
        out.resize(at + want);
        int got = readRange(out, static_cast<int>(at), static_cast<int>(want));
        // Nothing arrived: the unfilled tail is dropped and reading stops.
        if (got <= 0) {
            out.resize(at);
            break;
        }
        // A short read keeps only the bytes that arrived and tries again for the rest.
        out.resize(at + got);
    }
    return out;
}

}  // namespace kit::internal::image
