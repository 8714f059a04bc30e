// Behaviour of the codecs on small hand-made inputs: the stream helpers, the
// format dispatch, inflate and deflate, PNG chunk rules, the BMP run-length
// coders, icons and GIF with its LZW coder. Runs natively and under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <random>

#include "CodecTestSupport.h"
#include "kit/internal/image/GIFFileFormat.h"
#include "kit/internal/image/LEDataInputStream.h"
#include "kit/internal/image/LEDataOutputStream.h"
#include "kit/internal/image/OS2BMPFileFormat.h"
#include "kit/internal/image/PNGFileFormat.h"
#include "kit/internal/image/PngIdatChunk.h"
#include "kit/internal/image/PngIendChunk.h"
#include "kit/internal/image/PngIhdrChunk.h"
#include "kit/internal/image/PngPlteChunk.h"
#include "kit/internal/image/PngTrnsChunk.h"
#include "kit/internal/image/WinBMPFileFormat.h"
#include "kit/kithelper/exceptions.h"

using namespace codec_test;
using graphics::RGB;

namespace {

Ref<PaletteData> grayPalette(int n) {
    std::vector<RGB> c;
    for (int i = 0; i < n; ++i) c.emplace_back(i * 255 / std::max(1, n - 1), i, 255 - i * 255 / std::max(1, n - 1));
    return make<PaletteData>(c);
}

Ref<ImageData> indexedImage(int w, int h, int depth, int colors) {
    auto img = make<ImageData>(w, h, depth, grayPalette(colors));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->setPixel(x, y, (x * 7 + y * 3) % colors);
    return img;
}

Ref<ImageData> rgbImage(int w, int h) {
    auto img = make<ImageData>(w, h, 24, make<PaletteData>(0xFF0000, 0xFF00, 0xFF));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->setPixel(x, y, (x * 40) << 16 | (y * 30) << 8 | ((x + y) * 9 & 0xFF));
    return img;
}

// --- streams ------------------------------------------------------------------------

TEST(LEDataStreams, PushBackPositionAndLittleEndianValues) {
    auto src = make<kithelper::ByteArrayInputStream>(Bytes{1, 2, 3});
    LEDataInputStream in(src);
    EXPECT_EQ(in.available(), 3);
    Bytes b(8);
    EXPECT_EQ(in.readRange(b, 0, 8), 3);
    EXPECT_EQ(in.readRange(b, 0, 8), -1);
    EXPECT_EQ(in.readRange(b, 0, 0), 0);

    LEDataInputStream s(make<kithelper::ByteArrayInputStream>(Bytes{9, 8, 7, 6, 5, 4, 3, 2, 0x34, 0x12, 0xFF, 0x80}));
    Bytes eight(8);
    s.readRange(eight, 0, 8);
    s.unread(eight);
    Bytes again(8);
    s.readRange(again, 0, 8);
    EXPECT_EQ(again, eight);
    EXPECT_EQ(s.getPosition(), 8);
    EXPECT_EQ(s.readShort(), 0x1234);
    EXPECT_EQ(s.readShort(), -32513);

    LEDataInputStream u(make<kithelper::ByteArrayInputStream>(Bytes{}));
    EXPECT_THROW(u.unread(Bytes(513)), kithelper::IOException);
    u.unread(Bytes(512));
    EXPECT_THROW(u.unread(Bytes(1)), kithelper::IOException);
    EXPECT_EQ(u.getPosition(), -512);  // the refused unread moved nothing
    EXPECT_EQ(u.read(), 0);
    u.unread(Bytes{7});  // room again once a pending byte was read
    EXPECT_EQ(u.read(), 7);
    LEDataInputStream o(make<kithelper::ByteArrayInputStream>(Bytes{}));
    o.unread(Bytes{1, 2});
    o.unread(Bytes{3});
    EXPECT_EQ(o.read(), 3);
    EXPECT_EQ(o.read(), 1);
    EXPECT_EQ(o.read(), 2);
    EXPECT_THROW(LEDataInputStream(src, 0), kithelper::IllegalArgumentException);
    o.close();
    EXPECT_THROW(o.read(), kithelper::IOException);
    // A closed stream is reported before the range is checked, or read at all.
    EXPECT_THROW(o.readRange(b, 0, -1), kithelper::IOException);
    EXPECT_THROW(o.readRange(b, 0, 0), kithelper::IOException);

    // The position counts on past 2^31 bytes (a stream that claims to fill
    // every read, so that nothing is copied).
    struct Endless : kithelper::InputStream {
        int read() override { return 0; }
        int readRange(std::span<uint8_t>, int, int length) override { return length; }
    };
    LEDataInputStream big(make<Endless>());
    Bytes piece(size_t(1) << 22);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(big.readRange(piece, 0, static_cast<int>(piece.size())), 1 << 22);
    EXPECT_EQ(big.getPosition(), int64_t(3) << 30);
    EXPECT_EQ(big.skip(int64_t(1) << 20), int64_t(1) << 20);
    EXPECT_EQ(big.getPosition(), (int64_t(3) << 30) + (1 << 20));

    auto sink = make<kithelper::ByteArrayOutputStream>();
    LEDataOutputStream out(sink);
    out.writeInt(258);
    out.writeShort(-2);
    out.writeByte(-1);
    EXPECT_EQ(sink->toByteArray(), (Bytes{2, 1, 0, 0, 0xFE, 0xFF, 0xFF}));
}

// A source that answers more bytes than it was asked for is broken: its
// count is not passed on (the position would count bytes never stored).
TEST(LEDataStreams, ASourceThatCountsMoreThanAskedIsAnIoFailure) {
    struct Overcounting final : kithelper::InputStream {
        int read() override { return 0; }
        int readRange(std::span<uint8_t>, int, int length) override { return length + 1; }
    };
    LEDataInputStream over(make<Overcounting>());
    over.unread(Bytes{1});
    Bytes b(4);
    EXPECT_THROW(over.readRange(b, 0, 4), kithelper::IOException);
    EXPECT_EQ(over.getPosition(), -1);
}

// A null stream is a stream that cannot be read or written: the format tests
// refuse it, and a save reports the failed write, rather than either
// reaching through the null.
TEST(LEDataStreams, NullStreamsFailAsStreams) {
    LEDataInputStream in(nullptr);
    EXPECT_THROW(in.read(), kithelper::IOException);
    Bytes b(4);
    EXPECT_THROW(in.readRange(b, 0, 4), kithelper::IOException);
    EXPECT_THROW(in.available(), kithelper::IOException);
    in.unread(Bytes{5, 6});  // bytes pushed back need no source
    EXPECT_EQ(in.readRange(b, 0, 2), 2);
    EXPECT_EQ(b[1], 6);
    in.close();

    LEDataOutputStream out(nullptr);
    EXPECT_THROW(out.writeInt(1), kithelper::IOException);
    EXPECT_THROW(out.write(1), kithelper::IOException);

    graphics::ImageLoader loader;
    EXPECT_EQ(errorCode([&] { FileFormat::load(nullptr, &loader); }), KIT::ERROR_UNSUPPORTED_FORMAT);
    // Saving answers what it answers with a working stream, where that
    // writes: the failed write.
    loader.data = {indexedImage(3, 2, 8, 4)};
    for (int format = 0; format < FileFormat::FORMAT_COUNT; ++format) {
        const kit::ErrorCode working =
            errorCode([&] { FileFormat::save(make<kithelper::ByteArrayOutputStream>(), format, &loader); });
        EXPECT_EQ(errorCode([&] { FileFormat::save(nullptr, format, &loader); }),
                  working == kNoError ? KIT::ERROR_IO : working)
            << format;
    }
}

// Flushing the codecs' output stream, as a save does at its end, leaves the
// caller's stream alone: flushing and closing it is the caller's business.
TEST(LEDataStreams, FlushIsNotPassedToTheCallersStream) {
    struct Counting final : kithelper::OutputStream {
        void write(int) override { ++writes; }
        void flush() override { ++flushes; }
        void close() override { ++closes; }
        int writes = 0, flushes = 0, closes = 0;
    };
    auto sink = make<Counting>();
    LEDataOutputStream out(sink);
    out.writeShort(7);
    out.flush();
    out.close();
    EXPECT_EQ(sink->writes, 2);
    EXPECT_EQ(sink->flushes + sink->closes, 0);
    graphics::ImageLoader loader;
    loader.data = {indexedImage(3, 2, 8, 4)};
    FileFormat::save(sink, ImageData::IMAGE_BMP, &loader);
    EXPECT_GT(sink->writes, 2);
    EXPECT_EQ(sink->flushes + sink->closes, 0);
}

// --- dispatch -------------------------------------------------------------------------

TEST(FileFormatDispatch, RefusalsAndSaveArguments) {
    EXPECT_EQ(errorCode([] { load({}); }), KIT::ERROR_UNSUPPORTED_FORMAT);
    EXPECT_EQ(errorCode([] { load({'h', 'e', 'l', 'l', 'o'}); }), KIT::ERROR_UNSUPPORTED_FORMAT);
    auto img = indexedImage(3, 2, 8, 4);
    for (int format : {-1, 8, 6})
        EXPECT_EQ(errorCode([&] { save({img}, format); }), KIT::ERROR_UNSUPPORTED_FORMAT) << format;
    EXPECT_EQ(errorCode([] { save({}, 5); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    // Both refusals come before a byte reaches the caller's stream.
    for (auto [format, images] :
         {std::pair{8, ImageList{img}}, std::pair{-1, ImageList{img}}, std::pair{5, ImageList{}}}) {
        auto out = make<kithelper::ByteArrayOutputStream>();
        graphics::ImageLoader loader;
        loader.data = images;
        EXPECT_ANY_THROW(FileFormat::save(out, format, &loader));
        EXPECT_TRUE(out->toByteArray().empty()) << format;
    }
    // A codec's own error arrives as itself, not wrapped again.
    Bytes gif = save({img}, 2);
    gif[13 + 3 * 256] = 0x55;  // where the first block must start
    try {
        load(gif);
        FAIL();
    } catch (const KITException& e) {
        EXPECT_EQ(e.code, KIT::ERROR_INVALID_IMAGE);
        EXPECT_FALSE(e.next);
    }
}

TEST(FileFormatDispatch, SaveIndexOnePicksRunLengthCodingByDepth) {
    auto compressionOf = [](const Bytes& b) { return b[30]; };
    EXPECT_EQ(compressionOf(save({indexedImage(9, 4, 8, 20)}, 1)), 1);
    EXPECT_EQ(compressionOf(save({indexedImage(9, 4, 4, 16)}, 1)), 2);
    EXPECT_EQ(compressionOf(save({rgbImage(9, 4)}, 1)), 0);
    // Each decodes back to the same pixels and reports its type.
    for (auto img : {indexedImage(9, 4, 8, 20), indexedImage(9, 4, 4, 16), rgbImage(9, 4)}) {
        ImageList back = load(save({img}, 1));
        EXPECT_EQ(toRgba(*back[0]), toRgba(*img));
        EXPECT_EQ(back[0]->type, img->depth == 24 ? 0 : 1);
    }
}

TEST(FileFormatDispatch, SavingRowsThatNoLongerCoverTheImageIsRefusedUnread) {
    // The fields are public: rows cut short after the image was made must
    // not be read past their end by any writer. They are the caller's
    // argument, not a failed write.
    struct Case {
        int format, depth, colors;
    };
    for (Case c : {Case{0, 8, 20}, Case{1, 8, 20}, Case{1, 4, 16}, Case{2, 8, 20}, Case{3, 8, 256}, Case{5, 8, 20},
                   Case{7, 8, 20}, Case{0, 24, 0}, Case{3, 24, 0}}) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " depth " << c.depth);
        auto img = c.depth == 24 ? rgbImage(40, 30) : indexedImage(40, 30, c.depth, c.colors);
        img->data.resize(img->data.size() / 3);
        img->data.shrink_to_fit();
        EXPECT_EQ(errorCode([&] { save({img}, c.format); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    }
}

TEST(FileFormatDispatch, NullImagesAreRefusedBeforeAnyByteIsWritten) {
    const Ref<ImageData> img = indexedImage(3, 2, 8, 4);
    for (int format = 0; format < FileFormat::FORMAT_COUNT; ++format)
        for (const ImageList& images : {ImageList{nullptr}, ImageList{img, nullptr}}) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", " << images.size() << " images");
            auto out = make<kithelper::ByteArrayOutputStream>();
            graphics::ImageLoader loader;
            loader.data = images;
            EXPECT_EQ(errorCode([&] { FileFormat::save(out, format, &loader); }), KIT::ERROR_ARGUMENT_NULL);
            EXPECT_TRUE(out->toByteArray().empty());
        }
}

// The palette is a public field: an image whose palette was taken away
// after it was made is refused as one made without it, by every writer and
// before any byte is written.
TEST(FileFormatDispatch, ImagesWithoutAPaletteAreRefusedBeforeAnyByteIsWritten) {
    for (int format = 0; format < FileFormat::FORMAT_COUNT; ++format)
        for (int depth : {8, 24}) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", depth " << depth);
            const Ref<ImageData> img = depth == 8 ? indexedImage(4, 3, 8, 4) : rgbImage(4, 3);
            img->palette = nullptr;
            for (const ImageList& images : {ImageList{img}, ImageList{indexedImage(4, 3, 8, 4), img}}) {
                auto out = make<kithelper::ByteArrayOutputStream>();
                graphics::ImageLoader loader;
                loader.data = images;
                EXPECT_EQ(errorCode([&] { FileFormat::save(out, format, &loader); }), KIT::ERROR_ARGUMENT_NULL);
                EXPECT_TRUE(out->toByteArray().empty());
            }
        }
}

namespace {
// An output stream whose every write fails with the exception given.
class FailingOutput final : public kithelper::OutputStream {
public:
    explicit FailingOutput(std::function<void()> fail) : fail_(std::move(fail)) {}
    void write(int) override { fail_(); }

private:
    std::function<void()> fail_;
};
}  // namespace

// Only a failure of the stream is an i/o error; a codec's own refusal of its
// argument reaches the caller as that, before a byte is written, and memory
// that cannot be had is not reported as a failed write.
TEST(FileFormatDispatch, OnlyStreamFailuresBecomeIoErrors) {
    const auto write = [](const Ref<kithelper::OutputStream>& out, const Ref<ImageData>& img, int format) {
        graphics::ImageLoader loader;
        loader.data = {img};
        FileFormat::save(out, format, &loader);
    };
    const Ref<ImageData> plain = indexedImage(8, 8, 8, 4);
    struct Case {
        const char* what;
        std::function<void()> fail;
        kit::ErrorCode expected;
    };
    const Case cases[] = {
        {"stream failure", [] { throw kithelper::IOException("disk full"); }, KIT::ERROR_IO},
        {"memory that cannot be had", [] { throw std::bad_alloc(); }, KIT::ERROR_NO_MORE_HANDLES},
    };
    for (const Case& c : cases)
        for (int format : {ImageData::IMAGE_BMP, ImageData::IMAGE_GIF, ImageData::IMAGE_JPEG, ImageData::IMAGE_PNG}) {
            SCOPED_TRACE(testing::Message() << c.what << ", format " << format);
            EXPECT_EQ(errorCode([&] { write(make<FailingOutput>(c.fail), plain, format); }), c.expected);
        }
    // An indexed image whose palette has no colour for its pixels.
    auto colourless = make<ImageData>(8, 8, 8, make<PaletteData>(std::vector<RGB>{}));
    auto out = make<kithelper::ByteArrayOutputStream>();
    EXPECT_EQ(errorCode([&] { write(out, colourless, ImageData::IMAGE_JPEG); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_TRUE(out->toByteArray().empty());
}

// Every writer refuses, before it writes a byte, a size its format keeps in
// fewer bits than the image needs; at the limit itself the image is written
// and, where our reader takes it, reads back whole.
TEST(FileFormatDispatch, WritersRefuseSizesTheirFormatCannotHold) {
    constexpr int Max16 = 65535;
    constexpr int JpegReaderMax = 65500;  // the largest side the JPEG reader takes
    const auto gray = [](int w, int h, int x = 0, int y = 0) {
        auto img = make<ImageData>(w, h, 8, grayPalette(256));
        img->setPixel(w - 1, h - 1, 200);
        img->x = x;
        img->y = y;
        return img;
    };
    const auto rgb = [](int w, int h) {
        auto img = make<ImageData>(w, h, 24, make<PaletteData>(0xFF0000, 0xFF00, 0xFF));
        img->setPixel(w - 1, h - 1, 0x3060C0);
        return img;
    };
    enum class Expect { Refused, Written, ReadBack };
    struct Case {
        const char* what;
        int format;
        Ref<ImageData> image;
        Expect expect;
    };
    const Case cases[] = {
        {"JPEG wide", ImageData::IMAGE_JPEG, rgb(Max16 + 1, 1), Expect::Refused},
        {"JPEG wide, past the sample planes", ImageData::IMAGE_JPEG, rgb(Max16 + 17, 1), Expect::Refused},
        {"JPEG tall", ImageData::IMAGE_JPEG, rgb(1, Max16 + 1), Expect::Refused},
        // What the field holds but no reader takes would be a file that
        // cannot be read back.
        {"JPEG at the field's limit", ImageData::IMAGE_JPEG, rgb(Max16, 1), Expect::Refused},
        {"JPEG one wider than the reader takes", ImageData::IMAGE_JPEG, rgb(JpegReaderMax + 1, 1), Expect::Refused},
        {"JPEG one taller than the reader takes", ImageData::IMAGE_JPEG, rgb(1, JpegReaderMax + 1), Expect::Refused},
        {"JPEG as wide as the reader takes", ImageData::IMAGE_JPEG, rgb(JpegReaderMax, 1), Expect::ReadBack},
        {"JPEG as tall as the reader takes", ImageData::IMAGE_JPEG, rgb(1, JpegReaderMax), Expect::ReadBack},
        {"GIF wide", ImageData::IMAGE_GIF, gray(Max16 + 2, 1), Expect::Refused},
        {"GIF tall", ImageData::IMAGE_GIF, gray(1, Max16 + 1), Expect::Refused},
        {"GIF placed past the limit", ImageData::IMAGE_GIF, gray(1, 1, Max16 + 1, 0), Expect::Refused},
        {"GIF placed left of the screen", ImageData::IMAGE_GIF, gray(1, 1, 0, -1), Expect::Refused},
        {"GIF at the limit", ImageData::IMAGE_GIF, gray(Max16, 1, Max16, Max16), Expect::ReadBack},
        {"OS/2 BMP wide", ImageData::IMAGE_OS2_BMP, gray(Max16 + 2, 1), Expect::Refused},
        {"OS/2 BMP tall", ImageData::IMAGE_OS2_BMP, gray(1, Max16 + 1), Expect::Refused},
        {"OS/2 BMP at the limit", ImageData::IMAGE_OS2_BMP, gray(1, Max16), Expect::ReadBack},
        {"icon wide", ImageData::IMAGE_ICO, gray(257, 1), Expect::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto out = make<kithelper::ByteArrayOutputStream>();
        graphics::ImageLoader loader;
        loader.data = {c.image};
        if (c.expect == Expect::Refused) {
            const kit_test::Outcome o = kit_test::raised([&] { FileFormat::save(out, c.format, &loader); });
            EXPECT_EQ(o.kind, kit_test::Raised::Exception);
            EXPECT_EQ(o.code, KIT::ERROR_ARGUMENT_NOT_VALID);
            EXPECT_TRUE(out->toByteArray().empty());
            continue;
        }
        FileFormat::save(out, c.format, &loader);
        EXPECT_FALSE(out->toByteArray().empty());
        if (c.expect == Expect::Written) continue;
        const ImageList back = load(out->toByteArray());
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0]->width, c.image->width);
        EXPECT_EQ(back[0]->height, c.image->height);
        EXPECT_EQ(back[0]->x, c.image->x);
        EXPECT_EQ(back[0]->y, c.image->y);
        if (c.format != ImageData::IMAGE_JPEG) {
            EXPECT_EQ(toRgba(*back[0]), toRgba(*c.image));
        }
    }
    // An animation's logical screen is a 16-bit field too.
    graphics::ImageLoader animation;
    animation.logicalScreenWidth = Max16 + 1;
    animation.logicalScreenHeight = 10;
    auto out = make<kithelper::ByteArrayOutputStream>();
    animation.data = {gray(2, 2), gray(2, 2)};
    EXPECT_EQ(errorCode([&] { FileFormat::save(out, ImageData::IMAGE_GIF, &animation); }),
              KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_TRUE(out->toByteArray().empty());
}

// --- PNG ------------------------------------------------------------------------------

// A 4 x 3 8-bit gray image with filter None rows.
Bytes grayRows() {
    Bytes raw;
    for (int y = 0; y < 3; ++y) {
        raw.push_back(0);
        for (int x = 0; x < 4; ++x) raw.push_back(static_cast<uint8_t>(y * 60 + x * 10));
    }
    return raw;
}

TEST(PngInflate, DataSplitAcrossChunksAndEmptyChunksDecodesTheSame) {
    Bytes z = zlib(grayRows());
    Bytes f = signature();
    chunk(f, "IHDR", ihdr(4, 3, 8, 0));
    for (uint8_t b : z) {
        chunk(f, "IDAT", {b});
        chunk(f, "IDAT", {});
    }
    chunk(f, "IEND", {});
    EXPECT_EQ(load(f)[0]->data, load(makePng(ihdr(4, 3, 8, 0), grayRows()))[0]->data);
}

Bytes pngWithZlib(const Bytes& z, uint32_t w = 4, uint32_t h = 1) {
    Bytes f = signature();
    chunk(f, "IHDR", ihdr(w, h, 8, 0));
    chunk(f, "IDAT", z);
    chunk(f, "IEND", {});
    return f;
}

TEST(PngInflate, StoredFixedAndBackReferenceBlocks) {
    const Bytes row{0, 5, 5, 5, 5};
    {  // an empty stored block, then the final fixed block with a run
        BitWriter w;
        w.bits(0, 1);
        w.bits(0, 2);
        w.flush();
        w.out.insert(w.out.end(), {0, 0, 0xFF, 0xFF});
        w.bits(1, 1);
        w.bits(1, 2);
        w.literal(0);
        w.literal(5);
        w.match(3, 1);
        w.endOfBlock();
        EXPECT_EQ(load(pngWithZlib(w.finish(row)))[0]->data[0], 5);
    }
    {  // a reference before the first byte but inside the window copies zeros
        BitWriter w;
        w.bits(1, 1);
        w.bits(1, 2);
        w.match(3, 4);
        w.literal(9);
        w.literal(9);
        w.endOfBlock();
        auto img = load(pngWithZlib(w.finish({0, 0, 0, 9, 9})))[0];
        EXPECT_EQ(img->data[0], 0);
        EXPECT_EQ(img->data[3], 9);
    }
    auto build = [&](auto body) {
        BitWriter w;
        body(w);
        return pngWithZlib(w.finish(row));
    };
    // Extra literal bytes after the image, data ending inside a reference,
    // a wrong checksum, a preset dictionary, block type 3 and a final block
    // that ends early are all refused.
    EXPECT_EQ(errorCode([&] {
                  load(build([](BitWriter& w) {
                      w.bits(1, 1);
                      w.bits(1, 2);
                      for (int b : {0, 5, 5, 5, 5, 5}) w.literal(b);
                      w.endOfBlock();
                  }));
              }),
              KIT::ERROR_INVALID_IMAGE);
    EXPECT_EQ(errorCode([&] {
                  load(build([](BitWriter& w) {
                      w.bits(1, 1);
                      w.bits(1, 2);
                      w.literal(0);
                      w.literal(5);
                      w.literal(5);
                      w.match(3, 1);
                      w.endOfBlock();
                  }));
              }),
              KIT::ERROR_INVALID_IMAGE);
    EXPECT_EQ(errorCode([&] {
                  load(build([](BitWriter& w) {
                      w.bits(1, 1);
                      w.bits(1, 2);
                      w.literal(0);
                      w.literal(5);
                      w.endOfBlock();
                  }));
              }),
              KIT::ERROR_INVALID_IMAGE);
    EXPECT_EQ(errorCode([&] {
                  load(build([](BitWriter& w) {
                      w.bits(1, 1);
                      w.bits(3, 2);
                  }));
              }),
              KIT::ERROR_INVALID_IMAGE);
    Bytes good = zlib(row);
    Bytes badAdler = good;
    badAdler.back() ^= 1;
    EXPECT_EQ(errorCode([&] { load(pngWithZlib(badAdler)); }), KIT::ERROR_INVALID_IMAGE);
    Bytes dict = good;
    dict[1] = 0x20;  // FDICT set, check bits still right
    ASSERT_EQ((0x78 * 256 + 0x20) % 31, 0);
    EXPECT_EQ(errorCode([&] { load(pngWithZlib(dict)); }), KIT::ERROR_INVALID_IMAGE);
    // An extra empty final block after the image is fine.
    EXPECT_EQ(load(build([](BitWriter& w) {
                  w.bits(0, 1);
                  w.bits(1, 2);
                  for (int b : {0, 5, 5, 5, 5}) w.literal(b);
                  w.endOfBlock();
                  w.bits(1, 1);
                  w.bits(1, 2);
                  w.endOfBlock();
              }))[0]
                  ->data[3],
              5);
}

TEST(PngInflate, MalformedHuffmanCodesAreRefused) {
    auto dynamicHeader = [](BitWriter& w, int hclen, int clLength) {
        w.bits(1, 1);
        w.bits(2, 2);
        w.bits(0, 5);  // 257 literal/length codes
        w.bits(0, 5);  // 1 distance code
        w.bits(hclen - 4, 4);  // code-length code lengths that follow
        for (int i = 0; i < hclen; ++i) w.bits(clLength, 3);
    };
    // Over-subscribed: 19 code-length codes of one bit each.
    BitWriter over;
    dynamicHeader(over, 19, 1);
    EXPECT_EQ(errorCode([&] { load(pngWithZlib(over.finish({}))); }), KIT::ERROR_INVALID_IMAGE);
    // (A code-length sequence that starts with a repeat: CompressionTest.)
    // Incomplete: only symbols 0 and 18 with two-bit codes.
    BitWriter incomplete;
    incomplete.bits(1, 1);
    incomplete.bits(2, 2);
    incomplete.bits(0, 5);
    incomplete.bits(0, 5);
    incomplete.bits(0, 4);
    for (int l : {0, 0, 2, 2}) incomplete.bits(l, 3);
    EXPECT_EQ(errorCode([&] { load(pngWithZlib(incomplete.finish({}))); }), KIT::ERROR_INVALID_IMAGE);
}

TEST(PngDeflate, StreamsDecodeBackAndEmptyInputIsOneBlock) {
    EXPECT_EQ(PngDeflater().deflate({}), (Bytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
    std::mt19937 rng(7);
    std::vector<Bytes> inputs;
    inputs.push_back(Bytes(300, 'a'));
    inputs.push_back(Bytes(70000, 0));  // the hash ring wraps
    Bytes noisy(50000);
    for (auto& b : noisy) b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : 'x');
    inputs.push_back(noisy);
    Bytes tail{1, 2, 3, 4, 5, 6, 1, 2, 3};  // ends with a repeat of earlier bytes
    inputs.push_back(tail);
    for (const Bytes& in : inputs) {
        // Wrap the data as the rows of a 1-pixel-high gray image of its
        // width minus the filter byte, so the PNG decoder inflates it.
        Bytes raw = in;
        raw[0] = 0;
        auto img = load(makePng(ihdr(static_cast<uint32_t>(raw.size() - 1), 1, 8, 0), raw))[0];
        EXPECT_TRUE(std::equal(raw.begin() + 1, raw.end(), img->data.begin())) << in.size();
    }
    // 300 equal bytes: two literals (position 0 is never hashed), then one
    // match of 298 at distance 1 sent as 258 + 40, in the fixed codes.
    EXPECT_EQ(PngDeflater().deflate(Bytes(300, 'a')),
              (Bytes{0x78, 0x9C, 0x4B, 0x4C, 0x1C, 0x05, 0xC4, 0x02, 0x00, 0xD8, 0xA8, 0x71, 0xAD}));
}

// Known streams where the choice between matches shows: a match found at
// the next position that is longer by two or more replaces the one pending
// (a literal goes out instead), and of equally long candidates the nearest
// is kept. Sending the first match found, or the farthest of a tie, gives
// other streams than these.
TEST(PngDeflate, LongerNextMatchesAndNearestTiesGiveTheKnownStreams) {
    const auto text = [](const char* s) { return Bytes(s, s + std::strlen(s)); };
    EXPECT_EQ(
        PngDeflater().deflate(text("byaaxbaaaaxbaa")),
        (Bytes{0x78, 0x9C, 0x4B, 0xAA, 0x4C, 0x4C, 0xAC, 0x48, 0x4A, 0x4C, 0x84, 0x90, 0x00, 0x2A, 0x6B, 0x05, 0x98}));
    EXPECT_EQ(PngDeflater().deflate(text("yaababaaybbaaabaxaza")),
              (Bytes{0x78, 0x9C, 0xAB, 0x4C, 0x4C, 0x4C, 0x02, 0xC2, 0xC4, 0xCA, 0x24, 0x20,
                     0x01, 0x64, 0x54, 0x24, 0x56, 0x25, 0x02, 0x00, 0x53, 0x6F, 0x07, 0xFA}));
}

// The deflater keeps nothing of its caller's array: the block writers run
// after a call find no data (the array is gone), and a second call gives
// what a fresh deflater gives.
TEST(PngDeflate, TheCallersArrayIsNotKeptAfterTheCall) {
    PngDeflater d;
    {
        const Bytes gone(5000, 'q');
        EXPECT_FALSE(d.deflate(gone).empty());
    }
    d.storeBlocks();
    d.compressLiteralsOnly();
    const Bytes again{1, 2, 3, 1, 2, 3, 1, 2, 3, 9};
    EXPECT_EQ(d.deflate(again), PngDeflater().deflate(again));
}

// The chunk CRC, whichever way it is computed for a length (tables, or
// folded blocks with a tail), and from any starting value, is the CRC-32
// bit by bit.
TEST(PngChunks, CrcIsTheBitwiseCrc32) {
    auto bitwise = [](uint32_t crc, const Bytes& data) {
        for (uint8_t b : data) {
            crc ^= b;
            for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        return crc;
    };
    std::mt19937 rng(31);
    for (size_t n : {0, 1, 7, 8, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 200, 4096 + 9, 100000}) {
        Bytes data(n);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        for (uint32_t start : {0xFFFFFFFFu, 0u, 0x12345678u}) {
            SCOPED_TRACE(testing::Message() << n << " bytes from " << start);
            EXPECT_EQ(PngChunk::crc32(start, data.data(), n), bitwise(start, data));
        }
    }
}

TEST(PngChunks, OrderAndValueRulesRaiseInvalidImage) {
    const Bytes raw = grayRows();
    auto withChunk = [&](const char* type, Bytes data, Crc crcKind = Crc::Right) {
        Bytes f = signature();
        chunk(f, "IHDR", ihdr(4, 3, 8, 0));
        chunk(f, type, data, crcKind);
        chunk(f, "IDAT", zlib(raw));
        chunk(f, "IEND", {});
        return f;
    };
    EXPECT_EQ(errorCode([&] { load(withChunk("teXt", {'a'}, Crc::Damaged)); }),
              KIT::ERROR_INVALID_IMAGE);  // bad CRC, ancillary
    EXPECT_EQ(errorCode([&] { load(withChunk("teXt", {'a'})); }), kNoError);  // skipped
    EXPECT_EQ(errorCode([&] { load(withChunk("tExt", {'a'})); }), KIT::ERROR_INVALID_IMAGE);  // reserved bit
    EXPECT_EQ(errorCode([&] { load(withChunk("ZZZZ", {'a'})); }), KIT::ERROR_NOT_IMPLEMENTED);  // unknown critical
    EXPECT_EQ(errorCode([&] { load(withChunk("PLTE", {1, 2, 3})); }), kNoError);  // suggested palette, ignored

    struct HeaderCase {
        int depth, type;
        uint32_t w;
        kit::ErrorCode expected;
    };
    constexpr kit::ErrorCode invalid = KIT::ERROR_INVALID_IMAGE;
    for (auto c : std::vector<HeaderCase>{{16, 3, 4, invalid},
                                          {4, 2, 4, invalid},
                                          {16, 0, 4, kNoError},
                                          {3, 0, 4, invalid},
                                          {8, 5, 4, invalid},
                                          {8, 1, 4, invalid},
                                          {8, 7, 4, invalid},
                                          {8, 0x82, 4, invalid},
                                          {8, 0, 0, invalid},
                                          {8, 0, 0x80000000u, invalid},
                                          {8, 0, 0x7FFFFFFF, KIT::ERROR_NO_MORE_HANDLES}}) {
        SCOPED_TRACE(c.depth * 100 + c.type);
        Bytes rows = raw;
        if (c.depth == 16) rows.assign(3 * 9, 0);
        EXPECT_EQ(errorCode([&] { load(makePng(ihdr(c.w, 3, c.depth, c.type), rows)); }), c.expected);
    }
    Bytes filter7 = ihdr(4, 3, 8, 0);
    filter7[11] = 7;
    EXPECT_EQ(errorCode([&] { load(makePng(filter7, raw)); }), kNoError);

    Bytes idx{0, 0x1B};  // 2-bit palette pixels 0,1,2,3
    EXPECT_EQ(errorCode([&] {
                  load(makePng(ihdr(4, 1, 2, 3), idx, {{"PLTE", Bytes(15, 9)}}));
              }),
              KIT::ERROR_INVALID_IMAGE);  // 5 > 4
    EXPECT_EQ(errorCode([&] { load(makePng(ihdr(4, 1, 2, 3), idx)); }), KIT::ERROR_INVALID_IMAGE);  // no PLTE
    EXPECT_EQ(errorCode([&] {
                  load(makePng(ihdr(4, 1, 8, 3), {0, 1, 2, 3, 4}, {{"PLTE", Bytes(768, 1)}}));
              }),
              kNoError);
    Bytes late = signature();
    chunk(late, "IHDR", ihdr(4, 3, 8, 0));
    chunk(late, "IDAT", zlib(raw));
    chunk(late, "tRNS", {0, 1});
    chunk(late, "IEND", {});
    EXPECT_EQ(errorCode([&] { load(late); }), KIT::ERROR_INVALID_IMAGE);
    Bytes end = signature();
    chunk(end, "IHDR", ihdr(4, 3, 8, 0));
    chunk(end, "IDAT", zlib(raw));
    chunk(end, "IEND", {1});
    EXPECT_EQ(errorCode([&] { load(end); }), KIT::ERROR_INVALID_IMAGE);
    // Data chunks interrupted by another chunk and then continued.
    Bytes z = zlib(raw);
    Bytes split = signature();
    chunk(split, "IHDR", ihdr(4, 3, 8, 0));
    chunk(split, "IDAT", Bytes(z.begin(), z.begin() + 4));
    chunk(split, "teXt", {'a'});
    chunk(split, "IDAT", Bytes(z.begin() + 4, z.end()));
    chunk(split, "IEND", {});
    EXPECT_EQ(errorCode([&] { load(split); }), KIT::ERROR_INVALID_IMAGE);
}

namespace {

// A chunk of that type and data, its CRC right.
Bytes chunkBytes(const char* type, const Bytes& data) {
    Bytes b;
    chunk(b, type, data);
    return b;
}

}  // namespace

// The order the read state allows, chunk by chunk: each case's chunks are
// validated in turn, all but the last accepted; the last is refused, or
// accepted too when the case says so.
TEST(PngChunks, EachChunkIsJudgedByTheChunksBeforeIt) {
    const auto paletted = make<PngIhdrChunk>(chunkBytes("IHDR", ihdr(4, 1, 8, 3)));
    using Step = std::function<void(PngFileReadState&)>;
    auto header = [](int colorType) -> Step {
        return [colorType](PngFileReadState& s) {
            make<PngIhdrChunk>(chunkBytes("IHDR", ihdr(4, 1, 8, colorType)))->validate(s, nullptr);
        };
    };
    auto palette = [&](PngFileReadState& s) {
        make<PngPlteChunk>(chunkBytes("PLTE", Bytes(12, 9)))->validate(s, paletted.get());
    };
    auto data = [&](PngFileReadState& s) { make<PngIdatChunk>(chunkBytes("IDAT", {1}))->validate(s, paletted.get()); };
    auto end = [&](PngFileReadState& s) { make<PngIendChunk>(chunkBytes("IEND", {}))->validate(s, paletted.get()); };
    // Transparency of `n` bytes for an image of that colour type, with the
    // palette of 4 entries when there is one.
    auto transparency = [](int colorType, size_t n, bool withPalette = true) -> Step {
        return [=](PngFileReadState& s) {
            const auto h = make<PngIhdrChunk>(chunkBytes("IHDR", ihdr(4, 1, 8, colorType)));
            const auto p = make<PngPlteChunk>(chunkBytes("PLTE", Bytes(12, 9)));
            make<PngTrnsChunk>(chunkBytes("tRNS", Bytes(n, 0)))
                ->validateWithPalette(s, *h, withPalette ? p.get() : nullptr);
        };
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"the usual order", {header(3), palette, transparency(3, 4), data, data, end}, true},
        {"a second transparency chunk", {header(3), palette, transparency(3, 2), transparency(3, 2)}, true},
        {"transparency before the palette it needs", {header(3), transparency(3, 1, false)}, false},
        {"a palette after transparency", {header(2), transparency(2, 6), palette}, false},
        {"a second header", {header(3), header(3)}, false},
        {"a second palette", {header(3), palette, palette}, false},
        {"a second end", {header(3), palette, data, end, end}, false},
        {"data after the end", {header(3), palette, data, end, data}, false},
        {"transparency after the data", {header(3), palette, data, transparency(3, 1)}, false},
        {"gray transparency of 2 bytes", {header(0), transparency(0, 2)}, true},
        {"gray transparency of 3 bytes", {header(0), transparency(0, 3)}, false},
        {"colour transparency of 6 bytes", {header(2), transparency(2, 6)}, true},
        {"colour transparency of 5 bytes", {header(2), transparency(2, 5)}, false},
        {"palette transparency of every entry", {header(3), palette, transparency(3, 4)}, true},
        {"palette transparency past its entries", {header(3), palette, transparency(3, 5)}, false},
        {"transparency of gray with alpha", {header(4), transparency(4, 2)}, false},
        {"transparency of colour with alpha", {header(6), transparency(6, 6)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = make<PngFileReadState>();
        for (size_t i = 0; i + 1 < c.steps.size(); ++i)
            ASSERT_EQ(errorCode([&] { c.steps[i](*state); }), kNoError) << i;
        EXPECT_EQ(errorCode([&] { c.steps.back()(*state); }), c.accepted ? kNoError : KIT::ERROR_INVALID_IMAGE);
    }
}

// The text form of a chunk names its length, type, CRC and, for a header or
// palette, their fields; values without a name say so.
TEST(PngChunks, TextFormsNameTheFields) {
    EXPECT_EQ(PngIendChunk().toString(), "{\n\tLength: 0\n\tType: IEND\n\tCRC: AE426082\n}");
    auto h = make<PngIhdrChunk>(PngChunk::withLength(13)->getReference());
    h->setTypeBytes({'I', 'H', 'D', 'R'});
    h->setWidth(3);
    h->setHeight(4);
    h->setBitDepth(8);
    h->setColorType('?');
    h->setFilterMethod(2);
    h->setInterlaceMethod(1);
    h->setCrc(h->computeCrc());
    char crc[16];
    std::snprintf(crc, sizeof crc, "%X", h->computeCrc());
    EXPECT_EQ(h->toString(), std::string("{\n\tLength: 13\n\tType: IHDR\n\tWidth: 3\n\tHeight: 4\n\tBit Depth: 8"
                                         "\n\tColor Type: Unknown - ?\n\tCompression Method: 0\n\tFilter Method: Up"
                                         "\n\tInterlace Method: Interlaced - ADAM7\n\tCRC: ") +
                                 crc + "\n}");
    const std::pair<int, const char*> colorTypes[] = {
        {0, "Grayscale"}, {2, "RGB"}, {3, "Palette"}, {4, "Grayscale with Alpha"}, {6, "RGB with Alpha"}};
    for (auto [type, name] : colorTypes) {
        h->setColorType(type);
        EXPECT_EQ(h->colorTypeName(), name);
    }
    const std::pair<int, const char*> filters[] = {{0, "None"},  {1, "Sub"},     {3, "Average"},
                                                   {4, "Paeth"}, {5, "Unknown"}, {-1, "Unknown"}};
    for (auto [method, name] : filters) {
        h->setFilterMethod(method);
        EXPECT_EQ(h->filterMethodName(), name);
    }
    for (auto [method, name] : {std::pair{0, "Not Interlaced"}, std::pair{2, "Unknown"}}) {
        h->setInterlaceMethod(method);
        EXPECT_EQ(h->interlaceMethodName(), name);
    }
    PngPlteChunk palette(Bytes{0, 0, 0, 6, 'P', 'L', 'T', 'E', 1, 2, 3, 4, 5, 6, 0x12, 0xAB, 0, 0});
    EXPECT_EQ(palette.toString(), "{\n\tLength: 6\n\tType: PLTE\n\tPalette size:2\n\tCRC: 12AB0000\n}");
}

// A chunk made over an array shorter than its length field claims (the
// constructors take any array) is refused by every reader of its data with
// the error getData gives, and by every writer of its bytes alike: none
// reads or writes past the array.
TEST(PngChunks, ArraysShorterThanTheirChunkAreNeverReadOrWrittenPast) {
    const auto header = [] {
        auto h = make<PngIhdrChunk>(PngChunk::withLength(13)->getReference());
        h->setBitDepth(8);
        h->setColorType(3);
        return h;
    };
    const auto palette = [] {
        return make<PngPlteChunk>(Bytes{0, 0, 0, 6, 'P', 'L', 'T', 'E', 1, 2, 3, 4, 5, 6, 0, 0, 0, 0});
    };
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"palette of 256 entries over its head only",
         [] {
             make<PngPlteChunk>(Bytes{0, 0, 3, 0, 'P', 'L', 'T', 'E'})->paletteData();
         }},
        {"palette missing its last entry and CRC",
         [] {
             make<PngPlteChunk>(Bytes{0, 0, 0, 6, 'P', 'L', 'T', 'E', 1, 2, 3})->paletteData();
         }},
        {"palette with a negative length",
         [] {
             make<PngPlteChunk>(Bytes{0xFF, 0xFF, 0xFF, 0xFD, 'P', 'L', 'T', 'E', 0, 0, 0, 0})->paletteData();
         }},
        {"alpha values over the head only",
         [&] {
             make<PngTrnsChunk>(Bytes{0, 0, 0, 3, 't', 'R', 'N', 'S'})->alphaValues(*header(), *palette());
         }},
        {"header field written after the array was replaced",
         [&] {
             auto h = header();
             h->setReference(Bytes(4));
             h->setInterlaceMethod(1);
         }},
        {"number written past the end", [] { PngChunk::withLength(0)->setInt32(10, 7); }},
        {"palette stored into a chunk too short for it",
         [&] {
             make<PngPlteChunk>(Bytes{0, 0, 0, 0, 'P', 'L', 'T', 'E', 0, 0, 0, 0})
                 ->storePaletteData(*palette()->paletteData());
         }},
    };
    for (const Case& c : cases) EXPECT_EQ(errorCode(c.call), KIT::ERROR_INDEX_OUT_OF_BOUNDS) << c.what;
    // A tRNS chunk whole: three alpha values for a four-entry palette.
    auto four =
        make<PngPlteChunk>(Bytes{0, 0, 0, 12, 'P', 'L', 'T', 'E', 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 0, 0, 0, 0});
    auto alpha = make<PngTrnsChunk>(Bytes{0, 0, 0, 3, 't', 'R', 'N', 'S', 10, 20, 30, 0, 0, 0, 0});
    EXPECT_EQ(alpha->alphaValues(*header(), *four), (Bytes{10, 20, 30, 255}));
}

// Lengths at their limits: the size of a chunk whose length field is the
// largest int, chunks of a negative length, data replaced by shorter data,
// and gray levels of a header without any bits.
TEST(PngChunks, LengthsAndDepthsAtTheirLimits) {
    EXPECT_EQ(PngChunk(Bytes{0x7F, 0xFF, 0xFF, 0xFF}).getSize(), int64_t{INT32_MAX} + 12);
    EXPECT_EQ(PngChunk(Bytes{0x80, 0, 0, 0}).getSize(), int64_t{INT32_MIN} + 12);
    for (int n : {-1, -12, INT32_MIN})
        EXPECT_EQ(errorCode([&] { PngChunk::withLength(n); }), KIT::ERROR_ARGUMENT_NOT_VALID) << n;

    // Shorter data leaves exactly the chunk of it, as made afresh.
    auto shrunk = PngChunk::withLength(10);
    shrunk->setTypeBytes({'t', 'E', 'X', 't'});
    shrunk->setData(Bytes(10, 9));
    shrunk->setData({1, 2, 3});
    auto fresh = PngChunk::withLength(3);
    fresh->setTypeBytes({'t', 'E', 'X', 't'});
    fresh->setData({1, 2, 3});
    EXPECT_EQ(shrunk->getReference(), fresh->getReference());
    EXPECT_EQ(shrunk->getSize(), 15);
    EXPECT_TRUE(shrunk->crcMatches());

    for (int depth : {0, -1, -128}) {
        auto h = make<PngIhdrChunk>(PngChunk::withLength(13)->getReference());
        h->setBitDepth(depth);
        EXPECT_EQ(errorCode([&] { h->grayPalette(); }), KIT::ERROR_INVALID_IMAGE) << depth;
        EXPECT_EQ(errorCode([&] { h->paletteData(); }), KIT::ERROR_INVALID_IMAGE) << depth;
    }
    auto two = make<PngIhdrChunk>(PngChunk::withLength(13)->getReference());
    two->setBitDepth(2);
    std::vector<int> levels;
    const Ref<PaletteData> gray = two->grayPalette();
    for (const RGB& c : gray->colors) levels.push_back(c.red);
    EXPECT_EQ(levels, (std::vector<int>{0, 85, 170, 255}));
}

TEST(PngDecoding, PalettesTransparencyAndFilters) {
    auto gray2 = make<PngIhdrChunk>([] {
        Bytes c(12 + 13, 0);
        Bytes h = ihdr(1, 1, 2, 0);
        std::copy(h.begin(), h.end(), c.begin() + 8);
        return c;
    }());
    std::vector<int> levels;
    Ref<PaletteData> grays = gray2->grayPalette();
    for (const RGB& c : grays->colors) levels.push_back(c.red);
    EXPECT_EQ(levels, (std::vector<int>{0, 85, 170, 255}));

    const Bytes pixels{0, 0, 1, 2, 3, 7};  // index 7 lies past the 4-entry palette
    const Bytes plte{10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0};
    auto img = load(makePng(ihdr(5, 1, 8, 3), pixels, {{"PLTE", plte}, {"tRNS", {1, 2, 3}}}))[0];
    EXPECT_EQ(img->alphaData, (Bytes{1, 2, 3, 255, 255}));
    EXPECT_EQ(img->palette->colors.size(), 256u);  // padded: index 7 is black
    img = load(makePng(ihdr(5, 1, 8, 3), pixels, {{"PLTE", plte}, {"tRNS", {255, 255, 255, 0}}}))[0];
    EXPECT_EQ(img->transparentPixel, 3);
    EXPECT_TRUE(img->alphaData.empty());
    img = load(makePng(ihdr(5, 1, 8, 3), pixels, {{"PLTE", plte}, {"tRNS", {255, 255, 255, 128}}}))[0];
    EXPECT_EQ(img->alphaData[3], 128);
    img = load(makePng(ihdr(5, 1, 8, 3), pixels, {{"PLTE", plte}, {"tRNS", {255, 255}}}))[0];
    EXPECT_EQ(img->transparentPixel, -1);
    EXPECT_TRUE(img->alphaData.empty());

    // Filter type 5 is taken as None; the next row's Up refers to it. So is
    // 0x81, which is Sub were the top bit dropped.
    for (uint8_t unknown : {5, 0x81}) {
        img = load(makePng(ihdr(2, 2, 8, 0), {unknown, 10, 20, 2, 1, 1}))[0];
        EXPECT_EQ(img->data[0], 10);
        EXPECT_EQ(img->data[1], 20);
        EXPECT_EQ(img->data[img->bytesPerLine], 11);
        EXPECT_EQ(img->data[img->bytesPerLine + 1], 21);
    }

    // 16-bit gray of width 2: rows of the image stride (4), high bytes kept.
    img = load(makePng(ihdr(2, 1, 16, 0), {0, 0xAB, 0xCD, 0x12, 0x34}))[0];
    EXPECT_EQ(img->depth, 8);
    EXPECT_EQ(img->data[0], 0xAB);
    EXPECT_EQ(img->data[1], 0x12);
    // Gray with alpha of width 1: (g, g, g) and one alpha byte.
    img = load(makePng(ihdr(1, 1, 8, 4), {0, 77, 99}))[0];
    EXPECT_EQ(img->depth, 24);
    EXPECT_EQ(img->getPixel(0, 0), 77 << 16 | 77 << 8 | 77);
    EXPECT_EQ(img->alphaData, (Bytes{99}));
}

// The tRNS colour of a 16-bit image is compared in all 16 bits: a pixel
// that differs from it only in its low bytes stays visible.
TEST(PngDecoding, SixteenBitKeyColourIsComparedInFull) {
    struct Case {
        const char* what;
        int colorType;
        Bytes key, row;  // the row: 0x5555 (or its RGB) first, then near misses
        Bytes alpha;
    };
    const Case cases[] = {
        {"gray", 0, {0x55, 0x55}, {0x55, 0x55, 0x55, 0xAA, 0x55, 0x54, 0x56, 0x55}, {0, 255, 255, 255}},
        {"rgb",
         2,
         {0x55, 0x55, 0x12, 0x34, 0xAB, 0xCD},
         {0x55, 0x55, 0x12, 0x34, 0xAB, 0xCD, 0x55, 0x55, 0x12, 0x35, 0xAB, 0xCD, 0x55, 0xAA, 0x12, 0x34, 0xAB, 0xCD},
         {0, 255, 255}},
    };
    for (const auto& c : cases) {
        for (int interlace : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << (interlace ? " interlaced" : ""));
            const uint32_t width = static_cast<uint32_t>(c.alpha.size());
            Bytes raw{0};
            raw.insert(raw.end(), c.row.begin(), c.row.end());
            if (interlace) {
                // One row: pass 1 has pixel 0; pass 2 pixel 4 (none here);
                // pass 4 pixel 2; pass 6 pixels 1 and 3.
                const size_t px = c.row.size() / width;
                auto pixel = [&](size_t x) { return Bytes(c.row.begin() + px * x, c.row.begin() + px * (x + 1)); };
                raw = {0};
                for (uint8_t b : pixel(0)) raw.push_back(b);
                if (width > 2) {
                    raw.push_back(0);
                    for (uint8_t b : pixel(2)) raw.push_back(b);
                }
                raw.push_back(0);
                for (size_t x = 1; x < width; x += 2)
                    for (uint8_t b : pixel(x)) raw.push_back(b);
            }
            graphics::ImageLoader listened;
            int events = 0;
            listened.addListener([&](const graphics::ImageLoaderEvent&) { ++events; });
            const Ref<ImageData> img =
                load(makePng(ihdr(width, 1, 16, c.colorType, interlace), raw, {{"tRNS", c.key}}), &listened)[0];
            EXPECT_EQ(img->transparentPixel, -1);
            EXPECT_EQ(img->alphaData, c.alpha);
            EXPECT_EQ(events > 0, interlace == 1);
        }
    }
    // At 8 bits the key stays a transparent pixel.
    auto img = load(makePng(ihdr(2, 1, 8, 0), {0, 0x55, 0x56}, {{"tRNS", {0, 0x55}}}))[0];
    EXPECT_EQ(img->transparentPixel, 0x55);
    EXPECT_TRUE(img->alphaData.empty());
}

// A PNG is judged by the image it decodes to, as every format is: one that
// fits the budget reads, one that does not is refused as too large, as
// other formats' images are.
TEST(PngDecoding, SizeIsJudgedByTheDecodedImage) {
    const int64_t saved = FileFormat::maxImageBytes;
    FileFormat::maxImageBytes = int64_t(1) << 20;
    struct Case {
        uint32_t width, height;
        int depth, colorType;
        bool fits;
    };
    // 1 MiB holds 400 x 400 RGB (480 000 bytes), and RGBA of 16-bit samples
    // (640 000: the image keeps 8 bits of each); not 600 x 600 RGB, nor
    // 520 x 520 RGBA.
    for (const Case& c : {Case{400, 400, 8, 2, true}, Case{400, 400, 16, 6, true}, Case{600, 600, 8, 2, false},
                          Case{520, 520, 8, 6, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " depth " << c.depth << " type "
                                        << c.colorType);
        const size_t channels = c.colorType == 2 ? 3 : 4;
        const size_t rowBytes = c.width * channels * static_cast<size_t>(c.depth / 8);
        Bytes raw;
        raw.reserve((rowBytes + 1) * c.height);
        for (uint32_t y = 0; y < c.height; ++y) {
            raw.push_back(0);
            for (size_t i = 0; i < rowBytes; ++i) raw.push_back(static_cast<uint8_t>(i * 7 + y));
        }
        const Bytes png = makePng(ihdr(c.width, c.height, c.depth, c.colorType), raw);
        if (c.fits) {
            const Ref<ImageData> img = load(png)[0];
            EXPECT_EQ(img->width, static_cast<int>(c.width));
            // Red of pixel (1, 2): byte 3 of its row, or 8 at 16 bits.
            EXPECT_EQ(img->getPixel(1, 2) >> 16, c.depth == 8 ? 3 * 7 + 2 : 8 * 7 + 2);
        } else {
            EXPECT_EQ(errorCode([&] { load(png); }), KIT::ERROR_NO_MORE_HANDLES);
        }
    }
    FileFormat::maxImageBytes = saved;
}

// Alpha that a transparency chunk makes, a byte a pixel, counts with the
// image as an alpha channel does: 1.5 MB holds 1000 x 1000 pixels of a
// byte and the rows being decoded, not their alpha as well.
TEST(PngDecoding, AlphaOfATransparencyChunkCountsWithTheImage) {
    constexpr uint32_t Side = 1000;
    const auto rows = [](size_t rowBytes) {
        Bytes raw;
        for (uint32_t y = 0; y < Side; ++y) {
            raw.push_back(0);
            raw.insert(raw.end(), rowBytes, static_cast<uint8_t>(y));
        }
        return raw;
    };
    const Bytes palette(3 * 256, 9);
    struct Case {
        const char* what;
        Bytes withAlpha, without;
    };
    const Case cases[] = {
        {"palette with translucent entries",
         makePng(ihdr(Side, Side, 8, 3), rows(Side), {{"PLTE", palette}, {"tRNS", {0, 128}}}),
         makePng(ihdr(Side, Side, 8, 3), rows(Side), {{"PLTE", palette}})},
        {"16-bit grey with a key colour", makePng(ihdr(Side, Side, 16, 0), rows(2 * Side), {{"tRNS", {0, 5}}}),
         makePng(ihdr(Side, Side, 16, 0), rows(2 * Side))},
    };
    const int64_t saved = FileFormat::maxImageBytes;
    FileFormat::maxImageBytes = 1'500'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorCode([&] { load(c.withAlpha); }), KIT::ERROR_NO_MORE_HANDLES);
        EXPECT_EQ(errorCode([&] { load(c.without); }), kNoError);
    }
    FileFormat::maxImageBytes = saved;
    for (const Case& c : cases) EXPECT_EQ(load(c.withAlpha)[0]->alphaData.size(), size_t(Side) * Side) << c.what;
}

TEST(PngDecoding, InterlacedRowsAsWideAsTheHeaderAllows) {
    // One row of 2^31 - 1 one-bit pixels is exactly the budget; the data
    // holds a few pixels only. Read pass by pass (a listener), the pass
    // arithmetic near the largest width must neither overflow nor read on.
    const Bytes png = makePng(ihdr(0x7FFFFFFF, 1, 1, 0, 1), {0, 0x80});
    EXPECT_LT(png.size(), 80u);
    graphics::ImageLoader loader;
    int events = 0;
    loader.addListener([&](const graphics::ImageLoaderEvent&) { ++events; });
    EXPECT_EQ(errorCode([&] { load(png, &loader); }), KIT::ERROR_INVALID_IMAGE);
    EXPECT_EQ(events, 0);
}

TEST(PngDecoding, InterlacedImagesReportEachPass) {
    auto events = [](uint32_t w, uint32_t h, int interlace) {
        // Raw rows of an 8-bit gray image: Adam7 pass rows when interlaced.
        Bytes raw;
        static const int pass[7][4] = {{8, 8, 0, 0}, {8, 8, 0, 4}, {8, 4, 4, 0}, {4, 4, 0, 2},
                                       {4, 2, 2, 0}, {2, 2, 0, 1}, {2, 1, 1, 0}};
        for (int p = 0; p < (interlace ? 7 : 1); ++p) {
            int ri = interlace ? pass[p][0] : 1, ci = interlace ? pass[p][1] : 1;
            int r0 = interlace ? pass[p][2] : 0, c0 = interlace ? pass[p][3] : 0;
            if (r0 >= int(h) || c0 >= int(w)) continue;
            for (int y = r0; y < int(h); y += ri) {
                raw.push_back(0);
                for (int x = c0; x < int(w); x += ci) raw.push_back(static_cast<uint8_t>(x + 10 * y));
            }
        }
        graphics::ImageLoader loader;
        std::vector<std::pair<int, bool>> seen;
        loader.addListener(
            [&](const graphics::ImageLoaderEvent& e) { seen.emplace_back(e.incrementCount, e.endOfImage); });
        auto img = load(makePng(ihdr(w, h, 8, 0, interlace), raw), &loader)[0];
        EXPECT_EQ(img->data[img->bytesPerLine * (h - 1) + (w - 1)], (w - 1) + 10 * (h - 1));
        return seen;
    };
    auto e8 = events(8, 8, 1);
    ASSERT_EQ(e8.size(), 7u);
    EXPECT_EQ(e8.back(), std::make_pair(6, true));
    EXPECT_EQ(events(1, 1, 1), (std::vector<std::pair<int, bool>>{{0, false}}));
    EXPECT_TRUE(events(8, 8, 0).empty());
}

// Each filter, for every pixel size and for row lengths around the vector
// steps, undoes to what the format's byte-by-byte rule gives.
TEST(PngDecoding, RowFiltersFollowTheByteRule) {
    auto paeth = [](int a, int b, int c) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    std::mt19937 rng(5);
    for (int filter = 1; filter <= 4; ++filter) {
        for (int bpp : {1, 2, 3, 4, 6, 8}) {
            for (int pixels : {1, 2, 5, 6, 11, 33}) {
                const size_t n = static_cast<size_t>(pixels * bpp);
                SCOPED_TRACE(testing::Message() << "filter " << filter << " bpp " << bpp << " length " << n);
                Bytes prev(n), row(n);
                for (auto& b : prev) b = static_cast<uint8_t>(rng());
                for (auto& b : row) b = static_cast<uint8_t>(rng());
                Bytes expected = row;
                for (size_t i = 0; i < n; ++i) {
                    const int a = i >= static_cast<size_t>(bpp) ? expected[i - bpp] : 0;
                    const int c = i >= static_cast<size_t>(bpp) ? prev[i - bpp] : 0;
                    const int b = prev[i];
                    const int add = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : paeth(a, b, c);
                    expected[i] = static_cast<uint8_t>(expected[i] + add);
                }
                PNGFileFormat::unfilterRow(row.data(), prev.data(), n, bpp, static_cast<PngFilter>(filter));
                EXPECT_EQ(row, expected);
            }
        }
    }
}

// A whole image, rows of mixed filters with runs of Paeth rows (which are
// undone two at a time), undoes to the same bytes as row after row; so do
// one-byte pixels, which are undone fifteen rows at a time where a row of
// the fifteen looks left (with every filter in such a group, groups of only
// None and Up rows, and rows left over after the last group).
TEST(PngDecoding, ImageFiltersUndoAsRowAfterRow) {
    std::mt19937 rng(9);
    for (int bpp : {1, 3, 4, 6}) {
        for (int pixels : {1, 2, 7, 40, 61}) {
            SCOPED_TRACE(testing::Message() << "bpp " << bpp << " pixels " << pixels);
            const size_t n = static_cast<size_t>(pixels * bpp), rows = 33;
            Bytes raw((n + 1) * rows);
            for (auto& b : raw) b = static_cast<uint8_t>(rng());
            // Paeth runs of one, two and three rows between other filters.
            // Then, for the groups of one-byte pixels: every filter in the
            // first fifteen rows, only None and Up in the next fifteen.
            const uint8_t filters[rows] = {4, 4, 1, 4, 4, 4, 2, 4, 3, 0, 4, 4, 0, 3, 1, 2, 2,
                                           0, 2, 0, 0, 2, 2, 2, 0, 0, 2, 0, 2, 2, 4, 1, 3};
            for (size_t y = 0; y < rows; ++y) raw[y * (n + 1)] = filters[y];
            Bytes expected = raw;
            const Bytes zeros(n, 0);
            for (size_t y = 0; y < rows; ++y)
                PNGFileFormat::unfilterRow(&expected[y * (n + 1) + 1],
                                           y ? &expected[(y - 1) * (n + 1) + 1] : zeros.data(), n, bpp,
                                           static_cast<PngFilter>(filters[y]));
            PNGFileFormat::unfilterImage(raw.data(), rows, n, bpp);
            EXPECT_EQ(raw, expected);
        }
    }
}

// Every colour type and bit depth, at widths whose rows need padding: an
// image decodes to the same bytes (padding included) whether it is sent
// interlaced or not, and whether or not a listener sees the passes.
TEST(PngDecoding, InterlacedAndPlainImagesDecodeToTheSameBytes) {
    struct Case {
        int type, depth;
    };
    const Case cases[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                          {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
    static const int pass[7][4] = {{8, 8, 0, 0}, {8, 8, 0, 4}, {8, 4, 4, 0}, {4, 4, 0, 2},
                                   {4, 2, 2, 0}, {2, 2, 0, 1}, {2, 1, 1, 0}};
    for (const Case& c : cases) {
        // Rows of 4 one-byte pixels need no padding, so a plain image's rows
        // move towards the start of the inflated bytes as their filter
        // bytes are dropped; the others' padding moves them the other way.
        for (int w : {1, 4, 5, 13}) {
            const int h = 11;
            SCOPED_TRACE(testing::Message() << "type " << c.type << " depth " << c.depth << " width " << w);
            const int bits = channels[c.type] * c.depth;
            // A filter byte (none), then the pixels (x0, x0 + dx, ...) of row y.
            auto row = [&](int y, int x0, int dx) {
                Bytes r{0};
                int used = 8;
                for (int x = x0; x < w; x += dx) {
                    for (int k = 0; k < std::max(bits / 8, 1); ++k) {
                        const int v = (x * 31 + y * 17 + k * 7 + 3) & ((1 << std::min(bits, 8)) - 1);
                        if (used == 8) {
                            r.push_back(0);
                            used = 0;
                        }
                        used += std::min(bits, 8);
                        r.back() = static_cast<uint8_t>(r.back() | v << (8 - used));
                    }
                }
                return r;
            };
            Bytes plain, interlaced;
            for (int y = 0; y < h; ++y) {
                const Bytes r = row(y, 0, 1);
                plain.insert(plain.end(), r.begin(), r.end());
            }
            for (const auto& p : pass)
                if (p[3] < w)
                    for (int y = p[2]; y < h; y += p[0]) {
                        const Bytes r = row(y, p[3], p[1]);
                        interlaced.insert(interlaced.end(), r.begin(), r.end());
                    }
            std::vector<std::pair<std::string, Bytes>> extra;
            if (c.type == 3) extra = {{"PLTE", Bytes(static_cast<size_t>(3) << c.depth, 9)}};
            const Ref<ImageData> expected = load(makePng(ihdr(w, h, c.depth, c.type), plain, extra))[0];
            graphics::ImageLoader loader;
            int events = 0;
            loader.addListener([&](const graphics::ImageLoaderEvent&) { ++events; });
            const Bytes file = makePng(ihdr(w, h, c.depth, c.type, 1), interlaced, extra);
            for (const Ref<ImageData>& image : {load(file)[0], load(file, &loader)[0]}) {
                EXPECT_EQ(image->bytesPerLine, expected->bytesPerLine);
                EXPECT_EQ(image->data, expected->data);
                EXPECT_EQ(image->alphaData, expected->alphaData);
            }
            EXPECT_GT(events, 0);
        }
    }
}

// A file whose data ends before the image does is refused. Read pass by
// pass, the passes before the end are shown first, and every pixel of a
// later pass, every alpha byte and every row's padding is zero in them:
// nothing is shown that the file did not say.
TEST(PngDecoding, DataEndingEarlyShowsOnlyWhatItHolds) {
    // Widths for over 200 KB of data, inflated in more than one piece, and
    // rows that need padding.
    struct Case {
        int type, depth, w;
    };
    static const int pass[7][4] = {{8, 8, 0, 0}, {8, 8, 0, 4}, {8, 4, 4, 0}, {4, 4, 0, 2},
                                   {4, 2, 2, 0}, {2, 2, 0, 1}, {2, 1, 1, 0}};
    const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
    const int h = 160;
    const auto passOf = [&](int x, int y) {
        for (int p = 0; p < 7; ++p)
            if (y >= pass[p][2] && (y - pass[p][2]) % pass[p][0] == 0 && x >= pass[p][3] &&
                (x - pass[p][3]) % pass[p][1] == 0)
                return p;
        return -1;
    };
    for (const Case c : {Case{6, 8, 402}, Case{2, 8, 502}, Case{4, 16, 402}, Case{3, 4, 2702}}) {
        const int w = c.w;
        for (const int interlace : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " depth " << c.depth << " interlace " << interlace);
            const size_t bits = static_cast<size_t>(channels[c.type] * c.depth);
            std::mt19937 rng(3);
            Bytes raw;
            for (int p = 0; p < (interlace ? 7 : 1); ++p) {
                const int ri = interlace ? pass[p][0] : 1, ci = interlace ? pass[p][1] : 1;
                const int r0 = interlace ? pass[p][2] : 0, c0 = interlace ? pass[p][3] : 0;
                const size_t pixels = static_cast<size_t>((w - c0 + ci - 1) / ci);
                for (int y = r0; y < h; y += ri) {
                    raw.push_back(0);
                    for (size_t i = 0; i < (pixels * bits + 7) / 8; ++i) raw.push_back(static_cast<uint8_t>(rng()));
                }
            }
            std::vector<std::pair<std::string, Bytes>> extra;
            if (c.type == 3) extra = {{"PLTE", Bytes(3 * 16, 7)}};
            const Bytes header = ihdr(w, h, c.depth, c.type, interlace);
            const Ref<ImageData> whole = load(makePng(header, raw, extra))[0];
            // The data of 60% of the rows, ending as a stream should.
            const Bytes cut = makePng(header, Bytes(raw.begin(), raw.begin() + raw.size() * 3 / 5), extra);
            graphics::ImageLoader loader;
            std::vector<Ref<ImageData>> shown;
            loader.addListener([&](const graphics::ImageLoaderEvent& e) { shown.push_back(e.imageData->clone()); });
            EXPECT_EQ(errorCode([&] { load(cut, &loader); }), KIT::ERROR_INVALID_IMAGE);
            if (!interlace) {
                EXPECT_TRUE(shown.empty());
                continue;
            }
            ASSERT_GE(shown.size(), 3u);  // passes 1 to 5 hold a quarter of the data
            EXPECT_LT(shown.size(), 7u);
            for (size_t done = 0; done < shown.size(); ++done) {
                const ImageData& image = *shown[done];
                SCOPED_TRACE(testing::Message() << "after pass " << done + 1);
                ASSERT_EQ(image.bytesPerLine, whole->bytesPerLine);
                ASSERT_EQ(image.alphaData.size(), whole->alphaData.size());
                int wrong = 0;
                for (int y = 0; y < h; ++y) {
                    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(image.bytesPerLine);
                    for (size_t i = (static_cast<size_t>(w) * image.depth + 7) / 8;
                         i < static_cast<size_t>(image.bytesPerLine); ++i)
                        wrong += image.data[row + i] != 0;
                    for (int x = 0; x < w; ++x) {
                        const bool decoded = passOf(x, y) <= static_cast<int>(done);
                        const size_t at = static_cast<size_t>(y) * w + static_cast<size_t>(x);
                        wrong += image.getPixel(x, y) != (decoded ? whole->getPixel(x, y) : 0);
                        if (!image.alphaData.empty())
                            wrong += image.alphaData[at] != (decoded ? whole->alphaData[at] : 0);
                    }
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

TEST(PngEncoding, ColourTypesAndTransparency) {
    auto ihdrOf = [](const Bytes& f) { return std::make_pair(f[24], f[25]); };  // bit depth, colour type
    auto contains = [](const Bytes& f, const char* type) {
        return std::search(f.begin(), f.end(), type, type + 4) != f.end();
    };
    auto mono = indexedImage(5, 3, 1, 2);
    Bytes f = save({mono}, 5);
    EXPECT_EQ(ihdrOf(f), std::make_pair(uint8_t(8), uint8_t(3)));
    EXPECT_EQ(toRgba(*load(f)[0]), toRgba(*mono));

    auto rgb = rgbImage(4, 3);
    f = save({rgb}, 5);
    EXPECT_EQ(ihdrOf(f).second, 2);
    EXPECT_FALSE(contains(f, "tRNS"));
    rgb->transparentPixel = rgb->getPixel(1, 1);
    f = save({rgb}, 5);
    auto at = std::search(f.begin(), f.end(), "tRNS", "tRNS" + 4);
    ASSERT_NE(at, f.end());
    EXPECT_EQ(at[-1], 6);
    EXPECT_EQ(toRgba(*load(f)[0]), toRgba(*rgb));

    auto rgba = rgbImage(4, 3);
    rgba->alphaData = Bytes(12, 200);
    f = save({rgba}, 5);
    EXPECT_EQ(ihdrOf(f).second, 6);
    EXPECT_FALSE(contains(f, "tRNS"));
    EXPECT_EQ(load(f)[0]->alphaData, rgba->alphaData);

    auto pal = indexedImage(4, 3, 8, 5);
    pal->transparentPixel = 2;
    f = save({pal}, 5);
    at = std::search(f.begin(), f.end(), "tRNS", "tRNS" + 4);
    ASSERT_NE(at, f.end());
    EXPECT_EQ(Bytes(at + 4, at + 7), (Bytes{255, 255, 0}));
    pal->transparentPixel = -1;
    pal->maskData = Bytes(3 * 2, 0xFF);
    pal->maskPad = 2;
    EXPECT_FALSE(contains(save({pal}, 5), "tRNS"));

    // A palette chunk holds at least one colour, and the transparency chunk
    // no more entries than it: palettes that are empty or end before the
    // transparent pixel are written with black entries up to what the file
    // needs, and read back as the same pixels.
    struct Case {
        const char* what;
        int depth, colors, transparentPixel;
    };
    const Case cases[] = {
        {"no colours", 1, 0, -1},
        {"no colours, a transparent pixel", 1, 0, 0},
        {"no colours, 8 bits", 8, 0, -1},
        {"transparent pixel past the colours", 8, 3, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto img = make<ImageData>(5, 3, c.depth, grayPalette(c.colors));
        img->setPixel(4, 2, 1);
        img->transparentPixel = c.transparentPixel;
        const ImageList back = load(save({img}, 5));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0]->getPixel(4, 2), 1);
        EXPECT_EQ(back[0]->transparentPixel, c.transparentPixel);
    }
}

// --- BMP ------------------------------------------------------------------------------

using RowEnd = WinBMPFileFormat::RowEnd;

Bytes rle8(const Bytes& row, RowEnd last = RowEnd::Bitmap) {
    Bytes out(2 * row.size() + 8);
    int n = WinBMPFileFormat::encodeRowRle8(row.data(), 0, static_cast<int>(row.size()), out.data(), last);
    out.resize(n);
    return out;
}
Bytes rle4(const Bytes& row, RowEnd last = RowEnd::Bitmap) {
    Bytes out(2 * row.size() + 8);
    int n = WinBMPFileFormat::encodeRowRle4(row.data(), 0, static_cast<int>(row.size()), out.data(), last);
    out.resize(n);
    return out;
}

TEST(BmpRunLength, EncodingsOfKnownRows) {
    EXPECT_EQ(rle8({7, 8}), (Bytes{1, 7, 1, 8, 0, 1}));
    EXPECT_EQ(rle8({7, 8, 9}, RowEnd::Line), (Bytes{0, 3, 7, 8, 9, 0, 0, 0}));
    EXPECT_EQ(rle8(Bytes(300, 4)), (Bytes{255, 4, 45, 4, 0, 1}));
    EXPECT_EQ(rle4({0x5A}), (Bytes{2, 0x5A, 0, 1}));
    EXPECT_EQ(rle4(Bytes(300, 6)), (Bytes{254, 6, 254, 6, 92, 6, 0, 1}));
    EXPECT_EQ(rle4({5, 5, 1, 2, 3, 3, 3, 9}), (Bytes{4, 5, 0, 4, 1, 2, 6, 3, 2, 9, 0, 1}));
}

TEST(BmpRunLength, MalformedDataIsRefusedWithinTheBuffer) {
    Bytes dest(4 * 3);
    auto r8 = [&](Bytes src) {
        std::fill(dest.begin(), dest.end(), 0);
        return WinBMPFileFormat::expandRle8(src.data(), src.size(), 4, dest.data(), dest.size());
    };
    auto r4 = [&](Bytes src) {
        return WinBMPFileFormat::expandRle4(src.data(), src.size(), 4, dest.data(), dest.size());
    };
    EXPECT_EQ(r8({0, 2, 1, 1, 1, 9, 0, 1}), 1);  // delta: one right, one down
    EXPECT_EQ(dest[5], 9);
    EXPECT_EQ(r8({2, 9}), 1);  // no end-of-bitmap: accepted
    EXPECT_EQ(r8({13, 9}), -1);  // run past the block
    EXPECT_EQ(r8({5, 9}), 1);  // a run past the row goes on in the next
    EXPECT_EQ(dest[4], 9);
    EXPECT_EQ(r8({0, 2, 6, 0, 0, 3, 1, 2, 3, 0}), 1);  // so do a step and an absolute run
    EXPECT_EQ(dest[6], 1);
    EXPECT_EQ(dest[8], 3);
    EXPECT_EQ(r8({0, 2, 0, 9}), -1);  // delta beyond the block
    EXPECT_EQ(r8({0, 3, 1, 2}), -1);  // absolute run past the data
    EXPECT_EQ(r8({0}), -1);  // ends inside a code
    EXPECT_EQ(r8({0, 2, 1}), -1);  // delta without its bytes
    EXPECT_EQ(r4({4, 0x12, 0, 1}), 1);
    EXPECT_EQ(dest[1], 0x12);
    // Four-bit runs keep the same limits, counted in pixels.
    std::fill(dest.begin(), dest.end(), 0);
    EXPECT_EQ(r4({9, 0x12}), 1);  // past the row (8 pixels), into the next
    EXPECT_EQ(dest[4], 0x10);
    EXPECT_EQ(r4({0, 2, 9, 0, 2, 0x34}), 1);  // a step past the row, then a run there
    EXPECT_EQ(dest[4], 0x13);
    EXPECT_EQ(dest[5], 0x40);
    EXPECT_EQ(r4({8, 0x11, 0, 0, 8, 0x11, 0, 0, 8, 0x11, 0, 0, 1, 0x11}), -1);  // past the block
    EXPECT_EQ(r4({0, 5, 1, 2}), -1);  // absolute run past the data
    EXPECT_EQ(r4({0, 2, 0, 4}), -1);  // delta beyond the block
    // Rows of no bytes hold no pixel.
    const Bytes run{2, 9, 0, 2, 1, 0, 0, 1};
    EXPECT_EQ(WinBMPFileFormat::expandRle8(run.data(), run.size(), 0, dest.data(), dest.size()), -1);
    EXPECT_EQ(WinBMPFileFormat::expandRle4(run.data(), run.size(), 0, dest.data(), dest.size()), -1);
}

// Runs of an odd number of pixels end inside a byte, and a delta may move
// by an odd number of pixels: the next run starts at the very next pixel.
TEST(BmpRunLength, FourBitRunsStartAndEndOnAnyPixel) {
    struct Case {
        const char* what;
        Bytes src;
        Bytes row;  // the first row's four bytes (eight pixels) after decoding
    };
    const Case cases[] = {
        {"odd run, then a run", {3, 0x12, 2, 0x45, 0, 1}, {0x12, 0x14, 0x50, 0}},
        {"odd absolute run, then a run", {0, 3, 0x12, 0x30, 2, 0x77, 0, 1}, {0x12, 0x37, 0x70, 0}},
        {"absolute run of five, padded", {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x90, 0, 1}, {0x12, 0x34, 0x59, 0}},
        {"odd delta step", {0, 2, 1, 0, 2, 0x77, 0, 1}, {0x07, 0x70, 0, 0}},
        {"odd run, then a delta", {1, 0x80, 0, 2, 2, 0, 3, 0x12, 0, 1}, {0x80, 0x01, 0x21, 0}},
        {"a whole row of odd runs", {3, 0x11, 3, 0x22, 2, 0x33, 0, 1}, {0x11, 0x12, 0x22, 0x33}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes dest(4 * 3, 0);
        const int result = WinBMPFileFormat::expandRle4(c.src.data(), c.src.size(), 4, dest.data(), dest.size());
        EXPECT_EQ(result, 1);
        EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 4), c.row);
        EXPECT_EQ(Bytes(dest.begin() + 4, dest.end()), Bytes(8, 0));
    }
}

Bytes bmpFile(int headerSize, int width, int height, int depth, int compression, const Bytes& table,
              const Bytes& pixels, int imageSize = -1) {
    Bytes b{'B', 'M'};
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto le16 = [&](int v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t offset = 14 + headerSize + static_cast<uint32_t>(table.size());
    le32(offset + static_cast<uint32_t>(pixels.size()));
    le32(0);
    le32(offset);
    le32(headerSize);
    le32(width);
    le32(height);
    le16(1);
    le16(depth);
    le32(compression);
    le32(imageSize < 0 ? static_cast<uint32_t>(pixels.size()) : imageSize);
    le32(0);
    le32(0);
    le32(depth <= 8 ? static_cast<uint32_t>(table.size() / 4) : 0);
    le32(0);
    b.resize(14 + headerSize, 0);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

TEST(BmpDecoding, HeadersMasksAndSizes) {
    const Bytes table{0, 0, 255, 0, 0, 255, 0, 0};  // red, green
    const Bytes rows{0x40, 0, 0, 0, 0x80, 0, 0, 0};  // 2 x 2, 1-bit
    for (int headerSize : {40, 108, 124}) {
        auto img = load(bmpFile(headerSize, 2, 2, 1, 0, table, rows))[0];
        EXPECT_EQ(img->palette->colors[0], RGB(255, 0, 0)) << headerSize;
        EXPECT_EQ(img->getPixel(0, 0), 1);  // bottom-up: the last stored row is the top
        EXPECT_EQ(img->getPixel(1, 1), 1);
    }
    EXPECT_EQ(load(bmpFile(40, 2, -2, 1, 0, table, rows))[0]->getPixel(1, 0), 1);  // top-down
    // Bit fields: masks after a 40-byte header, or inside a longer one.
    Bytes masks{0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    auto img = load(bmpFile(40, 1, 1, 16, 3, masks, {0xFF, 0xFF, 0, 0}))[0];
    EXPECT_EQ(img->palette->redMask, 0xF800);
    EXPECT_EQ(img->palette->getRGB(img->getPixel(0, 0)), RGB(248, 252, 248));
    Bytes zero = masks;
    std::fill(zero.begin() + 4, zero.begin() + 8, 0);
    EXPECT_EQ(errorCode([&] { load(bmpFile(40, 1, 1, 16, 3, zero, {0xFF, 0xFF, 0, 0})); }), KIT::ERROR_INVALID_IMAGE);
    // 32-bit bit fields describe a little-endian value.
    Bytes m32{0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    img = load(bmpFile(40, 1, 1, 32, 3, m32, {0x10, 0x20, 0x30, 0}))[0];
    EXPECT_EQ(img->palette->getRGB(img->getPixel(0, 0)), RGB(0x30, 0x20, 0x10));
    // Sizes: short pixel block, a huge claimed size (too large, whatever the
    // data), a lying RLE size field.
    EXPECT_EQ(errorCode([&] { load(bmpFile(40, 2, 2, 1, 0, table, {0, 0})); }), KIT::ERROR_INVALID_IMAGE);
    EXPECT_EQ(errorCode([&] { load(bmpFile(40, 0x7FFFFFFF, 0x7FFFFFFF, 24, 0, {}, {})); }), KIT::ERROR_NO_MORE_HANDLES);
    EXPECT_EQ(errorCode([&] {
                  load(bmpFile(40, 4, 1, 8, 1, Bytes(1024, 0), {4, 1, 0, 1}, 0x7FFFFFF0));
              }),
              KIT::ERROR_INVALID_IMAGE);
    EXPECT_EQ(load(bmpFile(40, 4, 1, 8, 1, Bytes(1024, 0), {4, 1, 0, 1}))[0]->type, 1);
    // Colours used 0 with depth 4 reads 16 entries; 300 reads 256.
    Bytes b = bmpFile(40, 1, 1, 4, 0, Bytes(64, 1), {0, 0, 0, 0});
    EXPECT_EQ(load(b)[0]->palette->colors.size(), 16u);
    b = bmpFile(40, 1, 1, 8, 0, Bytes(1024, 1), {0, 0, 0, 0});
    b[46] = 0x2C;
    b[47] = 0x01;  // 300
    EXPECT_EQ(load(b)[0]->palette->colors.size(), 256u);
}

// The info header size as the file gives it, or none for data that is not a
// bitmap file at all; each bitmap codec decides by it and leaves the stream
// where it was.
TEST(BmpRecognition, InfoHeaderSizeOrNoneDecidesTheCodec) {
    auto head = [](uint8_t first, uint8_t second, uint32_t size) {
        Bytes b(18, 0);
        b[0] = first;
        b[1] = second;
        for (size_t i = 0; i < 4; ++i) b[14 + i] = static_cast<uint8_t>(size >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<int64_t> size;
        bool windows;
        bool os2;
    };
    const Case cases[] = {
        {"Windows header", head('B', 'M', 40), 40, true, false},
        {"longer Windows header", head('B', 'M', 124), 124, true, false},
        {"OS/2 header", head('B', 'M', 12), 12, false, true},
        // A size with the top bit set is a size all the same, which no codec takes.
        {"size with the top bit set", head('B', 'M', 0xFFFFFFFF), -1, false, false},
        {"not \"BM\"", head('B', 'A', 40), std::nullopt, false, false},
        {"shorter than the file header", Bytes{'B', 'M', 0, 0}, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LEDataInputStream in(make<kithelper::ByteArrayInputStream>(c.bytes));
        EXPECT_EQ(WinBMPFileFormat::peekInfoHeaderSize(in), c.size);
        EXPECT_EQ(in.getPosition(), 0);
        EXPECT_EQ(WinBMPFileFormat().recognize(in), c.windows);
        EXPECT_EQ(OS2BMPFileFormat().recognize(in), c.os2);
    }
}

// 32-bit masks whose channels do not start and end on a byte: each pixel
// is the file's little-endian value, read through the masks as stored.
TEST(BmpDecoding, MasksOfAnyBitWidthGiveFullColours) {
    struct Case {
        const char* what;
        uint32_t red, green, blue;
        int top;  // the colour value of a channel with all its bits set
    };
    for (const Case& c :
         {Case{"10-10-10", 0x3FF00000, 0x000FFC00, 0x000003FF, 255}, Case{"7-7-7", 0x7Fu << 14, 0x7Fu << 7, 0x7F, 254},
          Case{"bytes, alpha first", 0x0000FF00, 0x00FF0000, 0xFF000000, 255}}) {
        SCOPED_TRACE(c.what);
        Bytes masks;
        for (uint32_t m : {c.red, c.green, c.blue})
            for (int k = 0; k < 4; ++k) masks.push_back(static_cast<uint8_t>(m >> (8 * k)));
        Bytes pixels;
        for (uint32_t p : {c.red, c.green, c.blue, c.red | c.green | c.blue})
            for (int k = 0; k < 4; ++k) pixels.push_back(static_cast<uint8_t>(p >> (8 * k)));
        auto img = load(bmpFile(40, 4, 1, 32, 3, masks, pixels))[0];
        const RGB expected[] = {RGB(c.top, 0, 0), RGB(0, c.top, 0), RGB(0, 0, c.top), RGB(c.top, c.top, c.top)};
        for (int x = 0; x < 4; ++x) EXPECT_EQ(img->palette->getRGB(img->getPixel(x, 0)), expected[x]) << x;
    }
}

// A table with no colour count is a full one, unless the pixels begin
// before its end: then it is as long as the room before them.
TEST(BmpDecoding, ShortTableWithoutColourCountEndsWhereThePixelsBegin) {
    const Bytes table{0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};  // red, green, blue
    Bytes b = bmpFile(40, 3, 1, 8, 0, table, {2, 1, 0, 0});
    b[46] = 0;  // colours used: none given
    auto img = load(b)[0];
    EXPECT_EQ(img->palette->colors, (std::vector<RGB>{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}));
    EXPECT_EQ(toRgba(*img), (Bytes{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}));
    // The pixel block must still be whole.
    b.pop_back();
    EXPECT_EQ(errorCode([&] { load(b); }), KIT::ERROR_INVALID_IMAGE);
}

// A stream over bytes in memory that does not say how many are left, and
// hands out at most `step` bytes a read: the rows arrive as from a pipe.
struct UntoldLength final : kithelper::InputStream {
    UntoldLength(Bytes bytes, size_t step) : bytes(std::move(bytes)), step(step) {}
    int read() override { return at < bytes.size() ? bytes[at++] : -1; }
    int readRange(std::span<uint8_t> b, int offset, int length) override {
        checkRange(b, offset, length);
        if (length == 0) return 0;
        if (at >= bytes.size()) return -1;
        const size_t n = std::min({static_cast<size_t>(length), step, bytes.size() - at});
        std::memcpy(b.data() + offset, bytes.data() + at, n);
        at += n;
        return static_cast<int>(n);
    }
    Bytes bytes;
    size_t step;
    size_t at = 0;
};

// Uncompressed rows come out the same whether the stream tells its length
// (then they are read straight into the image) or not (then they are
// gathered first): either orientation, Windows and OS/2 headers, 32-bit
// pixels whose bytes are turned, rows of any length against the reads.
// Rows one byte short are refused either way, with or without bytes
// pushed back in front of the stream.
TEST(BmpDecoding, RowsReadAlikeWhetherOrNotTheStreamTellsItsLength) {
    Bytes rows24(size_t(3) * 12, 0);  // 3 x 3 at 24 bits: rows of 9 bytes padded to 12
    for (size_t i = 0; i < rows24.size(); ++i) rows24[i] = static_cast<uint8_t>(i * 7 + 1);
    Bytes masks1010{};
    for (uint32_t m : {0x3FF00000u, 0x000FFC00u, 0x000003FFu})
        for (int k = 0; k < 4; ++k) masks1010.push_back(static_cast<uint8_t>(m >> (8 * k)));
    Bytes rows32(size_t(2) * 2 * 4);
    for (size_t i = 0; i < rows32.size(); ++i) rows32[i] = static_cast<uint8_t>(0xF0 - i * 9);
    Bytes os2{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 3, 0, 3, 0, 1, 0, 24, 0};
    os2.insert(os2.end(), rows24.begin(), rows24.end());
    // Rows wide enough to be read one by one (200 pixels of 3 bytes), and
    // narrow rows of 4 bytes in more than one group, the last of one row.
    const auto pattern = [](size_t n) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + i / 251);
        return b;
    };
    const Bytes grey(1024, 0x40);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"24-bit, bottom-up", bmpFile(40, 3, 3, 24, 0, {}, rows24)},
        {"24-bit, top-down", bmpFile(40, 3, -3, 24, 0, {}, rows24)},
        {"32-bit 10-10-10 bit fields, bytes turned", bmpFile(40, 2, 2, 32, 3, masks1010, rows32)},
        {"32-bit 10-10-10 bit fields, top-down", bmpFile(40, 2, -2, 32, 3, masks1010, rows32)},
        {"OS/2 24-bit", os2},
        {"24-bit, wide rows", bmpFile(40, 200, 5, 24, 0, {}, pattern(600 * 5))},
        {"8-bit, narrow rows in groups", bmpFile(40, 4, 4097, 8, 0, grey, pattern(4 * 4097))},
        {"8-bit, narrow rows, top-down", bmpFile(40, 4, -4097, 8, 0, grey, pattern(4 * 4097))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageList told = load(c.file);
        ASSERT_EQ(told.size(), 1u);
        for (size_t step : {size_t(1), size_t(5), size_t(4096)}) {
            SCOPED_TRACE(step);
            graphics::ImageLoader loader;
            const ImageList untold = FileFormat::load(make<UntoldLength>(c.file, step), &loader);
            ASSERT_EQ(untold.size(), 1u);
            EXPECT_EQ(untold[0]->data, told[0]->data);
            EXPECT_EQ(toRgba(*untold[0]), toRgba(*told[0]));
        }
        // Trailing bytes after the rows are no harm; a missing one is.
        Bytes longer = c.file;
        longer.push_back(0x77);
        EXPECT_EQ(load(longer)[0]->data, told[0]->data);
        const Bytes shorter(c.file.begin(), c.file.end() - 1);
        EXPECT_EQ(errorCode([&] { load(shorter); }), KIT::ERROR_INVALID_IMAGE);
        graphics::ImageLoader loader;
        EXPECT_EQ(errorCode([&] { FileFormat::load(make<UntoldLength>(shorter, 5), &loader); }),
                  KIT::ERROR_INVALID_IMAGE);
    }
    // The push-back store counts with what the stream has left.
    LEDataInputStream in(make<kithelper::ByteArrayInputStream>(Bytes{1, 2, 3, 4, 5, 6}));
    Bytes four(4);
    ASSERT_EQ(in.readRange(four, 0, 4), 4);
    EXPECT_EQ(in.remainingBytes(), 2);
    in.unread(Bytes{3, 4});
    EXPECT_EQ(in.remainingBytes(), 4);
    EXPECT_EQ(LEDataInputStream(make<UntoldLength>(Bytes{1, 2}, 1)).remainingBytes(), std::nullopt);
    in.close();
    EXPECT_EQ(in.remainingBytes(), std::nullopt);
}

// Run-length rows are placed in display order as they are expanded: a run
// or an absolute run that goes on past its row's end continues in the next
// stored row, which in a bottom-up file is the row above; a delta moves on
// in the stored order. The same from a stream that does not tell its length.
TEST(BmpDecoding, RunLengthRowsComeOutInDisplayOrder) {
    // 4 x 3 at 8 bits: a run of 6 over the first row's end, an absolute run
    // of 3 over the second's, a delta of one pixel, a run of 1, the end.
    const Bytes rle8{6, 9, 0, 3, 1, 2, 3, 0, 0, 2, 1, 0, 1, 7, 0, 1};
    const Bytes stored8[] = {{9, 9, 9, 9}, {9, 9, 1, 2}, {3, 0, 7, 0}};
    // 8 x 3 at 4 bits: a run of 10 over the first row's end, an absolute run
    // of 9 over the second's.
    const Bytes rle4{10, 0x12, 0, 9, 0x34, 0x56, 0x78, 0x9A, 0xB0, 0, 0, 1};
    const Bytes stored4[] = {{0x12, 0x12, 0x12, 0x12}, {0x12, 0x34, 0x56, 0x78}, {0x9A, 0xB0, 0, 0}};
    const auto rows = [](const Bytes(&stored)[3], bool bottomUp) {
        Bytes b;
        for (int i = 0; i < 3; ++i) {
            const Bytes& row = stored[bottomUp ? 2 - i : i];
            b.insert(b.end(), row.begin(), row.end());
        }
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
        Bytes data;  // the image's rows, top first
    };
    const Case cases[] = {
        {"RLE8, bottom-up", bmpFile(40, 4, 3, 8, 1, Bytes(1024, 0), rle8), rows(stored8, true)},
        {"RLE8, top-down", bmpFile(40, 4, -3, 8, 1, Bytes(1024, 0), rle8), rows(stored8, false)},
        {"RLE4, bottom-up", bmpFile(40, 8, 3, 4, 2, Bytes(64, 0), rle4), rows(stored4, true)},
        {"RLE4, top-down", bmpFile(40, 8, -3, 4, 2, Bytes(64, 0), rle4), rows(stored4, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.file).at(0)->data, c.data);
        graphics::ImageLoader loader;
        EXPECT_EQ(FileFormat::load(make<UntoldLength>(c.file, 3), &loader).at(0)->data, c.data);
        // Codes the size field claims and the file lacks are refused either way.
        const Bytes shorter(c.file.begin(), c.file.end() - 1);
        EXPECT_EQ(errorCode([&] { load(shorter); }), KIT::ERROR_INVALID_IMAGE);
        EXPECT_EQ(errorCode([&] { FileFormat::load(make<UntoldLength>(shorter, 3), &loader); }),
                  KIT::ERROR_INVALID_IMAGE);
    }
}

// Malformed run-length codes are refused wherever in the data they lie.
TEST(BmpDecoding, MalformedRunLengthsOfASmallImageAreRefused) {
    struct Case {
        const char* what;
        int compression;
        Bytes codes;
    };
    const Case cases[] = {
        {"RLE8 run past the block", 1, {13, 9, 0, 1}},
        {"RLE8 run past the block after good rows", 1, {4, 1, 0, 0, 4, 2, 0, 0, 5, 3, 0, 1}},
        {"RLE8 absolute run past the data", 1, {0, 3, 1, 2}},
        {"RLE8 delta beyond the block", 1, {4, 1, 0, 2, 0, 9, 0, 1}},
        {"RLE8 data ending inside a code", 1, {4, 1, 0}},
        {"RLE4 run past the block", 2, {8, 0x11, 0, 0, 8, 0x11, 0, 0, 9, 0x11, 0, 1}},
        {"RLE4 delta beyond the block", 2, {0, 2, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int depth = c.compression == 1 ? 8 : 4;
        const Bytes file = bmpFile(40, 32 / depth, 3, depth, c.compression, Bytes(size_t(4) << depth, 0), c.codes);
        EXPECT_EQ(errorCode([&] { load(file); }), KIT::ERROR_INVALID_IMAGE);
    }
}

TEST(BmpEncoding, LargePalettesAndOs2Tables) {
    std::vector<RGB> many(300, RGB(1, 2, 3));
    auto img = make<ImageData>(3, 2, 8, make<PaletteData>(many));
    Bytes f = save({img}, 0);
    EXPECT_EQ(f[46] | f[47] << 8, 256);  // the count matches the table written
    EXPECT_EQ(f[10] | f[11] << 8, 14 + 40 + 1024);  // pixel data right after it
    EXPECT_EQ(load(f)[0]->palette->colors.size(), 256u);
    EXPECT_EQ(errorCode([&] { save({make<ImageData>(3, 2, 2, grayPalette(4))}, 0); }),
              KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);

    // A palette without colours: a count of 0 would mean a full table, so
    // the full table is written, black, and the file reads back whole.
    for (auto [depth, format] : {std::pair{1, 0}, std::pair{4, 0}, std::pair{8, 0}, std::pair{4, 1}, std::pair{8, 1}}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << ", format " << format);
        auto none = make<ImageData>(5, 3, depth, make<PaletteData>(std::vector<RGB>{}));
        none->setPixel(4, 2, 1);
        const ImageList read = load(save({none}, format));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0]->getPixel(4, 2), 1);
        EXPECT_EQ(read[0]->palette->colors, std::vector<RGB>(size_t{1} << depth, RGB(0, 0, 0)));
    }

    auto four = indexedImage(5, 4, 4, 2);  // rows that differ from their mirror images
    f = save({four}, 7);
    EXPECT_EQ(f[14], 12);
    EXPECT_EQ(f[10] | f[11] << 8, 26 + 48);
    EXPECT_TRUE(std::all_of(f.begin() + 26 + 6, f.begin() + 26 + 48, [](uint8_t v) { return v == 0; }));
    auto back = load(f)[0];
    EXPECT_EQ(back->type, 7);
    EXPECT_EQ(back->palette->colors.size(), 16u);
    EXPECT_EQ(toRgba(*back), toRgba(*four));
}

// A 16-bit image is written as it is held: 5-5-5 plainly, any other layout
// with its masks, so no bit of a channel is lost.
TEST(BmpEncoding, SixteenBitImagesKeepTheirLayout) {
    struct Case {
        const char* what;
        int red, green, blue;
        int compression;
    };
    for (const Case& c : {Case{"5-6-5", 0xF800, 0x07E0, 0x001F, 3}, Case{"5-5-5", 0x7C00, 0x03E0, 0x001F, 0},
                          Case{"4-4-4", 0x0F00, 0x00F0, 0x000F, 3}}) {
        SCOPED_TRACE(c.what);
        auto img = make<ImageData>(7, 3, 16, make<PaletteData>(c.red, c.green, c.blue));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) img->setPixel(x, y, (x * 4099 + y * 977) & (c.red | c.green | c.blue));
        for (int format : {0, 1}) {
            const Bytes f = save({img}, format);
            EXPECT_EQ(f[30], c.compression);
            const size_t pixelsAt = f[10] | f[11] << 8;
            if (c.compression == 3) {
                EXPECT_EQ(pixelsAt, 14u + 40 + 12);  // the three masks follow the header
                Bytes masks;
                for (int m : {c.red, c.green, c.blue})
                    for (int k = 0; k < 4; ++k) masks.push_back(static_cast<uint8_t>(m >> (8 * k)));
                EXPECT_EQ(Bytes(f.begin() + 54, f.begin() + 66), masks);
            } else {
                EXPECT_EQ(pixelsAt, 14u + 40);
            }
            const Ref<ImageData> back = load(f)[0];
            EXPECT_EQ(back->palette->redMask, c.red);
            EXPECT_EQ(back->palette->greenMask, c.green);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 7; ++x) EXPECT_EQ(back->getPixel(x, y), img->getPixel(x, y)) << x << "," << y;
        }
    }
}

// --- icons ------------------------------------------------------------------------------

TEST(Icons, ReadWriteAndRefusals) {
    auto icon = indexedImage(16, 16, 4, 16);
    icon->maskPad = 2;
    icon->maskData = Bytes(2 * 16, 0xFF);
    icon->maskData[0] = 0x7F;  // pixel (0, 0) transparent
    Bytes f = save({icon}, 3);
    EXPECT_EQ(f[8], 16);  // colour count
    EXPECT_EQ(f[9], 0);  // reserved
    auto back = load(f)[0];
    EXPECT_EQ(back->type, 3);
    EXPECT_EQ(back->maskPad, 2);
    EXPECT_EQ(toRgba(*back), toRgba(*icon));

    // Three images in one file, in directory order.
    Bytes three{0, 0, 1, 0, 3, 0};
    std::vector<Bytes> bodies;
    for (int size : {16, 32, 8}) {
        auto one = indexedImage(size, size, 8, 256);
        Bytes s = save({one}, 3);
        bodies.emplace_back(s.begin() + 22, s.end());
        Bytes entry(s.begin() + 6, s.begin() + 22);
        three.insert(three.end(), entry.begin(), entry.end());
    }
    uint32_t offset = 6 + 3 * 16;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 4; ++k) three[6 + 16 * i + 12 + k] = static_cast<uint8_t>(offset >> (8 * k));
        offset += static_cast<uint32_t>(bodies[i].size());
    }
    for (auto& b : bodies) three.insert(three.end(), b.begin(), b.end());
    ImageList images = load(three);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0]->width, 16);
    EXPECT_EQ(images[1]->width, 32);
    EXPECT_EQ(images[2]->width, 8);
    EXPECT_EQ(images[1]->palette->colors.size(), 256u);

    // A fully transparent icon gives mask rows of two zero bytes.
    auto clear = indexedImage(16, 16, 8, 256);
    clear->transparentPixel = -1;
    clear->maskPad = 2;
    clear->maskData = Bytes(32, 0);
    EXPECT_EQ(load(save({clear}, 3))[0]->maskData, Bytes(32, 0));

    Bytes wide = save({indexedImage(16, 16, 8, 256)}, 3);
    wide[6] = 0;  // 256 pixels wide in the directory
    EXPECT_EQ(errorCode([&] { load(wide); }), KIT::ERROR_INVALID_IMAGE);
    auto sixteen = make<ImageData>(4, 4, 16, make<PaletteData>(0x7C00, 0x3E0, 0x1F));
    EXPECT_EQ(errorCode([&] { save({sixteen}, 3); }), KIT::ERROR_INVALID_IMAGE);
    EXPECT_EQ(errorCode([&] { save({indexedImage(4, 4, 4, 8)}, 3); }), KIT::ERROR_INVALID_IMAGE);
    EXPECT_EQ(errorCode([&] { save({indexedImage(4, 4, 4, 32)}, 3); }), kNoError);

    // Direct images keep their colours whatever channel layout they have in
    // memory: the file stores blue first.
    auto rgb32 = make<ImageData>(5, 3, 32, make<PaletteData>(0xFF000000, 0xFF0000, 0xFF00));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) rgb32->setPixel(x, y, rgbImage(5, 3)->getPixel(x, y) << 8);
    rgb32->transparentPixel = rgb32->getPixel(2, 1);  // in the mask as given
    for (auto direct : {rgbImage(5, 3), rgb32}) {
        SCOPED_TRACE(direct->depth);
        EXPECT_EQ(toRgba(*load(save({direct}, 3))[0]), toRgba(*direct));
    }
}

// One image of a hand-made icon file: its directory bytes and its data.
struct IconEntry {
    uint8_t width, height, colors;
    Bytes body;
};

Bytes iconFile(const std::vector<IconEntry>& entries) {
    Bytes f{0, 0, 1, 0, static_cast<uint8_t>(entries.size()), 0};
    auto put32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) f.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const auto& e : entries) {
        f.insert(f.end(), {e.width, e.height, e.colors, 0, 1, 0, 32, 0});
        put32(static_cast<uint32_t>(e.body.size()));
        put32(offset);
        offset += static_cast<uint32_t>(e.body.size());
    }
    for (const auto& e : entries) f.insert(f.end(), e.body.begin(), e.body.end());
    return f;
}

// What follows the directory of an icon file we wrote.
Bytes iconBody(const Bytes& file) { return Bytes(file.begin() + 22, file.end()); }

TEST(Icons, SizesUpTo256AreWrittenAndReadBack) {
    auto big = rgbImage(256, 256);
    Bytes f = save({big}, 3);
    EXPECT_EQ(f[6], 0);  // 256 is stored as 0
    EXPECT_EQ(f[7], 0);
    ImageList back = load(f);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->width, 256);
    EXPECT_EQ(back[0]->height, 256);
    EXPECT_EQ(toRgba(*back[0]), toRgba(*big));
    // Refused as a codec failure: the toolkit exception callers catch for
    // every other image the format cannot hold.
    for (auto [w, h] : {std::pair{257, 16}, std::pair{16, 300}}) {
        SCOPED_TRACE(w * 1000 + h);
        const kit_test::Outcome o = kit_test::raised([&] { save({rgbImage(w, h)}, 3); });
        EXPECT_EQ(o.kind, kit_test::Raised::Exception);
        EXPECT_EQ(o.code, KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_NE(o.file.find("WinICOFileFormat"), std::string::npos) << o.file;
    }
}

TEST(Icons, AlphaOfTheImageBecomesTheMask) {
    // Alpha across the half-way point, on a colour, a 32-bit and a palette image.
    const Bytes alpha{0, 40, 127, 128, 200, 255, 255, 0, 90, 160, 255, 10, 130, 127, 255};
    auto rgb32 = make<ImageData>(5, 3, 32, make<PaletteData>(0xFF00, 0xFF0000, 0xFF000000));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) rgb32->setPixel(x, y, rgbImage(5, 3)->getPixel(x, y) << 8);
    for (const auto& image : {rgbImage(5, 3), rgb32, indexedImage(5, 3, 8, 256)}) {
        SCOPED_TRACE(image->depth);
        image->alphaData = alpha;
        const Ref<ImageData> back = load(save({image}, 3))[0];
        ASSERT_EQ(back->getTransparencyType(), ImageData::TRANSPARENCY_MASK);
        const Bytes rgba = toRgba(*back);
        for (size_t i = 0; i < alpha.size(); ++i) EXPECT_EQ(rgba[4 * i + 3], alpha[i] < 128 ? 0 : 255) << i;
    }
    // An alpha value for the whole image counts as each pixel's alpha.
    auto faint = rgbImage(5, 3);
    faint->alpha = 60;
    EXPECT_EQ(toRgba(*load(save({faint}, 3))[0])[3], 0);
}

TEST(Icons, FourthByteOf32BitPixelsIsTheImagesAlpha) {
    // 32-bit pixels whose unused low byte is 0, in the file's channel layout.
    auto image = [] {
        auto i = make<ImageData>(4, 2, 32, make<PaletteData>(0xFF00, 0xFF0000, 0xFF000000));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) i->setPixel(x, y, (x * 50 + y * 20 + 10) << 8);
        return i;
    };
    auto opaque = image();
    auto keyed = image();
    keyed->transparentPixel = keyed->getPixel(1, 0);
    auto blended = image();
    blended->alphaData = {0, 40, 80, 120, 160, 200, 240, 255};
    struct Case {
        const char* name;
        Ref<ImageData> image;
        Bytes alphas;  // top row first
    } cases[] = {
        {"no transparency: opaque", opaque, Bytes(8, 255)},
        {"transparent pixel: clear there", keyed, {255, 0, 255, 255, 255, 255, 255, 255}},
        {"alpha data: kept", blended, blended->alphaData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes f = save({c.image}, 3);
        const size_t rows = 22 + 40;  // the colour rows follow the info header, bottom row first
        Bytes alphas;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) alphas.push_back(f[rows + 16 * static_cast<size_t>(1 - y) + 4 * x + 3]);
        EXPECT_EQ(alphas, c.alphas);
    }
}

TEST(Icons, UnreadableEntriesAreLeftOutAndPngEntriesDecode) {
    auto big = rgbImage(256, 256);
    auto small = indexedImage(16, 16, 4, 16);
    const Bytes png = save({big}, 5);
    const Bytes bmp = iconBody(save({small}, 3));
    Bytes broken = bmp;
    broken[12] = 2;  // two planes
    ImageList images = load(iconFile({{0, 0, 0, png}, {16, 16, 16, broken}, {16, 16, 16, bmp}}));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->width, 256);
    EXPECT_EQ(images[0]->type, 3);
    EXPECT_EQ(toRgba(*images[0]), toRgba(*big));
    EXPECT_EQ(toRgba(*images[1]), toRgba(*small));
    // Nothing readable is still an invalid image, and so is a damaged PNG.
    EXPECT_EQ(errorCode([&] { load(iconFile({{16, 16, 16, broken}})); }), KIT::ERROR_INVALID_IMAGE);
    Bytes cut(png.begin(), png.begin() + 60);
    EXPECT_EQ(errorCode([&] { load(iconFile({{0, 0, 0, cut}})); }), KIT::ERROR_INVALID_IMAGE);
}

// --- GIF ----------------------------------------------------------------------------------

TEST(Gif, WriterLayout) {
    auto one = indexedImage(6, 4, 8, 256);
    Bytes f = save({one}, 2);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 6), (Bytes{'G', 'I', 'F', '8', '9', 'a'}));
    EXPECT_EQ(f[10], 0xF7);
    EXPECT_EQ(f[11], 255);  // background -1 of a new loader
    EXPECT_EQ(f[13 + 768], 0x2C);
    EXPECT_EQ(f[13 + 768 + 9], 0);  // descriptor packed: global table
    EXPECT_EQ(f[13 + 768 + 10], 8);  // code size
    EXPECT_EQ(f.back(), 0x3B);
    EXPECT_EQ(toRgba(*load(f)[0]), toRgba(*one));

    auto mono = indexedImage(9, 5, 1, 2);
    f = save({mono}, 2);
    EXPECT_EQ(f[13 + 6 + 10], 2);  // the smallest code size the format has
    EXPECT_EQ(toRgba(*load(f)[0]), toRgba(*mono));

    auto small = indexedImage(5, 5, 4, 2);  // a 2-colour palette in a 4-bit image
    small->transparentPixel = 1;
    f = save({small}, 2);
    EXPECT_TRUE(std::all_of(f.begin() + 13 + 6, f.begin() + 13 + 48, [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(Bytes(f.begin() + 13 + 48, f.begin() + 13 + 48 + 3), (Bytes{0x21, 0xF9, 4}));

    // Two frames: a shared table, then local tables once a colour differs.
    graphics::ImageLoader loader;
    loader.logicalScreenWidth = 30;
    loader.logicalScreenHeight = 30;
    loader.repeatCount = 0;
    auto a = indexedImage(6, 4, 8, 256), b = indexedImage(6, 4, 8, 256);
    b->x = 10;
    b->y = 20;
    f = save({a, b}, 2, &loader);
    EXPECT_EQ(f[10] & 0x80, 0x80);
    auto ext = std::search(f.begin(), f.end(), "NETSCAPE2.0", "NETSCAPE2.0" + 11);
    ASSERT_NE(ext, f.end());
    EXPECT_EQ(Bytes(ext + 11, ext + 16), (Bytes{3, 1, 0, 0, 0}));
    graphics::ImageLoader back;
    ImageList frames = load(f, &back);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(back.repeatCount, 0);
    EXPECT_EQ(back.logicalScreenWidth, 30);
    EXPECT_EQ(frames[1]->x, 10);
    EXPECT_EQ(frames[1]->y, 20);
    std::vector<RGB> other = b->palette->colors;
    other[5] = RGB(1, 1, 1);
    b->palette = make<PaletteData>(other);
    f = save({a, b}, 2, &loader);
    EXPECT_EQ(f[10] & 0x80, 0);
    EXPECT_EQ(toRgba(*load(f)[1]), toRgba(*b));
    auto big = indexedImage(31, 4, 8, 256);
    EXPECT_EQ(errorCode([&] { save({a, big}, 2, &loader); }), KIT::ERROR_INVALID_IMAGE);
    EXPECT_EQ(errorCode([&] { save({rgbImage(3, 3)}, 2); }), KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
}

// The graphic control, loop and screen fields are one or two bytes: a
// value they cannot hold is refused before a byte is written, as a size
// is; written cut, it would make another pixel transparent, or another
// delay or repeat count. At each field's limit the value reads back.
TEST(Gif, WriterRefusesFrameValuesItsFieldsCannotHold) {
    struct Case {
        const char* what;
        int transparent = -1, delay = 0, repeat = 1, background = -1;
        bool refused;
    };
    const Case cases[] = {
        {"transparent pixel past a byte", 256, 0, 1, -1, true},
        {"transparent pixel below none", -2, 0, 1, -1, true},
        {"delay past 16 bits", -1, 65536, 1, -1, true},
        {"negative delay", -1, -1, 1, -1, true},
        {"repeat count past 16 bits", -1, 0, 65536, -1, true},
        {"negative repeat count", -1, 0, -1, -1, true},
        {"background pixel past a byte", -1, 0, 1, 256, true},
        {"every field at its limit", 255, 65535, 65535, 255, false},
        {"no transparent pixel, no background", -1, 0, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = indexedImage(6, 4, 8, 256), b = indexedImage(6, 4, 8, 256);
        for (const auto& img : {a, b}) {
            img->transparentPixel = c.transparent;
            img->delayTime = c.delay;
        }
        graphics::ImageLoader loader;
        loader.data = {a, b};
        loader.logicalScreenWidth = 6;
        loader.logicalScreenHeight = 4;
        loader.repeatCount = c.repeat;
        loader.backgroundPixel = c.background;
        auto out = make<kithelper::ByteArrayOutputStream>();
        if (c.refused) {
            EXPECT_EQ(errorCode([&] { FileFormat::save(out, 2, &loader); }), KIT::ERROR_ARGUMENT_NOT_VALID);
            EXPECT_TRUE(out->toByteArray().empty());
            continue;
        }
        FileFormat::save(out, 2, &loader);
        graphics::ImageLoader back;
        ImageList frames = load(out->toByteArray(), &back);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[1]->transparentPixel, c.transparent);
        EXPECT_EQ(frames[1]->delayTime, c.delay);
        EXPECT_EQ(back.repeatCount, c.repeat);
        EXPECT_EQ(back.backgroundPixel, c.background == -1 ? 255 : c.background);
    }
}

Bytes gifWith(const Bytes& afterScreen, int packed = 0x80, int tableEntries = 2) {
    Bytes f{'G', 'I', 'F', '8', '9', 'a', 4, 0, 3, 0, static_cast<uint8_t>(packed), 0, 0};
    for (int i = 0; i < tableEntries * 3; ++i) f.push_back(static_cast<uint8_t>(i * 40));
    f.insert(f.end(), afterScreen.begin(), afterScreen.end());
    return f;
}

TEST(Gif, ReaderRulesAndBadCodes) {
    graphics::ImageLoader loader;
    EXPECT_TRUE(load(gifWith({0x3B}), &loader).empty());
    EXPECT_EQ(loader.logicalScreenWidth, 4);
    EXPECT_EQ(loader.logicalScreenHeight, 3);

    // A 2 x 1 image, code size 2, codes: clear(4) 1 0 end(5) at 3 bits.
    auto frame = [](int codeSize, Bytes data, int localPacked = 0) {
        Bytes b{0x2C, 0, 0, 0, 0, 2, 0, 1, 0, static_cast<uint8_t>(localPacked)};
        if (localPacked & 0x80)
            for (int i = 0; i < 3 * (2 << (localPacked & 7)); ++i) b.push_back(static_cast<uint8_t>(i));
        b.push_back(static_cast<uint8_t>(codeSize));
        b.push_back(static_cast<uint8_t>(data.size()));
        b.insert(b.end(), data.begin(), data.end());
        b.push_back(0);
        return b;
    };
    const Bytes codes{0x0C, 0x0A};  // 100 001 000 101 -> LSB first
    Bytes good = frame(2, codes);
    good.push_back(0x3B);
    auto img = load(gifWith(good))[0];
    EXPECT_EQ(img->getPixel(0, 0), 1);
    EXPECT_EQ(img->getPixel(1, 0), 0);
    EXPECT_EQ(img->depth, 1);  // a 1-bit global table keeps depth 1
    // A file cut after the end code's sub-block keeps its image, with or
    // without the trailer.
    Bytes cut = frame(2, codes);
    cut.pop_back();  // the terminator
    EXPECT_EQ(load(gifWith(cut)).size(), 1u);
    cut.push_back(0x3B);
    EXPECT_EQ(load(gifWith(cut)).size(), 1u);
    for (int size : {0, 1, 12, 200}) {
        Bytes bad = frame(size, codes);
        EXPECT_EQ(errorCode([&] { load(gifWith(bad)); }), KIT::ERROR_INVALID_IMAGE) << size;
    }
    // Codes that chain through stale table entries end as an invalid image
    // or decode, but never read outside the tables.
    std::mt19937 rng(11);
    for (int trial = 0; trial < 200; ++trial) {
        Bytes noise(40);
        for (auto& v : noise) v = static_cast<uint8_t>(rng());
        errorCode([&] { load(gifWith(frame(2 + trial % 7, noise))); });
    }
    // A graphic control block belongs to the one image after it: a frame
    // without its own is opaque, shown at once and left in place.
    Bytes gce{0x21, 0xF9, 4, 0x01 | (2 << 2), 7, 0, 1, 0};
    Bytes three = gce;
    Bytes fr = frame(2, codes);
    for (int i = 0; i < 2; ++i) three.insert(three.end(), fr.begin(), fr.end());
    three.insert(three.end(), gce.begin(), gce.end());
    three.insert(three.end(), fr.begin(), fr.end());
    ImageList frames = load(gifWith(three));
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i : {size_t{0}, size_t{2}}) {
        EXPECT_EQ(frames[i]->transparentPixel, 1) << i;
        EXPECT_EQ(frames[i]->delayTime, 7) << i;
        EXPECT_EQ(frames[i]->disposalMethod, 2) << i;
    }
    EXPECT_EQ(frames[1]->transparentPixel, -1);
    EXPECT_EQ(frames[1]->delayTime, 0);
    EXPECT_EQ(frames[1]->disposalMethod, 0);
    // Transparent index 16 in a 4-bit image stays; 17 is dropped.
    Bytes t16{0x21, 0xF9, 4, 1, 0, 0, 16, 0};
    Bytes local = frame(2, codes, 0x83);  // local 16-entry table
    t16.insert(t16.end(), local.begin(), local.end());
    EXPECT_EQ(load(gifWith(t16))[0]->transparentPixel, 16);
    t16[6] = 17;
    EXPECT_EQ(load(gifWith(t16))[0]->transparentPixel, -1);
    // A 2-bit table is delivered with depth 4 and its 4 entries.
    Bytes twoBit = frame(2, codes, 0x81);
    img = load(gifWith(twoBit))[0];
    EXPECT_EQ(img->depth, 4);
    EXPECT_EQ(img->palette->colors.size(), 4u);
    // An unknown extension over two sub-blocks is skipped whole; a short
    // NETSCAPE block leaves the loop count alone.
    Bytes ext{0x21, 0x99, 2, 'a', 'b', 1, 'c', 0};
    Bytes netscape{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 1, 1, 0};
    ext.insert(ext.end(), netscape.begin(), netscape.end());
    ext.insert(ext.end(), fr.begin(), fr.end());
    graphics::ImageLoader l2;
    EXPECT_EQ(load(gifWith(ext), &l2).size(), 1u);
    EXPECT_EQ(l2.repeatCount, 1);
    EXPECT_EQ(errorCode([&] { load(gifWith({0x21, 0x99})); }), KIT::ERROR_INVALID_IMAGE);
    // Many large frames in a small file share one byte budget. Each frame
    // has the data that could fill it (16 M pixels from 1,600 bytes of codes
    // of 3 bits or more), so it is the budget that refuses the third.
    Bytes huge;
    for (int i = 0; i < 20; ++i) {
        huge.insert(huge.end(), {0x2C, 0, 0, 0, 0, 0xA0, 0x0F, 0xA0, 0x0F, 0, 2});
        for (int block = 0; block < 8; ++block) {
            huge.push_back(200);
            huge.insert(huge.end(), 200, 0);
        }
        huge.push_back(0);
    }
    const int64_t saved = FileFormat::maxImageBytes;
    FileFormat::maxImageBytes = int64_t(1) << 25;  // two frames of 4000 x 4000
    EXPECT_EQ(errorCode([&] { load(gifWith(huge)); }), KIT::ERROR_NO_MORE_HANDLES);
    FileFormat::maxImageBytes = saved;
    EXPECT_EQ(errorCode([&] { load(gifWith({0x77})); }), KIT::ERROR_INVALID_IMAGE);
}

TEST(Gif, InterlacedFramesReportPassesThenTheEnd) {
    auto img = indexedImage(5, 8, 8, 256);
    Bytes f = save({img}, 2);
    // Rewrite as interlaced: reorder rows 0,8.. 4.. 2,6 1,3,5,7 by encoding
    // a permuted copy and setting the interlace flag.
    auto perm = img->clone();
    const int order[8] = {0, 4, 2, 6, 1, 3, 5, 7};
    for (int i = 0; i < 8; ++i)
        for (int x = 0; x < 5; ++x) perm->setPixel(x, i, img->getPixel(x, order[i]));
    Bytes g = save({perm}, 2);
    g[13 + 768 + 9] |= 0x40;
    graphics::ImageLoader loader;
    std::vector<std::pair<int, bool>> seen;
    std::vector<const ImageData*> carried;
    loader.addListener([&](const graphics::ImageLoaderEvent& e) {
        seen.emplace_back(e.incrementCount, e.endOfImage);
        carried.push_back(e.imageData.get());
    });
    auto back = load(g, &loader)[0];
    EXPECT_EQ(toRgba(*back), toRgba(*img));
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, false}, {3, true}}));
    // Pass events show copies of the picture so far; the last one carries
    // the finished image itself.
    ASSERT_EQ(carried.size(), 4u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(carried[i], back.get()) << i;
    EXPECT_EQ(carried[3], back.get());
}

}  // namespace
