// One image file directory of a TIFF file: parsed into the image it
// describes (uncompressed, PackBits or one-dimensional fax coded strips,
// either bit order, colour samples together or in separate planes), or laid
// out and written for one image as an uncompressed file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kit/internal/image/FileFormat.h"
#include "kit/internal/image/TIFFRandomFileAccess.h"
#include "kit/internal/image/TIFFValues.h"

namespace kit::internal::image {

class TIFFDirectory : public Object {
public:
    enum class ByteOrder { LittleEndian, BigEndian };

    // Reading: the directory at the file's current position. The codec's
    // byte budget and progress events go through `format`.
    TIFFDirectory(Ref<TIFFRandomFileAccess> file, ByteOrder order, FileFormat& format);
    // Writing: one image.
    explicit TIFFDirectory(Ref<ImageData> image);

    [[nodiscard]] Ref<ImageData> read();
    void writeToStream(LEDataOutputStream& out);

    // Expands PackBits runs of src into dest from offset; answers the bytes
    // written. Runs are cut at dest's end.
    [[nodiscard]] static int decodePackBits(std::span<const uint8_t> src, std::span<uint8_t> dest, int offset);

    // A SHORT (unsigned) or LONG in the file's byte order; any other type is
    // error 40.
    [[nodiscard]] int64_t toInt(std::span<const uint8_t> b, size_t index, TiffType type) const;

    struct Strips {
        int rowsPerStrip = 0;
        std::vector<int64_t> offsets;
        std::vector<int64_t> byteCounts;
    };
    // How `dataLength` bytes of rows of `rowBytes` are cut into strips of at
    // most `maxStripBytes` (one row each when a row is longer), placed after
    // the directory ending at `directoryEnd` and `extraBytes` of values.
    [[nodiscard]] static Strips computeStrips(int64_t rowBytes, int height, int64_t dataLength, int64_t maxStripBytes,
                                              int64_t directoryEnd, int64_t extraBytes);

private:
    void parseEntries(std::span<const uint8_t> entries);
    [[nodiscard]] int64_t getEntryValue(TiffType type, std::span<const uint8_t> entry) const;
    [[nodiscard]] std::vector<int64_t> getEntryValues(int type, int64_t count, std::span<const uint8_t> entry);
    [[nodiscard]] TiffCompression compression() const;
    void checkStripsCanFill(int64_t imageBytes) const;
    void decodePixels(const Ref<ImageData>& image);
    [[nodiscard]] Ref<PaletteData> readColorMap();
    [[nodiscard]] Ref<PaletteData> grayPalette() const;
    [[nodiscard]] static Ref<PaletteData> rgbPalette(int redBits, int greenBits, int blueBits);
    [[nodiscard]] std::vector<int> formatColorMap() const;
    void writeImage(LEDataOutputStream& out, TiffPhotometric photometric);
    static void writeEntry(LEDataOutputStream& out, TiffTag tag, TiffType type, int64_t count, int64_t value);

    Ref<TIFFRandomFileAccess> file_;
    ByteOrder order_ = ByteOrder::LittleEndian;
    FileFormat* format_ = nullptr;  // non-owning: the codec outlives its directory
    int depth_ = 0;
    int64_t imageWidth_ = -1;
    int64_t imageLength_ = -1;
    std::vector<int64_t> bitsPerSample_{1};
    int64_t compression_ = 1;
    int64_t photometricInterpretation_ = -1;
    std::vector<int64_t> stripOffsets_;
    int64_t samplesPerPixel_ = 1;
    int64_t rowsPerStrip_ = INT32_MAX;
    std::vector<int64_t> stripByteCounts_;
    int64_t t4Options_ = 0;
    int64_t colorMapOffset_ = -1;
    TiffFillOrder fillOrder_ = TiffFillOrder::MsbFirst;
    TiffPlanar planar_ = TiffPlanar::Chunky;
    Ref<ImageData> image_;
};

}  // namespace kit::internal::image
