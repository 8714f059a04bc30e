// Collects written bytes in a growable in-memory buffer.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "kit/kithelper/OutputStream.h"

namespace kit::kithelper {

class ByteArrayOutputStream : public OutputStream {
public:
    ByteArrayOutputStream() : ByteArrayOutputStream(1024) {}
    // Starts with room for `size` bytes; a negative size raises
    // IllegalArgumentException.
    explicit ByteArrayOutputStream(int size);

    void write(int b) override;
    void writeArray(std::span<const uint8_t> b) override;
    void writeRange(std::span<const uint8_t> b, int offset, int length) override;
    // Not implemented: a collector is never closed.
    void close() override;

    // Every byte written so far, in order.
    virtual std::vector<uint8_t> toByteArray();

    // Not implemented in this system: each ends the process.
    virtual void writeTo(OutputStream& out);
    virtual void reset();
    virtual int size();
    virtual std::string toStringWithCharset(const std::string& charset);
    virtual std::string toStringWithHighByte(int highByte);
    std::string toString() const override;

private:
    std::recursive_mutex lock_;
    std::vector<uint8_t> buf_;
};

}  // namespace kit::kithelper
