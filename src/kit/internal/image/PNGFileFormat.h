// PNG codec: decoding here, encoding through PngEncoder.
#pragma once

#include <cstdint>
#include <vector>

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
    // filter byte; the first row's previous row is `previous` (zeros when
    // null).
    static void unfilterImage(uint8_t* raw, size_t rows, size_t n, int bpp, const uint8_t* previous = nullptr);
    static void compressSamples(const uint8_t* src, uint8_t* dst, size_t count);
    static int compressSample(int v) { return v >> 8; }

private:
    void processChunk(PngChunkReader& reader, Ref<PngChunk> chunk);
    void readImageData(Ref<PngChunk> chunk, Ref<PngChunkReader> reader);
    // Inflates, unfilters and places the rows of one interlaced pass (the
    // pixels from startColumn, every colInterval-th, of the rows from
    // startRow, every rowInterval-th), or of a plain image as the pass
    // (1, 1, 0, 0); false when the pass is empty. The caller tells the
    // loader's listeners after each pass.
    bool readInterlacePass(PngDecodingDataStream& stream, int rowInterval, int colInterval, int startRow,
                           int startColumn);
    // A plain image of rows the image holds as they are, with little data:
    // inflated whole where the image's rows go, unfiltered and moved into
    // place there, and the image made. False (nothing read) for any other.
    bool readWholeImage(PngDecodingDataStream& stream);
    // One unfiltered row of `pixels` pixels to the image: row y, from x0,
    // every dx-th pixel. The row is scratch: samples may be cut in place.
    void placeRow(uint8_t* row, size_t y, size_t x0, size_t dx, size_t pixels);
    // The image from the pixels placed so far: made, or given new data; the
    // last time it takes the pixels, before that it copies them.
    void publishImage(bool last);
    size_t imageStride() const;
    // Interlaced images are shown after each pass when someone listens.
    bool passByPass() const { return header_->interlace() == PngInterlace::Adam7 && loader && loader->hasListeners(); }
    size_t rowBytesOfWidth(int64_t w) const { return static_cast<size_t>((bitsPerPixel_ * w + 7) / 8); }
    size_t rawDataBytes() const;

    Ref<PngIhdrChunk> header_;
    Ref<PngPlteChunk> paletteChunk_;
    Ref<ImageData> image_;
    // The image's rows (imageStride() apart) and alpha, filled row by row.
    std::vector<uint8_t> out_, alpha_;
    // Scratch of readInterlacePass: a group of rows, the row above the
    // group, and one row's colour and alpha before they are spread over a
    // pass.
    std::vector<uint8_t> rows_, previous_, line_, lineAlpha_;
    std::vector<uint8_t> alphaPalette_;  // empty: no per-entry alpha
    int bitsPerPixel_ = 0;
    size_t rowBytes_ = 0;
    bool dataRead_ = false;
    int transparentPixel_ = -1;
    // The tRNS colour of a 16-bit gray or RGB image, all 16 bits of each
    // sample (empty: none). Its pixels are found before the samples are cut
    // to 8 bits, and made clear through alpha data: after the cut, colours
    // that differ only in their low bytes would look the same.
    std::vector<uint16_t> wideKey_;
    bool wideKeyAlpha_ = false;  // the key colour's pixels go to alpha_
};

}  // namespace kit::internal::image
