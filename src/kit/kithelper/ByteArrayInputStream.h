// An input stream over a byte array held in memory.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "kit/kithelper/InputStream.h"

namespace kit::kithelper {

class ByteArrayInputStream : public InputStream {
public:
    explicit ByteArrayInputStream(std::vector<uint8_t> bytes) : buf_(std::move(bytes)) {}

    int read() override;
    int readRange(std::span<uint8_t> b, int offset, int length) override;
    // Moves forward by up to n bytes, not past the end; returns how far.
    int64_t skip(int64_t n) override;
    int available() override;
    std::optional<int64_t> remainingBytes() override;
    void close() override {}
    void mark(int) override {}
    // Back to the start of the array.
    void reset() override;
    bool markSupported() override { return false; }

private:
    std::recursive_mutex lock_;
    std::vector<uint8_t> buf_;
    size_t pos_ = 0;
};

}  // namespace kit::kithelper
