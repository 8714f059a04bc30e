/*
 * Serves bytes from the owned vector under a re-entrant lock. pos_ moves forward through buf_ on
 * read, readRange and skip, and reset sets it back to zero. At the end, reads return -1, while
 * skip and available return 0.
 */
#include "kit/kithelper/ByteArrayInputStream.h"

#include <algorithm>
#include <cstring>

namespace kit::kithelper {

int ByteArrayInputStream::read() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (pos_ >= buf_.size()) return -1;
    return buf_[pos_++];
}

// A zero length returns 0 before the end test, so an empty request at the end gives 0, not -1.
// Example: with 10 bytes, pos_ 7 and length 5, it copies 3 bytes, pos_ becomes 10, and the next
// call returns -1.
int ByteArrayInputStream::readRange(std::span<uint8_t> b, int offset, int length) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    checkRange(b, offset, length);
    if (length == 0) return 0;
    if (pos_ >= buf_.size()) return -1;
    size_t n = std::min(static_cast<size_t>(length), buf_.size() - pos_);
    std::memcpy(b.data() + offset, buf_.data() + pos_, n);
    pos_ += n;
    return static_cast<int>(n);
}

int64_t ByteArrayInputStream::skip(int64_t n) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (n <= 0 || pos_ >= buf_.size()) return 0;
    size_t k = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(n), buf_.size() - pos_));
    pos_ += k;
    return static_cast<int64_t>(k);
}

int ByteArrayInputStream::available() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return pos_ < buf_.size() ? static_cast<int>(buf_.size() - pos_) : 0;
}

std::optional<int64_t> ByteArrayInputStream::remainingBytes() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return pos_ < buf_.size() ? static_cast<int64_t>(buf_.size() - pos_) : 0;
}

void ByteArrayInputStream::reset() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    pos_ = 0;
}

}  // namespace kit::kithelper
