// The base of every image codec and the entry points through which images
// are read and written.
//
// Reading tries each codec's format test in a fixed order (Windows BMP, GIF,
// icon, JPEG, PNG, TIFF, OS/2 BMP); the first codec that recognises the data
// decodes it. Writing names the codec by its format index, which is also the
// type number a decoder stores in each image (ImageData::IMAGE_BMP ...):
//
//   0 WinBMP  1 WinBMP (run-length coded)  2 GIF  3 WinICO
//   4 JPEG    5 PNG                        6 TIFF 7 OS2BMP
//
// Codecs report failures only as toolkit errors: 42 unrecognised format,
// 39 i/o error (a failure of the stream only), 40 invalid image, 38
// unsupported depth, 20 not implemented, 2 for an image too large for the
// memory an image may take (see maxImageBytes), and 5 argument not valid for
// an image the chosen format cannot hold (an icon side over 256 pixels, a GIF
// side over 65,535 or a JPEG side over 65,500, a GIF delay or repeat count
// over 65,535 or transparent or background pixel over 255, a file over the
// 32 bits its size fields have, an indexed pixel its palette has no colour
// for).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/KITException.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/ImageLoader.h"
#include "kit/internal/image/LEDataInputStream.h"
#include "kit/internal/image/LEDataOutputStream.h"

namespace kit::internal::image {

using graphics::ImageData;
using graphics::ImageLoader;
using graphics::PaletteData;
using graphics::RGB;
using ImageList = std::vector<Ref<ImageData>>;

class FileFormat : public Object {
public:
    static constexpr int FORMAT_COUNT = 8;
    static const char* const formatNames[FORMAT_COUNT];

    Ref<LEDataInputStream> input;
    Ref<LEDataOutputStream> output;
    ImageLoader* loader = nullptr;  // non-owning: the loader drives the load or save and outlives it
    int compression = 0;

    virtual bool recognize(LEDataInputStream& stream) = 0;
    virtual ImageList decodeImages() = 0;
    virtual ImageList decodeStream(Ref<LEDataInputStream> stream);
    virtual void encodeImages(ImageLoader& loader) = 0;
    virtual void encodeStream(ImageLoader& loader, Ref<LEDataOutputStream> stream);

    static ImageList load(Ref<InputStream> stream, ImageLoader* loader);
    static void save(Ref<OutputStream> stream, int format, ImageLoader* loader);
    // What every writer needs of the loader's list: at least one image
    // (error 5), no null among them and none without a palette (error 4).
    static void checkImagesToSave(const ImageLoader& loader);

    // The most bytes one file's images may take (pixels, mask and alpha,
    // and a progressive JPEG's coefficients). Sizes read from a file are
    // checked against it before anything is allocated, so a few header bytes
    // cannot ask for gigabytes. 1 GiB holds what cameras make: 100 Mpx of
    // 24-bit pixels take 300 MB, and a progressive JPEG of that size without
    // subsampling 900 MB with its coefficients; 24-bit pixels up to about
    // 350 Mpx fit. That is a fraction of what a 64-bit desktop has, and it
    // keeps every byte offset of an image below 2^31, which the image
    // records count in 32-bit ints.
    static inline int64_t maxImageBytes = int64_t(1) << 30;

    // Bytes of `rows` rows of `width` pixels at `depth` bits, each row
    // rounded up to `pad` bytes; error 40 when any value is out of range,
    // imageTooLarge when the result is over the budget.
    static int64_t checkedImageBytes(int64_t width, int64_t height, int64_t depth, int64_t pad = 1);

    // checkedImageBytes, counted against the budget of the whole file: the
    // frames of an animation and the images of an icon share one budget, so
    // a small file cannot ask for it many times over.
    int64_t reserveImageBytes(int64_t width, int64_t height, int64_t depth, int64_t pad = 1);
    // Counts `bytes` a decoder holds besides its images (rows it works on)
    // against the same budget; imageTooLarge when they do not fit.
    void reserveBytes(int64_t bytes);

    // The next n bytes (fewer where the data ends), pushed back so the
    // stream is as it was; empty when the stream fails. Format tests use it.
    [[nodiscard]] static std::vector<uint8_t> peekBytes(LEDataInputStream& stream, int n);

    // Skips forward to `position` of the input; a position already passed
    // is left as it is. Data that ends first is error 40.
    void skipTo(int64_t position);

    // Whether a progress event shows a part of an image or the whole of it.
    enum class Progress { Partial, ImageDone };
    // What an event carries: a copy of the image as it is now, or the image
    // itself, which goes on filling as the decode goes on (no copy per event,
    // so a file of many strips costs its listeners nothing more).
    enum class EventImage { Copy, Itself };
    // Progress events go through the loader only, and only when someone listens.
    void notifyProgress(const Ref<ImageData>& image, int increment, Progress progress,
                        EventImage carried = EventImage::Copy);

protected:
    static Ref<FileFormat> create(int format);

private:
    int64_t bytesReserved_ = 0;
};

// Error 40, "Invalid image".
[[noreturn]] inline void invalidImage(std::source_location where = std::source_location::current()) {
    KIT::error(KIT::ERROR_INVALID_IMAGE, where);
}

// An image whose memory is more than the budget (or more than the system
// gives): error 2, with the message "Image too large" and how much it needs
// (not the code's own text, "No more handles", which would send the user
// looking for a leak of system handles), so that the user is not told a
// sound file is damaged either. Raised as
// a toolkit exception, as every codec failure is (error 2 is otherwise an
// unrecoverable toolkit error), so that callers catching the codecs'
// failures catch this one too. `bytes` is 0 when not known.
[[noreturn]] void imageTooLarge(int64_t bytes, std::source_location where = std::source_location::current());

// Error 5, "Argument not valid", for an image the chosen format cannot hold.
// Raised as a toolkit exception like every other codec failure (error 5 is
// otherwise a general invalid-argument exception), so that callers catching
// the codecs' failures catch this one too.
[[noreturn]] inline void unsuitableImage(std::source_location where = std::source_location::current()) {
    throw KITException(KIT::ERROR_ARGUMENT_NOT_VALID, where);
}

// The largest values of the unsigned fields formats keep sizes in.
inline constexpr int64_t Largest8Bit = 0xFF;
inline constexpr int64_t Largest16Bit = 0xFFFF;
inline constexpr int64_t Largest32Bit = 0xFFFFFFFF;

// Refuses, with error 5 and before a byte is written, a size or position
// that a field of the format cannot hold (a 16-bit width, a 32-bit file
// size): written cut, it would read back as another image.
inline void checkFieldHolds(int64_t value, int64_t largest,
                            std::source_location where = std::source_location::current()) {
    if (value < 0 || value > largest) unsuitableImage(where);
}

// Reads up to n bytes from the stream; fewer means the data ended.
int readFully(LEDataInputStream& in, std::vector<uint8_t>& b, int offset, int n);

}  // namespace kit::internal::image
