#include "kit/internal/image/FileFormat.h"

#include "kit/KITError.h"
#include "kit/KITException.h"
#include "kit/kithelper/Invariant.h"
#include "kit/kithelper/exceptions.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "kit/internal/image/GIFFileFormat.h"
#include "kit/internal/image/JPEGFileFormat.h"
#include "kit/internal/image/OS2BMPFileFormat.h"
#include "kit/internal/image/PNGFileFormat.h"
#include "kit/internal/image/TIFFFileFormat.h"
#include "kit/internal/image/WinBMPFileFormat.h"
#include "kit/internal/image/WinICOFileFormat.h"

namespace kit::internal::image {

using kithelper::Exception;
using kithelper::IOException;

const char* const FileFormat::formatNames[FORMAT_COUNT] = {"WinBMP", "WinBMP", "GIF",  "WinICO",
                                                           "JPEG",   "PNG",    "TIFF", "OS2BMP"};

Ref<FileFormat> FileFormat::create(int format) {
    switch (format) {
    case ImageData::IMAGE_BMP:
    case ImageData::IMAGE_BMP_RLE: return make<WinBMPFileFormat>();
    case ImageData::IMAGE_GIF: return make<GIFFileFormat>();
    case ImageData::IMAGE_ICO: return make<WinICOFileFormat>();
    case ImageData::IMAGE_JPEG: return make<JPEGFileFormat>();
    case ImageData::IMAGE_PNG: return make<PNGFileFormat>();
    case ImageData::IMAGE_TIFF: return make<TIFFFileFormat>();
    case ImageData::IMAGE_OS2_BMP: return make<OS2BMPFileFormat>();
    default: return nullptr;
    }
}

int64_t FileFormat::checkedImageBytes(int64_t width, int64_t height, int64_t depth, int64_t pad) {
    // 1024 bits per pixel is far above any depth asked for here (40 at most,
    // a colour pixel with its alpha or mask): a larger one means a damaged
    // header.
    if (width < 1 || height < 1 || depth < 1 || pad < 1 || width > INT32_MAX || height > INT32_MAX || depth > 1024)
        KIT::error(KIT::ERROR_INVALID_IMAGE);
    int64_t row = (width * depth + 7) / 8;
    row = (row + pad - 1) / pad * pad;
    if (row > maxImageBytes || height > maxImageBytes / row)
        imageTooLarge(row > INT64_MAX / height ? INT64_MAX : row * height);
    return row * height;
}

int64_t FileFormat::reserveImageBytes(int64_t width, int64_t height, int64_t depth, int64_t pad) {
    const int64_t bytes = checkedImageBytes(width, height, depth, pad);
    reserveBytes(bytes);
    return bytes;
}

void FileFormat::reserveBytes(int64_t bytes) {
    QL_INVARIANT(bytes >= 0);
    if (bytes > maxImageBytes - bytesReserved_) imageTooLarge(bytesReserved_ + bytes);
    bytesReserved_ += bytes;
}

void imageTooLarge(int64_t bytes, std::source_location where) {
    constexpr int64_t MiB = int64_t(1) << 20;
    // The code is the toolkit's "no more handles"; its text would tell the
    // user of a failure to get a system handle, so the message says what
    // went wrong instead.
    std::string message = "Image too large";
    if (bytes > 0)
        message += ": it needs " + std::to_string(bytes / MiB + (bytes % MiB != 0)) + " MiB, an image may take " +
                   std::to_string(FileFormat::maxImageBytes / MiB) + " MiB";
    else
        message += " for the memory this system gives";
    throw KITException(KIT::ERROR_NO_MORE_HANDLES, message, where);
}

std::vector<uint8_t> FileFormat::peekBytes(LEDataInputStream& stream, int n) {
    try {
        std::vector<uint8_t> b(static_cast<size_t>(n));
        int got = stream.readRange(b, 0, n);
        b.resize(static_cast<size_t>(std::max(got, 0)));
        if (!b.empty()) stream.unread(b);
        return b;
    } catch (...) {
        return {};
    }
}

void FileFormat::skipTo(int64_t position) {
    if (input->getPosition() >= position) return;
    int64_t gap = position - input->getPosition();
    if (input->skip(gap) != gap) invalidImage();
}

void FileFormat::notifyProgress(const Ref<ImageData>& image, int increment, Progress progress, EventImage carried) {
    if (loader && loader->hasListeners())
        loader->notifyListeners(graphics::ImageLoaderEvent(loader, carried == EventImage::Copy ? image->clone() : image,
                                                           increment, progress == Progress::ImageDone));
}

ImageList FileFormat::decodeStream(Ref<LEDataInputStream> stream) {
    input = std::move(stream);
    try {
        return decodeImages();
    } catch (const KITException&) {
        throw;
    } catch (const KITError&) {
        throw;
    } catch (const IOException& e) {
        KIT::errorWithCause(KIT::ERROR_IO, &e);
    } catch (const Exception& e) {
        KIT::errorWithCause(KIT::ERROR_INVALID_IMAGE, &e);
    } catch (const std::bad_alloc&) {
        // Within the budget but more than the system gives: the image is
        // too large for this machine, not damaged.
        imageTooLarge(0);
    } catch (const std::exception& e) {
        Exception cause(e.what());
        KIT::errorWithCause(KIT::ERROR_INVALID_IMAGE, &cause);
    }
}

void FileFormat::checkImagesToSave(const ImageLoader& ldr) {
    if (ldr.data.empty()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // Every writer reads the palette (its kind, its colours): an image
    // whose palette was taken away is refused as an image made without one.
    for (const auto& image : ldr.data)
        if (!image || !image->palette) KIT::error(KIT::ERROR_ARGUMENT_NULL);
}

void FileFormat::encodeStream(ImageLoader& ldr, Ref<LEDataOutputStream> stream) {
    // Refused as the caller's argument, not as a failed write.
    checkImagesToSave(ldr);
    output = std::move(stream);
    const auto flushQuietly = [this] {
        try {
            output->flush();
        } catch (...) {
        }
    };
    // Only a failure of the stream is an i/o error. The codec's own errors
    // (an argument it cannot write, an unsupported depth) reach the caller
    // as raised, and memory that cannot be had says so.
    try {
        encodeImages(ldr);
        output->flush();
    } catch (const IOException& e) {
        flushQuietly();
        KIT::errorWithCause(KIT::ERROR_IO, &e);
    } catch (const std::bad_alloc&) {
        flushQuietly();
        imageTooLarge(0);
    } catch (...) {
        flushQuietly();
        throw;
    }
}

ImageList FileFormat::load(Ref<InputStream> stream, ImageLoader* ldr) {
    auto in = make<LEDataInputStream>(std::move(stream));
    Ref<FileFormat> codec;
    for (int i = 0; i < FORMAT_COUNT && !codec; ++i) {
        Ref<FileFormat> candidate = create(i);
        if (!candidate) continue;
        bool yes = false;
        try {
            yes = candidate->recognize(*in);
        } catch (...) {
            yes = false;  // a test that fails counts as a refusal
        }
        if (yes) codec = candidate;
    }
    if (!codec) KIT::error(KIT::ERROR_UNSUPPORTED_FORMAT);
    codec->loader = ldr;
    return codec->decodeStream(in);
}

void FileFormat::save(Ref<OutputStream> stream, int format, ImageLoader* ldr) {
    if (format < 0 || format >= FORMAT_COUNT) KIT::error(KIT::ERROR_UNSUPPORTED_FORMAT);
    if (!ldr) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    checkImagesToSave(*ldr);
    Ref<FileFormat> codec = create(format);
    if (!codec) KIT::error(KIT::ERROR_UNSUPPORTED_FORMAT);
    auto out = make<LEDataOutputStream>(std::move(stream));
    if (format == ImageData::IMAGE_BMP_RLE) {
        const int d = ldr->data[0]->depth;
        codec->compression = d == 8   ? WinBMPFileFormat::CompressionRle8
                             : d == 4 ? WinBMPFileFormat::CompressionRle4
                                      : WinBMPFileFormat::CompressionNone;
    }
    codec->encodeStream(*ldr, out);
}

int readFully(LEDataInputStream& in, std::vector<uint8_t>& b, int offset, int n) {
    int got = in.readRange(b, offset, n);
    return got < 0 ? 0 : got;
}

}  // namespace kit::internal::image
