// Loading and saving through the image codecs.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "support/KitErrors.h"
#include "PngWriter.h"
#include "kit/graphics/ImageDataLoader.h"
#include "kit/graphics/ImageLoader.h"
#include "kit/kithelper/ByteArrayInputStream.h"
#include "kit/kithelper/ByteArrayOutputStream.h"

using namespace kit::graphics;
using kit::KIT;
using kit::make;
using kit::Ref;
using testing_support::PngWriter;

// Closing a file is where a write can still fail (a full disk, a network
// share). The test is linked with fclose routed through here, so that one
// close can be made to fail after the file was really closed.
namespace {
// One-shot switch read by __wrap_fclose: exchange reads and clears it in one step, so only the
// first close after it is set fails, and a test can tell from its value afterwards whether any
// close happened.
std::atomic<bool> failNextClose{false};
}  // namespace

// By the linker's wrap convention, calls to fclose reach __wrap_fclose, and __real_fclose is the C
// library's own fclose.
extern "C" int __real_fclose(std::FILE* f);
extern "C" int __wrap_fclose(std::FILE* f) {
    // The real close always runs first, so the stream is flushed and released even when a failure
    // is reported. Only the returned value and errno are replaced, with EOF and EIO.
    const int result = __real_fclose(f);
    if (failNextClose.exchange(false)) {
        errno = EIO;
        return EOF;
    }
    return result;
}

namespace {

// Owns a uniquely named path in the working directory and removes it on destruction. The result of
// that removal is ignored, so a file the test already removed, or never made, is fine.
class TempFile {
public:
    // The counter keeps names apart: cases in one loop each asking for "kept.png" get paths such
    // as loader_5_kept.png and loader_6_kept.png. With no bytes, no file is written, which gives a
    // path that starts absent.
    explicit TempFile(const std::string& name, const std::vector<uint8_t>& bytes = {})
        : path_("loader_" + std::to_string(counter_++) + "_" + name) {
        if (!bytes.empty()) PngWriter::write(path_, bytes);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    static inline int counter_ = 0;
    std::string path_;
};

// A 3 x 2 RGB PNG whose row-major pixel i is (40*i, 255-i, 9), so pixel 5 is (200, 250, 9): 18
// bytes of rows in all.
std::vector<uint8_t> rgbPng() {
    std::vector<uint8_t> rows;
    for (int i = 0; i < 6; ++i) rows.insert(rows.end(), {uint8_t(40 * i), uint8_t(255 - i), 9});
    return PngWriter::encode(3, 2, PngWriter::Rgb, rows);
}

}  // namespace

TEST(ImageLoaderIO, LoadsFilesAndStreams) {
    TempFile png("rgb.png", rgbPng());
    ImageLoader loader;
    auto images = loader.load(png.path());
    ASSERT_EQ(images.size(), 1u);
    // The loader also keeps what it loaded in its data list.
    EXPECT_EQ(loader.data.size(), 1u);
    const ImageData& d = *images[0];
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    // Pixel i sits at x = i % 3, y = i / 3. For example, i = 4 is (1, 1) and should read back as
    // (160, 251, 9).
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.palette->getRGB(d.getPixel(i % 3, i / 3)), RGB(40 * i, 255 - i, 9)) << i;

    // The same PNG read by path, from a byte stream and through ImageDataLoader must decode to
    // identical pixel bytes.
    auto first = ImageData::fromFile(png.path());
    EXPECT_EQ(first->data, d.data);
    auto bytes = rgbPng();
    auto fromStream = ImageData::fromStream(make<kit::kithelper::ByteArrayInputStream>(bytes));
    EXPECT_EQ(fromStream->data, d.data);
    EXPECT_EQ(ImageDataLoader::load(make<kit::kithelper::ByteArrayInputStream>(bytes)).size(), 1u);
}

TEST(ImageLoaderIO, Failures) {
    ImageLoader loader;
    EXPECT_KIT_ERROR(loader.load("no such file.png"), KIT::ERROR_IO);
    EXPECT_KIT_ERROR(ImageData::fromFile("no such file.png"), KIT::ERROR_IO);
    EXPECT_KIT_ERROR(loader.load(Ref<kit::kithelper::InputStream>()), KIT::ERROR_ARGUMENT_NULL);
    {
        // What an earlier load or the caller left is gone, even when the
        // load fails.
        loader.data.push_back(make<ImageData>(2, 2, 8, ImageData::createMonochromePalette()));
        // Values unlike a fresh loader's, so the checks after the failed load can see they were
        // reset.
        loader.logicalScreenWidth = loader.logicalScreenHeight = 7;
        loader.backgroundPixel = 3;
        loader.repeatCount = 0;
        // Bytes no codec recognises, so the load fails at format detection rather than inside a
        // codec.
        TempFile junk("junk.bin", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
        EXPECT_KIT_ERROR(loader.load(junk.path()), KIT::ERROR_UNSUPPORTED_FORMAT);
        // The file was closed: it can go.
        EXPECT_EQ(std::remove(junk.path().c_str()), 0);
    }
    // These are the values of a fresh loader (see the FreshAndReset test).
    EXPECT_TRUE(loader.data.empty());
    EXPECT_EQ(loader.logicalScreenWidth, 0);
    EXPECT_EQ(loader.logicalScreenHeight, 0);
    EXPECT_EQ(loader.backgroundPixel, -1);
    EXPECT_EQ(loader.repeatCount, 1);
    auto out = make<kit::kithelper::ByteArrayOutputStream>();
    // The failed load emptied data, so there is no image to save.
    EXPECT_KIT_ERROR(loader.save(out, 5), KIT::ERROR_ARGUMENT_NOT_VALID);  // nothing to save
    loader.data.push_back(make<ImageData>(2, 2, 8, ImageData::createMonochromePalette()));
    EXPECT_KIT_ERROR(loader.save(out, 99), KIT::ERROR_UNSUPPORTED_FORMAT);
    // The null stream is refused even though there is now an image to save.
    EXPECT_KIT_ERROR(loader.save(Ref<kit::kithelper::OutputStream>(), 5), KIT::ERROR_ARGUMENT_NULL);
}

// A codec may set the animation values before it finds the data bad: the
// failed load still leaves the loader as a reset does.
TEST(ImageLoaderIO, AFailedLoadLeavesTheLoaderReset) {
    using Bytes = std::vector<uint8_t>;
    // A 7 x 9 screen with a two-colour table and background pixel 1.
    const Bytes head{'G', 'I', 'F', '8', '9', 'a', 7, 0, 9, 0, 0x80, 1, 0};
    const Bytes table{0, 0, 0, 255, 255, 255};
    // The application extension that the case name calls a loop count, reached before the bad byte
    // so the codec may already have changed the loader.
    const Bytes loop{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 5, 0, 0};
    // Concatenates the parts in order.
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes b;
        for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"cut after the screen", head},
        {"a loop count, then a byte no block starts with", join({head, table, loop, {0x55}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageLoader loader;
        // The signature is recognised, so the error is an invalid image, not an unsupported
        // format.
        EXPECT_KIT_ERROR(loader.load(make<kit::kithelper::ByteArrayInputStream>(c.file)), KIT::ERROR_INVALID_IMAGE);
        EXPECT_TRUE(loader.data.empty());
        EXPECT_EQ(loader.logicalScreenWidth, 0);
        EXPECT_EQ(loader.logicalScreenHeight, 0);
        EXPECT_EQ(loader.backgroundPixel, -1);
        EXPECT_EQ(loader.repeatCount, 1);
    }
}

TEST(ImageLoaderIO, SavesAndReadsBack) {
    auto image = make<ImageData>(4, 3, 24, make<PaletteData>(0xFF0000, 0xFF00, 0xFF));
    // The channels don't carry into one another, so pixel 11 is 0x6E7984: red 0x6E, green 0x79,
    // blue 0x84.
    for (int i = 0; i < 12; ++i) image->setPixel(i % 4, i / 4, i * 0x0A0B0C);
    ImageLoader loader;
    loader.data.push_back(image);
    TempFile file("saved.png");
    loader.save(file.path(), ImageData::IMAGE_PNG);
    auto back = ImageData::fromFile(file.path());
    // Colours are compared, not raw pixels, since the image read back may use another depth or
    // palette.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(back->palette->getRGB(back->getPixel(i % 4, i / 4)),
                  image->palette->getRGB(image->getPixel(i % 4, i / 4)));
}

TEST(ImageLoaderIO, AFailureToCloseTheSavedFileFailsTheSave) {
    ImageLoader loader;
    loader.data.push_back(make<ImageData>(4, 3, 8, ImageData::createMonochromePalette()));
    TempFile file("unclosed.png");
    // Set only after TempFile, which writes nothing when given no bytes, so the save's own close
    // is the one that fails.
    failNextClose = true;
    const kit_test::Outcome o = kit_test::raised([&] { loader.save(file.path(), ImageData::IMAGE_PNG); });
    // The wrapper clears the flag, so a flag still set means the save never called fclose.
    EXPECT_FALSE(failNextClose) << "the saved file was never closed";
    EXPECT_EQ(o.kind, kit_test::Raised::Exception);
    EXPECT_EQ(o.code, kit::KIT::ERROR_IO);
    EXPECT_TRUE(o.cause && dynamic_cast<const kit::kithelper::IOException*>(o.cause.get())) << o.message;
    // A close that succeeds is a save that succeeds.
    loader.save(file.path(), ImageData::IMAGE_PNG);
    EXPECT_EQ(ImageData::fromFile(file.path())->width, 4);
}

namespace {

// Returns an empty vector when the file cannot be opened, so a missing file never equals `before`.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

bool fileExists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

}  // namespace

// A save that fails, whether the format refuses the image before writing
// anything or the codec gives up half way, leaves a file of that name as
// it was, and makes none where there was none.
TEST(ImageLoaderIO, AFailedSaveLeavesTheFileAsItWas) {
    auto rgb = [](int w, int h) { return make<ImageData>(w, h, 24, make<PaletteData>(0xFF0000, 0xFF00, 0xFF)); };
    auto shortRows = rgb(40, 30);
    // Keeping a third of the pixel bytes lets the PNG codec start writing and only find the rows
    // missing part way through.
    shortRows->data.resize(shortRows->data.size() / 3);
    struct Case {
        const char* what;
        Ref<ImageData> image;
        int format;
        kit::ErrorCode error;
    };
    const Case cases[] = {
        {"BMP of depth 2", make<ImageData>(4, 4, 2, make<PaletteData>(std::vector<RGB>(4, RGB(1, 2, 3)))),
         ImageData::IMAGE_BMP, KIT::ERROR_UNSUPPORTED_COLOR_DEPTH},
        {"JPEG of depth 1", make<ImageData>(4, 4, 1, ImageData::createMonochromePalette()), ImageData::IMAGE_JPEG,
         KIT::ERROR_UNSUPPORTED_COLOR_DEPTH},
        {"icon wider than 256", rgb(300, 16), ImageData::IMAGE_ICO, KIT::ERROR_ARGUMENT_NOT_VALID},
        {"16-bit icon", make<ImageData>(4, 4, 16, make<PaletteData>(0x7C00, 0x3E0, 0x1F)), ImageData::IMAGE_ICO,
         KIT::ERROR_INVALID_IMAGE},
        {"OS/2 BMP of 24 bits with a palette", make<ImageData>(4, 4, 24, ImageData::createMonochromePalette()),
         ImageData::IMAGE_OS2_BMP, KIT::ERROR_INVALID_IMAGE},
        {"no such format", rgb(4, 4), 99, KIT::ERROR_UNSUPPORTED_FORMAT},
        {"rows cut short, found half way", shortRows, ImageData::IMAGE_PNG, KIT::ERROR_ARGUMENT_NOT_VALID},
    };
    const std::vector<uint8_t> before = rgbPng();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageLoader loader;
        loader.data.push_back(c.image);
        // A fresh file with known contents for each case, to compare against after the failed
        // save.
        TempFile existing("kept.png", before);
        EXPECT_KIT_ERROR(loader.save(existing.path(), c.format), c.error);
        EXPECT_EQ(fileBytes(existing.path()), before);
        // A path that does not exist; the failed save must not create it.
        TempFile absent("absent.png");
        EXPECT_KIT_ERROR(loader.save(absent.path(), c.format), c.error);
        EXPECT_FALSE(fileExists(absent.path()));
    }
}
