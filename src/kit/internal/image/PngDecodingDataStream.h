// The inflated bytes of a PNG's zlib stream (RFC 1950 around RFC 1951).
//
// The constructor reads and checks the zlib header. Bytes are inflated as the
// reader asks for them, into a buffer that holds the window the data refers
// back to and the bytes asked for, never the whole image: the reader turns
// them into pixels while they are in cache, and a large image costs no
// memory beyond its own. A reader that takes every byte at once into memory
// of its own (inflateAll) has them inflated there, without that buffer. The
// pixel data of a PNG has a size known from its header; producing more
// bytes than the image holds, or fewer, is an invalid image. close() checks
// that the reader took every byte and that the Adler-32 matches. A stream
// can also be inflated straight from memory (`inflate`), without chunks
// around it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <vector>

#include "kit/internal/image/PngInputStream.h"
#include "kit/internal/image/PngLzBlockReader.h"

namespace kit::internal::image {

class PngDecodingDataStream : public InputStream {
public:
    PngDecodingDataStream(Ref<PngInputStream> source, size_t expectedBytes);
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
    // bytes expected. A caller does this before it allocates what the
    // bytes become, so a few bytes cannot claim the memory of a large
    // image.
    void checkInputLength();

    // Borrowed view of the next n inflated bytes, read only (later data
    // refers back to them) and valid until the next call; error 40 when
    // fewer remain.
    const uint8_t* next(size_t n);
    // Copies the next n inflated bytes to `to`, however many they are,
    // inflating a buffer's worth at a time; error 40 when fewer remain.
    void readBytes(uint8_t* to, size_t n);
    // Inflates every byte expected straight to `to`, which holds that many,
    // and checks the Adler-32 (error 40 when the data makes more or fewer
    // bytes, or the checksum differs). Only before anything else is read;
    // the data has then ended, and no buffer of the stream's own is made.
    void inflateAll(uint8_t* to);
    void close() override;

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
    // Inflates until n bytes are ready, or fails.
    void fill(size_t n);
    // One call of the inflater, for a reader that wants n bytes ready: up
    // to a pause, or to the end of the data when the rest of the image
    // fits the buffer.
    void inflateMore(size_t n);
    // The made bytes' checksum taken, once the final block has ended: the
    // image's size and the stored Adler-32 are checked.
    void finish();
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
    std::optional<PngLzBlockReader> inflater_;
    // Inflated bytes: buffer_[ready_, end_) are ready for the reader, and
    // the window (every byte a match may reach back to) comes before end_.
    std::unique_ptr<uint8_t[]> buffer_;
    size_t size_ = 0;
    size_t ready_ = 0, end_ = 0;
    size_t produced_ = 0;  // bytes inflated in all
    uint32_t adler_ = 1;  // of the bytes inflated
    bool finished_ = false;  // the final block ended and the checksum matched
};

}  // namespace kit::internal::image
