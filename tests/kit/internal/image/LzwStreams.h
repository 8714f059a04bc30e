// Raw LZW streams for the compression tests and the LZW fuzz target: data
// bytes framed as GIF sub-blocks, and what such sub-blocks decode to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "kit/internal/image/GIFFileFormat.h"
#include "kit/internal/image/LZWCodec.h"
#include "kit/kithelper/ByteArrayInputStream.h"

namespace lzw_streams {

using namespace kit;
using namespace kit::internal::image;

// Data bytes framed as sub-blocks of at most 255 bytes, with the terminator.
inline std::vector<uint8_t> subBlocks(std::span<const uint8_t> data) {
    std::vector<uint8_t> out;
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
    return out;
}

// The pixel rows (8 bits, padded to 4 bytes) that sub-blocks of LZW data
// decode to in an image of width x height.
inline std::vector<uint8_t> decode(const std::vector<uint8_t>& framed, int codeSize, int width, int height = 1) {
    auto owner = make<GIFFileFormat>();
    auto image = make<ImageData>(width, height, 8, GIFFileFormat::greyPalette(256));
    auto in = make<LEDataInputStream>(make<kithelper::ByteArrayInputStream>(framed));
    LZWCodec().decodeImage(*in, *owner, *image, LZWCodec::Rows::Sequential, codeSize);
    return image->data;
}

}  // namespace lzw_streams
