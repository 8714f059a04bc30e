// The inflated bytes of a PNG's zlib stream (RFC 1950 around RFC 1951).
//
// The constructor reads and checks the zlib header. The pixel data of a PNG
// has a size known from its header, so the whole stream is inflated into one
// buffer on the first read and handed out from there; producing more bytes
// than the image holds, or fewer, is an invalid image. close() checks that
// the reader took every byte and that the Adler-32 matches. A stream can
// also be inflated straight from memory (`inflate`), without chunks around it.
#pragma once

#include <cstdint>
#include <source_location>
#include <span>
#include <vector>

#include "kit/internal/image/PngInputStream.h"

namespace kit::internal::image {

class PngDecodingDataStream : public InputStream {
public:
    // `spare`: zero bytes kept after the inflated ones in the same buffer,
    // for a caller that builds something larger there (see spareBytes()
    // and release()).
    PngDecodingDataStream(Ref<PngInputStream> source, size_t expectedBytes, size_t spare = 0);
    // Over a zlib stream in memory, which must outlive this object.
    PngDecodingDataStream(std::span<const uint8_t> zlibStream, size_t expectedBytes);

    // The bytes of a whole zlib stream in memory, which must inflate to
    // exactly `size` bytes with a matching Adler-32; error 40 otherwise.
    // Bytes after the checksum are not looked at.
    [[nodiscard]] static std::vector<uint8_t> inflate(std::span<const uint8_t> zlibStream, size_t size);

    int read() override;
    int readRange(std::span<uint8_t> b, int off, int len) override;
    // Deflate makes at most this many bytes of each byte it reads: a match
    // of 258 bytes coded in two bits.
    static constexpr size_t MaxExpansion = 1032;
    // Error 40 unless the compressed data is long enough to inflate to the
    // bytes expected. Done before the buffer for them is allocated, so a
    // few bytes cannot claim the memory of a large image.
    void checkInputLength();

    // Borrowed view of the next n inflated bytes, which the caller may
    // change in place (row filters are undone there); error 40 when fewer
    // remain.
    uint8_t* take(size_t n);
    void close() override;
    // The spare bytes, after the inflated ones; inflates on the first call.
    uint8_t* spareBytes();
    // The buffer of inflated bytes, as take() left them, and the spare
    // bytes after them, for the caller to keep; nothing is taken after this.
    [[nodiscard]] std::vector<uint8_t> release();

    // Bit input, least significant bit of each byte first.
    uint32_t readBits(int n) {
        if (n == 0) return 0;
        refill();
        uint32_t v = static_cast<uint32_t>(bits_ & ((uint64_t(1) << n) - 1));
        consume(n);
        return v;
    }
    uint64_t peekBits() {
        refill();
        return bits_;
    }
    void consume(int n) {
        bits_ >>= n;
        count_ -= n;
        if (count_ < padding_) fail();  // used bits past the end of the data
    }
    void alignToByte() { consume(count_ & 7); }
    int readAlignedByte() {
        alignToByte();
        return static_cast<int>(readBits(8));
    }
    [[noreturn]] static void fail(std::source_location where = std::source_location::current());

private:
    friend class PngLzBlockReader;  // its inner loop keeps the bit state in registers

    // Tops the buffer up with whole bytes once 56 bits or fewer are left,
    // so 57 bits or more are always there to look at after a refill.
    void refill() {
        if (count_ <= 56) refillSlow();
    }
    void refillSlow();
    void readHeader();
    void inflateAll();
    uint32_t adler32(const uint8_t* p, size_t n, uint32_t a);

    Ref<PngInputStream> source_;  // null once the data has ended
    Ref<PngInputStream> chunks_;  // the same, kept to measure the data
    size_t memoryBytes_ = 0;  // the length of a stream in memory
    const uint8_t* in_ = nullptr;
    int inLeft_ = 0;
    uint64_t bits_ = 0;
    int count_ = 0;
    int padding_ = 0;  // zero bits added after the end of the data
    size_t windowSize_ = 32768;
    size_t expected_;
    size_t spare_ = 0;
    std::vector<uint8_t> out_;
    size_t outSize_ = 0;
    size_t outPos_ = 0;
    bool inflated_ = false;
};

}  // namespace kit::internal::image
