/*
 * Tests the vexa::io streams: how MemoryStream grows, how seeking clamps, count-prefixed and plain
 * text, little-endian typed values, the fixed-size TArrayStream, copying, closing, and the guards
 * against oversized reservations and damaged counts. bytesOf snapshots a stream's content as a
 * vector. messageOf runs a call and returns the kit::Exception message it raised, so tests can
 * compare error texts directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kit/kithelper/exceptions.h"
#include "vexa/io/Stream.h"

using namespace vexa::io;
using kit::kithelper::IOException;

namespace {
std::vector<uint8_t> bytesOf(const TArrayStream& s) { return s.data(); }
// Only kit::Exception is caught; any other exception propagates and fails the test. A call that
// raises nothing yields the marker text.
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const kit::Exception& e) {
        return e.msg;
    }
    return "(nothing raised)";
}
}  // namespace

// Capacity becomes twice the size needed. Writing 10 bytes into an empty stream gives 20. Writing
// 15 more needs 25, which exceeds 20, so capacity becomes 50.
TEST(MemoryStream, GrowsToTwiceWhatIsNeeded) {
    MemoryStream s;
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.getPosition(), 0u);
    uint8_t ten[10] = {}, fifteen[15] = {};
    s.writeExact(ten, sizeof ten);
    EXPECT_EQ(s.size(), 10u);
    EXPECT_EQ(s.getPosition(), 10u);
    EXPECT_EQ(s.capacity(), 20u);
    s.writeExact(fifteen, sizeof fifteen);
    EXPECT_EQ(s.capacity(), 50u);
    EXPECT_EQ(s.size(), 25u);
}

TEST(Stream, SeekClampsAndReadsEnd) {
    MemoryStream s;
    s.writeString("0123456789");
    // Origin 0 counts from the start, 1 from the current position and 2 from the end. Results
    // clamp to the range 0 to 10: -5 from the start gives 0, 5 past the end gives 10, and 3 back
    // from 10 gives 7. The INT64 extremes clamp the same way instead of overflowing.
    EXPECT_EQ(s.seek(-5, 0), 0u);
    EXPECT_EQ(s.seek(5, 2), 10u);
    EXPECT_EQ(s.seek(-3, 1), 7u);
    EXPECT_EQ(s.seek(INT64_MIN, 1), 0u);
    EXPECT_EQ(s.seek(INT64_MAX, 1), 10u);
    char c;
    // At the end, readBlock reports a short read of 0 without raising. readExact, by contrast,
    // raises when it cannot fill the whole request.
    EXPECT_EQ(s.readBlock(&c, 1), 0u);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(messageOf([&] { s.readExact(&c, 1); }), "not enough data in stream");
}

TEST(Stream, TextsWithAndWithoutCount) {
    MemoryStream counted;
    // write(string_view) puts a 4-byte little-endian count before the text, and read(string)
    // expects that count. writeString writes only the raw bytes.
    counted.write(std::string_view("abc"));
    EXPECT_EQ(bytesOf(counted), (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c'}));
    MemoryStream plain;
    plain.writeString("abc");
    EXPECT_EQ(bytesOf(plain), (std::vector<uint8_t>{'a', 'b', 'c'}));

    counted.setPosition(0);
    std::string back;
    counted.read(back);
    EXPECT_EQ(back, "abc");

    MemoryStream wide;
    wide.write(std::u16string_view(u"h\u00e9"));
    wide.setPosition(0);
    std::u16string w;
    wide.read(w);
    EXPECT_EQ(w, u"h\u00e9");
}

TEST(Stream, TypedValuesRoundTrip) {
    MemoryStream s;
    s.write(int8_t(-2));
    s.write(uint16_t(0xBEEF));
    s.write(int32_t(-123456));
    s.write(uint64_t(0x0102030405060708ull));
    s.write(1.5f);
    s.write(-2.25);
    s.write(std::complex<double>(1, -1));
    s.write(char32_t(U'\U0001F600'));
    s.writeExtended(3.5L);
    // The expected size is 57 bytes: complex<double> takes two 8-byte doubles, char32_t takes 4,
    // and the extended long double takes 10.
    EXPECT_EQ(s.size(), 1u + 2 + 4 + 8 + 4 + 8 + 16 + 4 + 10);
    s.setPosition(0);
    int8_t a;
    uint16_t b;
    int32_t c;
    uint64_t d;
    float e;
    double f;
    std::complex<double> g;
    char32_t h;
    long double x;
    s.read(a);
    s.read(b);
    s.read(c);
    s.read(d);
    s.read(e);
    s.read(f);
    s.read(g);
    s.read(h);
    s.readExtended(x);
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 0xBEEF);
    EXPECT_EQ(c, -123456);
    EXPECT_EQ(d, 0x0102030405060708ull);
    EXPECT_EQ(e, 1.5f);
    EXPECT_EQ(f, -2.25);
    EXPECT_EQ(g, std::complex<double>(1, -1));
    EXPECT_EQ(h, U'\U0001F600');
    EXPECT_EQ(x, 3.5L);
    // Little-endian layout.
    auto bytes = s.data();
    // Byte 0 holds the int8. Bytes 1 and 2 hold 0xBEEF with the low byte first.
    EXPECT_EQ(bytes[1], 0xEF);
    EXPECT_EQ(bytes[2], 0xBE);
}

TEST(TArrayStream, NeverGrowsItsArray) {
    // The array stays fixed at 4 bytes. A 6-byte writeBlock stores only 4 and returns that count.
    // writeExact then raises because no room is left.
    TArrayStream s(std::vector<uint8_t>(4, 0));
    s.setPosition(0);
    const char six[] = "abcdef";
    EXPECT_EQ(s.writeBlock(six, 6), 4u);
    EXPECT_EQ(bytesOf(s), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(messageOf([&] { s.writeExact(six, 1); }), "unable to write to stream");
    EXPECT_EQ(s.toString(), "abcd");
}

TEST(Stream, CloseAndCopies) {
    MemoryStream src;
    std::string big(300, 'x');
    big[299] = 'y';
    src.writeString(big);
    src.setPosition(17);
    MemoryStream dst;
    dst.copyFrom(src);
    EXPECT_EQ(dst.toString(), big);
    EXPECT_EQ(src.getPosition(), 17u);  // the source keeps its position

    MemoryStream part;
    src.setPosition(290);
    part.copyFrom(src, 10);
    EXPECT_EQ(part.toString(), big.substr(290));

    // After close, each kind of access raises its own message. size counts as a seek capability.
    src.close();
    EXPECT_FALSE(src.isOpen());
    char c;
    EXPECT_EQ(messageOf([&] { src.readBlock(&c, 1); }), "Stream is not readable");
    EXPECT_EQ(messageOf([&] { src.size(); }), "Stream is not seekable");
    EXPECT_EQ(messageOf([&] { src.writeBlock(&c, 1); }), "Stream is not writeable");
}

// A reservation beyond what memory can address is refused and leaves the
// content as it was: neither the sum with the position nor its double may
// wrap around to a small size that cuts the array below the data.
TEST(MemoryStream, ReserveAtTheLimitKeepsTheContent) {
    // With the position at 3, SIZE_MAX plus 3 wraps to 2. For SIZE_MAX / 2 + 1, the sum with 3
    // doubled wraps to 6. Both results are below the 10 bytes held.
    for (size_t count : {SIZE_MAX, SIZE_MAX / 2 + 1, SIZE_MAX - 5}) {
        MemoryStream s;
        s.writeString("0123456789");
        s.setPosition(3);
        EXPECT_EQ(messageOf([&] { s.reserve(count); }), "Stream too big") << count;
        ASSERT_GE(s.capacity(), 10u) << count;
        EXPECT_EQ(s.size(), 10u);
        EXPECT_EQ(s.getPosition(), 3u);
        EXPECT_EQ(s.toString(), "0123456789");
        // Writing at position 3 overwrites bytes 3 to 5, which shows the position and content both
        // survived the refused reservation.
        s.writeString("abc");  // still usable
        EXPECT_EQ(s.toString(), "012abc6789");
    }
}

namespace {
// Remembers the largest block it was asked to read.
class WatchedStream : public MemoryStream {
public:
    // Every read request passes through this override, so largest records the biggest single
    // request the text reader made.
    size_t readBlock(void* buffer, size_t size) override {
        largest = std::max(largest, size);
        return MemoryStream::readBlock(buffer, size);
    }
    size_t largest = 0;
};
}  // namespace

// A count from damaged data promises far more than the stream holds: the
// read fails for want of data without first taking memory for all of it.
TEST(Stream, DamagedTextCountCostsOnlyWhatArrives) {
    for (bool wide : {false, true}) {
        WatchedStream s;
        s.write(uint32_t{0x04000000});  // 64 Mi units, then five bytes
        s.writeString("hello");
        s.setPosition(0);
        EXPECT_EQ(messageOf([&] {
                      if (wide) {
                          std::u16string w;
                          s.read(w);
                      } else {
                          std::string t;
                          s.read(t);
                      }
                  }),
                  "not enough data in stream")
            << wide;
        // The reader asks for at most 1 MiB per request, even though the count promised 64 Mi
        // units, or 128 MiB when wide.
        EXPECT_LE(s.largest, size_t{1} << 20) << wide;
    }
    // A long text whole still reads back exactly, across many pieces.
    std::string big(300000, 'q');
    // The last character differs from the rest, so a short or shifted read would not compare
    // equal.
    big[299999] = 'z';
    MemoryStream m;
    m.write(std::string_view(big));
    m.setPosition(0);
    std::string back;
    m.read(back);
    EXPECT_EQ(back, big);
    std::u16string wideBig(70000, u'\u0416');
    wideBig.back() = u'\xe9';
    MemoryStream mw;
    mw.write(std::u16string_view(wideBig));
    mw.setPosition(0);
    std::u16string wideBack;
    mw.read(wideBack);
    EXPECT_EQ(wideBack, wideBig);
}
