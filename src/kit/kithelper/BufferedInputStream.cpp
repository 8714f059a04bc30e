#include "kit/kithelper/BufferedInputStream.h"

#include <algorithm>
#include <cstdint>

#include "kit/kithelper/utils.h"

namespace kit::kithelper {

BufferedInputStream::BufferedInputStream(Ref<InputStream> in, int size) : in_(std::move(in)) {
    if (size <= 0) throw IllegalArgumentException("Buffer size <= 0");
    buf_.resize(static_cast<size_t>(size));
}

void BufferedInputStream::fill() {
    if (!in_ || !hasBuffer_) throw IOException("Stream closed");
    pos_ = count_ = 0;
    int n = in_->readArray(buf_);
    if (n < 0) {
        in_ = nullptr;  // at its end: let it go
    } else {
        count_ = static_cast<size_t>(n);
    }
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
    if (done < n && in_) done += in_->skip(n - done);
    return done;
}

int BufferedInputStream::available() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const int64_t under = in_ ? in_->available() : 0;
    const auto total = under + static_cast<int64_t>(count_ - pos_);
    return static_cast<int>(std::min<int64_t>(total, INT32_MAX));
}

void BufferedInputStream::close() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (in_) in_->close();
    in_ = nullptr;
    hasBuffer_ = false;
    buf_ = {};
    pos_ = count_ = 0;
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
