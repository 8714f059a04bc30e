// How much memory the decoders ask for before the data is there. A header
// of a few bytes may claim an image of hundreds of megabytes within the
// budget; the decoder must find the data missing before it asks for the
// image's memory, not after. Every allocation of this program goes through
// the operator new below, which records the largest one made during a call.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "CodecTestSupport.h"

namespace {
std::atomic<size_t> largestAllocation{0};

void* allocate(size_t n) {
    size_t seen = largestAllocation.load();
    while (n > seen && !largestAllocation.compare_exchange_weak(seen, n)) {
    }
    return std::malloc(n ? n : 1);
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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace codec_test;

namespace {

// The largest single allocation made while `f` runs.
template <typename F>
size_t largestAllocationIn(F&& f) {
    largestAllocation = 0;
    f();
    return largestAllocation.load();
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

}  // namespace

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
