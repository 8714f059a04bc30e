// Abstract byte input stream: the base of every stream the image codecs and
// the framework's image descriptors read through.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kit/kithelper/Object.h"

namespace kit::kithelper {

class InputStream : public Object {
public:
    // The next byte as 0..255, or -1 at the end of the data.
    virtual int read() = 0;

    // Fills `b` from index 0 by one-byte reads. Returns the number of bytes
    // stored; -1 when the end came before the first byte; 0 for an empty b.
    virtual int readArray(std::span<uint8_t> b);
    // The same on b[offset, offset + length). A range outside b raises
    // IndexOutOfBoundsException.
    virtual int readRange(std::span<uint8_t> b, int offset, int length);

    // Not implemented for a plain stream (nor for files): streams that can
    // skip override it.
    virtual int64_t skip(int64_t n);
    // Bytes that can be read without blocking; the base class knows of none.
    virtual int available() { return 0; }
    // The bytes left to read when the stream knows them all in advance (an
    // array in memory, a file); none when it does not. A reader may refuse
    // data that cannot be long enough before it asks for memory to hold it.
    virtual std::optional<int64_t> remainingBytes() { return std::nullopt; }

    // Not implemented for a plain stream: streams that can be closed or
    // marked override these.
    virtual void close();
    virtual void mark(int readLimit);
    virtual void reset();
    virtual bool markSupported();

protected:
    // Shared by the range reads: checks the range against b.
    static void checkRange(std::span<const uint8_t> b, int offset, int length);
};

}  // namespace kit::kithelper
