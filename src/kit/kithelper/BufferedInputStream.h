// Buffers another input stream: bytes are fetched from it a buffer at a time
// and handed out from memory. A read, skip or available is one operation
// under the stream's lock, the wrapped stream's call included; the lock is
// re-entrant, so that call may use this stream again from the same thread.
#pragma once

#include <mutex>
#include <vector>

#include "kit/kithelper/InputStream.h"

namespace kit::kithelper {

class BufferedInputStream : public InputStream {
public:
    explicit BufferedInputStream(Ref<InputStream> in) : BufferedInputStream(std::move(in), 8192) {}
    // A size of 0 or less raises IllegalArgumentException "Buffer size <= 0".
    BufferedInputStream(Ref<InputStream> in, int size);

    // Once the underlying stream has reported its end it is let go: the read
    // that saw the end returns -1 and any later read that needs more data
    // raises IOException "Stream closed", as does any read after close.
    int read() override;
    int readRange(std::span<uint8_t> b, int offset, int length) override;
    // Passes over buffered bytes first, then asks the underlying stream.
    int64_t skip(int64_t n) override;
    // The source's count plus the buffered bytes, at most INT32_MAX.
    int available() override;
    // Closes the underlying stream, if still attached, and drops the buffer.
    void close() override;

    void mark(int readLimit) override;
    void reset() override;
    bool markSupported() override;

private:
    void fill();

    std::recursive_mutex lock_;
    std::vector<uint8_t> buf_;
    std::vector<uint8_t> spare_;  // the buffer the next fill reads into
    size_t size_ = 0;  // the size each fill asks for
    bool hasBuffer_ = true;
    size_t count_ = 0;
    size_t pos_ = 0;
    Ref<InputStream> in_;
};

}  // namespace kit::kithelper
