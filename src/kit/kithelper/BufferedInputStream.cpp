#include "kit/kithelper/BufferedInputStream.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "kit/kithelper/utils.h"

namespace kit::kithelper {

BufferedInputStream::BufferedInputStream(Ref<InputStream> in, int size) : in_(std::move(in)) {
    if (size <= 0) throw IllegalArgumentException("Buffer size <= 0");
    size_ = static_cast<size_t>(size);
    buf_.resize(size_);
}

// The wrapped stream's calls run under the lock, which is re-entrant: from
// inside them the same thread may read, skip or close this stream again. So
// they read into a buffer of their own and work on a reference of their own:
// nothing such a use does can free what they are writing to or the stream
// whose call is running, and bytes it buffered meanwhile stay ahead of theirs.
void BufferedInputStream::fill() {
    if (!in_ || !hasBuffer_) throw IOException("Stream closed");
    Ref<InputStream> in = in_;
    std::vector<uint8_t> chunk = std::exchange(spare_, {});
    chunk.resize(size_);
    const int n = in->readArray(chunk);
    if (!hasBuffer_) throw IOException("Stream closed");  // closed from inside the read
    if (n < 0) {
        if (in_ == in) in_ = nullptr;  // at its end: let it go
        return;
    }
    const size_t got = static_cast<size_t>(n);
    if (pos_ >= count_) {
        spare_ = std::exchange(buf_, std::move(chunk));
        pos_ = 0;
        count_ = got;
        return;
    }
    // A read from inside left bytes buffered: they come first.
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_));
    count_ -= pos_;
    pos_ = 0;
    buf_.resize(count_);
    buf_.insert(buf_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    count_ += got;
}

int BufferedInputStream::read() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!hasBuffer_) throw IOException("Stream closed");
    if (pos_ >= count_) {
        fill();
        if (pos_ >= count_) return -1;
    }
    return buf_[pos_++];
}

int BufferedInputStream::readRange(std::span<uint8_t> b, int offset, int length) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return InputStream::readRange(b, offset, length);
}

int64_t BufferedInputStream::skip(int64_t n) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (n <= 0) return 0;
    size_t fromBuffer = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(n), count_ - pos_));
    pos_ += fromBuffer;
    int64_t done = static_cast<int64_t>(fromBuffer);
    if (done < n && in_) {
        Ref<InputStream> in = in_;  // see fill
        done += in->skip(n - done);
    }
    return done;
}

int BufferedInputStream::available() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Ref<InputStream> in = in_;  // see fill
    const int64_t under = in ? in->available() : 0;
    const auto total = under + static_cast<int64_t>(count_ - pos_);
    return static_cast<int>(std::min<int64_t>(total, INT32_MAX));
}

void BufferedInputStream::close() {
    Ref<InputStream> in;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        in = std::exchange(in_, nullptr);
        hasBuffer_ = false;
        buf_ = {};
        spare_ = {};
        pos_ = count_ = 0;
    }
    // Detached first: a close of the wrapped stream that uses this one finds
    // it closed already.
    if (in) in->close();
}

void BufferedInputStream::mark(int) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    utils::exitNotImplemented();
}

void BufferedInputStream::reset() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    utils::exitNotImplemented();
}

bool BufferedInputStream::markSupported() { utils::exitNotImplemented(); }

}  // namespace kit::kithelper
