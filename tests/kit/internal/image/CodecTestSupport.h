// Helpers shared by the codec tests: loading and saving through the format
// dispatch, turning decoded images into plain RGBA, and small builders for
// hand-made PNG files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/internal/image/FileFormat.h"
#include "kit/internal/image/PngChunk.h"
#include "kit/internal/image/PngDeflater.h"
#include "kit/kithelper/ByteArrayInputStream.h"
#include "kit/kithelper/ByteArrayOutputStream.h"
#include "support/KitErrors.h"

namespace codec_test {

using namespace kit;
using namespace kit::internal::image;
using Bytes = std::vector<uint8_t>;

inline ImageList load(const Bytes& bytes, graphics::ImageLoader* loader = nullptr) {
    graphics::ImageLoader local;
    return FileFormat::load(make<kithelper::ByteArrayInputStream>(bytes), loader ? loader : &local);
}

inline Bytes save(const std::vector<Ref<ImageData>>& images, int format, graphics::ImageLoader* loader = nullptr) {
    graphics::ImageLoader local;
    graphics::ImageLoader& l = loader ? *loader : local;
    l.data = images;
    auto out = make<kithelper::ByteArrayOutputStream>();
    FileFormat::save(out, format, &l);
    return out->toByteArray();
}

inline Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The toolkit error code a call raises, or kNoError when it raises none.
using kit_test::errorCode;
inline constexpr kit::ErrorCode kNoError{};

// RGBA bytes of an image as it would be shown: palette applied, and the
// alpha data, transparent pixel or mask turned into alpha.
inline Bytes toRgba(const ImageData& image) {
    Bytes out;
    out.reserve(static_cast<size_t>(image.width) * image.height * 4);
    const int type = image.getTransparencyType();
    Ref<ImageData> mask = type == ImageData::TRANSPARENCY_MASK ? image.getTransparencyMask() : nullptr;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            int pixel = image.getPixel(x, y);
            graphics::RGB c = image.palette->isDirect || pixel < static_cast<int>(image.palette->colors.size())
                                  ? image.palette->getRGB(pixel)
                                  : graphics::RGB(0, 0, 0);
            int a = 255;
            if (type == ImageData::TRANSPARENCY_ALPHA)
                a = image.getAlpha(x, y);
            else if (type == ImageData::TRANSPARENCY_PIXEL && pixel == image.transparentPixel)
                a = 0;
            else if (mask && mask->getPixel(x, y) == 0)
                a = 0;
            out.insert(out.end(), {static_cast<uint8_t>(c.red), static_cast<uint8_t>(c.green),
                                   static_cast<uint8_t>(c.blue), static_cast<uint8_t>(a)});
        }
    return out;
}

// A JPEG marker segment: marker, big-endian length counting itself, payload.
inline Bytes jpegSegment(int marker, const Bytes& payload) {
    const int length = static_cast<int>(payload.size()) + 2;
    Bytes b{0xFF, static_cast<uint8_t>(marker), static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// --- hand-made PNG files ------------------------------------------------------------

inline void putInt(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// Whether a hand-made chunk carries its right CRC or a damaged one.
enum class Crc { Right, Damaged };

inline void chunk(Bytes& file, const char* type, const Bytes& data, Crc crcKind = Crc::Right) {
    size_t start = file.size();
    putInt(file, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    uint32_t crc = PngChunk::crc32(0xFFFFFFFFu, file.data() + start + 4, data.size() + 4) ^ 0xFFFFFFFFu;
    putInt(file, crcKind == Crc::Right ? crc : crc ^ 1);
}

inline Bytes signature() { return {137, 80, 78, 71, 13, 10, 26, 10}; }

inline Bytes ihdr(uint32_t w, uint32_t h, int depth, int colorType, int interlace = 0) {
    Bytes d;
    putInt(d, w);
    putInt(d, h);
    d.insert(d.end(),
             {static_cast<uint8_t>(depth), static_cast<uint8_t>(colorType), 0, 0, static_cast<uint8_t>(interlace)});
    return d;
}

inline Bytes zlib(const Bytes& raw) { return PngDeflater().deflate(raw); }

// Builds zlib streams bit by bit: fixed-code symbols, stored blocks and
// dynamic headers.
struct BitWriter {
    Bytes out{0x78, 0x01};
    uint32_t acc = 0;
    int n = 0;
    void bits(uint32_t v, int count) {
        for (int i = 0; i < count; ++i) {
            acc |= ((v >> i) & 1) << n;
            if (++n == 8) flush();
        }
    }
    void flush() {
        if (n) out.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        n = 0;
    }
    void code(uint32_t c, int len) {  // Huffman codes go most significant bit first
        for (int i = len - 1; i >= 0; --i) bits((c >> i) & 1, 1);
    }
    void literal(int b) { b < 144 ? code(0x30 + b, 8) : code(0x190 + b - 144, 9); }
    void endOfBlock() { code(0, 7); }
    void match(int len, int dist) {  // lengths 3..10, distances 1..4
        code(len - 3 + 1, 7);
        code(dist - 1, 5);
    }
    Bytes finish(const Bytes& data) {
        flush();
        uint32_t s1 = 1, s2 = 0;
        for (uint8_t b : data) {
            s1 = (s1 + b) % 65521;
            s2 = (s2 + s1) % 65521;
        }
        putInt(out, s2 << 16 | s1);
        return out;
    }
};

// A PNG with the given header and raw (filtered) rows; `extra` chunks go
// between the header and the data.
inline Bytes makePng(const Bytes& header, const Bytes& raw,
                     const std::vector<std::pair<std::string, Bytes>>& extra = {}) {
    Bytes f = signature();
    chunk(f, "IHDR", header);
    for (const auto& [type, data] : extra) chunk(f, type.c_str(), data);
    chunk(f, "IDAT", zlib(raw));
    chunk(f, "IEND", {});
    return f;
}

}  // namespace codec_test
