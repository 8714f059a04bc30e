// Decodes deflate blocks (RFC 1951): stored, fixed-code and dynamic-code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/internal/image/PngHuffmanTables.h"

namespace kit::internal::image {

class PngDecodingDataStream;

class PngLzBlockReader : public Object {
public:
    PngLzBlockReader(PngDecodingDataStream& stream, size_t windowSize) : stream_(stream), windowSize_(windowSize) {}

    // Inflates every block up to the final one into out[0, size) and
    // answers the Adler-32 of the output, summed block by block while each
    // block's bytes are still in cache. Fails (error 40) on malformed data,
    // on output beyond size, and when the final block ends before size bytes
    // have been produced.
    [[nodiscard]] uint32_t inflate(uint8_t* out, size_t size);

private:
    void inflateCodes(const PngHuffmanTables& t, uint8_t* start, uint8_t*& out, uint8_t* end);

    PngDecodingDataStream& stream_;
    size_t windowSize_;
    PngHuffmanTables dynamic_;
};

}  // namespace kit::internal::image
