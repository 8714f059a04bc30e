// Input stream of the image codecs: the caller's stream plus a push-back
// store (so format tests can look at the first bytes and give them back), a
// running byte position and little-endian 16- and 32-bit reads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kit/kithelper/InputStream.h"
#include "kit/kithelper/exceptions.h"

namespace kit::internal::image {

using kithelper::InputStream;

class LEDataInputStream : public InputStream {
public:
    // A null source is taken as a stream that cannot be read: each read that
    // needs it is an I/O failure, as a format test or a decode reports it.
    explicit LEDataInputStream(Ref<InputStream> source, int bufferSize = 512);

    int read() override;
    // A wrapped stream that answers more bytes than it was asked for is an
    // I/O failure.
    int readRange(std::span<uint8_t> b, int offset, int length) override;
    int available() override;
    // The pushed-back bytes and what the wrapped stream knows it has left.
    std::optional<int64_t> remainingBytes() override;
    // Skips by reading, so the position stays right and the end of the data
    // ends the skip; answers the number of bytes skipped.
    int64_t skip(int64_t n) override;
    void close() override;

    // Bytes read (less those pushed back); counted in 64 bits, as a
    // stream may be longer than 2 GiB.
    int64_t getPosition() const { return position_; }
    int readInt();
    int16_t readShort();
    // Makes b the next bytes to be read; fails with "cannot unread" when the
    // push-back store has no room for them in front of the pending bytes.
    void unread(std::span<const uint8_t> b);

    // Reads exactly n bytes, fewer only at the end of the data; never asks
    // for more memory than the bytes that actually arrive (plus one piece).
    std::vector<uint8_t> readUpTo(size_t n);

private:
    void checkOpen() const;
    InputStream& source() const;

    Ref<InputStream> source_;
    int64_t position_ = 0;
    std::vector<uint8_t> buffer_;
    bool closed_ = false;
    int bufferPos_;
};

}  // namespace kit::internal::image
