/*
 * Reads one TIFF image file directory into an ImageData, and writes an image as a little-endian
 * TIFF. read takes the entry count and entries at the file's current position, and parseEntries
 * fills the fields using the byte order given at construction. It then checks them, picks a depth
 * and palette from the photometric value, has the FileFormat reserve the memory, and checks the
 * strips before creating the image. decodePixels then reads and decodes strip by strip. For
 * writing, writeToStream picks the photometric value from the image's depth and palette, and
 * writeImage lays out the header, one directory, its out-of-line values and then the pixel rows,
 * as split by computeStrips.
 */
#include "kit/internal/image/TIFFDirectory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "kit/internal/image/TIFFModifiedHuffmanCodec.h"

namespace kit::internal::image {

namespace {

// A directory entry: tag (2 bytes), type (2), count (4), then the value
// itself when it fits in four bytes, else the file offset of the values.
constexpr int EntryBytes = 12;
// Byte offsets of the fields inside one 12-byte entry.
constexpr size_t EntryTagAt = 0, EntryTypeAt = 2, EntryCountAt = 4, EntryValueAt = 8;
// Largest strip the writer makes, unless a single row is longer, in which case each strip holds
// one row.
constexpr int64_t MaxStripBytes = 8192;
constexpr int Resolution = 300;  // dots per unit written for both axes

// Each byte with its bits in the opposite order.
constexpr std::array<uint8_t, 256> reversedBits = [] {
    // Built at compile time. For example, 0x01 becomes 0x80 and 0x03 becomes 0xC0, turning
    // lowest-bit-first strips into highest-bit-first ones.
    std::array<uint8_t, 256> t{};
    for (size_t b = 0; b < t.size(); ++b)
        for (int bit = 0; bit < 8; ++bit)
            if (b & (size_t(1) << bit)) t[b] |= static_cast<uint8_t>(0x80 >> bit);
    return t;
}();

}  // namespace

// For reading. read starts at the file's current position, so the file must already stand at the
// directory. The FileFormat is kept by pointer and must outlive this object.
TIFFDirectory::TIFFDirectory(Ref<TIFFRandomFileAccess> file, ByteOrder order, FileFormat& format)
    : file_(std::move(file)), order_(order), format_(&format) {}

// For writing only: no file is set, so the reading methods have nothing to read from.
TIFFDirectory::TIFFDirectory(Ref<ImageData> image) : image_(std::move(image)) {}

// An unsigned Short (2 bytes) or Long (4 bytes) in the file's byte order; any other type, or bytes
// past the span's end, is an invalid image. Bytes 01 02 give 0x0201 (513) little-endian and 0x0102
// (258) big-endian. Testing index > size first keeps the subtraction from wrapping.
int64_t TIFFDirectory::toInt(std::span<const uint8_t> b, size_t index, TiffType type) const {
    const size_t n = type == TiffType::Short ? 2 : type == TiffType::Long ? 4 : 0;
    if (n == 0 || index > b.size() || b.size() - index < n) invalidImage();
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t at = order_ == ByteOrder::LittleEndian ? index + n - 1 - i : index + i;
        v = v << 8 | b[at];
    }
    return v;
}

// The value sits at the start of the entry's 4-byte field in either byte order, so a Short reads
// bytes 8 and 9.
int64_t TIFFDirectory::getEntryValue(TiffType type, std::span<const uint8_t> entry) const {
    return toInt(entry, EntryValueAt, type);
}

// Values that fit in 4 bytes are read from the entry itself; otherwise the field is a Long file
// offset, and the values are read from there. Two Shorts (4 bytes) stay inline, while three (6
// bytes) are fetched, which moves the file's position.
std::vector<int64_t> TIFFDirectory::getEntryValues(int type, int64_t count, std::span<const uint8_t> entry) {
    const std::optional<TiffType> t = toTiffType(type);
    if (!t) KIT::error(KIT::ERROR_UNSUPPORTED_FORMAT);
    const int size = tiffTypeSize(*t);
    // A count no image could use is damage, caught before anything is read.
    if (count < 0 || count > FileFormat::maxImageBytes / size) invalidImage();
    std::vector<uint8_t> field(entry.begin() + EntryValueAt, entry.begin() + EntryBytes);
    std::vector<uint8_t> bytes;
    std::span<const uint8_t> from = field;
    if (count * size > 4) {
        file_->seek(toInt(entry, EntryValueAt, TiffType::Long));
        bytes = file_->read(count * size);
        from = bytes;
    }
    std::vector<int64_t> values(static_cast<size_t>(count));
    for (size_t i = 0; i < values.size(); ++i) values[i] = toInt(from, i * size, *t);
    return values;
}

void TIFFDirectory::parseEntries(std::span<const uint8_t> entries) {
    // A partial entry at the end of the span is ignored.
    for (size_t at = 0; at + EntryBytes <= entries.size(); at += EntryBytes) {
        std::span<const uint8_t> e = entries.subspan(at, EntryBytes);
        const int tag = static_cast<int>(toInt(e, EntryTagAt, TiffType::Short));
        const int type = static_cast<int>(toInt(e, EntryTypeAt, TiffType::Short));
        const int64_t count = toInt(e, EntryCountAt, TiffType::Long);
        // Any type outside the allowed list is an invalid image. The result is the entry's type,
        // to pass on to getEntryValue.
        auto requireType = [&](std::initializer_list<TiffType> allowed) {
            if (std::find(allowed.begin(), allowed.end(), static_cast<TiffType>(type)) == allowed.end()) invalidImage();
            return static_cast<TiffType>(type);
        };
        switch (static_cast<TiffTag>(tag)) {
        // If a tag appears more than once, the last entry's value is the one kept.
        case TiffTag::ImageWidth: imageWidth_ = getEntryValue(requireType({TiffType::Short, TiffType::Long}), e); break;
        case TiffTag::ImageLength:
            imageLength_ = getEntryValue(requireType({TiffType::Short, TiffType::Long}), e);
            break;
        case TiffTag::BitsPerSample:
            requireType({TiffType::Short});
            // getEntryValues takes the raw type again to size each value.
            bitsPerSample_ = getEntryValues(type, count, e);
            break;
        case TiffTag::Compression:
            compression_ = getEntryValue(requireType({TiffType::Short, TiffType::Long}), e);
            break;
        case TiffTag::PhotometricInterpretation:
            photometricInterpretation_ = getEntryValue(requireType({TiffType::Short, TiffType::Long}), e);
            break;
        case TiffTag::StripOffsets:
            requireType({TiffType::Short, TiffType::Long});
            stripOffsets_ = getEntryValues(type, count, e);
            break;
        case TiffTag::SamplesPerPixel:
            samplesPerPixel_ = getEntryValue(requireType({TiffType::Short}), e);
            if (samplesPerPixel_ != 1 && samplesPerPixel_ != 3) KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
            break;
        case TiffTag::RowsPerStrip:
            rowsPerStrip_ = getEntryValue(requireType({TiffType::Short, TiffType::Long}), e);
            break;
        // No type list here. An unknown type is refused as unsupported by getEntryValues, and a
        // known type other than Short or Long is refused as invalid by toInt.
        case TiffTag::StripByteCounts: stripByteCounts_ = getEntryValues(type, count, e); break;
        case TiffTag::T4Options:
            t4Options_ = getEntryValue(requireType({TiffType::Long}), e);
            if (t4Options_ & 1) KIT::error(KIT::ERROR_UNSUPPORTED_FORMAT);  // two-dimensional rows
            break;
        case TiffTag::FillOrder: fillOrder_ = tiffFillOrder(getEntryValue(requireType({TiffType::Short}), e)); break;
        case TiffTag::PlanarConfiguration:
            planar_ = tiffPlanar(getEntryValue(requireType({TiffType::Short}), e));
            break;
        case TiffTag::ColorMap:
            requireType({TiffType::Short});
            // Only the offset is kept; the entry's count is not used. readColorMap reads 3 ×
            // 2^depth values from there. The checks below treat -1 as "no colour map".
            colorMapOffset_ = toInt(e, EntryValueAt, TiffType::Long);
            break;
        default: break;  // resolutions and every other tag do not change the pixels
        }
    }
}

// At most 65535 entries, from the 2-byte count, are read as one block before any of them is
// parsed.
Ref<ImageData> TIFFDirectory::read() {
    const std::vector<uint8_t> countBytes = file_->read(2);
    const int64_t n = toInt(countBytes, 0, TiffType::Short);
    const std::vector<uint8_t> entries = file_->read(n * EntryBytes);
    parseEntries(entries);

    for (int64_t bits : bitsPerSample_)
        if (bits < 1) invalidImage();  // zero bits would divide the palette by zero
    if (bitsPerSample_.empty() || rowsPerStrip_ < 1) invalidImage();
    if (stripOffsets_.empty() || stripOffsets_.size() != stripByteCounts_.size()) invalidImage();

    Ref<PaletteData> palette;
    // Clamped before narrowing to int, so a stored 4294967297 cannot wrap to 1 and be read as
    // BlackIsZero.
    const TiffPhotometric photometric =
        tiffPhotometric(static_cast<int>(std::clamp<int64_t>(photometricInterpretation_, -1, 4)));
    switch (photometric) {
    case TiffPhotometric::WhiteIsZero:
    case TiffPhotometric::BlackIsZero:
        // Capped at 64 before narrowing, so a huge bit count cannot wrap into one of the accepted
        // depths.
        depth_ = static_cast<int>(std::min<int64_t>(bitsPerSample_[0], 64));
        // Gray levels the image records can hold: 8 bits at most.
        if (depth_ != 1 && depth_ != 2 && depth_ != 4 && depth_ != 8) KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
        palette = grayPalette();
        break;
    case TiffPhotometric::Rgb:
        if (colorMapOffset_ != -1 || bitsPerSample_.size() < 3) invalidImage();
        // Three whole bytes per pixel are what the records' 24-bit rows hold.
        if (bitsPerSample_[0] != 8 || bitsPerSample_[1] != 8 || bitsPerSample_[2] != 8)
            KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
        depth_ = 24;
        // Masks 0xFF0000, 0xFF00 and 0xFF, as traced in rgbPalette.
        palette = rgbPalette(8, 8, 8);
        break;
    case TiffPhotometric::Palette:
        if (colorMapOffset_ == -1) invalidImage();
        depth_ = static_cast<int>(std::min<int64_t>(bitsPerSample_[0], 64));
        if (depth_ != 1 && depth_ != 2 && depth_ != 4 && depth_ != 8) KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
        palette = readColorMap();
        break;
    }
    // reserveImageBytes returns the image's byte count, and the strip check and plane buffer below
    // are measured against it.
    const int64_t imageBytes = format_->reserveImageBytes(imageWidth_, imageLength_, depth_);
    // Separate planes are decoded into a buffer of their own first, as
    // large as the image: it counts with it.
    if (planar_ == TiffPlanar::Separate && samplesPerPixel_ > 1) format_->reserveBytes(imageBytes);
    // Run before createFull, so damaged strip tables fail before the image's memory is taken.
    checkStripsCanFill(imageBytes);
    // A scanline pad of 1 keeps rows packed to whole bytes, the layout the strips are copied into
    // directly.
    auto image = ImageData::createFull({.width = static_cast<int>(imageWidth_),
                                        .height = static_cast<int>(imageLength_),
                                        .depth = depth_,
                                        .palette = palette,
                                        .scanlinePad = 1,
                                        .type = ImageData::IMAGE_TIFF});
    decodePixels(image);
    return image;
}

TiffCompression TIFFDirectory::compression() const {
    // Clamped before narrowing to int, for the same reason as the photometric value.
    return tiffCompression(static_cast<int>(std::clamp<int64_t>(compression_, -1, 65536)));
}

// For example, 1000 image bytes with PackBits need strips holding at least ceil(1000 / 128) = 8
// bytes in all. For fax coding they need at least 4 bytes.
void TIFFDirectory::checkStripsCanFill(int64_t imageBytes) const {
    // The most image bytes one strip byte can make: PackBits repeats a byte
    // at most 128 times for two; a fax code of 9 bits makes at most 1,728
    // pixels (216 bytes), so 256 is safely above any run of codes.
    int64_t expansion = 1;
    switch (compression()) {
    case TiffCompression::None: break;
    case TiffCompression::PackBits: expansion = 128; break;
    case TiffCompression::ModifiedHuffman:
    case TiffCompression::FaxGroup3: expansion = 256; break;
    }
    // Each count is below 2^32 and there are fewer than 2^28 of them, so
    // neither the sum nor an end overflows.
    int64_t held = 0, end = 0;
    for (size_t i = 0; i < stripByteCounts_.size(); ++i) {
        if (stripOffsets_[i] < 0 || stripByteCounts_[i] < 0) invalidImage();
        held += stripByteCounts_[i];
        end = std::max(end, stripOffsets_[i] + stripByteCounts_[i]);
    }
    // Strips that cannot hold the image are damage, found before the
    // image's memory is asked for; so is data that is not in the file.
    if (held < (imageBytes + expansion - 1) / expansion) invalidImage();
    // The file must reach the furthest strip end, so no strip reads past its data.
    file_->require(end);
}

// index is the running write position. It carries over from strip to strip, so each strip
// continues where the last one stopped, and it restarts at each plane when planes are separate.
void TIFFDirectory::decodePixels(const Ref<ImageData>& image) {
    const TiffCompression compression = this->compression();
    const bool fax = compression == TiffCompression::ModifiedHuffman || compression == TiffCompression::FaxGroup3;
    if (fax && depth_ != 1) invalidImage();  // fax coding is bilevel only
    const size_t strips = stripOffsets_.size();
    // Separate planes (three 8-bit colour samples) are decoded one after the
    // other, each from its own strips, and interleaved into pixels at the end.
    const bool separate = planar_ == TiffPlanar::Separate && samplesPerPixel_ > 1;
    const size_t samples = separate ? static_cast<size_t>(samplesPerPixel_) : 1;
    // Strips are split evenly among the planes; the check below refuses any leftover.
    const size_t stripsPerPlane = strips / samples;
    const size_t planeBytes = separate ? image->data.size() / samples : image->data.size();
    std::vector<uint8_t> planes;
    if (separate) {
        if (depth_ != 24) invalidImage();  // only colour pixels have several samples to interleave
        // For example, 100 rows at 30 rows per strip need 4 strips per plane, so 12 strips for
        // three samples.
        const int64_t stripsNeeded = (imageLength_ + rowsPerStrip_ - 1) / rowsPerStrip_;
        if (static_cast<int64_t>(stripsPerPlane) != stripsNeeded || stripsPerPlane * samples != strips) invalidImage();
        planes.assign(image->data.size(), 0);
    }
    int64_t index = 0;
    for (size_t i = 0; i < strips; ++i) {
        std::span<uint8_t> data(image->data);
        if (separate) {
            // Strip i goes to plane i / stripsPerPlane; with 4 per plane, strip 5 lands in plane
            // 1.
            data = std::span<uint8_t>(planes).subspan(i / stripsPerPlane * planeBytes, planeBytes);
            if (i % stripsPerPlane == 0) index = 0;
        }
        file_->seek(stripOffsets_[i]);
        std::vector<uint8_t> strip = file_->read(stripByteCounts_[i]);
        if (fillOrder_ == TiffFillOrder::LsbFirst)
            for (uint8_t& b : strip) b = reversedBits[b];
        // Clamped to the buffer size, so once the buffer is full a strip starts at its end and
        // writes nothing.
        const int at = static_cast<int>(std::min<int64_t>(index, static_cast<int64_t>(data.size())));
        switch (compression) {
        case TiffCompression::None: {
            const size_t n = std::min(strip.size(), data.size() - static_cast<size_t>(at));
            if (n > 0) std::memcpy(data.data() + at, strip.data(), n);
            index += static_cast<int64_t>(n);
            break;
        }
        // decodePackBits returns the bytes it wrote, which advances index.
        case TiffCompression::PackBits: index += decodePackBits(strip, data, at); break;
        case TiffCompression::ModifiedHuffman:
        case TiffCompression::FaxGroup3: {
            int64_t rows = rowsPerStrip_;
            // The last strip holds only the remaining rows: 100 rows at 30 rows per strip leave
            // 10. Fax coding needs depth 1 and separate planes need depth 24, so the last strip
            // here is also the last of the image.
            if (i == strips - 1 && imageLength_ % rowsPerStrip_ != 0) rows = imageLength_ % rowsPerStrip_;
            TIFFModifiedHuffmanCodec codec;
            index += codec.decode(
                strip, data, at, static_cast<int>(imageWidth_), static_cast<int>(std::min<int64_t>(rows, imageLength_)),
                compression == TiffCompression::ModifiedHuffman ? TIFFModifiedHuffmanCodec::RowStart::ByteAligned
                                                                : TIFFModifiedHuffmanCodec::RowStart::Packed);
            break;
        }
        }
        // Once the last plane is decoded, pixel p becomes plane 0 byte p, then plane 1 byte p,
        // then plane 2 byte p.
        if (separate && i == strips - 1) {
            // Progress listeners were handed the image itself and may have
            // changed its pixels: only what it holds now is written.
            const size_t pixels = std::min(planeBytes, image->data.size() / samples);
            uint8_t* pixel = image->data.data();
            for (size_t p = 0; p < pixels; ++p)
                for (size_t s = 0; s < samples; ++s) *pixel++ = planes[s * planeBytes + p];
        }
        // One notice per strip, numbered by strip; the last is marked ImageDone.
        format_->notifyProgress(image, static_cast<int>(i),
                                i == strips - 1 ? FileFormat::Progress::ImageDone : FileFormat::Progress::Partial,
                                FileFormat::EventImage::Itself);
    }
}

// Reads each header byte as signed. 0 to 127 copy the next n + 1 bytes, and -1 to -127 repeat the
// next byte 1 - n times, so FE AA gives AA AA AA. Each run is cut to the source and destination
// room. A literal cut short still moves s past the end, which ends the loop. The result is the
// number of bytes written.
int TIFFDirectory::decodePackBits(std::span<const uint8_t> src, std::span<uint8_t> dest, int offset) {
    size_t s = 0, d = static_cast<size_t>(offset);
    while (s < src.size() && d < dest.size()) {
        const int n = static_cast<int8_t>(src[s++]);
        if (n >= 0) {
            const size_t count = std::min({static_cast<size_t>(n) + 1, src.size() - s, dest.size() - d});
            std::memcpy(dest.data() + d, src.data() + s, count);
            s += static_cast<size_t>(n) + 1;
            d += count;
        } else if (n != -128) {  // -128 is a no-op header
            if (s >= src.size()) break;
            const size_t count = std::min(static_cast<size_t>(1 - n), dest.size() - d);
            std::memset(dest.data() + d, src[s++], count);
            d += count;
        }
    }
    return static_cast<int>(d - static_cast<size_t>(offset));
}

// 2^depth levels spread evenly over 0 to 255: depth 2 gives 0, 85, 170 and 255, in reverse for
// WhiteIsZero. read allows only depths 1 to 8, so c - 1 is never 0.
Ref<PaletteData> TIFFDirectory::grayPalette() const {
    const int c = 1 << depth_;
    std::vector<RGB> colors;
    colors.reserve(static_cast<size_t>(c));
    for (int i = 0; i < c; ++i) {
        int v = i * 255 / (c - 1);
        if (static_cast<TiffPhotometric>(photometricInterpretation_) == TiffPhotometric::WhiteIsZero) v = 255 - v;
        colors.emplace_back(v, v, v);
    }
    return make<PaletteData>(std::move(colors));
}

// For 8, 8, 8 this gives blue 0xFF, green 0xFF00 and red 0xFF0000.
Ref<PaletteData> TIFFDirectory::rgbPalette(int redBits, int greenBits, int blueBits) {
    const int blue = (1 << blueBits) - 1;
    const int green = ((1 << greenBits) - 1) << blueBits;
    const int red = ((1 << redBits) - 1) << (blueBits + greenBits);
    return make<PaletteData>(red, green, blue);
}

// Three tables of c 16-bit values, with every red first, then every green, then every blue. At
// depth 4, the green of entry i is the value at index 16 + i, and the table is 96 bytes in all.
Ref<PaletteData> TIFFDirectory::readColorMap() {
    const int c = 1 << depth_;
    file_->seek(colorMapOffset_);
    const std::vector<uint8_t> map = file_->read(int64_t(6) * c);
    // The high byte of each 16-bit value.
    const size_t high = order_ == ByteOrder::LittleEndian ? 1 : 0;
    std::vector<RGB> colors;
    colors.reserve(static_cast<size_t>(c));
    for (size_t i = 0; i < static_cast<size_t>(c); ++i)
        colors.emplace_back(map[2 * i + high], map[2 * (c + i) + high], map[2 * (2 * c + i) + high]);
    return make<PaletteData>(std::move(colors));
}

// --- writing --------------------------------------------------------------------------

void TIFFDirectory::writeToStream(LEDataOutputStream& out) {
    const ImageData& image = *image_;
    // The writer copies rows as packed bytes, so only images padded to one byte are accepted.
    if (image.scanlinePad != 1) KIT::error(KIT::ERROR_UNSUPPORTED_FORMAT);
    const PaletteData& p = *image.palette;
    TiffPhotometric photometric = TiffPhotometric::Palette;
    switch (image.depth) {
    case 1: {
        const auto& c = p.getRGBs();
        auto gray = [](const RGB& x) { return x.red == x.green && x.green == x.blue; };
        // Depth 1 is accepted only with a direct-free palette of exactly black and white, in
        // either order. A black first entry makes BlackIsZero; a white first entry makes
        // WhiteIsZero.
        if (p.isDirect || c.size() != 2 || !gray(c[0]) || !gray(c[1]) ||
            !((c[0].red == 0 && c[1].red == 255) || (c[0].red == 255 && c[1].red == 0)))
            KIT::error(KIT::ERROR_UNSUPPORTED_FORMAT);
        photometric = c[0].red != 255 ? TiffPhotometric::BlackIsZero : TiffPhotometric::WhiteIsZero;
        break;
    }
    case 4:
    case 8:
        if (p.isDirect) KIT::error(KIT::ERROR_UNSUPPORTED_FORMAT);
        photometric = TiffPhotometric::Palette;
        break;
    case 24:
        if (!p.isDirect) KIT::error(KIT::ERROR_UNSUPPORTED_FORMAT);
        photometric = TiffPhotometric::Rgb;
        break;
    default: KIT::error(KIT::ERROR_UNSUPPORTED_FORMAT);
    }
    writeImage(out, photometric);
}

// Multiplying by 257 maps 0 to 255 onto 0 to 65535 (255 × 257 = 65535). The values are laid out as
// all reds, then greens, then blues, as readColorMap expects.
std::vector<int> TIFFDirectory::formatColorMap() const {
    const auto& colors = image_->palette->getRGBs();
    const size_t n = colors.size();
    std::vector<int> values(3 * n);
    for (size_t i = 0; i < n; ++i) {
        values[i] = colors[i].red * 257;
        values[n + i] = colors[i].green * 257;
        values[2 * n + i] = colors[i].blue * 257;
    }
    return values;
}

// With 100-byte rows, 200 rows and 20000 bytes, 3 pieces of 8192 bytes give 66 rows per strip, 4
// strips of 6600 bytes, and a last strip of 20000 % 6600 = 200 bytes. Offsets start after the
// directory, the extra values, and 8 bytes per strip for the offset and count arrays when there
// are two or more strips.
TIFFDirectory::Strips TIFFDirectory::computeStrips(int64_t rowBytes, int height, int64_t dataLength,
                                                   int64_t maxStripBytes, int64_t directoryEnd, int64_t extraBytes) {
    Strips s;
    int64_t count = 0;
    // A row longer than the limit gets one strip to itself, making height strips in all.
    if (rowBytes > maxStripBytes) {
        s.rowsPerStrip = 1;
        count = dataLength / rowBytes;
    } else {
        const int64_t pieces = (dataLength + maxStripBytes - 1) / maxStripBytes;
        s.rowsPerStrip = static_cast<int>(height / pieces);
        count = (height + s.rowsPerStrip - 1) / s.rowsPerStrip;
    }
    const int64_t full = s.rowsPerStrip * rowBytes;
    int64_t offset = directoryEnd + extraBytes + (count >= 2 ? 8 * count : 0);
    for (int64_t i = 0; i < count; ++i) {
        int64_t bytes = full;
        if (i == count - 1 && dataLength % full != 0) bytes = dataLength % full;
        s.offsets.push_back(offset);
        s.byteCounts.push_back(bytes);
        offset += bytes;
    }
    return s;
}

// The value always fills 4 bytes. Written little-endian, a Short value lands in the field's first
// two bytes, where a reader looks for it.
void TIFFDirectory::writeEntry(LEDataOutputStream& out, TiffTag tag, TiffType type, int64_t count, int64_t value) {
    out.writeShort(static_cast<int>(tag));
    out.writeShort(static_cast<int>(type));
    out.writeInt(static_cast<int>(static_cast<uint32_t>(count)));
    out.writeInt(static_cast<int>(static_cast<uint32_t>(value)));
}

void TIFFDirectory::writeImage(LEDataOutputStream& out, TiffPhotometric photometric) {
    const ImageData& image = *image_;
    const bool bilevel = photometric == TiffPhotometric::WhiteIsZero || photometric == TiffPhotometric::BlackIsZero;
    // Width 10 at depth 1 gives 2 bytes per row; depth 24 gives 3 bytes per pixel.
    const int64_t rowBytes = (static_cast<int64_t>(image.width) * image.depth + 7) / 8;
    image.checkPixelBytes();  // rows are copied or read pixel by pixel
    std::vector<uint8_t> data;
    if (photometric == TiffPhotometric::Rgb) {
        // Red, green, blue bytes in the file whatever masks the image's palette has.
        data.resize(static_cast<size_t>(rowBytes) * image.height);
        size_t at = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const RGB c = image.palette->getRGB(image.getPixel(x, y));
                data[at++] = static_cast<uint8_t>(c.red);
                data[at++] = static_cast<uint8_t>(c.green);
                data[at++] = static_cast<uint8_t>(c.blue);
            }
    } else {
        // With one-byte padding, image rows are already rowBytes long, so they are copied as they
        // stand.
        data.assign(image.data.begin(), image.data.begin() + static_cast<ptrdiff_t>(rowBytes * image.height));
    }
    std::vector<int> colorMap;
    if (photometric == TiffPhotometric::Palette) {
        colorMap = formatColorMap();
        // The palette must hold exactly 2^depth colours: depth 4 needs 16 colours, or 48 values.
        if (colorMap.size() != 3 * (size_t(1) << image.depth)) KIT::error(KIT::ERROR_UNSUPPORTED_FORMAT);
    }
    // Bilevel images write 9 entries. Palette images add BitsPerSample and ColorMap, and RGB
    // images add BitsPerSample and SamplesPerPixel, making 11 for each.
    const int entryCount = bilevel ? 9 : 11;
    // 14 bytes: the 8-byte header, the 2-byte entry count and the 4-byte next-directory offset.
    const int64_t directoryEnd = 14 + int64_t(EntryBytes) * entryCount;
    const int64_t bitsBytes = photometric == TiffPhotometric::Rgb ? 6 : 0;
    // Two 8-byte rationals, 2 bytes per colour-map value, and 6 bytes for three Shorts of bits per
    // sample.
    const int64_t extra = 16 + 2 * static_cast<int64_t>(colorMap.size()) + bitsBytes;
    const Strips strips =
        computeStrips(rowBytes, image.height, static_cast<int64_t>(data.size()), MaxStripBytes, directoryEnd, extra);
    const int64_t stripCount = static_cast<int64_t>(strips.offsets.size());
    // Every offset is 32 bits wide.
    if (strips.offsets.back() + strips.byteCounts.back() > UINT32_MAX) KIT::error(KIT::ERROR_UNSUPPORTED_FORMAT);

    // The out-of-line values follow the directory in this order: bits per sample, strip offsets,
    // strip counts, the two resolutions, then the colour map. This is the same total computeStrips
    // adds before the first strip.
    int64_t next = directoryEnd;
    const int64_t bitsAt = next;
    next += bitsBytes;
    const int64_t offsetsAt = next, countsAt = next + 4 * stripCount;
    // A single strip keeps its offset and count inside the entries, so no arrays are written.
    if (stripCount >= 2) next += 8 * stripCount;
    const int64_t xResAt = next, yResAt = next + 8;
    next += 16;
    const int64_t colorMapAt = next;

    // "II" marks little-endian, 42 marks TIFF, and the first directory starts at offset 8, right
    // after the header.
    out.writeShort('I' | 'I' << 8);
    out.writeShort(42);
    out.writeInt(8);
    out.writeShort(entryCount);
    writeEntry(out, TiffTag::ImageWidth, TiffType::Long, 1, image.width);
    writeEntry(out, TiffTag::ImageLength, TiffType::Long, 1, image.height);
    if (photometric == TiffPhotometric::Palette)
        writeEntry(out, TiffTag::BitsPerSample, TiffType::Short, 1, image.depth);
    if (photometric == TiffPhotometric::Rgb) writeEntry(out, TiffTag::BitsPerSample, TiffType::Short, 3, bitsAt);
    writeEntry(out, TiffTag::Compression, TiffType::Short, 1, static_cast<int>(TiffCompression::None));
    writeEntry(out, TiffTag::PhotometricInterpretation, TiffType::Short, 1, static_cast<int>(photometric));
    writeEntry(out, TiffTag::StripOffsets, TiffType::Long, stripCount, stripCount >= 2 ? offsetsAt : strips.offsets[0]);
    if (photometric == TiffPhotometric::Rgb) writeEntry(out, TiffTag::SamplesPerPixel, TiffType::Short, 1, 3);
    writeEntry(out, TiffTag::RowsPerStrip, TiffType::Long, 1, strips.rowsPerStrip);
    writeEntry(out, TiffTag::StripByteCounts, TiffType::Long, stripCount,
               stripCount >= 2 ? countsAt : strips.byteCounts[0]);
    writeEntry(out, TiffTag::XResolution, TiffType::Rational, 1, xResAt);
    writeEntry(out, TiffTag::YResolution, TiffType::Rational, 1, yResAt);
    if (photometric == TiffPhotometric::Palette)
        writeEntry(out, TiffTag::ColorMap, TiffType::Short, static_cast<int64_t>(colorMap.size()), colorMapAt);
    // A next-directory offset of 0 ends the chain after this one directory.
    out.writeInt(0);
    if (photometric == TiffPhotometric::Rgb)
        for (int i = 0; i < 3; ++i) out.writeShort(8);
    if (stripCount >= 2) {
        for (int64_t o : strips.offsets) out.writeInt(static_cast<int>(o));
        for (int64_t c : strips.byteCounts) out.writeInt(static_cast<int>(c));
    }
    // XResolution and YResolution, each Resolution / 1.
    for (int i = 0; i < 2; ++i) {
        out.writeInt(Resolution);
        out.writeInt(1);
    }
    for (int v : colorMap) out.writeShort(v);
    // The pixel rows come last, at the offsets computeStrips gave them.
    out.writeArray(data);
}

}  // namespace kit::internal::image
