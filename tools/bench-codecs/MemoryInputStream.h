// The file's bytes, held by the caller, read in place as the reference
// libraries read theirs: a ByteArrayInputStream would copy them first, and
// the copy (with its fresh pages where the allocator hands large blocks
// back, as Windows' heap does) would be timed with the decode.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "kit/kithelper/InputStream.h"

namespace benchcodecs {

class MemoryInputStream : public kit::kithelper::InputStream {
public:
    // `b` must outlive the stream; a temporary would not.
    explicit MemoryInputStream(const std::vector<uint8_t>& b) : b_(b) {}
    explicit MemoryInputStream(std::vector<uint8_t>&&) = delete;
    int read() override { return at_ < b_.size() ? b_[at_++] : -1; }
    int readRange(std::span<uint8_t> out, int offset, int length) override {
        checkRange(out, offset, length);
        if (length == 0) return 0;
        if (at_ >= b_.size()) return -1;
        const size_t n = std::min<size_t>(static_cast<size_t>(length), b_.size() - at_);
        std::memcpy(out.data() + offset, b_.data() + at_, n);
        at_ += n;
        return static_cast<int>(n);
    }
    int available() override { return static_cast<int>(b_.size() - at_); }
    std::optional<int64_t> remainingBytes() override { return static_cast<int64_t>(b_.size() - at_); }
    void close() override {}

private:
    const std::vector<uint8_t>& b_;
    size_t at_ = 0;
};

}  // namespace benchcodecs
