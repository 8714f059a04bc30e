// Stand-in until the runtime branch lands.
#pragma once

#include "kit/kithelper/OutputStream.h"

namespace kit::kithelper {

class ByteArrayOutputStream : public OutputStream {
public:
    explicit ByteArrayOutputStream(int size = 1024) { buf_.reserve(size > 0 ? size : 0); }
    void write(int b) override { buf_.push_back(static_cast<uint8_t>(b)); }
    void writeRange(const std::vector<uint8_t>& b, int off, int len) override {
        if (off < 0 || len < 0 || static_cast<size_t>(off) + static_cast<size_t>(len) > b.size())
            throw IndexOutOfBoundsException("array index out of bounds");
        buf_.insert(buf_.end(), b.begin() + off, b.begin() + off + len);
    }
    std::vector<uint8_t> toByteArray() const { return buf_; }
    int size() const { return static_cast<int>(buf_.size()); }
    void close() override {}

private:
    std::vector<uint8_t> buf_;
};

}  // namespace kit::kithelper
