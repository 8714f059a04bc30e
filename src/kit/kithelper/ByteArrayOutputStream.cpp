/*
 * Appends each written byte to buf_ under a recursive lock, and toByteArray returns a copy of
 * buf_. The other members call utils::exitNotImplemented.
 */
#include "kit/kithelper/ByteArrayOutputStream.h"

#include "kit/kithelper/utils.h"

namespace kit::kithelper {

ByteArrayOutputStream::ByteArrayOutputStream(int size) {
    // Zero is accepted and reserves nothing. reserve sets only capacity, so buf_ stays empty until
    // bytes are written.
    if (size < 0) throw IllegalArgumentException("Negative initial size");
    buf_.reserve(static_cast<size_t>(size));
}

void ByteArrayOutputStream::write(int b) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    // Only the low 8 bits of b are kept: 0x1FF is stored as 0xFF.
    buf_.push_back(static_cast<uint8_t>(b));
}

void ByteArrayOutputStream::writeArray(std::span<const uint8_t> b) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    buf_.insert(buf_.end(), b.begin(), b.end());
}

void ByteArrayOutputStream::writeRange(std::span<const uint8_t> b, int offset, int length) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    // writeArray takes lock_ again on the same thread; the mutex is recursive, so this does not
    // deadlock. Example: offset 2 and length 3 append b[2], b[3] and b[4].
    checkRange(b, offset, length);
    writeArray(b.subspan(static_cast<size_t>(offset), static_cast<size_t>(length)));
}

std::vector<uint8_t> ByteArrayOutputStream::toByteArray() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return buf_;
}

void ByteArrayOutputStream::writeTo(OutputStream&) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    utils::exitNotImplemented();
}

void ByteArrayOutputStream::reset() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    utils::exitNotImplemented();
}

void ByteArrayOutputStream::close() { utils::exitNotImplemented(); }
int ByteArrayOutputStream::size() { utils::exitNotImplemented(); }
std::string ByteArrayOutputStream::toStringWithCharset(const std::string&) { utils::exitNotImplemented(); }
std::string ByteArrayOutputStream::toStringWithHighByte(int) { utils::exitNotImplemented(); }
std::string ByteArrayOutputStream::toString() const { utils::exitNotImplemented(); }

}  // namespace kit::kithelper
