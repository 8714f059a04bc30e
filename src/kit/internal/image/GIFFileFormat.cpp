#include "kit/internal/image/GIFFileFormat.h"

#include <algorithm>
#include <cstring>

#include "kit/internal/image/LZWCodec.h"

namespace kit::internal::image {

namespace {
using Bytes = std::vector<uint8_t>;

// The sub-blocks of a frame read ahead of its decoding, then the rest of the
// input. Whole sub-blocks are read ahead, so no read asks for bytes on both
// sides of the seam.
class ReadAheadStream final : public InputStream {
public:
    ReadAheadStream(Bytes ahead, Ref<LEDataInputStream> rest) : ahead_(std::move(ahead)), rest_(std::move(rest)) {}

    int read() override { return at_ < ahead_.size() ? ahead_[at_++] : rest_->read(); }

    int readRange(std::span<uint8_t> b, int offset, int length) override {
        checkRange(b, offset, length);
        if (length == 0) return 0;
        if (at_ >= ahead_.size()) return rest_->readRange(b, offset, length);
        const size_t n = std::min(static_cast<size_t>(length), ahead_.size() - at_);
        std::memcpy(b.data() + offset, ahead_.data() + at_, n);
        at_ += n;
        return static_cast<int>(n);
    }

private:
    Bytes ahead_;
    size_t at_ = 0;
    Ref<LEDataInputStream> rest_;
};
}  // namespace

bool GIFFileFormat::recognize(LEDataInputStream& stream) {
    std::vector<uint8_t> b = peekBytes(stream, 3);
    return b.size() == 3 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F';
}

Ref<PaletteData> GIFFileFormat::greyPalette(int n) {
    std::vector<RGB> colors;
    colors.reserve(n);
    for (int i = 0; i < n; ++i) {
        int v = n > 1 ? i * 255 / (n - 1) : 0;
        colors.emplace_back(v, v, v);
    }
    return make<PaletteData>(std::move(colors));
}

int GIFFileFormat::nextBlockCode() { return input->read(); }

std::vector<uint8_t> GIFFileFormat::readSubBlocks() {
    std::vector<uint8_t> out, block(MaxSubBlockSize);
    int size = input->read();
    while (size > 0) {
        int got = readFully(*input, block, 0, size);
        if (got < size) break;
        out.insert(out.end(), block.begin(), block.begin() + size);
        size = input->read();
    }
    return out;
}

void GIFFileFormat::readGraphicControl() {
    input->read();  // block size
    std::vector<uint8_t> b(GraphicControlSize);
    if (readFully(*input, b, 0, GraphicControlSize) != GraphicControlSize) invalidImage();
    input->read();  // terminator
    pendingDisposal = (b[0] >> DisposalShift) & DisposalMask;
    pendingDelay = b[1] | (b[2] << 8);
    pendingTransparent = (b[0] & TransparentFlag) ? b[3] : -1;
}

void GIFFileFormat::readApplicationBlock() {
    input->read();  // block size
    std::vector<uint8_t> id(ApplicationIdSize);
    if (readFully(*input, id, 0, ApplicationIdSize) != ApplicationIdSize) invalidImage();
    std::vector<uint8_t> data = readSubBlocks();
    // The loop count needs three data bytes; a shorter block leaves it as it is.
    if (std::memcmp(id.data(), "NETSCAPE2.0", ApplicationIdSize) == 0 && data.size() >= 3 &&
        data[0] == LoopSubBlockId) {
        loopCount = data[1] | (data[2] << 8);
        if (loader) loader->repeatCount = loopCount;
    }
}

void GIFFileFormat::readOneExtension() {
    int label = nextBlockCode();
    switch (label) {
    case CommentLabel: readSubBlocks(); break;
    case PlainTextLabel: {
        input->read();
        std::vector<uint8_t> header(12);
        readFully(*input, header, 0, 12);
        readSubBlocks();
        break;
    }
    case GraphicControlLabel: readGraphicControl(); break;
    case ApplicationLabel: readApplicationBlock(); break;
    default: {
        int size = input->read();
        if (size < 0) invalidImage();
        input->unread(Bytes{static_cast<uint8_t>(size)});
        readSubBlocks();
        break;
    }
    }
}

void GIFFileFormat::readExtensionBlocks() {
    for (;;) {
        int id = nextBlockCode();
        if (id == ImageSeparator || id == Trailer) {
            input->unread(Bytes{static_cast<uint8_t>(id)});
            return;
        }
        if (id <= 0) return;  // a zero byte, or the end of the data, ends the blocks as a trailer would
        if (id != ExtensionIntroducer) invalidImage();
        readOneExtension();
    }
}

Ref<PaletteData> GIFFileFormat::readColorTable(int n) {
    std::vector<uint8_t> t(3 * static_cast<size_t>(n));
    if (readFully(*input, t, 0, 3 * n) != 3 * n) invalidImage();
    std::vector<RGB> colors;
    colors.reserve(n);
    for (int i = 0; i < n; ++i) colors.emplace_back(t[3 * i], t[3 * i + 1], t[3 * i + 2]);
    return make<PaletteData>(std::move(colors));
}

Ref<ImageData> GIFFileFormat::readFrame(const Ref<PaletteData>& defaultPalette) {
    std::vector<uint8_t> d(9);
    if (readFully(*input, d, 0, 9) != 9) invalidImage();
    const int left = d[0] | (d[1] << 8), top = d[2] | (d[3] << 8);
    const int width = d[4] | (d[5] << 8), height = d[6] | (d[7] << 8);
    const int packed = d[8];
    int depth;
    Ref<PaletteData> palette;
    if (packed & ColorTableFlag) {
        depth = (packed & TableSizeMask) + 1;
        palette = readColorTable(1 << depth);
    } else {
        depth = globalDepth;
        palette = defaultPalette;
    }
    // Only an index beyond the table size is dropped: one equal to it matches
    // no pixel but is kept, as this reader always has.
    if (pendingTransparent > (1 << depth)) pendingTransparent = -1;
    // Images hold 1, 4 or 8 bits per pixel only: other table sizes widen.
    depth = (depth == 1 || depth == 4 || depth == 8) ? depth : depth < 4 ? 4 : 8;
    // A file with no colour table at all shows its pixels as grey levels.
    if (!palette) palette = greyPalette(1 << depth);
    int codeSize = input->read();
    if (codeSize < LZWCodec::MinCodeSize || codeSize > LZWCodec::MaxCodeSize) invalidImage();
    reserveImageBytes(width, height, depth, 4);
    const bool interlaced = (packed & InterlaceFlag) != 0;
    const int64_t pixels = int64_t(width) * height;
    Ref<LEDataInputStream> data = input;
    if (pixels > unfilledAllowance_) data = dataThatCanFill(pixels - unfilledAllowance_, codeSize);
    // A plain 8-bit frame of up to a window's pixels with padded rows is
    // decoded where its rows go, in its own memory made longer by the
    // decoder's room (counted with the image, and cut back after): no
    // window besides it, which a single small decode pays for in pages.
    // (Rows without padding are decoded there as they are.) A frame of
    // fewer pixels than the room keeps to its rows, so that the room never
    // more than doubles what a frame holds.
    std::vector<uint8_t> pixelBytes;
    const auto slack = static_cast<int64_t>(LZWCodec::WriteSlack);
    const int64_t rowBytes = checkedImageBytes(width, height, depth, 4);
    if (!interlaced && depth == 8 && rowBytes != pixels && pixels >= slack &&
        pixels <= static_cast<int64_t>(LZWCodec::WindowPixels)) {
        const int64_t room = std::max<int64_t>(pixels + slack - rowBytes, 0);
        reserveBytes(room);
        pixelBytes.assign(static_cast<size_t>(rowBytes + room), 0);
    }
    auto image = ImageData::createFull({.width = width,
                                        .height = height,
                                        .depth = depth,
                                        .palette = palette,
                                        .data = std::move(pixelBytes),
                                        .transparentPixel = pendingTransparent,
                                        .type = ImageData::IMAGE_GIF,
                                        .x = left,
                                        .y = top,
                                        .disposalMethod = pendingDisposal,
                                        .delayTime = pendingDelay});
    const auto rows = interlaced ? LZWCodec::Rows::Interlaced : LZWCodec::Rows::Sequential;
    const auto reached = static_cast<int64_t>(LZWCodec().decodeImage(*data, *this, *image, rows, codeSize));
    unfilledAllowance_ -= std::min(unfilledAllowance_, pixels - std::min(reached, pixels));
    return image;
}

Ref<LEDataInputStream> GIFFileFormat::dataThatCanFill(int64_t pixels, int codeSize) {
    // A code is at least codeSize + 1 bits and makes at most one table
    // entry's string, TableSize pixels, so each data byte makes at most
    // this many. (The rows an interlaced image repeats while its first
    // passes come in are the decoder's copies, not pixels of the data.)
    const int64_t perByte = 8 * int64_t(LZWCodec::TableSize) / (codeSize + 1) + 1;
    Bytes ahead, block(MaxSubBlockSize);
    int64_t dataBytes = 0;
    while (dataBytes * perByte < pixels) {
        const int size = input->read();
        if (size <= 0) invalidImage();  // the data ends before it could fill the image
        const int got = readFully(*input, block, 0, size);
        ahead.push_back(static_cast<uint8_t>(size));
        ahead.insert(ahead.end(), block.begin(), block.begin() + got);
        if (got < size) invalidImage();
        dataBytes += got;
    }
    return make<LEDataInputStream>(make<ReadAheadStream>(std::move(ahead), input));
}

ImageList GIFFileFormat::decodeImages() {
    std::vector<uint8_t> head(13);
    if (readFully(*input, head, 0, 13) != 13) invalidImage();
    if (head[0] != 'G' || head[1] != 'I' || head[2] != 'F') invalidImage();
    logicalWidth = head[6] | (head[7] << 8);
    logicalHeight = head[8] | (head[9] << 8);
    const int packed = head[10];
    backgroundIndex = head[11];
    colorResolutionBits = ((packed >> ColorResolutionShift) & TableSizeMask) + 1;
    globalDepth = (packed & TableSizeMask) + 1;
    if (loader) {
        loader->logicalScreenWidth = logicalWidth;
        loader->logicalScreenHeight = logicalHeight;
    }
    Ref<PaletteData> global;
    if (packed & ColorTableFlag) {
        global = readColorTable(1 << globalDepth);
    } else {
        backgroundIndex = -1;
        globalDepth = colorResolutionBits;
    }
    if (loader) loader->backgroundPixel = backgroundIndex;

    ImageList images;
    readExtensionBlocks();
    int id = nextBlockCode();
    while (id == ImageSeparator) {
        Ref<ImageData> image = readFrame(global);
        // A graphic control block applies to the one image that follows it.
        pendingDisposal = 0;
        pendingDelay = 0;
        pendingTransparent = -1;
        notifyProgress(image, 3, Progress::ImageDone, EventImage::Itself);  // the image is complete
        images.push_back(image);
        int b = input->read();
        if (b > 0) input->unread(Bytes{static_cast<uint8_t>(b)});
        readExtensionBlocks();
        id = nextBlockCode();
    }
    return images;
}

void GIFFileFormat::writeColorTable(const PaletteData& palette, int depth) {
    const auto& colors = palette.getRGBs();
    const size_t n = size_t(1) << depth;
    std::vector<uint8_t> t(3 * n, 0);
    for (size_t i = 0; i < n && i < colors.size(); ++i) {
        t[3 * i] = static_cast<uint8_t>(colors[i].red);
        t[3 * i + 1] = static_cast<uint8_t>(colors[i].green);
        t[3 * i + 2] = static_cast<uint8_t>(colors[i].blue);
    }
    output->writeArray(t);
}

void GIFFileFormat::writeGraphicControl(const ImageData& image) {
    int packed = image.transparentPixel != -1 ? TransparentFlag : 0;
    if (image.disposalMethod != 0) packed |= (image.disposalMethod & DisposalMask) << DisposalShift;
    output->writeArray(
        Bytes{ExtensionIntroducer, GraphicControlLabel, GraphicControlSize, static_cast<uint8_t>(packed)});
    output->writeShort(image.delayTime);
    output->writeArray(Bytes{static_cast<uint8_t>(image.transparentPixel == -1 ? 0 : image.transparentPixel), 0});
}

void GIFFileFormat::encodeImages(ImageLoader& ldr) {
    const ImageList& images = ldr.data;
    const ImageData& first = *images.at(0);
    const bool several = images.size() > 1;
    const int screenWidth = several ? ldr.logicalScreenWidth : first.width;
    const int screenHeight = several ? ldr.logicalScreenHeight : first.height;
    const int depth = first.depth;
    if (depth != 1 && depth != 4 && depth != 8) KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
    // Sizes and positions are 16-bit fields of the screen and image descriptors.
    checkFieldHolds(screenWidth, Largest16Bit);
    checkFieldHolds(screenHeight, Largest16Bit);
    // The background byte takes -1, none, as 255; the loop count is 16 bits.
    if (ldr.backgroundPixel != -1) checkFieldHolds(ldr.backgroundPixel, Largest8Bit);
    if (several) checkFieldHolds(ldr.repeatCount, Largest16Bit);
    bool shared = true;
    const std::vector<RGB>& firstColors = first.palette->getRGBs();
    for (const auto& image : images) {
        if (image->palette->isDirect) invalidImage();
        for (int value : {image->width, image->height, image->x, image->y}) checkFieldHolds(value, Largest16Bit);
        // The graphic control block's byte and 16-bit fields, where it is written.
        if (image->transparentPixel != -1) checkFieldHolds(image->transparentPixel, Largest8Bit);
        if (several || image->transparentPixel != -1) checkFieldHolds(image->delayTime, Largest16Bit);
        image->checkPixelBytes();  // 8-bit rows are read directly
        if (several && (image->height > screenHeight || image->width > screenWidth || image->depth != depth))
            invalidImage();
        if (shared && image->palette->getRGBs() != firstColors) shared = false;
    }
    output->writeArray(Bytes{'G', 'I', 'F', '8', '9', 'a'});
    output->writeShort(screenWidth);
    output->writeShort(screenHeight);
    output->write((shared ? ColorTableFlag : 0) + ((depth - 1) << ColorResolutionShift) + (depth - 1));
    output->write(ldr.backgroundPixel & 0xFF);
    output->write(0);
    if (shared) writeColorTable(*first.palette, depth);
    if (several) {
        output->writeArray(Bytes{ExtensionIntroducer, ApplicationLabel, ApplicationIdSize, 'N', 'E', 'T', 'S', 'C', 'A',
                                 'P', 'E', '2', '.', '0', 3, LoopSubBlockId});
        output->writeShort(ldr.repeatCount);
        output->write(0);
    }
    for (const auto& image : images) {
        if (several || image->transparentPixel != -1) writeGraphicControl(*image);
        output->write(ImageSeparator);
        output->writeShort(image->x);
        output->writeShort(image->y);
        output->writeShort(image->width);
        output->writeShort(image->height);
        output->write(shared ? 0 : ColorTableFlag + (depth - 1));
        if (!shared) writeColorTable(*image->palette, depth);
        output->write(LZWCodec::codeSizeFor(depth));
        LZWCodec().encodeImage(*output, *image);
    }
    output->write(Trailer);
}

}  // namespace kit::internal::image
