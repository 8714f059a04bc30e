// One decoder on arbitrary bytes. Any toolkit error is a fine answer; a
// crash, a sanitizer report, a hang or an exception of another kind is a bug.
#include <cstddef>
#include <cstdint>

#include "kit/internal/image/FileFormat.h"
#include "kit/internal/image/GIFFileFormat.h"
#include "kit/internal/image/JPEGFileFormat.h"
#include "kit/internal/image/OS2BMPFileFormat.h"
#include "kit/internal/image/PNGFileFormat.h"
#include "kit/internal/image/TIFFFileFormat.h"
#include "kit/internal/image/WinBMPFileFormat.h"
#include "kit/internal/image/WinICOFileFormat.h"
#include "kit/KITError.h"
#include "kit/KITException.h"
#include "kit/kithelper/ByteArrayInputStream.h"

using namespace kit;
using namespace kit::internal::image;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A small budget keeps each run fast; the limits are what is tested.
    FileFormat::maxImageBytes = 1 << 22;
    auto source = make<kithelper::ByteArrayInputStream>(std::vector<uint8_t>(data, data + size));
    graphics::ImageLoader loader;
    loader.addListener([](const graphics::ImageLoaderEvent& e) { (void)e.imageData->getPixel(0, 0); });
    try {
#if defined(FUZZ_DETECT)
        FileFormat::load(source, &loader);
#else
#if defined(FUZZ_PNG)
        auto codec = make<PNGFileFormat>();
#elif defined(FUZZ_GIF)
        auto codec = make<GIFFileFormat>();
#elif defined(FUZZ_BMP)
        auto codec = make<WinBMPFileFormat>();
#elif defined(FUZZ_ICO)
        auto codec = make<WinICOFileFormat>();
#elif defined(FUZZ_OS2)
        auto codec = make<OS2BMPFileFormat>();
#elif defined(FUZZ_TIFF)
        auto codec = make<TIFFFileFormat>();
#elif defined(FUZZ_JPEG)
        auto codec = make<JPEGFileFormat>();
#endif
        codec->loader = &loader;
        ImageList images = codec->decodeStream(make<LEDataInputStream>(source));
        for (const auto& image : images) (void)image->getPixel(image->width - 1, image->height - 1);
#endif
    } catch (const KITException&) {
    } catch (const KITError&) {
    } catch (const kithelper::IllegalArgumentException&) {
        // error 5 from image data construction: also an answer
    }
    return 0;
}
