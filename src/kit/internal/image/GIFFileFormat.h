// GIF files (87a and 89a): one image per image block, in file order, with
// each frame's position, disposal method, delay and transparent pixel; the
// logical screen, background pixel and loop count go to the loader.
// Writing produces GIF89a, with a loop extension for several images.
#pragma once

#include "kit/internal/image/FileFormat.h"

namespace kit::internal::image {

class GIFFileFormat : public FileFormat {
public:
    static constexpr int ExtensionIntroducer = 0x21;
    static constexpr int ImageSeparator = 0x2C;
    static constexpr int Trailer = 0x3B;
    static constexpr int GraphicControlLabel = 0xF9;
    static constexpr int ApplicationLabel = 0xFF;
    static constexpr int CommentLabel = 0xFE;
    static constexpr int PlainTextLabel = 0x01;
    // Bits of the packed bytes of the screen and image descriptors.
    static constexpr int ColorTableFlag = 0x80;
    static constexpr int InterlaceFlag = 0x40;
    static constexpr int ColorResolutionShift = 4;
    static constexpr int TableSizeMask = 0x07;  // the table has 2^(n + 1) entries
    // The graphic control block: its size and the bits of its packed byte.
    static constexpr int GraphicControlSize = 4;
    static constexpr int TransparentFlag = 0x01;
    static constexpr int DisposalShift = 2;
    static constexpr int DisposalMask = 0x07;
    // The application block: identifier length, and the loop sub-block's id.
    static constexpr int ApplicationIdSize = 11;
    static constexpr int LoopSubBlockId = 1;
    static constexpr int MaxSubBlockSize = 255;

    bool recognize(LEDataInputStream& stream) override;
    ImageList decodeImages() override;
    void encodeImages(ImageLoader& loader) override;

    static Ref<PaletteData> greyPalette(int n);

    int logicalWidth = 0, logicalHeight = 0;
    int backgroundIndex = -1;
    int colorResolutionBits = 0, globalDepth = 0;
    // The graphic control values for the next image only (the format's scope).
    int pendingDisposal = 0, pendingDelay = 0, pendingTransparent = -1;
    int loopCount = 1;

private:
    int nextBlockCode();
    void readExtensionBlocks();
    void readOneExtension();
    std::vector<uint8_t> readSubBlocks();
    void readGraphicControl();
    void readApplicationBlock();
    Ref<ImageData> readFrame(const Ref<PaletteData>& defaultPalette);
    // The frame's data as a stream, its sub-blocks read ahead until they
    // could make `pixels` pixels; error 40 when they end first.
    Ref<LEDataInputStream> dataThatCanFill(int64_t pixels, int codeSize);
    Ref<PaletteData> readColorTable(int n);
    void writeGraphicControl(const ImageData& image);
    void writeColorTable(const PaletteData& palette, int depth);

    // Pixels of the file's frames that their data may leave unfilled. A
    // frame within it is allocated before its data is seen, as its data
    // may be short (the pixels not reached stay 0), and what its data did
    // not reach is taken from it; a frame beyond it is allocated only once
    // its data is seen to be able to fill the rest. One amount for the
    // whole file, so that many frames cannot each claim it.
    int64_t unfilledAllowance_ = int64_t(1) << 20;
};

}  // namespace kit::internal::image
