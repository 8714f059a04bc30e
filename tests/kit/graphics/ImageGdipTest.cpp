// Images loaded and drawn through GDI+ under Wine.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/KitErrors.h"
#include "PngWriter.h"
#include "TestDevice.h"
#include "kit/graphics/Image.h"
#include "kit/internal/gdip/Gdip.h"

using namespace kit::graphics;
using kit::make;
using kit::Ref;
using testing_support::PngWriter;
using testing_support::ScreenDevice;

namespace {

// Reaches the GDI+ file path on its own, without the codec fallback.
class GdipImage : public Image {
public:
    // Each test makes its images against the fixture's device and disposes them before TearDown
    // disposes that device.
    explicit GdipImage(Device* d) : Image(d) {}
    using Image::initFromFileWithGdip;
};

// Every test gets a fresh screen device whose GDI+ check has run, writes its PNG files through
// file(), and has those files removed when the fixture is destroyed.
class ImageGdipTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceData options;
        device = ScreenDevice::open(&options);
        device->checkGdip();
    }
    void TearDown() override { device->dispose(); }

    // The process id keeps names apart between runs in different processes: "rgb.png" in process
    // 1234 becomes "gdip_1234_rgb.png". Each path is recorded for the destructor.
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = "gdip_" + std::to_string(GetCurrentProcessId()) + "_" + name;
        PngWriter::write(path, bytes);
        paths.push_back(path);
        return path;
    }
    // Removes every file written through file(), whether or not the test's assertions held.
    ~ImageGdipTest() override {
        for (const auto& p : paths) std::remove(p.c_str());
    }

    Ref<ScreenDevice> device;
    std::vector<std::string> paths;
};

}  // namespace

TEST_F(ImageGdipTest, RgbPngBecomesA24BitDibSection) {
    std::vector<uint8_t> rows;
    // Fifteen 3-byte pixels whose red (0 to 140) and green (200 down to 186) differ at each
    // position, so a misplaced pixel shows.
    for (int i = 0; i < 5 * 3; ++i) rows.insert(rows.end(), {uint8_t(i * 10), uint8_t(200 - i), 7});
    std::string path = file("rgb.png", PngWriter::encode(5, 3, PngWriter::Rgb, rows));
    Ref<GdipImage> image(new GdipImage(device.get()));
    // Asserted because everything after it reads the loaded handle.
    ASSERT_TRUE(image->initFromFileWithGdip(path));
    EXPECT_EQ(image->type, Image::BITMAP);
    ::BITMAP bm{};
    GetObjectW(image->handle, sizeof bm, &bm);
    EXPECT_NE(bm.bmBits, nullptr);  // a DIB section
    EXPECT_EQ(bm.bmBitsPixel, 24);
    auto data = image->getImageData();
    EXPECT_EQ(data->depth, 24);
    // Column i % 5, row i / 5: i = 7 is pixel (2, 1) and expects RGB(70, 193, 7).
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(data->palette->getRGB(data->getPixel(i % 5, i / 5)), RGB(i * 10, 200 - i, 7)) << i;
    image->dispose();
}

TEST_F(ImageGdipTest, IndexedAndAlphaPngsGoThroughTheLock) {
    // Palette of three colours, entry 1 fully transparent.
    std::vector<uint8_t> plte{255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Index 1 falls at pixels (1, 0) and (0, 1). The last argument gives alpha 255, 0 and 255 to
    // the three palette entries.
    std::vector<uint8_t> idx{0, 1, 2, 1, 0, 2};
    std::string path = file("pal.png", PngWriter::encode(3, 2, PngWriter::Palette, idx, plte, {255, 0, 255}));
    Ref<GdipImage> image(new GdipImage(device.get()));
    ASSERT_TRUE(image->initFromFileWithGdip(path));
    auto data = image->getImageData();
    EXPECT_EQ(data->palette->getRGB(data->getPixel(0, 0)), RGB(255, 0, 0));
    EXPECT_EQ(data->palette->getRGB(data->getPixel(2, 0)), RGB(0, 0, 255));
    // GDI+ may hand the image over indexed (the entry becomes the
    // transparent pixel) or as ARGB (the entry's pixels get alpha 0).
    if (image->transparentPixel != -1) {
        EXPECT_EQ(data->getPixel(1, 0), image->transparentPixel);
    } else {
        // One alpha byte per pixel of the 3 x 2 image, in row order, so byte 1 is pixel (1, 0).
        ASSERT_EQ(image->alphaData.size(), 6u);
        EXPECT_EQ(image->alphaData[1], 0);
        EXPECT_EQ(image->alphaData[0], 255);
    }
    image->dispose();

    std::vector<uint8_t> rgba;
    // Red 50 * i and alpha 60 * i: pixel 2 has red 100 and alpha 120.
    for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {uint8_t(50 * i), 100, 150, uint8_t(60 * i)});
    std::string alphaPath = file("rgba.png", PngWriter::encode(4, 1, PngWriter::Rgba, rgba));
    Ref<GdipImage> withAlpha(new GdipImage(device.get()));
    ASSERT_TRUE(withAlpha->initFromFileWithGdip(alphaPath));
    EXPECT_EQ(withAlpha->alphaData, (std::vector<uint8_t>{0, 60, 120, 180}));
    auto back = withAlpha->getImageData();
    EXPECT_EQ(back->depth, 32);
    EXPECT_EQ(back->palette->getRGB(back->getPixel(2, 0)), RGB(100, 100, 150));

    // Its GDI+ bitmap carries the alpha bytes.
    const auto made = withAlpha->createGdiPlusBitmap();
    ASSERT_NE(made.bitmap.get(), nullptr);
    ASSERT_NE(made.pixels.get(), nullptr);
    // The fourth byte of pixel 3 holds its alpha, 180.
    EXPECT_EQ(static_cast<uint8_t*>(made.pixels.get())[4 * 3 + 3], 180);
    withAlpha->dispose();
}

TEST_F(ImageGdipTest, FilesGdiplusRefusesGoToTheCodecs) {
    Ref<GdipImage> missing(new GdipImage(device.get()));
    // A missing file and bytes that are no image both give false rather than an error, which
    // leaves the file to the codecs.
    EXPECT_FALSE(missing->initFromFileWithGdip("no such file.png"));
    std::string junk = file("junk.png", {1, 2, 3, 4, 5});
    Ref<GdipImage> garbage(new GdipImage(device.get()));
    EXPECT_FALSE(garbage->initFromFileWithGdip(junk));
}

TEST_F(ImageGdipTest, GdiplusBitmapsOfBitmapsAndIcons) {
    auto opaque = Image::withSize(device.get(), 4, 4);
    const auto plain = opaque->createGdiPlusBitmap();
    EXPECT_NE(plain.bitmap.get(), nullptr);
    // An image with no alpha of any kind gets a bitmap without a separate pixel buffer.
    EXPECT_EQ(plain.pixels.get(), nullptr);

    // Red sits in the low byte, so 0x0000FF below is pure red.
    auto data = make<ImageData>(3, 2, 24, make<PaletteData>(0xFF, 0xFF00, 0xFF0000));
    data->alpha = 128;
    auto translucent = Image::fromImageData(device.get(), data);
    const auto made = translucent->createGdiPlusBitmap();
    ASSERT_NE(made.pixels.get(), nullptr);
    auto* bytes = static_cast<uint8_t*>(made.pixels.get());
    // The global alpha of 128 is written into the fourth byte of every pixel.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bytes[4 * x + 3], 128);

    // A transparent pixel becomes alpha 0, the rest 255.
    auto keyed = make<ImageData>(2, 1, 24, make<PaletteData>(0xFF, 0xFF00, 0xFF0000));
    keyed->setPixel(0, 0, 0x0000FF);
    keyed->setPixel(1, 0, 0x00FF00);
    // Matches pixel 0's value, so byte 3 (pixel 0's alpha) is 0 and byte 7 (pixel 1's alpha) is
    // 255.
    keyed->transparentPixel = 0x0000FF;
    auto keyedImage = Image::fromImageData(device.get(), keyed);
    const auto keyedMade = keyedImage->createGdiPlusBitmap();
    ASSERT_NE(keyedMade.pixels.get(), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(keyedMade.pixels.get())[3], 0);
    EXPECT_EQ(static_cast<uint8_t*>(keyedMade.pixels.get())[7], 255);

    // An icon wider than high goes through a 32-bit copy whose alpha comes
    // from the mask: transparent where the mask bit is clear.
    auto iconData = make<ImageData>(48, 32, 4, ImageData::createMonochromePalette());
    // A 48-pixel row of mask bits takes 6 bytes, already a multiple of pad 2, giving 6 * 32 bytes.
    // Clearing the top bit of byte 0 clears pixel (0, 0).
    iconData->maskData.assign(6 * 32, 0xFF);
    iconData->maskData[0] = 0x7F;  // pixel (0, 0) transparent
    iconData->maskPad = 2;
    auto icon = Image::fromImageData(device.get(), iconData);
    const auto iconMade = icon->createGdiPlusBitmap();
    EXPECT_NE(iconMade.bitmap.get(), nullptr);
    ASSERT_NE(iconMade.pixels.get(), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(iconMade.pixels.get())[3], 0);
    EXPECT_EQ(static_cast<uint8_t*>(iconMade.pixels.get())[7], 255);
    // Disposed here because TearDown disposes the device they were made on.
    for (auto& i : {opaque, translucent, keyedImage, icon}) i->dispose();
}
