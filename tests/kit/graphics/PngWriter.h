// Writes small PNG files for tests: 8-bit RGB, RGBA or palette images with
// the pixel rows in stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

// Builds a complete PNG in memory with encode, then saves it with write; everything else is a
// helper for chunk framing and the zlib stream.
class PngWriter {
public:
    // Each value is the PNG colour-type code and is written into IHDR as it stands.
    enum ColorType { Rgb = 2, Palette = 3, Rgba = 6 };

    // `rows`: height rows of width pixels, 3 (RGB), 4 (RGBA) or 1 (index)
    // bytes per pixel.
    static std::vector<uint8_t> encode(int width, int height, ColorType type, const std::vector<uint8_t>& rows,
                                       const std::vector<uint8_t>& plte = {}, const std::vector<uint8_t>& trns = {}) {
        std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::vector<uint8_t> ihdr;
        put32(ihdr, static_cast<uint32_t>(width));
        put32(ihdr, static_cast<uint32_t>(height));
        // Bit depth 8, then the colour type, then compression 0, filter 0 and interlace 0, so rows
        // are stored plainly and in order.
        ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(type), 0, 0, 0});
        chunk(out, "IHDR", ihdr);
        // PLTE and tRNS are written before IDAT, the order PNG requires; neither is checked
        // against the colour type.
        if (!plte.empty()) chunk(out, "PLTE", plte);
        if (!trns.empty()) chunk(out, "tRNS", trns);
        int bpp = type == Rgb ? 3 : type == Rgba ? 4 : 1;
        std::vector<uint8_t> raw;
        for (int y = 0; y < height; ++y) {
            // With filter 0 the stored bytes are the pixels themselves, so no prediction step is
            // needed.
            raw.push_back(0);  // filter: none
            // rows must hold height * width * bpp bytes; a 2 x 2 RGB image reads 12 and gives raw
            // of 2 * (1 + 6) = 14 bytes.
            auto begin = rows.begin() + static_cast<ptrdiff_t>(y) * width * bpp;
            raw.insert(raw.end(), begin, begin + width * bpp);
        }
        chunk(out, "IDAT", zlibStored(raw));
        // IEND has length 0, and its CRC covers only the four type bytes.
        chunk(out, "IEND", {});
        return out;
    }

    static void write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

private:
    // Big-endian order, as PNG and zlib both need: 0x01020304 becomes 01 02 03 04.
    static void put32(std::vector<uint8_t>& v, uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
    }
    // Bitwise reflected CRC-32; 0u - (c & 1) is all ones when the low bit is set, which applies
    // the polynomial without a branch. The caller does the final inversion.
    static uint32_t crc(const uint8_t* p, size_t n, uint32_t c = 0xFFFFFFFFu) {
        for (size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return c;
    }
    static void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
        put32(out, static_cast<uint32_t>(body.size()));
        // The CRC covers the type and the body but not the length, so it starts after the length
        // bytes.
        size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        put32(out, crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
    }
    static std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
        // zlib header for deflate with a 32K window; 0x7801 is 31 * 991, which passes zlib's
        // header check.
        std::vector<uint8_t> z{0x78, 0x01};
        size_t pos = 0;
        // do-while, so even empty data gets one final empty block.
        do {
            // A stored block holds at most 65535 bytes; 70000 bytes become a 65535-byte block and
            // then a final one of 4465.
            size_t n = std::min<size_t>(raw.size() - pos, 65535);
            bool last = pos + n == raw.size();
            // Bit 0 marks the final block, and the zero type bits select a stored block.
            z.push_back(last ? 1 : 0);
            z.push_back(static_cast<uint8_t>(n));
            z.push_back(static_cast<uint8_t>(n >> 8));
            z.push_back(static_cast<uint8_t>(~n));
            z.push_back(static_cast<uint8_t>(~n >> 8));
            z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(pos), raw.begin() + static_cast<ptrdiff_t>(pos + n));
            pos += n;
        } while (pos < raw.size());
        // Adler-32 of the uncompressed bytes closes the zlib stream, with b in the high half.
        uint32_t a = 1, b = 0;
        for (uint8_t c : raw) {
            a = (a + c) % 65521;
            b = (b + a) % 65521;
        }
        put32(z, b << 16 | a);
        return z;
    }
};

}  // namespace testing_support
