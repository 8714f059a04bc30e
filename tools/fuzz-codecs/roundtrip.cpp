// One writer, then the readers, on image data made from arbitrary bytes:
// random sizes (sides at the formats' limits among them), depths, scanline
// pads, palettes, pixels and transparency, and for GIF a few frames. The
// save either refuses cleanly (a toolkit error; a size the format cannot
// hold before any byte is written) or writes a file that loads back as
// the same number of images of the same sizes and, except for JPEG, the
// same colours. A crash, a sanitizer report or a disagreement is a bug.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/KITError.h"
#include "kit/KITException.h"
#include "kit/internal/image/FileFormat.h"
#include "kit/internal/image/WinBMPFileFormat.h"
#include "kit/kithelper/ByteArrayInputStream.h"
#include "kit/kithelper/ByteArrayOutputStream.h"

using namespace kit;
using namespace kit::internal::image;
using graphics::RGB;

namespace {

#if defined(FUZZ_WRITE_BMP)
constexpr int Format = ImageData::IMAGE_BMP;
#elif defined(FUZZ_WRITE_BMPRLE)
constexpr int Format = ImageData::IMAGE_BMP_RLE;
#elif defined(FUZZ_WRITE_GIF)
constexpr int Format = ImageData::IMAGE_GIF;
#elif defined(FUZZ_WRITE_ICO)
constexpr int Format = ImageData::IMAGE_ICO;
#elif defined(FUZZ_WRITE_JPEG)
constexpr int Format = ImageData::IMAGE_JPEG;
#elif defined(FUZZ_WRITE_PNG)
constexpr int Format = ImageData::IMAGE_PNG;
#elif defined(FUZZ_WRITE_TIFF)
constexpr int Format = ImageData::IMAGE_TIFF;
#elif defined(FUZZ_WRITE_OS2)
constexpr int Format = ImageData::IMAGE_OS2_BMP;
#endif

void require(bool ok) {
    if (!ok) std::abort();
}

// Channel masks of the direct layouts images come in.
struct Masks {
    int red, green, blue;
};
constexpr Masks masks16[] = {{0x7C00, 0x3E0, 0x1F}, {0xF800, 0x7E0, 0x1F}, {0xF00, 0xF0, 0xF}};
constexpr Masks masks24[] = {{0xFF0000, 0xFF00, 0xFF}, {0xFF, 0xFF00, 0xFF0000}};
constexpr Masks masks32[] = {{static_cast<int>(0xFF000000u), 0xFF0000, 0xFF00},
                             {0xFF00, 0xFF0000, static_cast<int>(0xFF000000u)},
                             {0xFF0000, 0xFF00, 0xFF}};

// Sides at the limits the formats keep sizes in (ICO 256, GIF, JPEG and
// OS/2 65,535), tried one pixel high so that they stay small. The other
// formats' limits (32-bit fields) are beyond what a fuzzer can make.
constexpr bool SidesLimited = Format == ImageData::IMAGE_ICO || Format == ImageData::IMAGE_GIF ||
                              Format == ImageData::IMAGE_JPEG || Format == ImageData::IMAGE_OS2_BMP;
constexpr int limitSides[] = {255, 256, 257, 65535, 65536, 65537};

Ref<PaletteData> makePalette(FuzzedDataProvider& in, int depth) {
    const bool direct = depth >= 16 || (depth == 8 && in.ConsumeIntegralInRange(0, 9) == 0);
    if (direct) {
        const Masks m = depth == 16   ? in.PickValueInArray(masks16)
                        : depth == 24 ? in.PickValueInArray(masks24)
                        : depth == 32 ? in.PickValueInArray(masks32)
                                      : Masks{0xE0, 0x1C, 0x3};
        return make<PaletteData>(m.red, m.green, m.blue);
    }
    // Mostly 2^depth colours, the count the writers expect; sometimes fewer
    // or more.
    int count = 1 << depth;
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: count = in.ConsumeIntegralInRange(0, 300); break;
    case 1: count = in.PickValueInArray({2, 16, 32, 256}); break;
    default: break;
    }
    std::vector<RGB> colors;
    for (int i = 0; i < count; ++i) {
        const auto c = in.ConsumeIntegral<uint32_t>();
        colors.emplace_back(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF);
    }
    if (depth == 1 && in.ConsumeBool()) colors = {RGB(0, 0, 0), RGB(255, 255, 255)};  // the bilevel TIFF writes
    return make<PaletteData>(std::move(colors));
}

Ref<ImageData> makeImage(FuzzedDataProvider& in, int width, int height) {
    const int depth = in.PickValueInArray({1, 2, 4, 8, 16, 24, 32});
    Ref<PaletteData> palette = makePalette(in, depth);
    auto image = ImageData::createFull({.width = width,
                                        .height = height,
                                        .depth = depth,
                                        .palette = palette,
                                        .scanlinePad = in.PickValueInArray({1, 2, 4, 8})});
    const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(image->data.size());
    std::copy(bytes.begin(), bytes.end(), image->data.begin());
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 1: image->transparentPixel = in.ConsumeIntegralInRange(-1, (1 << std::min(depth, 24)) - 1); break;
    case 2: image->alpha = in.ConsumeIntegralInRange(0, 255); break;
    case 3: {
        image->alphaData = in.ConsumeBytes<uint8_t>(pixels);
        image->alphaData.resize(pixels, 255);
        break;
    }
    case 4: {
        image->maskPad = in.PickValueInArray({1, 2, 4});
        const size_t row = (static_cast<size_t>(width) + 7) / 8;
        image->maskData =
            in.ConsumeBytes<uint8_t>((row + image->maskPad - 1) / image->maskPad * image->maskPad * height);
        image->maskData.resize((row + image->maskPad - 1) / image->maskPad * image->maskPad * height, 0xFF);
        break;
    }
    default: break;
    }
    image->x = in.ConsumeIntegralInRange(-1, 70000);
    image->y = in.ConsumeIntegralInRange(0, 100);
    image->disposalMethod = in.ConsumeIntegralInRange(0, 3);
    image->delayTime = in.ConsumeIntegralInRange(0, 1000);
    return image;
}

// The colour of every pixel, the palette applied (black for an index the
// palette lacks).
std::vector<RGB> colorsOf(const ImageData& image) {
    std::vector<RGB> out;
    out.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int p = image.getPixel(x, y);
            const bool known =
                image.palette->isDirect || (p >= 0 && static_cast<size_t>(p) < image.palette->colors.size());
            out.push_back(known ? image.palette->getRGB(p) : RGB(0, 0, 0));
        }
    return out;
}

// The colours a lossless writer must give back: the bitmap writers first
// bring direct pixels into the channel layout their files store.
std::vector<RGB> expectedColors(const Ref<ImageData>& image) {
    const bool bitmapLayout = Format == ImageData::IMAGE_BMP || Format == ImageData::IMAGE_BMP_RLE ||
                              Format == ImageData::IMAGE_OS2_BMP || Format == ImageData::IMAGE_ICO;
    if (bitmapLayout && !(Format != ImageData::IMAGE_OS2_BMP && WinBMPFileFormat::writesBitFields(*image)))
        return colorsOf(*WinBMPFileFormat::inFileLayout(image));
    return colorsOf(*image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    graphics::ImageLoader loader;
    const int frames = Format == ImageData::IMAGE_GIF ? in.ConsumeIntegralInRange(1, 3) : 1;
    for (int i = 0; i < frames; ++i) {
        // Mostly small, so that many images are tried; now and then larger
        // ones, or a side at a limit.
        const int largest = in.ConsumeIntegralInRange(0, 15) == 0 ? 300 : 64;
        int width = in.ConsumeIntegralInRange(1, largest), height = in.ConsumeIntegralInRange(1, largest);
        if (SidesLimited && in.ConsumeIntegralInRange(0, 7) == 0) {
            width = in.PickValueInArray(limitSides);
            height = 1;
            if (in.ConsumeBool()) std::swap(width, height);
        }
        loader.data.push_back(makeImage(in, width, height));
    }
    loader.logicalScreenWidth = in.ConsumeIntegralInRange(0, 70000);
    loader.logicalScreenHeight = in.ConsumeIntegralInRange(0, 70000);
    loader.backgroundPixel = in.ConsumeIntegralInRange(-1, 255);
    loader.repeatCount = in.ConsumeIntegralInRange(0, 65535);

    auto out = make<kithelper::ByteArrayOutputStream>();
    try {
        FileFormat::save(out, Format, &loader);
    } catch (const KITException& e) {
        // A size the format cannot hold is refused before any byte.
        if (e.code == KIT::ERROR_ARGUMENT_NOT_VALID) require(out->toByteArray().empty());
        return 0;
    } catch (const KITError&) {
        return 0;
    } catch (const kithelper::IllegalArgumentException&) {
        return 0;
    }

    // The JPEG reader takes sides up to 65,500, the writer up to the 65,535
    // the format holds.
    constexpr int JpegReaderMax = 65500;
    if (Format == ImageData::IMAGE_JPEG &&
        (loader.data[0]->width > JpegReaderMax || loader.data[0]->height > JpegReaderMax))
        return 0;
    graphics::ImageLoader reader;
    const ImageList back = FileFormat::load(make<kithelper::ByteArrayInputStream>(out->toByteArray()), &reader);
    require(back.size() == loader.data.size());
    for (size_t i = 0; i < back.size(); ++i) {
        const Ref<ImageData>& saved = loader.data[i];
        require(back[i]->width == saved->width && back[i]->height == saved->height);
        if (Format != ImageData::IMAGE_JPEG) require(colorsOf(*back[i]) == expectedColors(saved));
    }
    return 0;
}
