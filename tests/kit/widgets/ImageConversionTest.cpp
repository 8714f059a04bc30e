// The display's image conversions for menus and icons, and image lists: the
// bytes of the DIBs and masks they make are read back and probed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/PaletteData.h"
#include "kit/widgets/ImageList.h"
#include "kit/widgets/Display.h"
#include "WidgetTestSupport.h"

namespace kit::widgets::test {
namespace {

using graphics::Image;
using graphics::ImageData;
using graphics::PaletteData;

// A 24-bit image data of w x h whose pixel (x, y) is `colour(x, y)` (0xRRGGBB).
template <typename F>
Ref<ImageData> directData(int w, int h, F colour) {
    auto data = make<ImageData>(w, h, 24, make<PaletteData>(0xFF0000, 0xFF00, 0xFF));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) data->setPixel(x, y, colour(x, y));
    return data;
}

// The BGRA bytes of a 32-bit top-down DIB.
std::vector<uint8_t> dibBytes(HBITMAP dib) {
    DIBSECTION section{};
    EXPECT_EQ(GetObjectW(dib, sizeof(section), &section), static_cast<int>(sizeof(section)));
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    const size_t size = static_cast<size_t>(section.dsBm.bmWidthBytes) * static_cast<size_t>(section.dsBm.bmHeight);
    auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    return std::vector<uint8_t>(bits, bits + size);
}

// Bit (x, y) of a 1-bit bitmap.
int maskBit(HBITMAP mask, int x, int y) {
    BITMAP bm{};
    GetObjectW(mask, sizeof(bm), &bm);
    std::vector<uint8_t> bits(static_cast<size_t>(bm.bmWidthBytes) * static_cast<size_t>(bm.bmHeight));
    GetBitmapBits(mask, static_cast<LONG>(bits.size()), bits.data());
    return (bits[static_cast<size_t>(y * bm.bmWidthBytes + x / 8)] >> (7 - x % 8)) & 1;
}

struct ImageConversionTest : ::testing::Test {
    void SetUp() override { display = Display::getDefault(); }
    Ref<Display> display;
};

TEST_F(ImageConversionTest, GlobalAlphaPremultipliesOrClears) {
    auto data = directData(4, 3, [](int x, int) { return x == 0 ? 0x102030 : 0xC08040; });
    for (int alpha : {128, 0}) {
        data->alpha = alpha;
        auto image = Image::fromImageData(display.get(), data);
        const auto dib = Display::create32bitDIB(image.get());
        std::vector<uint8_t> bytes = dibBytes(dib.get());
        for (size_t i = 0; i < 12; ++i) {
            const uint8_t* px = &bytes[i * 4];
            EXPECT_EQ(px[3], alpha) << i;
            if (alpha == 0) {
                EXPECT_EQ(px[0] | px[1] | px[2], 0) << i;
            } else if (i % 4 == 0) {
                EXPECT_EQ(px[0], 0x30);  // colours unchanged
                EXPECT_EQ(px[2], 0x10);
            }
        }
        image->dispose();
    }
}

TEST_F(ImageConversionTest, AlphaDataClearsExactlyTheTransparentPixels) {
    auto data = directData(3, 2, [](int, int) { return 0x80FF40; });
    data->alphaData = {0, 255, 10, 255, 0, 7};
    auto image = Image::fromImageData(display.get(), data);
    const auto dib = Display::create32bitDIB(image.get());
    std::vector<uint8_t> bytes = dibBytes(dib.get());
    for (size_t i = 0; i < 6; ++i) {
        const uint8_t* px = &bytes[i * 4];
        EXPECT_EQ(px[3], data->alphaData[i]);
        EXPECT_EQ(px[1] == 0, data->alphaData[i] == 0) << i;
    }

    // Alpha data shorter than the pixels is refused, not read past its end.
    image->alphaData.resize(4);
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { Display::create32bitDIB(image.get()); });
    auto shortData = image->getImageData();
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { Display::createMaskFromAlpha(shortData.get(), 3, 2); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { ImageList::createMaskFromAlpha(shortData.get(), 3, 2); });
    image->dispose();
}

TEST_F(ImageConversionTest, TransparentPixelBecomesFullyTransparent) {
    auto data = directData(2, 2, [](int x, int y) { return (x + y) % 2 ? 0x00FF00 : 0xFF0000; });
    data->transparentPixel = data->palette->getPixel(graphics::RGB(0, 255, 0));
    auto image = Image::fromImageData(display.get(), data);
    const auto dib = Display::create32bitDIB(image.get());
    std::vector<uint8_t> bytes = dibBytes(dib.get());
    for (int i = 0; i < 4; ++i) {
        const uint8_t* px = &bytes[static_cast<size_t>(i) * 4];
        const bool green = (i % 2 + i / 2) % 2 == 1;
        if (green) {
            EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0) << i;
        } else {
            EXPECT_EQ(px[3], 0xFF) << i;
            EXPECT_EQ(px[2], 0xFF) << i;  // red kept
        }
    }
    image->dispose();
}

TEST_F(ImageConversionTest, IconMaskClearsMaskedPixels) {
    // A 2 x 2 icon whose left column is masked out.
    const uint8_t andBits[] = {0x80, 0, 0x80, 0};  // 1-bit rows, word aligned
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, andBits);
    auto colour = directData(2, 2, [](int, int) { return 0x3366CC; });
    auto colourImage = Image::fromImageData(display.get(), colour);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = static_cast<HBITMAP>(colourImage->handle);
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    DeleteObject(mask);
    auto image = Image::createFromHandle(display.get(), KIT::ICON, icon);
    const auto dib = Display::create32bitDIB(image.get());
    std::vector<uint8_t> bytes = dibBytes(dib.get());
    for (int i = 0; i < 4; ++i) {
        const uint8_t* px = &bytes[static_cast<size_t>(i) * 4];
        if (i % 2 == 0) {
            EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0) << i;
        } else {
            EXPECT_EQ(px[3], 0xFF) << i;
        }
    }
    image->dispose();
    colourImage->dispose();
}

// A monochrome icon's one bitmap stacks its mask over its pixels: the DIB is
// the icon's size, coloured from the lower half, masked by the upper.
TEST_F(ImageConversionTest, MonochromeIconGivesADibOfItsOwnSize) {
    std::vector<BYTE> andBits(2 * 8, 0x00), xorBits(2 * 8, 0x00);  // rows of one 16-bit word
    andBits[0] = 0x80;  // pixel (0, 0) transparent
    xorBits[2] = 0xFF;  // row 1 white
    HICON handle = CreateIcon(GetModuleHandleW(nullptr), 8, 8, 1, 1, andBits.data(), xorBits.data());
    ASSERT_NE(handle, nullptr);
    auto icon = Image::createFromHandle(display.get(), KIT::ICON, handle);
    const auto dib = Display::create32bitDIB(icon.get());
    BITMAP bm{};
    GetObjectW(dib.get(), sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 8);
    EXPECT_EQ(bm.bmHeight, 8);
    std::vector<uint8_t> bytes = dibBytes(dib.get());
    ASSERT_EQ(bytes.size(), 8u * 8u * 4u);
    const auto pixel = [&](int x, int y) { return &bytes[static_cast<size_t>(y * 8 + x) * 4]; };
    EXPECT_EQ(pixel(0, 0)[0] | pixel(0, 0)[1] | pixel(0, 0)[2] | pixel(0, 0)[3], 0) << "masked out";
    EXPECT_EQ(std::vector<uint8_t>(pixel(3, 1), pixel(3, 1) + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(pixel(3, 2), pixel(3, 2) + 4), (std::vector<uint8_t>{0, 0, 0, 0xFF}));
    icon->dispose();
}

// A 16-bit image's transparent pixel is found whatever eight bits the blit
// widens its five bits to: pure red included.
TEST_F(ImageConversionTest, SixteenBitTransparentPixelOfFullChannels) {
    auto data = make<ImageData>(3, 1, 16, make<PaletteData>(0xF800, 0x7E0, 0x1F));
    data->setPixel(0, 0, 0xF800);  // pure red
    data->setPixel(1, 0, 0x001F);  // pure blue
    data->setPixel(2, 0, 0xF000);  // red a shade darker
    data->transparentPixel = 0xF800;
    auto image = Image::fromImageData(display.get(), data);
    for (bool fromBitmap : {false, true}) {
        SCOPED_TRACE(fromBitmap);
        const auto dib = fromBitmap ? Display::create32bitDIBFromBitmap(static_cast<HBITMAP>(image->handle), -1, {},
                                                                        image->getImageData()->transparentPixel)
                                    : Display::create32bitDIB(image.get());
        std::vector<uint8_t> bytes = dibBytes(dib.get());
        EXPECT_EQ(bytes[3], 0) << "red is the transparent pixel";
        EXPECT_EQ(bytes[7], 0xFF);
        EXPECT_EQ(bytes[11], 0xFF) << "another red stays";
    }
    image->dispose();
}

TEST_F(ImageConversionTest, MaskFromAlphaSplitsAt128AndStretches) {
    auto data = directData(2, 1, [](int, int) { return 0; });
    data->alphaData = {127, 128};
    const auto mask = Display::createMaskFromAlpha(data.get(), 2, 1);
    EXPECT_EQ(maskBit(mask.get(), 0, 0), 1);  // 127: transparent
    EXPECT_EQ(maskBit(mask.get(), 1, 0), 0);  // 128: opaque
    const auto stretched = Display::createMaskFromAlpha(data.get(), 4, 2);
    BITMAP bm{};
    GetObjectW(stretched.get(), sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(maskBit(stretched.get(), 0, 1), 1);
    EXPECT_EQ(maskBit(stretched.get(), 3, 1), 0);
}

TEST_F(ImageConversionTest, IconsFromBitmaps) {
    auto plain = Image::fromImageData(display.get(), directData(16, 16, [](int, int) { return 0x123456; }));
    auto icon = Display::createIcon(plain.get());
    EXPECT_EQ(icon->type, KIT::ICON);
    auto withAlpha = directData(16, 16, [](int, int) { return 0x654321; });
    withAlpha->alpha = 200;
    auto alphaImage = Image::fromImageData(display.get(), withAlpha);
    auto alphaIcon = Display::createIcon(alphaImage.get());
    EXPECT_EQ(alphaIcon->type, KIT::ICON);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(static_cast<HICON>(alphaIcon->handle), &info));
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    for (auto* i : {plain.get(), icon.get(), alphaImage.get(), alphaIcon.get()}) i->dispose();
}

TEST_F(ImageConversionTest, ImageListSlotsAndSizes) {
    auto list = make<ImageList>(0);
    auto small = [&](int rgb) {
        return Image::fromImageData(display.get(), directData(16, 16, [rgb](int, int) { return rgb; }));
    };
    Ref<Image> images[3] = {small(0xFF0000), small(0x00FF00), small(0x0000FF)};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->add(images[i].get()), i);
    EXPECT_EQ(list->getImageSize(), graphics::Point(16, 16));  // the first image's size
    auto big = Image::fromImageData(display.get(), directData(32, 24, [](int, int) { return 0x808080; }));
    EXPECT_EQ(list->add(big.get()), 3);
    EXPECT_EQ(ImageList_GetImageCount(list->getHandle()), 4);
    EXPECT_EQ(list->getImageSize(), graphics::Point(16, 16));  // later images are stretched
    EXPECT_EQ(list->indexOf(images[2].get()), 2);

    // A disposed entry is free again: the next image replaces it in place.
    images[1]->dispose();
    EXPECT_EQ(list->indexOf(images[1].get()), -1);
    EXPECT_EQ(list->size(), 3);
    auto replacement = small(0x00FFFF);
    EXPECT_EQ(list->add(replacement.get()), 1);
    EXPECT_EQ(ImageList_GetImageCount(list->getHandle()), 4);

    // Removing the first entry moves the others down.
    list->remove(0);
    EXPECT_EQ(list->get(0).get(), replacement.get());
    EXPECT_EQ(list->get(1).get(), images[2].get());
    EXPECT_EQ(list->get(3).get(), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list->getHandle()), 3);
    list->remove(7);  // outside: nothing
    list->put(9, big.get());
    EXPECT_EQ(ImageList_GetImageCount(list->getHandle()), 3);
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { list->get(-1); });
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { list->get(100); });

    // Nothing to add: a null image, a disposed one.
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { list->add(nullptr); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { list->add(images[1].get()); });
    EXPECT_EQ(ImageList_GetImageCount(list->getHandle()), 3);

    EXPECT_EQ(list->addRef(), 1);
    EXPECT_EQ(list->removeRef(), 0);
    list->dispose();
    EXPECT_EQ(list->getHandle(), nullptr);
    // A disposed list takes no image and holds none.
    expectError(KIT::ERROR_ITEM_NOT_ADDED, [&] { list->add(big.get()); });
    EXPECT_EQ(list->size(), 0);
    EXPECT_EQ(list->indexOf(big.get()), -1);
    for (auto& image : images) image->dispose();
    replacement->dispose();
    big->dispose();
}

// The list's own conversions for alpha images: the colour copy takes its
// alpha from the alpha bytes (common controls 6) or from the background
// colour, and the mask for older lists splits at 128.
TEST_F(ImageConversionTest, ImageListAlphaCopyAndMaskFromAlpha) {
    auto data = directData(2, 1, [](int x, int) { return x == 0 ? 0x102030 : 0x405060; });
    auto image = Image::fromImageData(display.get(), data);
    auto source = static_cast<HBITMAP>(image->handle);

    const std::vector<uint8_t> alpha{10, 250};
    auto copy = ImageList::copyWithAlpha(source, std::nullopt, &alpha, 2, 1);
    std::vector<uint8_t> px = dibBytes(copy.get());
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 8),
              (std::vector<uint8_t>{0x30, 0x20, 0x10, 10, 0x60, 0x50, 0x40, 250}));

    // Without alpha bytes: the pixel of the background colour (a COLORREF,
    // red in the low byte) is transparent, every other one opaque.
    copy = ImageList::copyWithAlpha(source, graphics::OptionalPixel(0x605040), nullptr, 2, 1);
    px = dibBytes(copy.get());
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(px[7], 0);

    copy = ImageList::copyWithAlpha(source, std::nullopt, &alpha, 4, 2);
    BITMAP bm{};
    GetObjectW(copy.get(), sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 2);

    data->alphaData = {127, 128};
    auto mask = ImageList::createMaskFromAlpha(data.get(), 2, 1);
    EXPECT_EQ(maskBit(mask.get(), 0, 0), 1);  // 127: transparent
    EXPECT_EQ(maskBit(mask.get(), 1, 0), 0);  // 128: opaque
    mask = ImageList::createMaskFromAlpha(data.get(), 4, 2);
    GetObjectW(mask.get(), sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(maskBit(mask.get(), 0, 1), 1);
    EXPECT_EQ(maskBit(mask.get(), 3, 1), 0);
    image->dispose();
}

TEST_F(ImageConversionTest, PaletteMaskMarksOnlyTheTransparentIndex) {
    // Index 1 and index 2 hold the same colour; only index 1 is transparent.
    std::vector<graphics::RGB> colors(16, graphics::RGB(0, 0, 0));
    colors[1] = colors[2] = graphics::RGB(200, 10, 10);
    auto data = make<ImageData>(3, 1, 4, make<PaletteData>(colors));
    data->setPixel(0, 0, 1);
    data->setPixel(1, 0, 2);
    data->setPixel(2, 0, 0);
    data->transparentPixel = 1;
    auto image = Image::fromImageData(display.get(), data);
    auto mask = ImageList::createMask(static_cast<HBITMAP>(image->handle), 3, 1, graphics::OptionalPixel(0x0A0AC8), 1);
    DIBSECTION section{};
    if (GetObjectW(image->handle, sizeof(section), &section) == sizeof(section) && section.dsBm.bmBitsPixel <= 8) {
        EXPECT_EQ(maskBit(mask.get(), 0, 0), 1);
        EXPECT_EQ(maskBit(mask.get(), 1, 0), 0);
    }
    EXPECT_EQ(maskBit(mask.get(), 2, 0), 0);
    auto opaque = ImageList::createMask(static_cast<HBITMAP>(image->handle), 3, 1, std::nullopt, -1);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(maskBit(opaque.get(), x, 0), 0);
    image->dispose();
}

}  // namespace
}  // namespace kit::widgets::test
