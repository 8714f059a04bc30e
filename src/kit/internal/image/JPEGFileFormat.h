// JPEG files: decoding is the decoder's (JPEGDecoder); encoding writes a
// baseline JFIF file, YCbCr with 2 x 2 luma sampling, the standard tables
// scaled to quality 75, one interleaved scan.
#pragma once

#include <array>

#include "kit/internal/image/FileFormat.h"
#include "kit/internal/image/JPEGHuffmanTable.h"
#include "kit/internal/image/JPEGSegment.h"

namespace kit::internal::image {

class JPEGFileFormat : public FileFormat {
public:
    bool recognize(LEDataInputStream& stream) override;
    ImageList decodeImages() override;
    void encodeImages(ImageLoader& loader) override;

    // Whether the encoder can write an image of this depth.
    [[nodiscard]] static bool canEncodeDepth(int depth);

private:
    void writeSegment(const JPEGSegment& segment);
    void convertToPlanes(const ImageData& image);
    void encodeMCUs();
    void encodeBlock(size_t component, int tableId);
    void forwardDCT();
    void emitBits(int code, int length);
    void putByte(int b);
    void flushBuffer();

    Ref<JPEGFrameHeader> frame;
    int width = 0, height = 0;
    int mcuColumns = 0, mcuRows = 0;
    int maxVertical = 0, maxHorizontal = 0;
    int componentCount = 0;
    std::vector<JPEGFrameHeader::ComponentParams> componentSpecs;
    std::vector<std::vector<uint8_t>> planes;
    std::array<int, 64> block{};
    std::array<int, 4> lastDc{};
    std::array<uint8_t, 512> outBuffer{};
    int bitsPending = 0;
    int outCount = 0;
    std::array<Ref<JPEGHuffmanTable>, 4> acTables, dcTables;
    std::array<std::array<int, 64>, 4> quantTables{};
    int pendingByte = 0;
    int quality = 75;
};

}  // namespace kit::internal::image
