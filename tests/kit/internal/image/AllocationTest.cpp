// How much memory the decoders ask for before the data is there. A header
// of a few bytes may claim an image of hundreds of megabytes within the
// budget; the decoder must find the data missing before it asks for the
// image's memory, not after. And how much they hold at once. Every
// allocation of this program goes through the operator new below, which
// records the largest one made during a call and the most bytes held.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <span>

#include "CodecTestSupport.h"

namespace {
std::atomic<size_t> largestAllocation{0};
// Bytes allocated and not yet freed, and the most there have been.
std::atomic<size_t> liveBytes{0}, peakBytes{0};

void* allocate(size_t n) {
    size_t seen = largestAllocation.load();
    while (n > seen && !largestAllocation.compare_exchange_weak(seen, n)) {
    }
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
