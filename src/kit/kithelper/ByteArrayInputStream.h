// Stand-in until the runtime branch lands.
#pragma once

#include <algorithm>
#include <cstring>

#include "kit/kithelper/InputStream.h"

namespace kit::kithelper {

class ByteArrayInputStream : public InputStream {
public:
    explicit ByteArrayInputStream(std::vector<uint8_t> data) : buf_(std::move(data)) {}
    int read() override { return pos_ < buf_.size() ? buf_[pos_++] : -1; }
    int readRange(std::vector<uint8_t>& b, int off, int len) override {
        if (off < 0 || len < 0 || static_cast<size_t>(off) + static_cast<size_t>(len) > b.size())
            throw IndexOutOfBoundsException("array index out of bounds");
        if (len == 0) return 0;
        if (pos_ >= buf_.size()) return -1;
        size_t n = std::min<size_t>(len, buf_.size() - pos_);
        std::memcpy(b.data() + off, buf_.data() + pos_, n);
        pos_ += n;
        return static_cast<int>(n);
    }
    int64_t skip(int64_t n) override {
        if (n <= 0) return 0;
        size_t k = std::min<size_t>(static_cast<uint64_t>(n), buf_.size() - std::min(pos_, buf_.size()));
        pos_ += k;
        return static_cast<int64_t>(k);
    }
    int available() override { return pos_ < buf_.size() ? static_cast<int>(buf_.size() - pos_) : 0; }

private:
    std::vector<uint8_t> buf_;
    size_t pos_ = 0;
};

}  // namespace kit::kithelper
