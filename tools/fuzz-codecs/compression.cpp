// The generic coders on arbitrary bytes, each checked against a reference:
// inflate against zlib, deflate by a round trip through our inflate and
// zlib's, LZW by decoding its own encoding. A toolkit error is a fine answer
// to bad data; a crash, a sanitizer report, a hang or a disagreement is a bug.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "LzwStreams.h"
#include "kit/KITException.h"
#include "kit/internal/image/PngDecodingDataStream.h"
#include "kit/internal/image/PngDeflater.h"
#include "kit/kithelper/ByteArrayOutputStream.h"

using namespace kit;
using namespace kit::internal::image;
using Bytes = std::vector<uint8_t>;

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

[[maybe_unused]] std::optional<Bytes> zlibInflate(std::span<const uint8_t> z, size_t size) {
    Bytes out(size + 1);
    uLongf length = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &length, z.data(), static_cast<uLong>(z.size())) != Z_OK) return std::nullopt;
    out.resize(length);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(FUZZ_INFLATE)
    // Three bytes give the size to inflate to (as a PNG header promises
    // one), at most 1 MiB; the rest is the zlib stream.
    if (size < 3) return 0;
    const size_t expected = (data[0] | data[1] << 8 | data[2] << 16) & 0xFFFFF;
    const std::span<const uint8_t> z(data + 3, size - 3);
    std::optional<Bytes> ours;
    try {
        ours = PngDecodingDataStream::inflate(z, expected);
    } catch (const KITException&) {
    }
    // Where both accept the stream, they agree on every byte.
    if (ours) {
        std::optional<Bytes> reference = zlibInflate(z, expected);
        if (reference) require(*reference == *ours);
    }
#elif defined(FUZZ_DEFLATE)
    const Bytes in(data, data + size);
    const Bytes z = PngDeflater().deflate(in);
    require(PngDecodingDataStream::inflate(z, in.size()) == in);
    std::optional<Bytes> reference = zlibInflate(z, in.size());
    require(reference && *reference == in);
#elif defined(FUZZ_LZW)
    // The first byte picks the code size; the rest are the data bytes.
    if (size < 1) return 0;
    const int codeSize = LZWCodec::MinCodeSize + data[0] % 12;  // includes one size too large
    try {
        (void)lzw_streams::decode(lzw_streams::subBlocks({data + 1, size - 1}), codeSize, 61, 37);
    } catch (const KITException&) {
    }
    // The same bytes as 8-bit pixels come back from their own encoding.
    if (size > 1) {
        const int width = static_cast<int>(std::min<size_t>(size - 1, 97));
        const int height = static_cast<int>((size - 1 + width - 1) / width);
        auto image = make<ImageData>(width, height, 8, GIFFileFormat::greyPalette(256));
        for (size_t i = 1; i < size; ++i)
            image->data[static_cast<size_t>((i - 1) / width) * image->bytesPerLine + (i - 1) % width] = data[i];
        auto sink = make<kithelper::ByteArrayOutputStream>();
        LEDataOutputStream out(sink);
        LZWCodec().encodeImage(out, *image);
        require(lzw_streams::decode(sink->toByteArray(), LZWCodec::codeSizeFor(8), width, height) == image->data);
    }
#endif
    return 0;
}
