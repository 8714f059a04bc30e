// Image files: GDI+ first, the codecs when GDI+ cannot read them.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/KitErrors.h"
#include "PngWriter.h"
#include "TestDevice.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageLoader.h"

using namespace kit::graphics;
using kit::KIT;
using kit::make;
using kit::Ref;
using testing_support::PngWriter;
using testing_support::ScreenDevice;

namespace {
struct Removed {
    std::string path;
    ~Removed() { std::remove(path.c_str()); }
};
}  // namespace

TEST(ImageFile, LoadsThroughGdiplusOrTheCodecs) {
    DeviceData options;
    auto device = ScreenDevice::open(&options);

    std::vector<uint8_t> rows;
    for (int i = 0; i < 8; ++i) rows.insert(rows.end(), {uint8_t(30 * i), 60, uint8_t(200 - i)});
    Removed png{"imagefile_" + std::to_string(GetCurrentProcessId()) + ".png"};
    PngWriter::write(png.path, PngWriter::encode(4, 2, PngWriter::Rgb, rows));
    auto image = Image::fromFile(device.get(), png.path);
    EXPECT_EQ(image->type, Image::BITMAP);
    ::BITMAP bm{};
    GetObjectW(image->handle, sizeof bm, &bm);
    EXPECT_NE(bm.bmBits, nullptr);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    auto data = image->getImageData();
    EXPECT_EQ(data->palette->getRGB(data->getPixel(3, 1)), RGB(210, 60, 193));
    image->dispose();

    // A missing file: GDI+ gives no bitmap and the codecs report the i/o error.
    EXPECT_KIT_ERROR(Image::fromFile(device.get(), "no such image.png"), KIT::ERROR_IO);
    // A name with a NUL inside names no file, not the file its first part names.
    for (const char* tail : {"", ".ico", ".bmp"})
        EXPECT_KIT_ERROR(Image::fromFile(device.get(), png.path + std::string(1, '\0') + tail), KIT::ERROR_IO) << tail;

    // An icon file written by the codecs loads as an icon when its name ends
    // in .ico, whatever the case.
    auto iconData = ImageData::createFull({.width = 16,
                                           .height = 16,
                                           .depth = 8,
                                           .palette = make<PaletteData>(std::vector<RGB>(256)),
                                           .maskPad = 2,
                                           .maskData = std::vector<uint8_t>(32, 0xFF)});
    ImageLoader saver;
    saver.data.push_back(iconData);
    Removed ico{"imagefile_" + std::to_string(GetCurrentProcessId()) + ".ICO"};
    saver.save(ico.path, 3);
    auto icon = Image::fromFile(device.get(), ico.path);
    EXPECT_EQ(icon->type, Image::ICON);
    EXPECT_EQ(icon->getBounds(), kit::graphics::Rectangle(0, 0, 16, 16));
    icon->dispose();
    device->dispose();
}
