/*
 * Supplies default range checks and array reads for byte input streams, built only on read().
 * readRange checks the window, then hands the subspan to readArray, which pulls one byte at a
 * time. Skip, close, mark and reset are left to subclasses that support them.
 */
#include "kit/kithelper/InputStream.h"

#include "kit/kithelper/utils.h"

namespace kit::kithelper {

void InputStream::checkRange(std::span<const uint8_t> b, int offset, int length) {
    // Length is compared with size minus offset, never offset plus length with size, so large
    // values cannot wrap; e.g. size 10, offset 4, length 6 passes, length 7 throws.
    if (offset < 0 || length < 0 || static_cast<size_t>(offset) > b.size() ||
        static_cast<size_t>(length) > b.size() - static_cast<size_t>(offset))
        throw IndexOutOfBoundsException("InputStream: range outside the array");
}

int InputStream::readArray(std::span<uint8_t> b) {
    if (b.empty()) return 0;
    size_t i = 0;
    for (; i < b.size(); ++i) {
        int c = read();
        // An end of data after some bytes returns the partial count; only an end before the first
        // byte returns -1.
        if (c == -1) return i == 0 ? -1 : static_cast<int>(i);
        b[i] = static_cast<uint8_t>(c);
    }
    return static_cast<int>(i);
}

int InputStream::readRange(std::span<uint8_t> b, int offset, int length) {
    checkRange(b, offset, length);
    return readArray(b.subspan(static_cast<size_t>(offset), static_cast<size_t>(length)));
}

int64_t InputStream::skip(int64_t) { utils::exitNotImplemented(); }

void InputStream::close() { utils::exitNotImplemented(); }
void InputStream::mark(int) { utils::exitNotImplemented(); }
void InputStream::reset() { utils::exitNotImplemented(); }
bool InputStream::markSupported() { utils::exitNotImplemented(); }

}  // namespace kit::kithelper
