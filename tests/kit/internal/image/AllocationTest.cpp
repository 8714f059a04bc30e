// How much memory the decoders ask for before the data is there. A header
// of a few bytes may claim an image of hundreds of megabytes within the
// budget; the decoder must find the data missing before it asks for the
// image's memory, not after. And how much they hold at once. Every
// allocation of this program goes through the operator new below, which
// records the largest one made during a call and the most bytes held;
// under AddressSanitizer its allocation hook records the largest of the
// rest too (calloc, which the JPEG decoder's coefficients come from).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <optional>
#include <span>

#include "CodecTestSupport.h"

namespace {
std::atomic<size_t> largestAllocation{0};
// Bytes allocated and not yet freed, and the most there have been.
std::atomic<size_t> liveBytes{0}, peakBytes{0};

void noteAllocation(size_t n) {
    size_t seen = largestAllocation.load();
    while (n > seen && !largestAllocation.compare_exchange_weak(seen, n)) {
    }
}

void* allocate(size_t n) {
    noteAllocation(n);
    void* p = std::malloc(n ? n : 1);
    if (p) {
        const size_t live = liveBytes += malloc_usable_size(p);
        size_t peak = peakBytes.load();
        while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
        }
    }
    return p;
}

void release(void* p) {
    if (p) liveBytes -= malloc_usable_size(p);
    std::free(p);
}
}  // namespace

void* operator new(size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

#if defined(__SANITIZE_ADDRESS__)
// Called by the sanitizer's allocator for every block it hands out.
extern "C" void __sanitizer_malloc_hook(const volatile void*, size_t size) { noteAllocation(size); }
#endif

using namespace codec_test;

namespace {

// The largest single allocation made while `f` runs.
template <typename F>
size_t largestAllocationIn(F&& f) {
    largestAllocation = 0;
    f();
    return largestAllocation.load();
}

// The most bytes held at once while `f` runs, beyond those held before.
template <typename F>
size_t peakBytesIn(F&& f) {
    const size_t before = liveBytes.load();
    peakBytes = before;
    f();
    return peakBytes.load() - before;
}

void putLe(Bytes& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 24-bit Windows bitmap header claiming width x height (negative:
// top-down rows), followed by `pixelBytes` bytes of pixels.
Bytes bitmap(int32_t width, int32_t height, size_t pixelBytes) {
    Bytes b{'B', 'M'};
    putLe(b, 0, 4);
    putLe(b, 0, 4);
    putLe(b, 54, 4);
    for (uint32_t v : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) putLe(b, v, 4);
    putLe(b, 1, 2);
    putLe(b, 24, 2);
    for (int i = 0; i < 6; ++i) putLe(b, 0, 4);
    b.resize(b.size() + pixelBytes, 0x5A);
    return b;
}

Bytes zlibLevel9(const Bytes& raw) {
    uLongf size = compressBound(raw.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), raw.size(), 9), Z_OK);
    out.resize(size);
    return out;
}

// A PNG of 8-bit gray rows with the given zlib stream as its data.
Bytes grayPng(uint32_t width, uint32_t height, int interlace, const Bytes& zlibStream) {
    Bytes f = signature();
    chunk(f, "IHDR", ihdr(width, height, 8, 0, interlace));
    chunk(f, "IDAT", zlibStream);
    chunk(f, "IEND", {});
    return f;
}

// A GIF of one frame of width x height 1-bit pixels (no colour table) whose
// image data (code size byte onwards) is `data`; no trailer when `data`
// stops short.
Bytes gif(uint16_t width, uint16_t height, const Bytes& data) {
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    putLe(b, width, 2);
    putLe(b, height, 2);
    b.insert(b.end(), {0, 0, 0, 0x2C});
    putLe(b, 0, 4);
    putLe(b, width, 2);
    putLe(b, height, 2);
    b.push_back(0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A little-endian TIFF of one bilevel strip of `stripBytes` at the end,
// width x 1 pixels, coded as `compression` says.
Bytes tiff(uint32_t width, uint16_t compression, const Bytes& stripBytes) {
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    constexpr uint16_t Short = 3, Long = 4;
    constexpr uint32_t StripAt = 8 + 2 + 8 * 12 + 4;
    const Entry entries[] = {{256, Long, width}, {257, Long, 1},
                             {258, Short, 1},    {259, Short, compression},
                             {262, Short, 1},    {273, Long, StripAt},
                             {278, Long, 1},     {279, Long, static_cast<uint32_t>(stripBytes.size())}};
    Bytes b{'I', 'I', 42, 0, 8, 0, 0, 0};
    putLe(b, 8, 2);
    for (const Entry& e : entries) {
        putLe(b, e.tag, 2);
        putLe(b, e.type, 2);
        putLe(b, 1, 4);
        putLe(b, e.value, 4);
    }
    putLe(b, 0, 4);
    b.insert(b.end(), stripBytes.begin(), stripBytes.end());
    return b;
}

}  // namespace

// Image data that cannot fill what its header claims: a GIF frame's codes
// (each at least 3 bits, at most 4,096 pixels), a TIFF's strips (PackBits
// makes at most 128 bytes of 2). Found out before the image is allocated.
TEST(DecoderAllocation, DataThatCannotFillTheImageIsRefusedBeforeItIsAllocated) {
    constexpr size_t Small = size_t(4) << 20;
    Bytes damaged{2, 250};  // code size 2, then a sub-block the file cuts short
    damaged.resize(damaged.size() + 200, 0x5A);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        // A clear code and an end code: no pixel at all.
        {"GIF of 65,535 x 32,768 with no pixels", gif(65535, 32768, {2, 1, 0x2C, 0, 0x3B})},
        {"GIF of 65,535 x 32,768 cut short", gif(65535, 32768, damaged)},
        {"interlaced GIF of 65,535 x 32,768 with no pixels",
         [] {
             Bytes f = gif(65535, 32768, {2, 1, 0x2C, 0, 0x3B});
             f[22] = 0x40;
             return f;
         }()},
        {"TIFF of 2^31 - 1 x 1 from one PackBits run", tiff(0x7FFFFFFF, 32773, {0x81, 0})},
        {"TIFF of 2^31 - 1 x 1 from two bytes", tiff(0x7FFFFFFF, 1, {0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t largest =
            largestAllocationIn([&] { EXPECT_EQ(errorCode([&] { load(c.file); }), KIT::ERROR_INVALID_IMAGE); });
        EXPECT_LT(largest, Small);
    }
}

// A large GIF frame whose data is there decodes through the data read ahead
// and the rest of the file alike: two frames, so the second starts where the
// first's data ended.
TEST(DecoderAllocation, LargeGifFramesWithTheirDataDecode) {
    constexpr int Width = 1500, Height = 1000;
    auto frame = make<ImageData>(Width, Height, 8, make<PaletteData>(std::vector<RGB>(256, RGB(1, 2, 3))));
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) frame->setPixel(x, y, (x / 7 + y / 5) & 0xFF);
    graphics::ImageLoader loader;
    loader.logicalScreenWidth = Width;
    loader.logicalScreenHeight = Height;
    const ImageList back = load(save({frame, frame}, ImageData::IMAGE_GIF, &loader));
    ASSERT_EQ(back.size(), 2u);
    for (const auto& image : back) EXPECT_EQ(image->data, frame->data);
}

TEST(DecoderAllocation, HeadersClaimingMoreThanTheDataHoldsAreRefusedFirst) {
    constexpr size_t Small = size_t(4) << 20;  // far below every image claimed here
    const Bytes fewBytes = zlib(Bytes(40, 0));
    struct Case {
        const char* what;
        Bytes file;
        bool listener = false;
    };
    const Case cases[] = {
        {"bitmap, rows bottom-up", bitmap(8000, 8000, 100)},
        {"bitmap, rows top-down", bitmap(8000, -8000, 100)},
        {"PNG", grayPng(8192, 8192, 0, fewBytes)},
        {"interlaced PNG", grayPng(8192, 8192, 1, fewBytes)},
        {"interlaced PNG shown pass by pass", grayPng(8192, 8192, 1, fewBytes), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graphics::ImageLoader loader;
        if (c.listener) loader.addListener([](const graphics::ImageLoaderEvent&) {});
        const size_t largest = largestAllocationIn(
            [&] { EXPECT_EQ(errorCode([&] { load(c.file, &loader); }), KIT::ERROR_INVALID_IMAGE); });
        EXPECT_LT(largest, Small);
    }
}

// Deflate makes at most 1032 bytes of each byte it reads (a 258-byte match
// in two bits); zlib comes within a fraction of that on zeros. Such data is
// not refused for being short.
TEST(DecoderAllocation, DataAtTheLargestExpansionStillLoads) {
    constexpr uint32_t Side = 2048;
    const Bytes raw(size_t(Side) * (Side + 1), 0);  // a filter byte and the pixels of each row
    const Bytes packed = zlibLevel9(raw);
    EXPECT_GT(raw.size() / packed.size(), 1000u);
    for (int interlace : {0, 1}) {
        SCOPED_TRACE(interlace);
        Bytes stream = packed;
        if (interlace) {
            // The seven passes of an image whose side is a multiple of 8
            // hold as many pixels and one filter byte more per pass row.
            size_t passRows = 0;
            for (uint32_t rowInterval : {8, 8, 8, 4, 4, 2, 2}) passRows += Side / rowInterval;
            stream = zlibLevel9(Bytes(size_t(Side) * Side + passRows, 0));
        }
        const ImageList images = load(grayPng(Side, Side, interlace, stream));
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]->getPixel(Side - 1, Side - 1), 0);
    }
}

namespace {

// Rows of a PNG's data, unfiltered (filter byte 0), for an image of width x
// height pixels of `bits` bits, in seven passes when interlaced. Runs of a
// byte: the file is small beside the image.
Bytes pngRows(uint32_t width, uint32_t height, int bits, bool interlaced) {
    struct Pass {
        uint32_t rowStep, colStep, row0, col0;
    };
    const Pass whole[] = {{1, 1, 0, 0}};
    const Pass adam7[] = {{8, 8, 0, 0}, {8, 8, 0, 4}, {8, 4, 4, 0}, {4, 4, 0, 2},
                          {4, 2, 2, 0}, {2, 2, 0, 1}, {2, 1, 1, 0}};
    Bytes raw;
    for (const Pass& p : interlaced ? std::span<const Pass>(adam7) : std::span<const Pass>(whole)) {
        if (p.row0 >= height || p.col0 >= width) continue;
        const size_t pixels = (width - p.col0 + p.colStep - 1) / p.colStep;
        const size_t rowBytes = (pixels * static_cast<size_t>(bits) + 7) / 8;
        for (uint32_t y = p.row0; y < height; y += p.rowStep) {
            raw.push_back(0);
            for (size_t i = 0; i < rowBytes; ++i) raw.push_back(static_cast<uint8_t>(y / 16 + i / 1024));
        }
    }
    return raw;
}

}  // namespace

// A PNG's rows are inflated, unfiltered and placed in the image a few at a
// time: decoding holds the image's own memory (its rows and alpha) and a
// bounded amount besides, whatever its pixel kind or interlacing.
TEST(DecoderAllocation, PngDecodingTakesLittleBeyondTheImage) {
    constexpr uint32_t Width = 1024, Height = 768;
    constexpr size_t Besides = size_t(512) << 10;
    struct Case {
        const char* what;
        int depth, colorType, bits;
        size_t imageBytes;  // rows of 4-byte multiples, and one alpha byte a pixel where there is alpha
    };
    const size_t pixels = size_t(Width) * Height;
    const Case cases[] = {
        {"RGBA", 8, 6, 32, 4 * pixels},
        {"RGB 16-bit", 16, 2, 48, 3 * pixels},
        {"gray and alpha 16-bit", 16, 4, 32, 4 * pixels},
        {"gray", 8, 0, 8, pixels},
        {"gray 1-bit", 1, 0, 1, pixels / 8},
    };
    for (const Case& c : cases) {
        for (int interlace : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << (interlace ? ", interlaced" : ""));
            const Bytes file = makePng(ihdr(Width, Height, c.depth, c.colorType, interlace),
                                       pngRows(Width, Height, c.bits, interlace));
            ImageList images;
            const size_t peak = peakBytesIn([&] { images = load(file); });
            ASSERT_EQ(images.size(), 1u);
            EXPECT_LE(peak, c.imageBytes + Besides);
        }
    }
}

// A small image is decoded holding not much more than the image itself:
// a program that decodes one picture pays for the first touch of every
// page it holds, and the image's own pages are most of them.
TEST(DecoderAllocation, SmallPngDecodingHoldsLittleBeyondTheImage) {
    constexpr size_t Besides = size_t(88) << 10;
    struct Case {
        const char* what;
        uint32_t width, height;
        int depth, colorType, bits;
        size_t imageBytes;
    };
    const Case cases[] = {
        {"RGB 256 x 256", 256, 256, 8, 2, 24, 3 * 256 * 256},
        {"gray 256 x 256", 256, 256, 8, 0, 8, 256 * 256},
        {"RGBA 300 x 200", 300, 200, 8, 6, 32, 4 * 300 * 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file =
            makePng(ihdr(c.width, c.height, c.depth, c.colorType), pngRows(c.width, c.height, c.bits, false));
        ImageList images;
        const size_t peak = peakBytesIn([&] { images = load(file); });
        ASSERT_EQ(images.size(), 1u);
        EXPECT_LE(peak, c.imageBytes + Besides) << "beside the image: " << peak - c.imageBytes;
    }
}

namespace {

// A PNG of 8-bit RGB rows, all alike, deflated a row at a time.
Bytes rgbPng(uint32_t width, uint32_t height) {
    Bytes row(1 + size_t(width) * 3);
    for (size_t i = 1; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i % 3 * 60);
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 1), Z_OK);
    Bytes packed, piece(size_t(1) << 16);
    for (uint32_t y = 0; y < height; ++y) {
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        do {
            z.next_out = piece.data();
            z.avail_out = static_cast<uInt>(piece.size());
            deflate(&z, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
            packed.insert(packed.end(), piece.data(), piece.data() + (piece.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    Bytes f = signature();
    chunk(f, "IHDR", ihdr(width, height, 8, 2));
    chunk(f, "IDAT", packed);
    chunk(f, "IEND", {});
    return f;
}

}  // namespace

// What a camera makes opens: 100 Mpx of 24-bit pixels (300 MB), held with
// little besides. An image over the budget says it is too large, not that it
// is damaged, and nothing is allocated for it.
TEST(DecoderAllocation, CameraSizedPicturesOpenAndLargerOnesAreTooLarge) {
    constexpr uint32_t Side = 10000;
    const Bytes file = rgbPng(Side, Side);
    ImageList images;
    const size_t peak = peakBytesIn([&] { images = load(file); });
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->getPixel(Side - 1, Side - 1), images[0]->getPixel(1, 0));
    // Besides the image: the file's data chunk, read whole (a copy of it
    // while it grows), and a little.
    EXPECT_LE(peak, size_t(3) * Side * Side + 2 * file.size() + (size_t(1) << 20)) << "file " << file.size();
    images.clear();

    Bytes larger = signature();  // 1.2 GB of pixels
    chunk(larger, "IHDR", ihdr(20000, 20000, 8, 2));
    chunk(larger, "IDAT", zlib(Bytes(40, 0)));
    chunk(larger, "IEND", {});
    const size_t largest = largestAllocationIn([&] {
        const kit_test::Outcome o = kit_test::raised([&] { load(larger); });
        EXPECT_EQ(o.code, KIT::ERROR_NO_MORE_HANDLES);
        EXPECT_NE(o.message.find("too large"), std::string::npos) << o.message;
    });
    EXPECT_LT(largest, size_t(4) << 20);
}

namespace {

// Bits written most significant first, with a zero byte after each 0xFF;
// the last byte is filled with zeros.
struct JpegBits {
    Bytes out;
    int pending = 0, count = 0;
    void put(int value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            pending = pending << 1 | ((value >> i) & 1);
            if (++count == 8) {
                out.push_back(static_cast<uint8_t>(pending));
                if (pending == 0xFF) out.push_back(0);
                pending = count = 0;
            }
        }
    }
    Bytes finish() {
        if (count != 0) put(0, 8 - count);
        return std::move(out);
    }
};

// A JPEG whose blocks cost the least a block can cost in its first scan:
// a DC code of one bit ("no change") and, in a sequential file, an
// end-of-block code of one bit. Only the first block of each component in
// each restart interval codes a DC step, so every block that is reached
// comes out alike, and one that is not stays mid-grey. Sides are multiples
// of 16.
struct LeastJpeg {
    int width, height;
    bool progressive = false;
    bool color = false;  // YCbCr 4:2:0 in one interleaved scan, else grey
    int restartInterval = 0;  // MCUs per interval
    int fillBytes = 0;  // 0xFF bytes before each restart marker
    bool acFirst = false;  // progressive grey whose first scan is an AC scan (headers only)

    // Blocks of the first scan, and the least bytes their codes take.
    [[nodiscard]] int64_t blocks() const { return int64_t(width) * height / 64 * (color ? 6 : 4) / 4; }
    [[nodiscard]] int64_t leastBytes() const { return (blocks() * (progressive ? 1 : 2) + 7) / 8; }

    [[nodiscard]] Bytes headers() const {
        Bytes b{0xFF, 0xD8};
        const auto segment = [&b](int marker, const Bytes& payload) {
            const Bytes s = jpegSegment(marker, payload);
            b.insert(b.end(), s.begin(), s.end());
        };
        Bytes dqt{0x00};
        dqt.resize(65, 1);
        segment(0xDB, dqt);
        Bytes sof{8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8),
                  static_cast<uint8_t>(width)};
        if (color)
            sof.insert(sof.end(), {3, 1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0});
        else
            sof.insert(sof.end(), {1, 1, 0x11, 0});
        segment(progressive ? 0xC2 : 0xC0, sof);
        if (restartInterval)
            segment(0xDD, {static_cast<uint8_t>(restartInterval >> 8), static_cast<uint8_t>(restartInterval)});
        // DC: "0" no change, "10" a step of 8 bits. AC: "0" end of block.
        Bytes dc{0x00, 1, 1};
        dc.resize(17, 0);
        dc.insert(dc.end(), {0, 8});
        segment(0xC4, dc);
        if (!progressive || acFirst) {
            Bytes ac{0x10, 1};
            ac.resize(17, 0);
            ac.push_back(0x00);
            segment(0xC4, ac);
        }
        if (color)
            segment(0xDA, {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, static_cast<uint8_t>(progressive ? 0 : 63), 0});
        else
            segment(0xDA, {1, 1, 0x00, static_cast<uint8_t>(acFirst ? 1 : 0),
                           static_cast<uint8_t>(progressive && !acFirst ? 0 : 63), 0});
        return b;
    }

    // The entropy-coded data, restart markers included.
    [[nodiscard]] Bytes data() const {
        const int mcuSide = color ? 16 : 8;
        const int64_t mcus = int64_t(width / mcuSide) * (height / mcuSide);
        const std::vector<int> membership = color ? std::vector<int>{0, 0, 0, 0, 1, 2} : std::vector<int>{0};
        Bytes out;
        JpegBits bits;
        std::array<bool, 3> stepped{};
        for (int64_t m = 0; m < mcus; ++m) {
            if (restartInterval && m != 0 && m % restartInterval == 0) {
                const Bytes interval = bits.finish();
                out.insert(out.end(), interval.begin(), interval.end());
                out.insert(out.end(), static_cast<size_t>(fillBytes), 0xFF);
                out.insert(out.end(), {0xFF, static_cast<uint8_t>(0xD0 + (m / restartInterval - 1) % 8)});
                bits = {};
                stepped = {};
            }
            for (int c : membership) {
                if (!stepped[static_cast<size_t>(c)]) {
                    bits.put(0b10, 2);
                    bits.put(200, 8);
                    stepped[static_cast<size_t>(c)] = true;
                } else {
                    bits.put(0, 1);
                }
                if (!progressive) bits.put(0, 1);  // end of block
            }
        }
        const Bytes last = bits.finish();
        out.insert(out.end(), last.begin(), last.end());
        return out;
    }

    // The file with the first `dataBytes` bytes of the data.
    [[nodiscard]] Bytes file(size_t dataBytes = SIZE_MAX) const {
        Bytes f = headers();
        const Bytes d = data();
        f.insert(f.end(), d.begin(), d.begin() + static_cast<long>(std::min(dataBytes, d.size())));
        f.insert(f.end(), {0xFF, 0xD9});
        return f;
    }
};

// Whether every pixel of the image is the same, and not the mid-grey of a
// block no data reached.
bool everyBlockReached(const ImageData& image) {
    const size_t pixelBytes = static_cast<size_t>(image.depth / 8);
    const uint8_t* first = image.data.data();
    const size_t rowBytes = pixelBytes * static_cast<size_t>(image.width);
    for (size_t i = 0; i < rowBytes; ++i)
        if (first[i] != first[i % pixelBytes]) return false;
    for (int y = 1; y < image.height; ++y)
        if (std::memcmp(first, first + static_cast<size_t>(y) * static_cast<size_t>(image.bytesPerLine), rowBytes) != 0)
            return false;
    return !(first[0] == 128 && first[pixelBytes - 1] == 128);
}

}  // namespace

// A JPEG of a few bytes claiming 16,000 x 16,000 pixels: its data cannot
// reach every block of its first scan (a sequential block costs at least
// two bits, a block of a progressive DC scan one), and restart markers and
// the 0xFF bytes that may pad a marker are no data. Found out before the
// pixels or a progressive file's coefficients are allocated, and what is
// read ahead to find it out is no more than the check needs.
TEST(DecoderAllocation, JpegDataThatCannotReachEveryBlockIsRefusedBeforeItIsAllocated) {
    constexpr size_t Small = size_t(4) << 20;
    constexpr int Side = 16000;
    const LeastJpeg gray{.width = Side, .height = Side};
    const LeastJpeg color{.width = Side, .height = Side, .color = true};
    const LeastJpeg progressive{.width = Side, .height = Side, .progressive = true};
    const LeastJpeg restarts{.width = Side, .height = Side, .restartInterval = 1};
    const LeastJpeg fewRestarts{.width = Side, .height = Side, .restartInterval = 65535};
    struct Case {
        const char* what;
        Bytes file;
        bool listener = false;
    };
    const auto withData = [](const LeastJpeg& j, const Bytes& data) {
        Bytes f = j.headers();
        f.insert(f.end(), data.begin(), data.end());
        f.insert(f.end(), {0xFF, 0xD9});
        return f;
    };
    // More bytes than the grey image's least data (a million bytes).
    Bytes onlyRestarts;
    for (int i = 0; i < 600000; ++i)
        onlyRestarts.insert(onlyRestarts.end(), {0xFF, static_cast<uint8_t>(0xD0 + i % 8)});
    Bytes manyRestarts = onlyRestarts;
    for (int i = 0; i < 3; ++i) manyRestarts.insert(manyRestarts.end(), onlyRestarts.begin(), onlyRestarts.end());
    const Case cases[] = {
        {"sequential grey", gray.file(100)},
        {"sequential YCbCr 4:2:0", color.file(100)},
        {"progressive grey", progressive.file(100)},
        {"progressive grey shown scan by scan", progressive.file(100), true},
        {"sequential, nothing but restart markers", withData(restarts, onlyRestarts)},
        // 4.8 MB of markers where 62 intervals have room for 61.
        {"sequential, restart markers beyond one per interval", withData(fewRestarts, manyRestarts)},
        {"sequential, 8 MiB of bytes that pad a marker", withData(gray, Bytes(size_t(8) << 20, 0xFF))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graphics::ImageLoader loader;
        if (c.listener) loader.addListener([](const graphics::ImageLoaderEvent&) {});
        const auto stream = make<kithelper::ByteArrayInputStream>(c.file);  // made before: it holds a copy
        const size_t largest = largestAllocationIn(
            [&] { EXPECT_EQ(errorCode([&] { (void)FileFormat::load(stream, &loader); }), KIT::ERROR_INVALID_IMAGE); });
        EXPECT_LT(largest, Small);
    }
}

// Data at the least its blocks can cost reaches them all and decodes,
// across restart markers too; one byte less is refused. A short file of a
// small image still gives what it holds (the rest mid-grey), as before.
TEST(DecoderAllocation, JpegDataAtTheLeastItsBlocksCostDecodes) {
    for (bool progressive : {false, true}) {
        for (bool color : {false, true}) {
            for (int restartInterval : {0, 7}) {
                // Restart markers with padding 0xFF bytes before them.
                const LeastJpeg j{.width = 2048,
                                  .height = 1024,
                                  .progressive = progressive,
                                  .color = color,
                                  .restartInterval = restartInterval,
                                  .fillBytes = 3};
                SCOPED_TRACE(testing::Message()
                             << (progressive ? "progressive" : "sequential") << (color ? " YCbCr" : " grey")
                             << ", restart interval " << restartInterval);
                ImageList images;
                ASSERT_EQ(errorCode([&] { images = load(j.file()); }), kNoError);
                ASSERT_EQ(images.size(), 1u);
                EXPECT_TRUE(everyBlockReached(*images[0]));
                if (restartInterval == 0) {
                    EXPECT_EQ(errorCode([&] { (void)load(j.file(static_cast<size_t>(j.leastBytes() - 1))); }),
                              KIT::ERROR_INVALID_IMAGE);
                }
            }
        }
    }
    const LeastJpeg small{.width = 1024, .height = 1024};
    ImageList images;
    ASSERT_EQ(errorCode([&] { images = load(small.file(100)); }), kNoError);
    EXPECT_FALSE(everyBlockReached(*images[0]));
    EXPECT_EQ(images[0]->data[images[0]->data.size() - 1], 128);
}

// Camera-sized JPEGs open, sequential with little besides the image (what
// is read ahead is the first scan's least data, not the file).
TEST(DecoderAllocation, CameraSizedJpegsDecode) {
    constexpr int Width = 8000, Height = 6000;
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "sequential");
        const LeastJpeg j{.width = Width, .height = Height, .progressive = progressive, .color = true};
        const Bytes file = j.file();
        ImageList images;
        const size_t peak = peakBytesIn([&] { images = load(file); });
        ASSERT_EQ(images.size(), 1u);
        EXPECT_TRUE(everyBlockReached(*images[0]));
        if (!progressive) {
            EXPECT_LE(peak, size_t(3) * Width * Height + (size_t(2) << 20));
        }
    }
}

namespace {

// A GIF with a global table of 256 colours (8-bit frames) and the given
// frames, each of width x height pixels, interlaced or not, whose image
// data (code size byte onwards, terminator included) is `data`.
struct GifFrame {
    uint16_t width, height;
    bool interlaced;
    Bytes data;
};
Bytes gif8(uint16_t screenWidth, uint16_t screenHeight, const std::vector<GifFrame>& frames) {
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    putLe(b, screenWidth, 2);
    putLe(b, screenHeight, 2);
    b.insert(b.end(), {0xF7, 0, 0});
    for (int i = 0; i < 256; ++i) b.insert(b.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0});
    for (const GifFrame& f : frames) {
        b.push_back(0x2C);
        putLe(b, 0, 4);
        putLe(b, f.width, 2);
        putLe(b, f.height, 2);
        b.push_back(f.interlaced ? 0x40 : 0);
        b.insert(b.end(), f.data.begin(), f.data.end());
    }
    b.push_back(0x3B);
    return b;
}

// Image data of code size 8 made of `bytes` bytes of noise in full
// sub-blocks, then the terminator.
Bytes gifNoise(size_t bytes, unsigned seed) {
    Bytes d{8};
    uint32_t state = seed;
    while (bytes > 0) {
        const size_t n = std::min<size_t>(bytes, 255);
        d.push_back(static_cast<uint8_t>(n));
        for (size_t i = 0; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            d.push_back(static_cast<uint8_t>(state >> 24));
        }
        bytes -= n;
    }
    d.push_back(0);
    return d;
}

// A Windows bitmap of width x height at `depth` bits, coded as
// `compression` says (0 none, 1 RLE8, 2 RLE4, 3 bit fields), with a full
// colour table up to 8 bits, the masks 5-6-5 or 8-8-8 after the header for
// bit fields, and `data` after them; the image size field gives its
// length unless `sizeField` does.
Bytes codedBitmap(int32_t width, int32_t height, int depth, int compression, const Bytes& data,
                  std::optional<uint32_t> sizeField = std::nullopt) {
    const int colours = depth <= 8 ? 1 << depth : 0;
    const int masks = compression == 3 ? 12 : 0;
    Bytes b{'B', 'M'};
    putLe(b, 0, 4);
    putLe(b, 0, 4);
    putLe(b, static_cast<uint32_t>(54 + 4 * colours + masks), 4);
    for (uint32_t v : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) putLe(b, v, 4);
    putLe(b, 1, 2);
    putLe(b, static_cast<uint32_t>(depth), 2);
    putLe(b, static_cast<uint32_t>(compression), 4);
    putLe(b, sizeField.value_or(static_cast<uint32_t>(data.size())), 4);
    for (int i = 0; i < 4; ++i) putLe(b, 0, 4);
    for (int i = 0; i < colours; ++i) putLe(b, static_cast<uint32_t>(i * 0x010101), 4);
    if (masks)
        for (uint32_t m : depth == 16 ? std::array<uint32_t, 3>{0xF800, 0x07E0, 0x001F}
                                      : std::array<uint32_t, 3>{0xFF0000, 0xFF00, 0xFF})
            putLe(b, m, 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes rleBitmap(int32_t width, int32_t height, int compression, const Bytes& codes) {
    return codedBitmap(width, height, compression == 1 ? 8 : 4, compression, codes);
}

// An OS/2 bitmap (12-byte header) of width x height 24-bit pixels, with
// `pixelBytes` bytes of pixels.
Bytes os2Bitmap(uint16_t width, uint16_t height, size_t pixelBytes) {
    Bytes b{'B', 'M'};
    putLe(b, 0, 4);
    putLe(b, 0, 4);
    putLe(b, 26, 4);
    putLe(b, 12, 4);
    putLe(b, width, 2);
    putLe(b, height, 2);
    putLe(b, 1, 2);
    putLe(b, 24, 2);
    b.resize(b.size() + pixelBytes, 0x5A);
    return b;
}

// An icon whose directory claims `count` entries and gives one: a PNG
// image of `png` at the offset the entry names.
Bytes icon(uint16_t count, const Bytes& png) {
    Bytes b{0, 0, 1, 0};
    putLe(b, count, 2);
    b.insert(b.end(), {0, 0, 0, 0});  // 256 x 256, no palette
    putLe(b, 1, 2);
    putLe(b, 32, 2);
    putLe(b, static_cast<uint32_t>(png.size()), 4);
    putLe(b, 6 + 16, 4);
    b.insert(b.end(), png.begin(), png.end());
    return b;
}

// A progressive grey JPEG whose first scan is an AC scan (coefficients 1
// to 63) with `dataBytes` zero bytes of data: an end-of-band code of one
// bit for each block.
Bytes acFirstJpeg(int width, int height, size_t dataBytes) {
    Bytes b = LeastJpeg{.width = width, .height = height, .progressive = true, .acFirst = true}.headers();
    b.resize(b.size() + dataBytes, 0);
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// A PNG of width x 1 pixels of 1-bit grey, all zero, deflated as tightly
// as zlib can.
Bytes wideBilevelPng(uint32_t width) {
    Bytes f = signature();
    chunk(f, "IHDR", ihdr(width, 1, 1, 0));
    chunk(f, "IDAT", zlibLevel9(Bytes(1 + (size_t(width) + 7) / 8, 0)));
    chunk(f, "IEND", {});
    return f;
}

}  // namespace

namespace {

// A TIFF as tiff() makes it whose strip offsets entry claims `count` values
// at the end of the file, where there are none.
Bytes tiffClaimingStripOffsets(uint32_t count) {
    Bytes f = tiff(64, 1, Bytes(8, 0));
    constexpr size_t StripOffsetsEntry = 8 + 2 + 5 * 12;
    for (int i = 0; i < 4; ++i) {
        f[StripOffsetsEntry + 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
        f[StripOffsetsEntry + 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(f.size() >> (8 * i));
    }
    return f;
}

}  // namespace

// Every allocation a header field sizes, in every format: what the header
// claims is allocated only once the data seen could fill it (or up to a
// bounded part of it, the small image that a short file still shows), so
// a few bytes claiming an image of many megabytes are refused holding
// little. Among them the kinds a decoder may miss while it holds to the
// plain case: the copies an interlaced GIF makes of its first rows are not
// data; a file of many GIF frames cannot claim the room a small frame gets
// once per frame; a progressive JPEG whose first scan is an AC scan (which
// the format allows only after the component's DC scan) bounds nothing;
// run-length bitmap codes that end, or move out of the image, before they
// reach its last rows.
TEST(DecoderAllocation, EveryAllocationAHeaderSizesWaitsForTheData) {
    constexpr size_t Small = size_t(4) << 20;
    const Bytes fewBytes = zlib(Bytes(40, 0));
    Bytes deltas;
    for (int i = 0; i < 200; ++i) deltas.insert(deltas.end(), {0, 2, 0, 255});
    Bytes cutShort{2, 250};  // code size 2, then a sub-block the file cuts short
    cutShort.resize(cutShort.size() + 200, 0x5A);
    Bytes pngCutShort = signature();
    chunk(pngCutShort, "IHDR", ihdr(100, 100, 8, 0));
    pngCutShort.insert(pngCutShort.end(), {0x3F, 0xFF, 0xFF, 0xF0, 't', 'E', 'X', 't', 1, 2, 3});
    Bytes tiffManyEntries = tiff(64, 1, Bytes(8, 0));
    tiffManyEntries[8] = tiffManyEntries[9] = 0xFF;
    tiffManyEntries.resize(8 + 2 + 12);
    const LeastJpeg gray{.width = 16000, .height = 16000};
    const LeastJpeg color{.width = 16000, .height = 16000, .color = true};
    const LeastJpeg progressive{.width = 16000, .height = 16000, .progressive = true};
    const auto noPixels = [](Bytes f, bool interlaced) {
        if (interlaced) f[22] = 0x40;
        return f;
    };
    struct Case {
        const char* what;
        Bytes file;
        kit::ErrorCode error = KIT::ERROR_INVALID_IMAGE;
        size_t most = Small;  // the most bytes held at once
    };
    const Case cases[] = {
        // Windows and OS/2 bitmaps: rows, run-length codes and their
        // image size field, a long info header.
        {"bitmap of 8000 x 8000, 100 bytes of rows", codedBitmap(8000, 8000, 24, 0, Bytes(100, 0x5A))},
        {"top-down bitmap of 8000 x 8000, 100 bytes of rows", codedBitmap(8000, -8000, 24, 0, Bytes(100, 0x5A))},
        {"bit-field bitmap of 8000 x 8000, 100 bytes of rows", codedBitmap(8000, 8000, 32, 3, Bytes(100, 0x5A))},
        {"RLE8 bitmap of 8000 x 8000 that ends at once", rleBitmap(8000, 8000, 1, {0, 1})},
        {"RLE4 bitmap of 8000 x 8000 that ends at once", rleBitmap(8000, 8000, 2, {0, 1})},
        {"RLE8 bitmap of 8000 x 8000 whose data ends at once", rleBitmap(8000, 8000, 1, {0, 0})},
        {"RLE8 bitmap of 8000 x 8000 whose deltas move past it", rleBitmap(8000, 8000, 1, deltas)},
        {"RLE4 bitmap of 8000 x 8000 whose deltas move past it", rleBitmap(8000, 8000, 2, deltas)},
        {"RLE8 bitmap whose size field claims 1 GiB", codedBitmap(100, 100, 8, 1, {0, 1}, 1u << 30)},
        {"OS/2 bitmap of 8000 x 8000, 100 bytes of rows", os2Bitmap(8000, 8000, 100)},
        // Icons: the directory's entry count, an entry's image.
        {"icon directory claiming 32,767 entries", icon(32767, grayPng(16, 16, 0, zlib(Bytes(17 * 16, 0)))),
         KIT::ERROR_INVALID_IMAGE, size_t(128) << 10},
        {"icon whose PNG claims 8192 x 8192", icon(1, grayPng(8192, 8192, 0, fewBytes))},
        // GIF: a frame's pixels, plain and interlaced; many frames.
        {"GIF of 65,535 x 32,768 with no pixels", noPixels(gif(65535, 32768, {2, 1, 0x2C, 0, 0x3B}), false)},
        {"interlaced GIF of 65,535 x 32,768 with no pixels", noPixels(gif(65535, 32768, {2, 1, 0x2C, 0, 0x3B}), true)},
        {"GIF of 65,535 x 32,768 cut short", gif(65535, 32768, cutShort)},
        // Codes of 9 bits or more make at most 3,641 pixels a byte: 4,000
        // bytes cannot fill 64 Mpx, even though 8 times as many could.
        {"interlaced GIF of 8000 x 8000, 4,000 bytes of noise",
         gif8(8000, 8000, {GifFrame{8000, 8000, true, gifNoise(4000, 5)}})},
        {"40 GIF frames of 1024 x 1023, each a clear and an end code",
         gif8(1024, 1023, std::vector<GifFrame>(40, GifFrame{1024, 1023, false, {8, 2, 0x00, 0x03, 0}}))},
        // JPEG: the pixels, and a progressive file's coefficients.
        {"JPEG of 16,000 x 16,000 grey, 100 bytes of data", gray.file(100)},
        {"JPEG of 16,000 x 16,000 YCbCr, 100 bytes of data", color.file(100)},
        {"progressive JPEG of 16,000 x 16,000, 100 bytes of data", progressive.file(100)},
        {"progressive JPEG of 4096 x 4096 whose first scan is AC", acFirstJpeg(4096, 4096, 100)},
        {"progressive JPEG of 512 x 512 whose first scan is AC", acFirstJpeg(512, 512, 100)},
        // PNG: the image, plain and interlaced, and a chunk's length.
        {"PNG of 8192 x 8192, 40 bytes of data", grayPng(8192, 8192, 0, fewBytes)},
        {"interlaced PNG of 8192 x 8192, 40 bytes of data", grayPng(8192, 8192, 1, fewBytes)},
        {"PNG chunk claiming 1 GiB, cut short", pngCutShort},
        // TIFF: the image from its strips, the directory's entry count, an
        // entry's count of values.
        {"TIFF of 2^31 - 1 x 1 from one PackBits run", tiff(0x7FFFFFFF, 32773, {0x81, 0})},
        {"TIFF of 2^31 - 1 x 1 from two bytes", tiff(0x7FFFFFFF, 1, {0, 0})},
        {"TIFF directory claiming 65,535 entries", tiffManyEntries, KIT::ERROR_IO},
        {"TIFF strip offsets claiming 2^28 values", tiffClaimingStripOffsets(1u << 28), KIT::ERROR_IO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto stream = make<kithelper::ByteArrayInputStream>(c.file);  // made before: it holds a copy
        const size_t peak =
            peakBytesIn([&] { EXPECT_EQ(errorCode([&] { (void)FileFormat::load(stream, nullptr); }), c.error); });
        EXPECT_LE(peak, c.most);
    }
}

// A bitmap's uncompressed rows from a stream that knows its length go
// straight into the image: the decode holds the image and little more, not
// the file's rows beside it, whichever way the rows are stored.
TEST(DecoderAllocation, BitmapRowsFromAnArrayAreHeldOnce) {
    constexpr int32_t Width = 2000, Height = 1500;
    constexpr size_t ImageBytes = size_t(Width) * 3 * Height;
    for (int32_t height : {Height, -Height}) {
        SCOPED_TRACE(height);
        const auto stream = make<kithelper::ByteArrayInputStream>(bitmap(Width, height, ImageBytes));
        ImageList images;
        const size_t peak = peakBytesIn([&] { images = FileFormat::load(stream, nullptr); });
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]->data.size(), ImageBytes);
        EXPECT_LE(peak, ImageBytes + (size_t(256) << 10));
    }
}

// A PNG of few rows holds its rows, a group of them to unfilter (at most
// as many as it has) and the row before the group, and these count against
// the budget.
TEST(DecoderAllocation, ImagesOfFewRowsHoldNoMoreRowsThanTheyHave) {
    constexpr uint32_t Width = 20'000'000;
    constexpr size_t ImageBytes = Width / 8;
    const Bytes file = wideBilevelPng(Width);
    ImageList images;
    const size_t peak = peakBytesIn([&] { images = load(file); });
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->getPixel(Width - 1, 0), 0);
    EXPECT_LE(peak, 3 * ImageBytes + (size_t(1) << 20));
    images.clear();

    const int64_t saved = FileFormat::maxImageBytes;
    FileFormat::maxImageBytes = int64_t(ImageBytes) * 5 / 2;  // the image and one row, not two
    EXPECT_EQ(errorCode([&] { load(file); }), KIT::ERROR_NO_MORE_HANDLES);
    FileFormat::maxImageBytes = saved;
}

// The error for an image too large says so first, not in the words of a
// failure to get a system handle; a JPEG side over what the format's
// decoders take is invalid, and the message says why.
TEST(DecoderAllocation, TooLargeImagesAreToldAsSuch) {
    Bytes png = signature();
    chunk(png, "IHDR", ihdr(20000, 20000, 8, 2));
    chunk(png, "IDAT", zlib(Bytes(40, 0)));
    chunk(png, "IEND", {});
    const kit_test::Outcome tooLarge = kit_test::raised([&] { load(png); });
    EXPECT_EQ(tooLarge.code, KIT::ERROR_NO_MORE_HANDLES);
    EXPECT_EQ(tooLarge.message.rfind("Image too large", 0), 0u) << tooLarge.message;
    EXPECT_EQ(tooLarge.message.find("handles"), std::string::npos) << tooLarge.message;

    LeastJpeg wide{.width = 65501, .height = 16};
    const kit_test::Outcome jpeg = kit_test::raised([&] { load(wide.file(100)); });
    EXPECT_EQ(jpeg.code, KIT::ERROR_INVALID_IMAGE);
    EXPECT_NE(jpeg.message.find("too large"), std::string::npos) << jpeg.message;
    EXPECT_NE(jpeg.message.find("65,500"), std::string::npos) << jpeg.message;
    wide.width = 65500;
    EXPECT_EQ(errorCode([&] { load(wide.file()); }), kNoError);
}

// What those checks must let through: large images whose data reaches
// them, and data that leaves no more than a little of them unreached.
TEST(DecoderAllocation, DataThatFillsItsImageLoadsWhateverItsKind) {
    static constexpr int Width = 1500, Height = 1000;  // more pixels than an image is allocated for unseen
    const auto indexed = [](int depth) {
        auto image = make<ImageData>(Width, Height, depth,
                                     make<PaletteData>(std::vector<RGB>(size_t(1) << depth, RGB(1, 2, 3))));
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) image->setPixel(x, y, (x / 7 + y / 5) % (1 << depth));
        return image;
    };
    const Ref<ImageData> eight = indexed(8), four = indexed(4);
    Bytes interlacedGif = save({eight}, ImageData::IMAGE_GIF);
    interlacedGif[13 + 768 + 9] |= 0x40;  // the rows are taken in the order of the passes
    // RLE8 rows of one run each, with a line end, for all but the top rows
    // (the last stored), which the data leaves out.
    const auto rle8Rows = [](int rows) {
        Bytes codes;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < Width; x += 250) codes.insert(codes.end(), {250, static_cast<uint8_t>(y)});
            codes.insert(codes.end(), {0, 0});
        }
        codes.insert(codes.end(), {0, 1});
        return codes;
    };
    constexpr int Unreached = 600;  // rows of 1,500 bytes: 900,000 bytes
    struct Case {
        const char* what;
        Bytes file;
        const ImageData* expected;  // null: not compared
    };
    const Case cases[] = {
        {"interlaced GIF", interlacedGif, nullptr},
        {"RLE8 bitmap", save({eight}, ImageData::IMAGE_BMP_RLE), eight.get()},
        {"RLE4 bitmap", save({four}, ImageData::IMAGE_BMP_RLE), four.get()},
        {"RLE8 bitmap whose codes stop short of its top rows",
         rleBitmap(Width, Height, 1, rle8Rows(Height - Unreached)), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageList images;
        ASSERT_EQ(errorCode([&] { images = load(c.file); }), kNoError);
        ASSERT_EQ(images.size(), 1u);
        if (c.expected) {
            EXPECT_EQ(images[0]->data, c.expected->data);
        }
    }
    // The rows left out stay 0 when they are few enough; more are refused.
    const Ref<ImageData> shortOne = load(cases[3].file)[0];
    EXPECT_EQ(shortOne->getPixel(0, 0), 0);
    EXPECT_EQ(shortOne->getPixel(0, Unreached - 1), 0);
    EXPECT_EQ(shortOne->getPixel(0, Unreached), (Height - Unreached - 1) % 256);  // its last stored row
    EXPECT_EQ(errorCode([&] { load(rleBitmap(Width, Height, 1, rle8Rows(Height - 800))); }), KIT::ERROR_INVALID_IMAGE);
}
