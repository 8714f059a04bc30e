// TIFF reading and writing on hand-made files: byte orders, directory
// placement, damaged directories, PackBits and fax run known answers, and
// the strip layout of what we write.
#include <gtest/gtest.h>

#include <algorithm>

#include "CodecTestSupport.h"
#include "kit/internal/image/TIFFDirectory.h"
#include "kit/internal/image/TIFFModifiedHuffmanCodec.h"

using namespace codec_test;

namespace {

enum class Order { Little, Big };
enum class Placement { DirectoryFirst, PixelsFirst };

struct Entry {
    uint16_t tag, type;
    std::vector<uint32_t> values;
    uint32_t countOverride = 0;  // a count other than the values' number
};

constexpr uint16_t SHORT = 3, LONG = 4;
constexpr uint16_t StripOffsetsTag = 273;

void put(Bytes& b, uint32_t v, int size, Order order) {
    for (int i = 0; i < size; ++i) {
        const int shift = order == Order::Little ? 8 * i : 8 * (size - 1 - i);
        b.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// A file with one directory; a single StripOffsets value of 0 is replaced by
// where the pixels land.
Bytes tiff(const std::vector<Entry>& entries, const Bytes& pixels, Order order = Order::Little,
           Placement placement = Placement::DirectoryFirst) {
    const uint32_t ifdSize = 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    uint32_t extraSize = 0;
    for (const auto& e : entries) {
        const uint32_t bytes = static_cast<uint32_t>(e.values.size()) * (e.type == SHORT ? 2 : 4);
        if (bytes > 4) extraSize += bytes;
    }
    const uint32_t pixelsAt = placement == Placement::PixelsFirst ? 8 : 8 + ifdSize + extraSize;
    const uint32_t ifdAt = placement == Placement::PixelsFirst ? 8 + static_cast<uint32_t>(pixels.size()) : 8;
    uint32_t extraAt = ifdAt + ifdSize;
    Bytes b = order == Order::Little ? Bytes{'I', 'I'} : Bytes{'M', 'M'};
    put(b, 42, 2, order);
    put(b, ifdAt, 4, order);
    if (placement == Placement::PixelsFirst) b.insert(b.end(), pixels.begin(), pixels.end());
    put(b, static_cast<uint32_t>(entries.size()), 2, order);
    Bytes extra;
    for (const auto& e : entries) {
        const int size = e.type == SHORT ? 2 : 4;
        put(b, e.tag, 2, order);
        put(b, e.type, 2, order);
        put(b, e.countOverride ? e.countOverride : static_cast<uint32_t>(e.values.size()), 4, order);
        std::vector<uint32_t> values = e.values;
        if (e.tag == StripOffsetsTag && values.size() == 1 && values[0] == 0) values[0] = pixelsAt;
        Bytes field;
        for (uint32_t v : values) put(field, v, size, order);
        if (field.size() > 4) {
            put(b, extraAt, 4, order);
            extraAt += static_cast<uint32_t>(field.size());
            extra.insert(extra.end(), field.begin(), field.end());
        } else {
            field.resize(4, 0);
            b.insert(b.end(), field.begin(), field.end());
        }
    }
    put(b, 0, 4, order);
    b.insert(b.end(), extra.begin(), extra.end());
    if (placement == Placement::DirectoryFirst) b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// A 5 x 3 8-bit gray image, uncompressed, in one strip.
std::vector<Entry> grayEntries(uint32_t compression = 1) {
    return {{256, SHORT, {5}}, {257, SHORT, {3}},
            {258, SHORT, {8}}, {259, SHORT, {compression}},
            {262, SHORT, {1}}, {StripOffsetsTag, LONG, {0}},
            {278, LONG, {3}},  {279, LONG, {15}}};
}

const Bytes grayPixels{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 255};

Entry* find(std::vector<Entry>& entries, uint16_t tag) {
    for (auto& e : entries)
        if (e.tag == tag) return &e;
    return nullptr;
}

// MSB-first bits from a string of '0' and '1', zero-padded to a byte.
Bytes bits(const std::string& s) {
    Bytes b((s.size() + 7) / 8, 0);
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '1') b[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return b;
}

}  // namespace

TEST(TiffReader, ByteOrdersAndDirectoryPlacementDecodeAlike) {
    for (Order order : {Order::Little, Order::Big})
        for (Placement placement : {Placement::DirectoryFirst, Placement::PixelsFirst}) {
            SCOPED_TRACE(testing::Message() << "big-endian " << (order == Order::Big) << " pixels first "
                                            << (placement == Placement::PixelsFirst));
            const ImageList images = load(tiff(grayEntries(), grayPixels, order, placement));
            ASSERT_EQ(images.size(), 1u);
            const ImageData& img = *images[0];
            EXPECT_EQ(img.type, ImageData::IMAGE_TIFF);
            ASSERT_EQ(img.width, 5);
            ASSERT_EQ(img.height, 3);
            for (int i = 0; i < 15; ++i)
                EXPECT_EQ(img.palette->getRGB(img.getPixel(i % 5, i / 5)).red, grayPixels[i]) << i;
        }
}

TEST(TiffReader, OneProgressEventPerStripTheLastEndingTheImage) {
    // Three strips of one row: offsets and counts in arrays after the directory.
    std::vector<Entry> entries = grayEntries();
    Bytes probe = tiff(entries, grayPixels);
    const uint32_t pixelsAt = static_cast<uint32_t>(probe.size() - grayPixels.size()) + 2 * 12;  // the two arrays
    *find(entries, StripOffsetsTag) = {StripOffsetsTag, LONG, {pixelsAt, pixelsAt + 5, pixelsAt + 10}};
    *find(entries, 279) = {279, LONG, {5, 5, 5}};
    find(entries, 278)->values = {1};
    graphics::ImageLoader loader;
    std::vector<std::pair<int, bool>> events;
    std::vector<const ImageData*> carried;
    loader.addListener([&](const graphics::ImageLoaderEvent& e) {
        events.emplace_back(e.incrementCount, e.endOfImage);
        carried.push_back(e.imageData.get());
    });
    const Ref<ImageData> img = load(tiff(entries, grayPixels), &loader)[0];
    EXPECT_EQ(img->data, grayPixels);
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, true}}));
    // Each event carries the image being filled, not a copy of it per strip.
    EXPECT_EQ(carried, (std::vector<const ImageData*>(3, img.get())));
}

TEST(TiffReader, DamagedDirectoriesFailWithTheirError) {
    struct Case {
        const char* what;
        std::function<void(std::vector<Entry>&)> change;
        kit::ErrorCode code;
    };
    const Case cases[] = {
        {"zero bits per sample", [](auto& e) { find(e, 258)->values = {0}; }, KIT::ERROR_INVALID_IMAGE},
        {"zero rows per strip", [](auto& e) { find(e, 278)->values = {0}; }, KIT::ERROR_INVALID_IMAGE},
        {"no strip byte counts", [](auto& e) { std::erase_if(e, [](const Entry& x) { return x.tag == 279; }); },
         KIT::ERROR_INVALID_IMAGE},
        {"no strip offsets", [](auto& e) { std::erase_if(e, [](const Entry& x) { return x.tag == 273; }); },
         KIT::ERROR_INVALID_IMAGE},
        {"unequal strip arrays",
         [](auto& e) {
             find(e, 279)->values = {5, 10};
         },
         KIT::ERROR_INVALID_IMAGE},
        // Data that ends before a strip the directory names is a failed
        // read of the input.
        {"strip past the end", [](auto& e) { find(e, 279)->values = {16}; }, KIT::ERROR_IO},
        {"strip offset past the end", [](auto& e) { find(e, 273)->values = {100000}; }, KIT::ERROR_IO},
        {"count that overflows", [](auto& e) { find(e, 279)->countOverride = 0xFFFFFFFF; }, KIT::ERROR_INVALID_IMAGE},
        {"huge width",
         [](auto& e) {
             *find(e, 256) = {256, LONG, {0x7FFFFFFF}};
         },
         KIT::ERROR_NO_MORE_HANDLES},
        {"photometric 7", [](auto& e) { find(e, 262)->values = {7}; }, KIT::ERROR_INVALID_IMAGE},
        {"bits per sample as LONG", [](auto& e) { find(e, 258)->type = LONG; }, KIT::ERROR_INVALID_IMAGE},
        {"unknown compression", [](auto& e) { find(e, 259)->values = {5}; }, KIT::ERROR_UNSUPPORTED_FORMAT},
        {"two-dimensional fax rows",
         [](auto& e) {
             e.push_back({292, LONG, {1}});
         },
         KIT::ERROR_UNSUPPORTED_FORMAT},
        {"four samples per pixel",
         [](auto& e) {
             e.push_back({277, SHORT, {4}});
         },
         KIT::ERROR_UNSUPPORTED_COLOR_DEPTH},
        {"fax coding of 8-bit pixels", [](auto& e) { find(e, 259)->values = {2}; }, KIT::ERROR_INVALID_IMAGE},
        {"palette without colour map", [](auto& e) { find(e, 262)->values = {3}; }, KIT::ERROR_INVALID_IMAGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Entry> entries = grayEntries();
        c.change(entries);
        EXPECT_EQ(errorCode([&] { load(tiff(entries, grayPixels)); }), c.code);
    }
    // A first directory beyond the data, and a header cut short: the input
    // ends before what the file names.
    Bytes file = tiff(grayEntries(), grayPixels);
    file[4] = 0xF0;
    EXPECT_EQ(errorCode([&] { load(file); }), KIT::ERROR_IO);
    EXPECT_EQ(errorCode([&] { load(Bytes{'I', 'I', 42, 0, 8}); }), KIT::ERROR_IO);
    // A strip of no bytes (found by fuzzing) cannot hold the image.
    std::vector<Entry> empty = grayEntries();
    find(empty, 279)->values = {0};
    EXPECT_EQ(errorCode([&] { load(tiff(empty, {})); }), KIT::ERROR_INVALID_IMAGE);
}

TEST(TiffReader, SeparateColourPlanesAreInterleaved) {
    // A 3 x 2 RGB image stored as a plane of reds, one of greens, one of blues.
    const Bytes planes{10, 11, 12, 13, 14, 15,  // red
                       20, 21, 22, 23, 24, 25,  // green
                       30, 31, 32, 33, 34, 35};  // blue
    // One strip per plane, then two (a row each), so each plane starts afresh.
    for (uint32_t rowsPerStrip : {2u, 1u}) {
        SCOPED_TRACE(rowsPerStrip);
        const uint32_t perPlane = 2 / rowsPerStrip, strips = 3 * perPlane, stripBytes = 3 * rowsPerStrip;
        std::vector<Entry> entries{
            {256, SHORT, {3}}, {257, SHORT, {2}},           {258, SHORT, {8, 8, 8}},
            {259, SHORT, {1}}, {262, SHORT, {2}},           {StripOffsetsTag, LONG, std::vector<uint32_t>(strips, 1)},
            {277, SHORT, {3}}, {278, LONG, {rowsPerStrip}}, {279, LONG, std::vector<uint32_t>(strips, stripBytes)},
            {284, SHORT, {2}}};
        const uint32_t pixelsAt = static_cast<uint32_t>(tiff(entries, planes).size() - planes.size());
        for (uint32_t i = 0; i < strips; ++i) find(entries, StripOffsetsTag)->values[i] = pixelsAt + i * stripBytes;
        const Ref<ImageData> img = load(tiff(entries, planes))[0];
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(img->palette->getRGB(img->getPixel(i % 3, i / 3)),
                      graphics::RGB(planes[i], planes[6 + i], planes[12 + i]))
                << i;
        // Planes without a strip for every part of them are damage.
        find(entries, StripOffsetsTag)->values.pop_back();
        find(entries, 279)->values.pop_back();
        EXPECT_EQ(errorCode([&] { load(tiff(entries, planes)); }), KIT::ERROR_INVALID_IMAGE);
    }
    // One sample per pixel is the same either way; an unknown layout is damage.
    std::vector<Entry> gray = grayEntries();
    gray.push_back({284, SHORT, {2}});
    EXPECT_EQ(load(tiff(gray, grayPixels))[0]->data, grayPixels);
    find(gray, 284)->values = {3};
    EXPECT_EQ(errorCode([&] { load(tiff(gray, grayPixels)); }), KIT::ERROR_INVALID_IMAGE);
}

namespace {

// A 3 x 2 RGB image of 7s in three planes, one strip each.
Bytes threePlanes() {
    const Bytes planes(18, 7);
    std::vector<Entry> entries{
        {256, SHORT, {3}}, {257, SHORT, {2}}, {258, SHORT, {8, 8, 8}},
        {259, SHORT, {1}}, {262, SHORT, {2}}, {StripOffsetsTag, LONG, std::vector<uint32_t>(3, 1)},
        {277, SHORT, {3}}, {278, LONG, {2}},  {279, LONG, std::vector<uint32_t>(3, 6)},
        {284, SHORT, {2}}};
    const uint32_t pixelsAt = static_cast<uint32_t>(tiff(entries, planes).size() - planes.size());
    for (uint32_t i = 0; i < 3; ++i) find(entries, StripOffsetsTag)->values[i] = pixelsAt + i * 6;
    return tiff(entries, planes);
}

}  // namespace

// Separate planes are decoded into a buffer as large as the image before
// they are interleaved: it counts with the image against the budget.
TEST(TiffReader, SeparatePlanesCountWithTheImage) {
    const Bytes file = threePlanes();
    const int64_t saved = FileFormat::maxImageBytes;
    FileFormat::maxImageBytes = 35;  // the image's 18 bytes, not twice
    EXPECT_EQ(errorCode([&] { load(file); }), KIT::ERROR_NO_MORE_HANDLES);
    FileFormat::maxImageBytes = 36;
    EXPECT_EQ(errorCode([&] { load(file); }), kNoError);
    FileFormat::maxImageBytes = saved;
}

// Progress listeners get the image being filled and may change it: the
// reader then writes only inside what the image holds. Here the listener
// shrinks the pixels before the planes are interleaved into them.
TEST(TiffReader, AListenerThatShrinksTheImageIsNotWrittenPast) {
    graphics::ImageLoader loader;
    loader.addListener([](const graphics::ImageLoaderEvent& e) { e.imageData->data = Bytes{0}; });
    const ImageList images = load(threePlanes(), &loader);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->data, Bytes{0});  // what the listener left
}

TEST(TiffReader, LeastSignificantBitFirstStripsAreReadInTheirOrder) {
    auto reversed = [](Bytes b) {
        for (uint8_t& v : b) {
            uint8_t r = 0;
            for (int bit = 0; bit < 8; ++bit) r = static_cast<uint8_t>(r << 1 | ((v >> bit) & 1));
            v = r;
        }
        return b;
    };
    // Rows of 8 pixels: white 8, then white 0 and black 8 (white is 0).
    const Bytes rows{0x00, 0xFF};
    struct Case {
        const char* what;
        uint32_t compression;
        Bytes stored;  // most significant bit first
        Bytes expected;
    };
    const Case cases[] = {
        {"uncompressed", 1, {0xB0, 0x01}, {0xB0, 0x01}},
        {"fax rows", 3,
         bits("10011"
              "00110101"
              "000101"),
         rows},
        {"byte-aligned fax rows", 2,
         bits("10011000"
              "00110101"
              "000101"),
         rows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Entry> entries{{256, SHORT, {8}},
                                   {257, SHORT, {2}},
                                   {258, SHORT, {1}},
                                   {259, SHORT, {c.compression}},
                                   {262, SHORT, {0}},
                                   {266, SHORT, {2}},
                                   {StripOffsetsTag, LONG, {0}},
                                   {278, LONG, {2}},
                                   {279, LONG, {static_cast<uint32_t>(c.stored.size())}}};
        EXPECT_EQ(load(tiff(entries, reversed(c.stored)))[0]->data, c.expected);
        // The usual order, named, reads the bytes as they are; an unknown order is damage.
        find(entries, 266)->values = {1};
        EXPECT_EQ(load(tiff(entries, c.stored))[0]->data, c.expected);
        find(entries, 266)->values = {0};
        EXPECT_EQ(errorCode([&] { load(tiff(entries, c.stored)); }), KIT::ERROR_INVALID_IMAGE);
    }
}

// A value asked for at an index whose bytes are not all in the array, the
// index near the largest size included, is invalid, never read past it.
TEST(TiffReader, ValuesPastTheirBytesAreInvalid) {
    const TIFFDirectory d(make<ImageData>(1, 1, 8, make<PaletteData>(std::vector<RGB>{RGB(0, 0, 0)})));
    const Bytes b{1, 2, 3, 4};
    EXPECT_EQ(d.toInt(b, 0, TiffType::Long), 0x04030201);
    EXPECT_EQ(d.toInt(b, 2, TiffType::Short), 0x0403);
    for (size_t index : {size_t{1}, size_t{4}, size_t{5}, SIZE_MAX - 1, SIZE_MAX})
        EXPECT_EQ(errorCode([&] { (void)d.toInt(b, index, TiffType::Long); }), KIT::ERROR_INVALID_IMAGE) << index;
    EXPECT_EQ(errorCode([&] { (void)d.toInt(b, SIZE_MAX - 1, TiffType::Short); }), KIT::ERROR_INVALID_IMAGE);
}

// A stream that answers more bytes than it was asked for once the reads
// grow (the format test's small look passes): the decode reports a failed
// read instead of taking the count and reading past what was fetched.
TEST(TiffReader, AStreamThatAnswersMoreThanAskedIsAFailedRead) {
    struct Overcounting final : kithelper::InputStream {
        explicit Overcounting(Bytes d) : data(std::move(d)) {}
        int read() override { return at < data.size() ? data[at++] : -1; }
        int readRange(std::span<uint8_t> b, int offset, int length) override {
            if (at >= data.size()) return -1;
            const size_t n = std::min(static_cast<size_t>(length), data.size() - at);
            std::copy_n(data.begin() + static_cast<ptrdiff_t>(at), n, b.begin() + offset);
            at += n;
            return static_cast<int>(n) + (length >= 1000 ? 9000 : 0);
        }
        Bytes data;
        size_t at = 0;
    };
    Bytes file = tiff(grayEntries(), grayPixels);
    file.resize(30000, 0);
    graphics::ImageLoader loader;
    EXPECT_EQ(errorCode([&] { FileFormat::load(make<Overcounting>(file), &loader); }), KIT::ERROR_IO);
}

TEST(TiffReader, PackBitsStripsAndTheirKnownAnswers) {
    struct Case {
        Bytes src;
        size_t destSize;
        Bytes expected;
    };
    const Case cases[] = {
        {{0xFD, 7}, 8, {7, 7, 7, 7}},  // -3: the next byte four times
        {{0x80, 0x01, 4, 5}, 8, {4, 5}},  // -128: nothing, the next header follows
        {{0x02, 1, 2, 3, 0xFF, 9}, 8, {1, 2, 3, 9, 9}},  // a literal run, then -1
        {{0x81, 5}, 3, {5, 5, 5}},  // a run of 128 stops at the end of the buffer
        {{0x05, 1, 2}, 8, {1, 2}},  // a literal cut short by the data
    };
    for (const auto& c : cases) {
        Bytes dest(c.destSize, 0);
        const int n = TIFFDirectory::decodePackBits(c.src, dest, 0);
        EXPECT_EQ(Bytes(dest.begin(), dest.begin() + n), c.expected);
    }
    // Through a file: a PackBits strip of the gray image.
    std::vector<Entry> entries = grayEntries(32773);
    const Bytes packed{0xFC, 0, 7, 10, 20, 30, 40, 50, 60, 70, 80};  // five 0s, then eight literals
    find(entries, 279)->values = {static_cast<uint32_t>(packed.size())};
    Ref<ImageData> img = load(tiff(entries, packed))[0];
    EXPECT_EQ(img->data, (Bytes{0, 0, 0, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 0, 0}));
}

TEST(TiffModifiedHuffman, RunsRowsAndKnownAnswers) {
    struct Case {
        const char* what;
        std::string code;
        int width, rows;
        TIFFModifiedHuffmanCodec::RowStart start;
        Bytes expected;
    };
    using RS = TIFFModifiedHuffmanCodec::RowStart;
    const std::string white2000 =
        "000000010010"
        "101010";  // 1984 + 16
    const Case cases[] = {
        {"white 8", "10011", 8, 1, RS::Packed, {0x00}},
        {"white 0, black 8",
         "00110101"
         "000101",
         8,
         1,
         RS::Packed,
         {0xFF}},
        {"white 2000 then black 1", white2000 + "010", 2001, 1, RS::Packed,
         [] {
             Bytes b(251, 0);
             b[250] = 0x80;
             return b;
         }()},
        {"rows of 10 take two bytes",
         "00111"
         "00110101"
         "0000100",
         10,
         2,
         RS::Packed,
         {0, 0, 0xFF, 0xC0}},
        {"end of line mid-strip is passed over",
         "000000000001"
         "10011"
         "000000000001"
         "00110101"
         "000101",
         8,
         2,
         RS::Packed,
         {0x00, 0xFF}},
        {"end of line on the last byte ends the strip",
         "10011"
         "000000000001",
         8,
         5,
         RS::Packed,
         {0x00}},
        // The end of line ends in the last byte, yet a row of one pixel
        // (white 1) follows it in that byte.
        {"end of line with a row behind it in the last byte",
         "000111"
         "000000000001"
         "000111",
         1,
         2,
         RS::Packed,
         {0x00, 0x00}},
        {"byte-aligned rows",
         "10011000"
         "00110101"
         "000101",
         8,
         2,
         RS::ByteAligned,
         {0x00, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes dest(c.expected.size(), 0);  // padding bits keep what was there
        TIFFModifiedHuffmanCodec codec;
        const int n = codec.decode(bits(c.code), dest, 0, c.width, c.rows, c.start);
        EXPECT_EQ(n, static_cast<int>(c.expected.size()));  // every row was decoded
        EXPECT_EQ(dest, c.expected);
    }
    // A pattern matching no code, and a strip that ends inside a row.
    for (const std::string& code : {std::string("0000000000000000"), std::string("10011")}) {
        Bytes dest(13, 0);
        TIFFModifiedHuffmanCodec codec;
        EXPECT_EQ(errorCode([&] { (void)codec.decode(bits(code), dest, 0, 100, 1); }), KIT::ERROR_INVALID_IMAGE)
            << code;
    }
    // Runs far longer than the buffer stop at its end.
    Bytes dest(1, 0);
    TIFFModifiedHuffmanCodec codec;
    EXPECT_EQ(codec.decode(bits("00110101"
                                "0000001100101"
                                "0000110111"),
                           dest, 0, 8, 1),
              1);
    EXPECT_EQ(dest, Bytes{0xFF});
}

TEST(TiffWriter, ImagesReadBackWithTheirPixels) {
    auto gray = [](int n) {
        std::vector<graphics::RGB> c;
        for (int i = 0; i < n; ++i) c.emplace_back(i * 255 / (n - 1), i * 7 % 256, 255 - i * 255 / (n - 1));
        return make<PaletteData>(std::move(c));
    };
    auto image = [](int w, int h, int depth, Ref<PaletteData> p) {
        auto img = ImageData::createFull({.width = w, .height = h, .depth = depth, .palette = p, .scanlinePad = 1});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img->setPixel(x, y,
                              depth == 24 ? (x * 40 & 0xFF) << 16 | (y * 30 & 0xFF) << 8 | ((x + y) * 9 & 0xFF)
                                          : (x * 7 + y * 3) % (1 << depth));
        return img;
    };
    auto blackWhite = make<PaletteData>(std::vector<graphics::RGB>{{0, 0, 0}, {255, 255, 255}});
    auto whiteBlack = make<PaletteData>(std::vector<graphics::RGB>{{255, 255, 255}, {0, 0, 0}});
    // Blue in the high byte: the file still gets red, green, blue.
    auto bgr = make<PaletteData>(0xFF, 0xFF00, 0xFF0000);
    for (const auto& img : {image(17, 5, 1, blackWhite), image(7, 3, 1, whiteBlack), image(9, 4, 4, gray(16)),
                            image(333, 7, 8, gray(256)), image(13, 6, 24, make<PaletteData>(0xFF0000, 0xFF00, 0xFF)),
                            image(13, 6, 24, bgr)}) {
        SCOPED_TRACE(testing::Message() << img->width << " x " << img->height << " depth " << img->depth);
        const Bytes file = save({img}, ImageData::IMAGE_TIFF);
        EXPECT_EQ(toRgba(*load(file)[0]), toRgba(*img));
    }
    const auto rgb = image(2, 1, 24, bgr);
    rgb->setPixel(0, 0, 0x030201);  // red 1, green 2, blue 3
    const Bytes file = save({rgb}, ImageData::IMAGE_TIFF);
    EXPECT_EQ(Bytes(file.end() - 6, file.end() - 3), (Bytes{1, 2, 3}));
}

TEST(TiffWriter, StripLayoutAndRefusals) {
    // 3000 x 10 RGB: rows of 9000 bytes, one per strip, with strip arrays.
    auto wide = TIFFDirectory::computeStrips(9000, 10, 90000, 8192, 14 + 12 * 11, 22);
    EXPECT_EQ(wide.rowsPerStrip, 1);
    ASSERT_EQ(wide.offsets.size(), 10u);
    EXPECT_EQ(wide.offsets[0], 14 + 12 * 11 + 22 + 80);
    EXPECT_EQ(wide.offsets[1] - wide.offsets[0], 9000);
    // 100 x 10 RGB: one strip of 3000 bytes, given in the entries themselves.
    auto small = TIFFDirectory::computeStrips(300, 10, 3000, 8192, 14 + 12 * 11, 22);
    EXPECT_EQ(small.rowsPerStrip, 10);
    ASSERT_EQ(small.offsets.size(), 1u);
    EXPECT_EQ(small.byteCounts[0], 3000);
    // A last strip shorter than the others.
    auto cut = TIFFDirectory::computeStrips(100, 250, 25000, 8192, 100, 16);
    EXPECT_EQ(cut.rowsPerStrip, 62);
    ASSERT_EQ(cut.byteCounts.size(), 5u);
    EXPECT_EQ(cut.byteCounts.back(), 25000 - 4 * 6200);
    auto big = ImageData::createFull({.width = 3000,
                                      .height = 10,
                                      .depth = 24,
                                      .palette = make<PaletteData>(0xFF0000, 0xFF00, 0xFF),
                                      .scanlinePad = 1});
    EXPECT_EQ(toRgba(*load(save({big}, ImageData::IMAGE_TIFF))[0]), toRgba(*big));

    std::vector<graphics::RGB> fifteen(15, graphics::RGB(1, 2, 3));
    auto four = ImageData::createFull(
        {.width = 4, .height = 4, .depth = 4, .palette = make<PaletteData>(fifteen), .scanlinePad = 1});
    EXPECT_EQ(errorCode([&] { save({four}, ImageData::IMAGE_TIFF); }), KIT::ERROR_UNSUPPORTED_FORMAT);
    auto padded = ImageData::createFull(
        {.width = 3, .height = 2, .depth = 24, .palette = make<PaletteData>(0xFF0000, 0xFF00, 0xFF), .scanlinePad = 4});
    EXPECT_EQ(errorCode([&] { save({padded}, ImageData::IMAGE_TIFF); }), KIT::ERROR_UNSUPPORTED_FORMAT);
    auto grayBilevel =
        ImageData::createFull({.width = 3,
                               .height = 2,
                               .depth = 1,
                               .palette = make<PaletteData>(std::vector<graphics::RGB>{{0, 0, 0}, {128, 128, 128}}),
                               .scanlinePad = 1});
    EXPECT_EQ(errorCode([&] { save({grayBilevel}, ImageData::IMAGE_TIFF); }), KIT::ERROR_UNSUPPORTED_FORMAT);
}
