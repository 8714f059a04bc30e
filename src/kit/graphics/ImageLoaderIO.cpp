// Loading and saving through the image codecs.
#include "kit/KIT.h"
#include "kit/graphics/ImageLoader.h"
#include "kit/internal/image/FileFormat.h"
#include "kit/kithelper/ByteArrayOutputStream.h"
#include "kit/kithelper/FileInputStream.h"
#include "kit/kithelper/FileOutputStream.h"
#include "kit/kithelper/exceptions.h"

namespace kit::graphics {

using internal::image::FileFormat;

std::vector<Ref<ImageData>> ImageLoader::load(Ref<kithelper::InputStream> stream) {
    if (!stream) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // A progress listener may drop the last reference to this loader (to
    // give up on the picture) while the codec still fills it. A loader that
    // no reference counts (one on the stack) cannot be dropped, and a
    // reference taken to it would free it at the end.
    const Ref<ImageLoader> alive = refCount() > 0 ? keepAlive(this) : nullptr;
    reset();
    try {
        data = FileFormat::load(std::move(stream), this);
    } catch (...) {
        // A codec may have set the animation values before it found the
        // data bad: a failed load leaves the loader reset all the same.
        reset();
        throw;
    }
    return data;
}

std::vector<Ref<ImageData>> ImageLoader::load(const std::string& fileName) {
    Ref<kithelper::InputStream> stream;
    try {
        stream = make<kithelper::FileInputStream>(fileName);
        std::vector<Ref<ImageData>> images = load(stream);
        closeInput(*stream);
        return images;
    } catch (const kithelper::IOException& e) {
        if (stream) closeInput(*stream);
        KIT::errorWithCause(KIT::ERROR_IO, &e);
    } catch (...) {
        if (stream) closeInput(*stream);
        throw;
    }
}

void ImageLoader::save(Ref<kithelper::OutputStream> stream, int format) {
    if (!stream) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    FileFormat::save(std::move(stream), format, this);
}

void ImageLoader::save(const std::string& fileName, int format) {
    // The whole file is made in memory before the file is opened: an image
    // the format refuses, or a codec that fails half way, leaves an existing
    // file as it was instead of empty or cut short.
    auto encoded = make<kithelper::ByteArrayOutputStream>();
    save(encoded, format);
    const std::vector<uint8_t> bytes = encoded->toByteArray();
    Ref<kithelper::OutputStream> stream;
    try {
        stream = make<kithelper::FileOutputStream>(fileName);
    } catch (const kithelper::IOException& e) {
        KIT::errorWithCause(KIT::ERROR_IO, &e);
    }
    try {
        stream->writeArray(bytes);
    } catch (const kithelper::IOException& e) {
        try {
            stream->close();
        } catch (...) {
        }
        KIT::errorWithCause(KIT::ERROR_IO, &e);
    }
    // Closing finishes the write: a failure there means the file may not
    // hold the image, so the save failed.
    try {
        stream->close();
    } catch (const kithelper::IOException& e) {
        KIT::errorWithCause(KIT::ERROR_IO, &e);
    }
}

void ImageLoader::closeInput(kithelper::InputStream& stream) noexcept {
    try {
        stream.close();
    } catch (...) {
        // A failure to close a stream that was only read loses nothing.
    }
}

}  // namespace kit::graphics
