/*
 * Recognizes a TIFF file by its header, and decodes its first image or encodes one image. Decoding
 * wraps the input for random access, reads the 8-byte header, takes the byte order from its mark,
 * seeks to the directory offset held in bytes 4 to 7, and lets the directory build the image.
 */
#include "kit/internal/image/TIFFFileFormat.h"

#include "kit/internal/image/TIFFDirectory.h"

namespace kit::internal::image {

namespace {

constexpr uint8_t LittleEndianMark = 'I';
constexpr uint8_t BigEndianMark = 'M';
constexpr uint8_t Magic = 42;

// Whether the first four bytes are a byte-order mark and the number 42 in
// that order.
bool isHeader(const std::vector<uint8_t>& b) {
    // The mark is two equal bytes, so a mixed pair such as 'I' then 'M' is refused here.
    if (b.size() < 4 || b[0] != b[1]) return false;
    if (b[0] == LittleEndianMark) return b[2] == Magic && b[3] == 0;
    if (b[0] == BigEndianMark) return b[2] == 0 && b[3] == Magic;
    return false;
}

}  // namespace

bool TIFFFileFormat::recognize(LEDataInputStream& stream) { return isHeader(peekBytes(stream, 4)); }

ImageList TIFFFileFormat::decodeImages() {
    auto file = make<TIFFRandomFileAccess>(input);
    const std::vector<uint8_t> header = file->read(8);
    if (!isHeader(header)) invalidImage();
    const auto order =
        header[0] == LittleEndianMark ? TIFFDirectory::ByteOrder::LittleEndian : TIFFDirectory::ByteOrder::BigEndian;
    auto directory = make<TIFFDirectory>(file, order, *this);
    // toInt reads the offset in the file's byte order, which the directory holds, so the directory
    // is made before this seek; the seek has to come before read.
    file->seek(directory->toInt(header, 4, TiffType::Long));
    return {directory->read()};
}

void TIFFFileFormat::encodeImages(ImageLoader& ldr) { make<TIFFDirectory>(ldr.data.at(0))->writeToStream(*output); }

}  // namespace kit::internal::image
