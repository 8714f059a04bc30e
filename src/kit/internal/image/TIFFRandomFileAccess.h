// Random access over a forward-only input for TIFF files, whose directory
// and strips lie at offsets the file stores. Every byte fetched stays in
// 8 KB chunks, so seeking back never re-reads the input.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/internal/image/LEDataInputStream.h"

namespace kit::internal::image {

class TIFFRandomFileAccess : public Object {
public:
    static constexpr int64_t ChunkSize = 8192;

    explicit TIFFRandomFileAccess(Ref<LEDataInputStream> input);

    // Positions count from the start of the TIFF data; one before it is an
    // I/O failure ("pos < start").
    void seek(int64_t position);
    // The next n bytes; data that ends first is an I/O failure (which the
    // codec reports as error 39), and nothing is allocated for bytes that
    // never arrive. A negative or overflowing count is error 40.
    [[nodiscard]] std::vector<uint8_t> read(int64_t n);
    // Fetches the data up to `end` without moving: an I/O failure, as read's,
    // when it ends first. Readers check that data is there before they make
    // room for what it decodes to.
    void require(int64_t end);

private:
    void fetchTo(int64_t position);

    Ref<LEDataInputStream> input_;
    int64_t current_ = 0;
    int64_t next_ = 0;  // bytes fetched from the input so far
    std::vector<std::vector<uint8_t>> buffers_;
};

}  // namespace kit::internal::image
