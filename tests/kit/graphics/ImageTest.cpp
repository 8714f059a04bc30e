// Images under Wine: made from sizes, image data, masks and other images,
// and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/KitErrors.h"
#include "TestDevice.h"
#include "kit/graphics/BitmapInfo.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/graphics/Image.h"

using namespace kit::graphics;
using kit::KIT;
using kit::make;
using kit::Ref;
using testing_support::ScreenDevice;

namespace {

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceData options;  // untracked: the tests dispose what they make anyway
        device = ScreenDevice::open(&options);
    }
    void TearDown() override { device->dispose(); }

    Ref<ScreenDevice> device;
};

Ref<PaletteData> indexedPalette(int depth) {
    std::vector<RGB> colors;
    int n = 1 << depth;
    for (int i = 0; i < n; ++i) colors.emplace_back((i * 37) & 255, (i * 91) & 255, (i * 53) & 255);
    return make<PaletteData>(colors);
}

// A pattern whose every pixel differs from its neighbours.
Ref<ImageData> patterned(int w, int h, int depth, Ref<PaletteData> palette) {
    auto data = make<ImageData>(w, h, depth, palette);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
            uint32_t v = seed >> 8;
            if (depth < 32) v &= (1u << depth) - 1;
            data->setPixel(x, y, static_cast<int>(v));
        }
    return data;
}

RGB colorAt(const ImageData& d, int x, int y) { return d.palette->getRGB(d.getPixel(x, y)); }

// Whether every pixel shows the same colour, with the precision of the
// narrower format (`bits` per channel).
void expectSameColors(const ImageData& a, const ImageData& b, int bits) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    int drop = 8 - bits;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            RGB p = colorAt(a, x, y), q = colorAt(b, x, y);
            ASSERT_EQ(p.red >> drop, q.red >> drop) << x << "," << y;
            ASSERT_EQ(p.green >> drop, q.green >> drop) << x << "," << y;
            ASSERT_EQ(p.blue >> drop, q.blue >> drop) << x << "," << y;
        }
}

}  // namespace

TEST_F(ImageTest, BlankImages) {
    EXPECT_KIT_ERROR(Image::withSize(device.get(), 0, 10), KIT::ERROR_ARGUMENT_NOT_VALID);
    auto image = Image::withSize(device.get(), 16, 16);
    EXPECT_EQ(image->type, Image::BITMAP);
    EXPECT_EQ(image->getBounds(), kit::graphics::Rectangle(0, 0, 16, 16));
    auto data = image->getImageData();
    EXPECT_EQ(data->depth, device->getDepth());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(colorAt(*data, x, y), RGB(255, 255, 255));
    image->dispose();
    EXPECT_EQ(image->toString(), "Image {*DISPOSED*}");
    EXPECT_KIT_ERROR(image->getBounds(), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(image->getImageData(), KIT::ERROR_GRAPHIC_DISPOSED);
}

TEST_F(ImageTest, RoundTripsAtEveryDepth) {
    struct Case {
        int depth;
        Ref<PaletteData> palette;
        int bits;
        int readDepth;
    };
    Case cases[] = {
        {1, indexedPalette(1), 8, 1},
        {2, indexedPalette(2), 8, 4},
        {4, indexedPalette(4), 8, 4},
        {8, indexedPalette(8), 8, 8},
        {8, make<PaletteData>(0xE0, 0x1C, 0x03), 2, 16},
        {16, make<PaletteData>(0x7C00, 0x3E0, 0x1F), 5, 16},
        {16, make<PaletteData>(0xF800, 0x7E0, 0x1F), 5, 16},
        {24, make<PaletteData>(0xFF0000, 0xFF00, 0xFF), 8, 24},
        {24, make<PaletteData>(0xFF, 0xFF00, 0xFF0000), 8, 24},
        {32, make<PaletteData>(0xFF00, 0xFF0000, static_cast<int>(0xFF000000u)), 8, 32},
        {32, make<PaletteData>(0xFF0000, 0xFF00, 0xFF), 8, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        // Width 7: rows that need padding at every depth.
        auto data = patterned(7, 5, c.depth, c.palette);
        auto image = Image::fromImageData(device.get(), data);
        EXPECT_EQ(image->type, Image::BITMAP);
        auto back = image->getImageData();
        EXPECT_EQ(back->depth, c.readDepth);
        EXPECT_EQ(back->scanlinePad, 4);
        expectSameColors(*data, *back, c.bits);
        if (c.depth == 2) {
            // Widened to 4 bits, the indexes themselves are kept.
            for (int x = 0; x < 7; ++x) EXPECT_EQ(back->getPixel(x, 2), data->getPixel(x, 2));
        }
        image->dispose();
    }
}

TEST_F(ImageTest, RowsOfAnyPadAndTransparency) {
    // Pad 1 at width 3: re-padded; pad 8 at width 1: rows longer than the DIB's.
    for (int pad : {1, 2, 8}) {
        auto gray = indexedPalette(8);
        std::vector<uint8_t> rows(static_cast<size_t>(((3 + pad - 1) / pad) * pad * 2));
        auto data = make<ImageData>(3, 2, 8, gray, pad, rows);
        for (int i = 0; i < 6; ++i) data->setPixel(i % 3, i / 3, 10 + i);
        auto image = Image::fromImageData(device.get(), data);
        auto back = image->getImageData();
        for (int i = 0; i < 6; ++i) EXPECT_EQ(back->getPixel(i % 3, i / 3), 10 + i) << pad;
        image->dispose();
    }
    // Data longer than the rows need is accepted whole, and only the rows
    // the DIB section holds are copied into it.
    auto longer = make<ImageData>(5, 3, 8, indexedPalette(8), 4, std::vector<uint8_t>(8 * 3 * 50, 9));
    auto fromLonger = Image::fromImageData(device.get(), longer);
    EXPECT_EQ(fromLonger->getImageData()->data, std::vector<uint8_t>(8 * 3, 9));
    fromLonger->dispose();

    // A transparent pure red converts with the pixels; the background reads it.
    auto data = make<ImageData>(2, 1, 24, make<PaletteData>(0xFF0000, 0xFF00, 0xFF));
    data->setPixel(0, 0, 0xFF0000);
    data->transparentPixel = 0xFF0000;
    auto image = Image::fromImageData(device.get(), data);
    EXPECT_EQ(image->transparentPixel, 0xFF);
    auto background = image->getBackground();
    ASSERT_TRUE(background);
    EXPECT_EQ(background->getRGB(), RGB(255, 0, 0));
    EXPECT_EQ(image->getImageData()->transparentPixel, 0xFF);
    image->dispose();

    auto alpha = make<ImageData>(2, 2, 24, make<PaletteData>(0xFF, 0xFF00, 0xFF0000));
    alpha->alphaData = {1, 2, 3, 4};
    auto withAlpha = Image::fromImageData(device.get(), alpha);
    EXPECT_EQ(withAlpha->alphaData, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(withAlpha->getImageData()->alphaData, withAlpha->alphaData);
    EXPECT_FALSE(withAlpha->getBackground());
    withAlpha->dispose();
    alpha->alphaData.resize(3);  // shorter than the pixels: refused, not read past
    EXPECT_KIT_ERROR(Image::fromImageData(device.get(), alpha), KIT::ERROR_ARGUMENT_NOT_VALID);

    auto twelve = make<ImageData>(2, 2, 16, make<PaletteData>(0xF00, 0xF0, 0xF));
    twelve->depth = 12;
    EXPECT_KIT_ERROR(Image::fromImageData(device.get(), twelve), KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
    EXPECT_KIT_ERROR(Image::fromImageData(device.get(), nullptr), KIT::ERROR_ARGUMENT_NULL);
}

// Data the system cannot take as it is: refused before anything reads past
// its arrays, and an image refused its data is left without a handle.
TEST_F(ImageTest, RefusedDataLeavesTheImageWithoutAHandle) {
    auto shortAlpha = make<ImageData>(2, 2, 24, make<PaletteData>(0xFF, 0xFF00, 0xFF0000));
    shortAlpha->alphaData = {1, 2, 3};
    auto shortMask = make<ImageData>(32, 32, 8, indexedPalette(8));
    shortMask->maskPad = 2;  // the pad the icon's mask is made with: not re-padded
    shortMask->maskData = {0xFF};
    for (const auto& data : {shortAlpha, shortMask}) {
        SCOPED_TRACE(data->maskData.empty() ? "alpha shorter than the pixels" : "mask shorter than its rows");
        auto image = Image::createFromHandle(device.get(), Image::BITMAP, nullptr);
        EXPECT_KIT_ERROR(Image::createHandleFromImageData(device.get(), image.get(), data),
                         KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_EQ(image->handle, nullptr);
    }
    // A record whose palette was taken away has no colours to show.
    auto bare = make<ImageData>(2, 2, 8, indexedPalette(8));
    bare->palette = nullptr;
    auto image = Image::createFromHandle(device.get(), Image::BITMAP, nullptr);
    EXPECT_KIT_ERROR(Image::createHandleFromImageData(device.get(), image.get(), bare), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_EQ(image->handle, nullptr);
    EXPECT_KIT_ERROR(Image::fromImageData(device.get(), bare), KIT::ERROR_ARGUMENT_NULL);
    auto mask = make<ImageData>(2, 2, 1, ImageData::createMonochromePalette());
    EXPECT_KIT_ERROR(Image::withMask(device.get(), bare, mask), KIT::ERROR_ARGUMENT_NULL);
}

// The system reads 2^depth colours when the header counts none: an indexed
// palette without colours is shown black, not from whatever follows it.
TEST_F(ImageTest, PaletteWithoutColoursGivesATableTheSystemCanRead) {
    for (int depth : {1, 4, 8}) {
        SCOPED_TRACE(depth);
        auto data = make<ImageData>(3, 2, depth, make<PaletteData>(std::vector<RGB>{}));
        data->setPixel(2, 1, 1);
        BitmapInfo info = BitmapInfo::forImageData(*data);
        const size_t read = info.header().biClrUsed != 0 ? info.header().biClrUsed : size_t{1} << depth;
        ASSERT_GE(info.colorCount(), read);
        for (size_t i = 0; i < read; ++i)
            EXPECT_EQ(info.colors()[i].rgbRed | info.colors()[i].rgbGreen | info.colors()[i].rgbBlue, 0) << i;
        auto image = Image::fromImageData(device.get(), data);
        EXPECT_EQ(image->getImageData()->getPixel(2, 1), 1);
        image->dispose();
    }
}

TEST_F(ImageTest, MaskedDataBecomesAnIcon) {
    auto data = patterned(16, 16, 4, indexedPalette(4));
    std::vector<uint8_t> mask(16 * 2);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(i * 29 + 7);
    data->maskData = mask;
    data->maskPad = 2;
    auto icon = Image::fromImageData(device.get(), data);
    EXPECT_EQ(icon->type, Image::ICON);
    EXPECT_EQ(icon->getBounds(), kit::graphics::Rectangle(0, 0, 16, 16));
    auto back = icon->getImageData();
    EXPECT_EQ(back->maskPad, 2);
    EXPECT_EQ(back->maskData, mask);
    // Opaque pixels keep their colours.
    auto opaque = data->getTransparencyMask();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (opaque->getPixel(x, y)) {
                ASSERT_EQ(colorAt(*back, x, y), colorAt(*data, x, y));
            }

    auto copy = Image::fromImage(device.get(), icon.get(), Image::IMAGE_COPY);
    EXPECT_EQ(copy->type, Image::ICON);
    EXPECT_EQ(copy->getBounds(), icon->getBounds());
    icon->dispose();
    EXPECT_EQ(copy->getImageData()->maskData, mask);  // shares nothing with the source
    copy->dispose();

    // An icon from a source and a separate mask: masked pixels become black.
    auto source = patterned(8, 8, 8, indexedPalette(8));
    auto maskData = make<ImageData>(8, 8, 1, ImageData::createMonochromePalette());
    for (int x = 0; x < 8; ++x) maskData->setPixel(x, 0, 1);
    auto made = Image::withMask(device.get(), source, maskData);
    EXPECT_EQ(made->type, Image::ICON);
    made->dispose();
    // The masked pixels take a black index: appended to a palette with room,
    // the transparent entry (the palette grown to reach it), or none when a
    // full palette lacks black, which keeps the pixels as they were.
    struct BlackCase {
        int colors;
        int transparent;
        bool black;
    };
    for (BlackCase c : {BlackCase{15, -1, true}, BlackCase{16, -1, false}, BlackCase{4, 9, true}}) {
        SCOPED_TRACE(c.colors);
        std::vector<RGB> colors;
        for (int i = 0; i < c.colors; ++i) colors.emplace_back(248, i * 16, 96);
        auto src = make<ImageData>(4, 4, 4, make<PaletteData>(colors));
        for (int i = 0; i < 16; ++i) src->setPixel(i % 4, i / 4, i % c.colors);
        src->transparentPixel = c.transparent;
        auto m = make<ImageData>(4, 4, 1, ImageData::createMonochromePalette());
        m->setPixel(0, 0, 1);
        auto icon4 = Image::withMask(device.get(), src, m);
        auto back4 = icon4->getImageData();
        EXPECT_EQ(colorAt(*back4, 0, 0), colors[0]);
        EXPECT_EQ(colorAt(*back4, 1, 0), c.black ? RGB(0, 0, 0) : colors[1]);
        icon4->dispose();
    }
    auto small = make<ImageData>(4, 8, 1, ImageData::createMonochromePalette());
    EXPECT_KIT_ERROR(Image::withMask(device.get(), source, small), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(Image::withMask(device.get(), nullptr, small), KIT::ERROR_ARGUMENT_NULL);
}

TEST_F(ImageTest, CopiesAndVariants) {
    auto data = patterned(6, 4, 24, make<PaletteData>(0xFF, 0xFF00, 0xFF0000));
    data->setPixel(0, 0, 0x000000);
    data->setPixel(1, 0, 0xFFFFFF);
    auto image = Image::fromImageData(device.get(), data);

    auto copy = Image::fromImage(device.get(), image.get(), Image::IMAGE_COPY);
    EXPECT_EQ(copy->getImageData()->depth, 24);
    expectSameColors(*image->getImageData(), *copy->getImageData(), 8);
    image->dispose();
    EXPECT_FALSE(copy->isDisposed());
    EXPECT_KIT_ERROR(Image::fromImage(device.get(), image.get(), Image::IMAGE_COPY), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(Image::fromImage(device.get(), copy.get(), 3), KIT::ERROR_ARGUMENT_NOT_VALID);

    auto disabled = Image::fromImage(device.get(), copy.get(), Image::IMAGE_DISABLE);
    auto d = disabled->getImageData();
    EXPECT_EQ(d->depth, 8);
    EXPECT_EQ(d->getPixel(0, 0), 1);  // black: the shadow index
    EXPECT_EQ(d->getPixel(1, 0), 2);  // white: the face index
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_LE(d->getPixel(x, y), 2);

    auto gray = Image::fromImage(device.get(), copy.get(), Image::IMAGE_GRAY);
    auto g = gray->getImageData();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            RGB c = colorAt(*g, x, y);
            EXPECT_EQ(c.red, c.green);
            EXPECT_EQ(c.green, c.blue);
        }
    RGB source = colorAt(*data, 3, 2);
    EXPECT_EQ(colorAt(*g, 3, 2).red, (2 * source.red + 5 * source.green + source.blue) >> 3);

    // The gray look of an indexed image keeps depth and indexes.
    auto indexed = patterned(5, 3, 4, indexedPalette(4));
    indexed->transparentPixel = 3;
    auto indexedImage = Image::fromImageData(device.get(), indexed);
    auto grayIndexed = Image::fromImage(device.get(), indexedImage.get(), Image::IMAGE_GRAY);
    auto gi = grayIndexed->getImageData();
    EXPECT_EQ(gi->depth, 4);
    EXPECT_EQ(gi->getPixel(2, 1), indexed->getPixel(2, 1));
    EXPECT_EQ(gi->palette->getRGB(3), indexed->palette->getRGB(3));

    auto disabledIndexed = Image::fromImage(device.get(), indexedImage.get(), Image::IMAGE_DISABLE);
    EXPECT_EQ(disabledIndexed->transparentPixel, 0);

    // A direct image with a transparent pixel: red (255) is transparent, so
    // the background is red; the disabled look leaves it at index 0, the
    // gray look writes it as 254 and moves a gray of 254 to 255.
    auto keyed = patterned(6, 4, 24, make<PaletteData>(0xFF, 0xFF00, 0xFF0000));
    keyed->setPixel(0, 0, 0x0000FF);
    keyed->setPixel(1, 0, 0x000000);
    keyed->setPixel(2, 0, 0xFEFEFE);
    keyed->transparentPixel = 0x0000FF;
    auto keyedImage = Image::fromImageData(device.get(), keyed);
    EXPECT_EQ(keyedImage->getBackground()->getRGB(), RGB(255, 0, 0));
    auto keyedDisabled = Image::fromImage(device.get(), keyedImage.get(), Image::IMAGE_DISABLE);
    auto kd = keyedDisabled->getImageData();
    EXPECT_EQ(kd->transparentPixel, 0);
    EXPECT_EQ(kd->getPixel(0, 0), 0);
    EXPECT_EQ(kd->getPixel(1, 0), 1);
    auto keyedGray = Image::fromImage(device.get(), keyedImage.get(), Image::IMAGE_GRAY);
    EXPECT_EQ(keyedGray->transparentPixel, 254);
    auto kg = keyedGray->getImageData();
    EXPECT_EQ(kg->getPixel(0, 0), 254);
    EXPECT_EQ(kg->getPixel(1, 0), 0);
    EXPECT_EQ(kg->getPixel(2, 0), 255);

    for (auto& i :
         {copy, disabled, gray, indexedImage, grayIndexed, disabledIndexed, keyedImage, keyedDisabled, keyedGray})
        i->dispose();
}

TEST_F(ImageTest, HandlesEqualityAndDrawing) {
    auto blank = Image::withSize(device.get(), 4, 4);
    auto a = Image::createFromHandle(device.get(), Image::BITMAP, blank->handle);
    auto b = Image::createFromHandle(device.get(), Image::BITMAP, blank->handle);
    EXPECT_TRUE(a->opEquals(b.get()));
    EXPECT_EQ(a->toHash(), b->toHash());
    EXPECT_FALSE(a->opEquals(device.get()));

    GCData data;
    HDC hdc = blank->internalNewGC(&data);
    ASSERT_NE(hdc, nullptr);
    EXPECT_EQ(data.image, blank.get());
    EXPECT_EQ(data.style & GCData::LEFT_TO_RIGHT, GCData::LEFT_TO_RIGHT);
    EXPECT_EQ(data.font.get(), device->systemFont.get());
    blank->internalDisposeGC(hdc, &data);
    blank->dispose();
}

TEST_F(ImageTest, MonochromeIconsAndBackgrounds) {
    // A monochrome icon: AND mask over XOR pixels in one bitmap.
    std::vector<BYTE> andBits(2 * 16, 0x00), xorBits(2 * 16, 0x00);
    andBits[0] = 0x80;  // pixel (0, 0) transparent
    xorBits[2] = 0xFF;  // row 1: eight white pixels
    HICON handle = CreateIcon(GetModuleHandleW(nullptr), 16, 16, 1, 1, andBits.data(), xorBits.data());
    ASSERT_NE(handle, nullptr);
    auto icon = Image::createFromHandle(device.get(), Image::ICON, handle);
    EXPECT_EQ(icon->getBounds(), kit::graphics::Rectangle(0, 0, 16, 16));
    auto data = icon->getImageData();
    EXPECT_EQ(data->depth, 1);
    EXPECT_EQ(data->height, 16);
    EXPECT_EQ(data->maskPad, 2);
    ASSERT_EQ(data->maskData.size(), 32u);
    EXPECT_EQ(data->palette->getRGB(data->getPixel(3, 1)), RGB(255, 255, 255));
    EXPECT_EQ(data->palette->getRGB(data->getPixel(3, 2)), RGB(0, 0, 0));
    auto opaque = data->getTransparencyMask();
    EXPECT_EQ(opaque->getPixel(0, 0), 0);
    EXPECT_EQ(opaque->getPixel(1, 0), 1);
    EXPECT_EQ(opaque->getPixel(0, 1), 1);
    icon->dispose();

    // The background of an indexed bitmap is its transparent entry; setting
    // it rewrites that entry.
    auto indexed = patterned(4, 4, 8, indexedPalette(8));
    indexed->transparentPixel = 7;
    auto image = Image::fromImageData(device.get(), indexed);
    EXPECT_EQ(image->getBackground()->getRGB(), indexed->palette->getRGB(7));
    auto blue = device->getSystemColor(9);
    image->setBackground(blue.get());
    EXPECT_EQ(image->getBackground()->getRGB(), RGB(0, 0, 255));
    EXPECT_EQ(image->getImageData()->palette->getRGB(7), RGB(0, 0, 255));
    EXPECT_KIT_ERROR(image->setBackground(nullptr), KIT::ERROR_ARGUMENT_NULL);
    blue->dispose();
    EXPECT_KIT_ERROR(image->setBackground(blue.get()), KIT::ERROR_ARGUMENT_NOT_VALID);
    image->dispose();
    EXPECT_KIT_ERROR(image->getBackground(), KIT::ERROR_GRAPHIC_DISPOSED);
}

// DIB sections made elsewhere, read back: the usual bottom-up kind keeps its
// last row first, and a bit-field section says where its colours are.
TEST_F(ImageTest, DibSectionsOfOtherMakersReadBackAsTheyLook) {
    struct Header {
        BITMAPINFOHEADER h;
        DWORD masks[3];
    };
    const auto section = [](int width, int height, int depth, DWORD compression, const std::vector<DWORD>& masks,
                            void** bits) {
        Header info{};
        info.h.biSize = sizeof(BITMAPINFOHEADER);
        info.h.biWidth = width;
        info.h.biHeight = height;
        info.h.biPlanes = 1;
        info.h.biBitCount = static_cast<WORD>(depth);
        info.h.biCompression = compression;
        std::copy(masks.begin(), masks.end(), info.masks);
        return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
    };

    // 24 bits, 2 x 2, bottom-up: the first row in memory is the bottom one, red.
    void* bits = nullptr;
    HBITMAP bottomUp = section(2, 2, 24, BI_RGB, {}, &bits);
    ASSERT_NE(bottomUp, nullptr);
    auto* rows = static_cast<uint8_t*>(bits);  // rows of 8 bytes: 6 of pixels, 2 of padding
    const uint8_t red[3] = {0, 0, 255}, blue[3] = {255, 0, 0};  // blue, green, red
    for (int x = 0; x < 2; ++x) {
        std::copy(red, red + 3, rows + 3 * x);
        std::copy(blue, blue + 3, rows + 8 + 3 * x);
    }
    auto image = Image::createFromHandle(device.get(), Image::BITMAP, bottomUp);
    auto data = image->getImageData();
    EXPECT_EQ(colorAt(*data, 0, 0), RGB(0, 0, 255)) << "the top row";
    EXPECT_EQ(colorAt(*data, 1, 1), RGB(255, 0, 0)) << "the bottom row";
    image->dispose();

    // Bit fields in a top-down row, red then green: 16 bits in five, six and
    // five bits, and 32 bits with red in the first byte.
    struct Case {
        int depth;
        std::vector<DWORD> masks;
        std::vector<uint8_t> pixels;
    };
    const Case cases[] = {
        {16, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0xE0, 0x07}},
        {32, {0xFF, 0xFF00, 0xFF0000}, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        HBITMAP fields = section(2, -1, c.depth, BI_BITFIELDS, c.masks, &bits);
        ASSERT_NE(fields, nullptr);
        std::copy(c.pixels.begin(), c.pixels.end(), static_cast<uint8_t*>(bits));
        auto read = Image::createFromHandle(device.get(), Image::BITMAP, fields);
        auto pixels = read->getImageData();
        const RGB first = colorAt(*pixels, 0, 0), second = colorAt(*pixels, 1, 0);
        EXPECT_GE(first.red, 0xF8);
        EXPECT_EQ(first.green, 0);
        EXPECT_EQ(first.blue, 0);
        EXPECT_EQ(second.red, 0);
        EXPECT_GE(second.green, 0xF8);  // the 16-bit layout of image data keeps five bits of it
        EXPECT_EQ(second.blue, 0);
        read->dispose();
    }
}

TEST_F(ImageTest, DibCopyOfABitmapHasItsPixels) {
    using kit::internal::win32::MemoryDC;
    using kit::internal::win32::Selection;
    auto image = Image::fromImageData(device.get(), patterned(5, 3, 24, make<PaletteData>(0xFF, 0xFF00, 0xFF0000)));
    kit::internal::win32::ScreenDC screen;
    const auto dib = image->convertToDIB(screen.get(), static_cast<HBITMAP>(image->handle), 5, 3);
    DIBSECTION section{};
    ASSERT_EQ(GetObjectW(dib.get(), sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidth, 5);
    EXPECT_EQ(section.dsBm.bmHeight, 3);
    {
        MemoryDC source(screen.get()), copy(screen.get());
        Selection selectSource(source.get(), image->handle), selectCopy(copy.get(), dib.get());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(GetPixel(copy.get(), x, y), GetPixel(source.get(), x, y)) << x << ", " << y;
    }
    image->dispose();
}

// A bitmap sits in one device context at a time: while a graphics context
// draws into an image, the image's own reads borrow the bitmap from it and
// give it back.
TEST_F(ImageTest, AnImageBeingDrawnIntoReadsAsItLooks) {
    auto image = Image::withSize(device.get(), 6, 4);
    auto gc = GC::create(image.get());
    auto red = Color::create(device.get(), 255, 0, 0);
    auto blue = Color::create(device.get(), 0, 0, 255);
    gc->setBackground(red.get());
    gc->fillRectangle(0, 0, 6, 4);

    auto copy = Image::fromImage(device.get(), image.get(), Image::IMAGE_COPY);
    EXPECT_EQ(colorAt(*copy->getImageData(), 2, 2), RGB(255, 0, 0));
    auto gray = Image::fromImage(device.get(), image.get(), Image::IMAGE_GRAY);
    EXPECT_EQ(colorAt(*gray->getImageData(), 2, 2), RGB(63, 63, 63));  // (2 x 255) >> 3
    EXPECT_EQ(colorAt(*image->getImageData(), 2, 2), RGB(255, 0, 0));
    // The context still draws into the image afterwards.
    gc->setBackground(blue.get());
    gc->fillRectangle(0, 0, 1, 1);
    gc->dispose();
    auto after = image->getImageData();
    EXPECT_EQ(colorAt(*after, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(colorAt(*after, 1, 0), RGB(255, 0, 0));

    auto indexed = patterned(4, 4, 8, indexedPalette(8));
    indexed->transparentPixel = 7;
    auto keyed = Image::fromImageData(device.get(), indexed);
    auto drawing = GC::create(keyed.get());
    EXPECT_EQ(keyed->getBackground()->getRGB(), indexed->palette->getRGB(7));
    keyed->setBackground(blue.get());
    drawing->dispose();
    EXPECT_EQ(keyed->getBackground()->getRGB(), RGB(0, 0, 255));

    for (auto& i : {image, copy, gray, keyed}) i->dispose();
    red->dispose();
    blue->dispose();
}

// An image may outlive its device object: what needs the device's contexts
// then answers "Graphic is disposed" instead of reaching for a device that
// is gone; what needs only the picture still works.
TEST(ImageWithoutDevice, AnswersGraphicDisposedWhereItNeedsTheDevice) {
    DeviceData options;
    auto device = ScreenDevice::open(&options);
    auto other = ScreenDevice::open(&options);
    auto plain = Image::withSize(device.get(), 4, 4);
    auto indexed = patterned(4, 4, 8, indexedPalette(8));
    indexed->transparentPixel = 7;
    auto keyed = Image::fromImageData(device.get(), indexed);
    auto icon =
        Image::withMask(device.get(), patterned(16, 16, 8, indexedPalette(8)),
                        make<ImageData>(16, 16, 1, make<PaletteData>(std::vector<RGB>{{0, 0, 0}, {255, 255, 255}})));
    auto blue = other->getSystemColor(9);
    device->dispose();
    device = nullptr;  // the device object goes
    EXPECT_KIT_ERROR(plain->getDevice(), KIT::ERROR_GRAPHIC_DISPOSED);

    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"getImageData of a bitmap", [&] { plain->getImageData(); }},
        {"getImageData of an icon", [&] { icon->getImageData(); }},
        {"getBackground", [&] { keyed->getBackground(); }},
        {"setBackground", [&] { keyed->setBackground(blue.get()); }},
        {"internalNewGC", [&] { plain->internalNewGC(nullptr); }},
        {"createGdiPlusBitmap with transparency", [&] { keyed->createGdiPlusBitmap(); }},
        {"createGdiPlusBitmap of an icon", [&] { icon->createGdiPlusBitmap(); }},
        {"a graphics context", [&] { GC::create(plain.get()); }},
    };
    for (auto& c : cases) EXPECT_KIT_ERROR(c.call(), KIT::ERROR_GRAPHIC_DISPOSED) << c.what;

    // A copy needs only the source's picture.
    auto copy = Image::fromImage(other.get(), plain.get(), Image::IMAGE_COPY);
    EXPECT_EQ(copy->getBounds(), kit::graphics::Rectangle(0, 0, 4, 4));
    copy->dispose();
    DeleteObject(plain->handle);
    DeleteObject(keyed->handle);
    DestroyIcon(static_cast<HICON>(icon->handle));
    other->dispose();
}

namespace {

// A palette of every index of the depth, none of its colours black.
Ref<PaletteData> fullPaletteWithoutBlack(int depth) {
    std::vector<RGB> colors;
    for (int i = 0; i < (1 << depth); ++i) colors.emplace_back(i, 255 - i, 128);
    return make<PaletteData>(colors);
}

}  // namespace

// A full palette without black keeps its pixels through an icon made with a
// mask, whatever the padding of the source's rows.
TEST_F(ImageTest, AFullPaletteWithoutBlackKeepsEveryRowOfAMaskedIcon) {
    for (int depth : {1, 4, 8})
        for (int pad : {1, 2, 8}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << ", pad " << pad);
            const int w = 3, h = 4;
            const size_t line = static_cast<size_t>(((w * depth + 7) / 8 + pad - 1) / pad * pad);
            auto source = make<ImageData>(w, h, depth, fullPaletteWithoutBlack(depth), pad,
                                          std::vector<uint8_t>(line * static_cast<size_t>(h)));
            ASSERT_EQ(source->bytesPerLine, static_cast<int>(line));
            for (int i = 0; i < w * h; ++i) source->setPixel(i % w, i / w, (i * 5 + 1) % (1 << depth));
            auto mask = make<ImageData>(w, h, 1, ImageData::createMonochromePalette());
            for (int i = 0; i < w * h; ++i) mask->setPixel(i % w, i / w, 1);
            auto icon = Image::withMask(device.get(), source, mask);
            auto back = icon->getImageData();
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) wrong += colorAt(*back, x, y) != colorAt(*source, x, y);
            EXPECT_EQ(wrong, 0) << "of " << w * h << " opaque pixels";
            icon->dispose();
        }
}

// A direct image converted to a layout the system takes keeps its transparent
// pixel on the pixels that had it: both are converted alike (a narrow channel
// widened by repeating its bits).
TEST_F(ImageTest, TheTransparentPixelIsConvertedAsThePixelsAre) {
    struct Case {
        const char* what;
        int depth, red, green, blue, pixel;
    };
    for (const Case c : {Case{"4-4-4", 16, 0xF00, 0xF0, 0xF, 0xFFF}, Case{"3-3-2", 8, 0xE0, 0x1C, 0x03, 0xFF},
                         Case{"3-3-2 dark", 8, 0xE0, 0x1C, 0x03, 0x49}}) {
        SCOPED_TRACE(c.what);
        auto data = make<ImageData>(2, 2, c.depth, make<PaletteData>(c.red, c.green, c.blue));
        for (int i = 0; i < 4; ++i) data->setPixel(i % 2, i / 2, c.pixel);
        data->transparentPixel = c.pixel;
        auto image = Image::fromImageData(device.get(), data);
        auto back = image->getImageData();
        EXPECT_EQ(image->transparentPixel, back->getPixel(1, 1));
        image->dispose();
    }
}

// A transparent pixel past the indexes of the depth is refused, as a
// negative one is: set in a pixel it would be cut to another colour's index.
TEST_F(ImageTest, ATransparentPixelPastTheDepthIsRefusedWithAMask) {
    auto mask = make<ImageData>(4, 4, 1, ImageData::createMonochromePalette());
    for (int t : {16, 20, -2}) {
        auto source = patterned(4, 4, 4, indexedPalette(4));
        source->transparentPixel = t;
        EXPECT_KIT_ERROR(Image::withMask(device.get(), source, mask), KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    auto source = patterned(4, 4, 4, indexedPalette(4));
    source->transparentPixel = 15;
    auto icon = Image::withMask(device.get(), source, mask);
    EXPECT_EQ(icon->type, Image::ICON);
    icon->dispose();
}

// An image given a second picture gives up the first (no handle left
// behind) and everything of it: its alpha bytes, its size.
TEST_F(ImageTest, ASecondPictureReplacesTheFirstWhole) {
    auto first = patterned(8, 8, 24, make<PaletteData>(0xFF, 0xFF00, 0xFF0000));
    first->alphaData.assign(64, 77);
    auto image = Image::fromImageData(device.get(), first);
    ASSERT_EQ(image->alphaData.size(), 64u);
    ASSERT_EQ(image->getBounds(), kit::graphics::Rectangle(0, 0, 8, 8));
    const HANDLE old = image->handle;
    ASSERT_NE(GetObjectType(old), 0u);
    auto second = patterned(5, 3, 24, make<PaletteData>(0xFF, 0xFF00, 0xFF0000));
    Image::createHandleFromImageData(device.get(), image.get(), second);
    EXPECT_NE(image->handle, old);
    EXPECT_EQ(GetObjectType(old), 0u) << "the first picture is left behind";
    EXPECT_EQ(image->alpha, -1);
    EXPECT_TRUE(image->alphaData.empty()) << "the first picture's alpha is kept";
    EXPECT_EQ(image->getBounds(), kit::graphics::Rectangle(0, 0, 5, 3));
    image->dispose();
}
