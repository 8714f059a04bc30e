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

    // Most bytes one call writes past `pause` (the longest step of the
    // fast loop with its last chunks' overrun): a caller that pauses keeps
    // this much room after `pause`.
    static constexpr size_t PauseRoom = 2 * 2 + 258 + 2 * 16;

    // Inflates from p on and answers where the output stopped. Bytes from
    // `start` to p are the data before p (matches reach back into them;
    // `start` is where the data begins unless the window's worth of it
    // lies before p). With pause < end the call stops at the first code at
    // or past `pause` (a block may go on in the next call, from where this
    // one stopped, over the same bytes moved anywhere with the window
    // before them), never writing past end. With pause == end every block
    // up to the final one is inflated, and output past end fails (error 40).
    [[nodiscard]] uint8_t* inflate(uint8_t* start, uint8_t* p, uint8_t* pause, uint8_t* end);
    // Whether the final block has ended.
    bool finished() const { return state_ == State::Header && last_; }

private:
    enum class State { Header, Stored, Codes };
    // Answers whether the block ended (or else p reached pause).
    bool inflateCodes(const PngHuffmanTables& t, uint8_t* start, uint8_t*& out, uint8_t* pause, uint8_t* end);

    PngDecodingDataStream& stream_;
    size_t windowSize_;
    PngHuffmanTables dynamic_;
    State state_ = State::Header;
    bool last_ = false;  // the current block, or the one just ended, is the final one
    uint32_t storedLeft_ = 0;  // bytes left of a stored block
    const PngHuffmanTables* tables_ = nullptr;  // those of the current coded block
};

}  // namespace kit::internal::image
