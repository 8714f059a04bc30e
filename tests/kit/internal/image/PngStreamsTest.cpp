// The two byte streams under the PNG decoder, read through the range read
// every input stream has: the joined IDAT data and the inflated bytes.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "CodecTestSupport.h"
#include "kit/internal/image/PngDecodingDataStream.h"
#include "kit/internal/image/PngInputStream.h"
#include "kit/kithelper/exceptions.h"

using namespace codec_test;

namespace {

// More data than the buffers the ranges below are checked against.
Bytes pngStreamData() {
    Bytes data(200);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>('a' + i % 26);
    return data;
}

Ref<PngInputStream> idatStream(const Bytes& data) {
    Bytes wire;
    chunk(wire, "IDAT", data);
    auto reader = make<PngChunkReader>(make<LEDataInputStream>(make<kithelper::ByteArrayInputStream>(Bytes{})));
    return make<PngInputStream>(make<PngChunk>(wire), reader);
}

// Both streams refuse a range outside the buffer before they write (the
// data is long enough to run past a small buffer), read nothing for an
// empty range, and fill the range given.
TEST(PngStreams, RangeReadsCheckTheRangeAndReadNothingForAnEmptyOne) {
    const Bytes data = pngStreamData();
    const Bytes z = zlib(data);
    struct Case {
        const char* name;
        std::function<Ref<kithelper::InputStream>()> make;
    };
    const Case cases[] = {
        {"IDAT data", [&] { return Ref<kithelper::InputStream>(idatStream(data)); }},
        {"inflated", [&] { return Ref<kithelper::InputStream>(make<PngDecodingDataStream>(z, data.size())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<kithelper::InputStream> in = c.make();
        Bytes small(4, 0);
        const std::initializer_list<std::pair<int, int>> outside{{0, 100}, {-1, 1}, {3, 2}, {5, 0}, {0, -1}};
        for (auto [off, len] : outside)
            EXPECT_THROW(in->readRange(small, off, len), kithelper::IndexOutOfBoundsException) << off << ", " << len;
        EXPECT_EQ(small, Bytes(4, 0)) << "nothing written";
        EXPECT_EQ(in->readRange(small, 0, 0), 0) << "an empty range before the end";
        EXPECT_EQ(in->readRange(small, 1, 3), 3);
        EXPECT_EQ(std::string(small.begin(), small.end()), std::string("\0abc", 4));
    }
}

}  // namespace
