/*
 * Default bulk writes for byte output streams. writeRange checks the window, then calls
 * writeArray, which sends each byte through the subclass's write. A subclass that overrides
 * writeArray gets its faster path from writeRange too.
 */
#include "kit/kithelper/OutputStream.h"

#include "kit/kithelper/exceptions.h"

namespace kit::kithelper {

void OutputStream::checkRange(std::span<const uint8_t> b, int offset, int length) {
    // This is the same wrap-free check as on the input side: length is compared with size minus
    // offset.
    if (offset < 0 || length < 0 || static_cast<size_t>(offset) > b.size() ||
        static_cast<size_t>(length) > b.size() - static_cast<size_t>(offset))
        throw IndexOutOfBoundsException("OutputStream: range outside the array");
}

void OutputStream::writeArray(std::span<const uint8_t> b) {
    for (uint8_t c : b) write(c);
}

void OutputStream::writeRange(std::span<const uint8_t> b, int offset, int length) {
    checkRange(b, offset, length);
    writeArray(b.subspan(static_cast<size_t>(offset), static_cast<size_t>(length)));
}

}  // namespace kit::kithelper
