// PNG codec: decoding here, encoding through PngEncoder.
#pragma once

#include <functional>

#include "kit/internal/image/FileFormat.h"
#include "kit/internal/image/PngChunkReader.h"
#include "kit/internal/image/PngValues.h"

namespace kit::internal::image {

class PngDecodingDataStream;

class PNGFileFormat : public FileFormat {
public:
    bool recognize(LEDataInputStream& stream) override;
    ImageList decodeImages() override;
    void encodeImages(ImageLoader& loader) override;

    // Undoes one row filter in place; `previous` is the row above (zeros for
    // the first row).
    static void unfilterRow(uint8_t* row, const uint8_t* previous, size_t n, int bpp, PngFilter filter);
    // Undoes the filters of `rows` rows of n bytes in place, each after its
    // filter byte; the first row's previous row is zeros. `rowsDone`, when
    // given, is called in order with [first, end) for rows that are final
    // and no longer needed as a previous row.
    static void unfilterImage(uint8_t* raw, size_t rows, size_t n, int bpp,
                              const std::function<void(size_t, size_t)>& rowsDone = {});
    static void compressSamples(const uint8_t* src, uint8_t* dst, size_t count);
    static int compressSample(int v) { return v >> 8; }

private:
    void processChunk(PngChunkReader& reader, Ref<PngChunk> chunk);
    void readImageData(Ref<PngChunk> chunk, Ref<PngChunkReader> reader);
    void unfilterNonInterlacedImage(PngDecodingDataStream& stream);
    void readInterlacedImage(PngDecodingDataStream& stream);
    void readInterlacePass(PngDecodingDataStream& stream, int rowInterval, int colInterval, int startRow,
                           int startColumn, int pass);
    // Rows of the decoded samples at buffer[offset + y * stride]: the image
    // is made from them, in the buffer itself where that keeps no more than
    // twice the memory the image needs.
    void applyPixelData(std::vector<uint8_t> buffer, size_t offset, size_t stride);
    // Alpha data (0 for the key colour, 255 elsewhere) of 16-bit rows.
    void findWideKey(const std::vector<uint8_t>& buffer, size_t offset, size_t stride);
    void storePixels(std::vector<uint8_t> buffer, size_t offset, size_t stride);
    size_t imageStride() const;
    // Interlaced images are shown after each pass when someone listens.
    bool passByPass() const { return header_->interlace() == PngInterlace::Adam7 && loader && loader->hasListeners(); }
    size_t rowBytesOfWidth(int64_t w) const { return static_cast<size_t>((bitsPerPixel_ * w + 7) / 8); }
    size_t rawDataBytes() const;

    Ref<PngIhdrChunk> header_;
    Ref<PngPlteChunk> paletteChunk_;
    Ref<ImageData> image_;
    std::vector<uint8_t> pixelData_;  // interlaced rows shown pass by pass
    uint8_t* pixels_ = nullptr;  // where interlaced rows are gathered
    std::vector<uint8_t> alphaPalette_;  // empty: no per-entry alpha
    int bitsPerPixel_ = 0;
    size_t rowBytes_ = 0, alignedRowBytes_ = 0;
    bool dataRead_ = false;
    int transparentPixel_ = -1;
    // The tRNS colour of a 16-bit gray or RGB image, all 16 bits of each
    // sample (empty: none). Its pixels are found before the samples are cut
    // to 8 bits, and made clear through alpha data: after the cut, colours
    // that differ only in their low bytes would look the same.
    std::vector<uint16_t> wideKey_;
    std::vector<uint8_t> keyAlpha_;
    // 8-bit RGBA rows split into colour and alpha while unfiltering (see
    // unfilterNonInterlacedImage); storePixels then takes them as they are.
    bool rgbaSplit_ = false;
    std::vector<uint8_t> splitAlpha_;
};

}  // namespace kit::internal::image
