// Abstract byte output stream: the base of the codecs' output streams and of
// the in-memory collector.
#pragma once

#include <cstdint>
#include <span>

#include "kit/kithelper/Object.h"

namespace kit::kithelper {

class OutputStream : public Object {
public:
    // Writes the low 8 bits of b.
    virtual void write(int b) = 0;
    // One-byte writes of every element in order.
    virtual void writeArray(std::span<const uint8_t> b);
    // The same on b[offset, offset + length); a range outside b raises
    // IndexOutOfBoundsException.
    virtual void writeRange(std::span<const uint8_t> b, int offset, int length);
    virtual void flush() {}
    virtual void close() {}

protected:
    static void checkRange(std::span<const uint8_t> b, int offset, int length);
};

}  // namespace kit::kithelper
