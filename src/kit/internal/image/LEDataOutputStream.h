// Output stream of the image codecs: little-endian 16- and 32-bit writes over
// the caller's stream. Flush and close are not passed on: the caller's stream
// is the caller's business.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kit/kithelper/OutputStream.h"
#include "kit/kithelper/exceptions.h"

namespace kit::internal::image {

using kithelper::OutputStream;

class LEDataOutputStream : public OutputStream {
public:
    // A null sink is taken as a stream that cannot be written: each write is
    // an I/O failure.
    explicit LEDataOutputStream(Ref<OutputStream> sink) : sink_(std::move(sink)) {}

    void write(int b) override { sink().write(b); }
    void writeRange(std::span<const uint8_t> b, int offset, int length) override {
        sink().writeRange(b, offset, length);
    }
    void writeByte(int8_t b) { sink().write(static_cast<int>(b)); }
    void writeInt(int v) {
        std::vector<uint8_t> b{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                               static_cast<uint8_t>(static_cast<uint32_t>(v) >> 24)};
        sink().writeRange(b, 0, 4);
    }
    void writeShort(int v) {
        std::vector<uint8_t> b{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        sink().writeRange(b, 0, 2);
    }

private:
    OutputStream& sink() const {
        if (!sink_) throw kithelper::IOException("no stream to write");
        return *sink_;
    }

    Ref<OutputStream> sink_;
};

}  // namespace kit::internal::image
