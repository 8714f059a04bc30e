/*
 * Builds and checks ImageData values and derives new ones from them. Every constructor goes
 * through init, which checks the palette, depth, size and scanline pad, works out the padded row
 * length, and either checks that the given rows cover the image or makes zero-filled rows, then
 * stores everything through setAllFields. Clones, scaled copies and masks are built through
 * createFull or the constructors, so they pass the same checks. createScaled moves the pixels, the
 * mask bits and the alpha bytes through the transfer routines with one flip, so all three stay
 * aligned. Static helpers repad rows, reduce a mask image to one bit and measure channel masks.
 */
#include "kit/graphics/ImageData.h"

#include <algorithm>
#include <climits>

#include "kit/KIT.h"

namespace kit::graphics {

namespace {

// The only depths accepted; any other value, such as 3 or 12, gives error 5 in init.
bool validDepth(int depth) {
    switch (depth) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
    }
}

// Bytes of one row of `width` pixels at `depth`, raised to a multiple of pad.
int64_t paddedRowLength(int64_t width, int64_t depth, int64_t pad) {
    // Partial bytes round up before the pad does. For example, width 10 at depth 4 is 40 bits, so
    // (40 + 7) / 8 = 5 bytes; with pad 4 that becomes 8.
    int64_t stride = (width * depth + 7) / 8;
    return (stride + pad - 1) / pad * pad;
}

}  // namespace

ImageData::ImageData(int width, int height, int depth, Ref<PaletteData> palette) {
    // The Params default pad of 4 applies here, and init makes the rows.
    init({.width = width, .height = height, .depth = depth, .palette = std::move(palette)}, Rows::ZeroFilled);
}

ImageData::ImageData(int width, int height, int depth, Ref<PaletteData> palette, int scanlinePad,
                     std::vector<uint8_t> data) {
    // The given rows must cover height padded rows, or init raises error 5.
    init({.width = width,
          .height = height,
          .depth = depth,
          .palette = std::move(palette),
          .scanlinePad = scanlinePad,
          .data = std::move(data)},
         Rows::Given);
}

ImageData::ImageData(Params params) {
    // Empty data always means zero-filled rows, so Params cannot hand over an empty buffer to be
    // checked.
    const Rows rows = params.data.empty() ? Rows::ZeroFilled : Rows::Given;
    init(std::move(params), rows);
}

Ref<ImageData> ImageData::createFull(Params params) { return make<ImageData>(std::move(params)); }

void ImageData::init(Params p, Rows rows) {
    const int width = p.width, height = p.height, depth = p.depth, scanlinePad = p.scanlinePad;
    // The null palette is reported first, before depth, size or pad are looked at.
    if (!p.palette) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (!validDepth(depth)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (width < 1 || height < 1) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // The pad is checked before paddedRowLength, which divides by it.
    if (scanlinePad == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    // A negative pad would give a negative row length.
    if (scanlinePad < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // For example, width 3 at depth 24 is 9 bytes, which pad 4 raises to 12; height 5 then needs
    // 60 bytes.
    int64_t rowLength = paddedRowLength(width, depth, scanlinePad);
    int64_t total = rowLength * height;
    // Pixel positions are 32-bit throughout; a larger image cannot be addressed.
    if (rowLength > INT_MAX || total > INT_MAX) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // Every row must be there, whatever format the image came from: pixel
    // access and the transfers read whole rows of bytesPerLine bytes.
    if (rows == Rows::Given && static_cast<int64_t>(p.data.size()) < total) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // Alpha bytes are one per pixel with no row padding. The product is taken in 64 bits so it
    // cannot overflow, and a longer array is accepted.
    if (!p.alphaData.empty() && static_cast<int64_t>(p.alphaData.size()) < int64_t{width} * height)
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // total fits in size_t here because the INT_MAX check has passed.
    if (rows == Rows::ZeroFilled) p.data.assign(static_cast<size_t>(total), 0);
    // Narrowing rowLength to int is exact after the INT_MAX check. Mask bytes and maskPad are
    // stored unchecked.
    setAllFields(width, height, depth, scanlinePad, static_cast<int>(rowLength), std::move(p.data),
                 std::move(p.palette), p.transparentPixel, std::move(p.maskData), p.maskPad, std::move(p.alphaData),
                 p.alpha, p.type, p.x, p.y, p.disposalMethod, p.delayTime);
}

void ImageData::setAllFields(int width, int height, int depth, int scanlinePad, int bytesPerLine,
                             std::vector<uint8_t> data, Ref<PaletteData> palette, int transparentPixel,
                             std::vector<uint8_t> maskData, int maskPad, std::vector<uint8_t> alphaData, int alpha,
                             int type, int x, int y, int disposalMethod, int delayTime) {
    this->width = width;
    this->height = height;
    this->depth = depth;
    this->scanlinePad = scanlinePad;
    this->bytesPerLine = bytesPerLine;
    this->data = std::move(data);
    this->palette = std::move(palette);
    this->transparentPixel = transparentPixel;
    this->maskData = std::move(maskData);
    this->maskPad = maskPad;
    this->alphaData = std::move(alphaData);
    this->alpha = alpha;
    this->type = type;
    this->x = x;
    this->y = y;
    this->disposalMethod = disposalMethod;
    this->delayTime = delayTime;
}

// With no data, createFull zero-fills the rows; the palette Ref is shared, not copied.
ImageData::Params ImageData::sameKind(int newWidth, int newHeight) const {
    return {.width = newWidth,
            .height = newHeight,
            .depth = depth,
            .palette = palette,
            .scanlinePad = scanlinePad,
            .transparentPixel = transparentPixel,
            .type = type,
            .x = x,
            .y = y,
            .disposalMethod = disposalMethod,
            .delayTime = delayTime};
}

// The byte vectors are copied while the palette is shared. Going through createFull repeats the
// init checks on the current fields.
Ref<ImageData> ImageData::clone() const {
    Params copy = sameKind(width, height);
    copy.data = data;
    copy.maskPad = maskPad;
    copy.maskData = maskData;
    copy.alphaData = alphaData;
    copy.alpha = alpha;
    return createFull(std::move(copy));
}

const std::vector<RGB>& ImageData::getRGBs() const {
    if (!palette) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    return palette->getRGBs();
}

// Precedence is mask, then transparent pixel, then alpha bytes; the constant `alpha` field is
// never consulted.
int ImageData::getTransparencyType() const {
    if (!maskData.empty()) return TRANSPARENCY_MASK;
    if (transparentPixel != -1) return TRANSPARENCY_PIXEL;
    if (!alphaData.empty()) return TRANSPARENCY_ALPHA;
    return TRANSPARENCY_NONE;
}

Ref<ImageData> ImageData::getTransparencyMask() const {
    // The six-argument constructor checks maskData against maskPad, so a short mask raises error
    // 5.
    if (getTransparencyType() == TRANSPARENCY_MASK)
        return make<ImageData>(width, height, 1, createMonochromePalette(), maskPad, maskData);
    // With no transparent pixel (-1) every mask bit comes out 1, fully opaque.
    return createColorMask(transparentPixel);
}

Ref<ImageData> ImageData::createColorMask(int pixel) const {
    // The mask rows are padded to 2 bytes.
    auto mask = createFull(
        {.width = width, .height = height, .depth = 1, .palette = createMonochromePalette(), .scanlinePad = 2});
    std::vector<int> row(static_cast<size_t>(width));
    for (int r = 0; r < height; ++r) {
        getPixels(0, r, width, row, 0);
        // The `pixel != -1` test keeps an absent transparent pixel from matching any value.
        for (int& v : row) v = (pixel != -1 && v == pixel) ? 0 : 1;
        mask->setPixels(0, r, width, row, 0);
    }
    return mask;
}

Ref<ImageData> ImageData::createScaled(int width, int height) const {
    checkPixelBytes();
    // A negative size mirrors; the most negative int has no positive twin.
    if (width == INT_MIN || height == INT_MIN) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    bool flipX = width < 0, flipY = height < 0;
    if (flipX) width = -width;
    if (flipY) height = -height;
    // The mask and alpha bytes are taken as the transparency mask and the
    // constructor take them; rows they do not cover would scale to nothing,
    // a fully transparent image.
    int64_t maskRow = 0, destMaskRow = 0;
    // Both mask row lengths are found and the source mask is checked before any output exists. The
    // destination uses the same maskPad, which is given to it below.
    if (!maskData.empty()) {
        maskRow = maskRowLength(this->width, this->height);
        if (static_cast<int64_t>(maskData.size()) < maskRow * this->height) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        destMaskRow = maskRowLength(width, height);
    }
    // Alpha bytes are checked only when they are what gets copied, matching the else-if chain
    // below.
    if (maskData.empty() && alpha == -1 && !alphaData.empty() &&
        static_cast<int64_t>(alphaData.size()) < int64_t{this->width} * this->height)
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // The destination's rows start zeroed. Because the two whole-image rectangles differ in size,
    // the transfer scales by nearest neighbour.
    auto dest = createFull(sameKind(width, height));
    const Flip flip{.x = flipX, .y = flipY};
    // The pixels are copied as they are (no masks, no palette): only their
    // places change.
    // The whole of an image as one side of a transfer, without masks or palette.
    auto whole = []<typename Region>(Region, auto& image) {
        return Region{.data = image.data,
                      .depth = image.depth,
                      .bytesPerLine = image.bytesPerLine,
                      .byteOrder = image.getByteOrder(),
                      .width = image.width,
                      .height = image.height};
    };
    // A direct palette moves whole pixel values; otherwise the indexes are copied with no colour
    // lookup, since the colours are left empty.
    if (palette->isDirect) {
        transferDirectToDirect(TRANSFER_COPY, whole(DirectSource{}, *this), {}, whole(DirectTarget{}, *dest), flip);
    } else {
        transferIndexToIndex(TRANSFER_COPY, whole(IndexSource{}, *this), {}, whole(IndexTarget{}, *dest), flip);
    }
    if (!maskData.empty()) {
        // Keeping the source pad makes destMaskRow, computed with maskPad, match the destination's
        // rows.
        dest->maskPad = maskPad;
        dest->maskData.assign(static_cast<size_t>(destMaskRow * dest->height), 0);
        transferIndexToIndex(TRANSFER_COPY,
                             {.data = maskData,
                              .depth = 1,
                              .bytesPerLine = static_cast<int>(maskRow),
                              .byteOrder = 1,
                              .width = this->width,
                              .height = this->height},
                             {},
                             {.data = dest->maskData,
                              .depth = 1,
                              .bytesPerLine = static_cast<int>(destMaskRow),
                              .byteOrder = 1,
                              .width = dest->width,
                              .height = dest->height},
                             flip);
    } else if (alpha != -1) {
        dest->alpha = alpha;
    } else if (!alphaData.empty()) {
        // The alpha bytes travel as an 8-bit image whose rows are exactly width bytes long,
        // unpadded.
        dest->alphaData.assign(static_cast<size_t>(dest->width) * dest->height, 0);
        transferIndexToIndex(TRANSFER_COPY,
                             {.data = alphaData,
                              .depth = 8,
                              .bytesPerLine = this->width,
                              .byteOrder = 1,
                              .width = this->width,
                              .height = this->height},
                             {},
                             {.data = dest->alphaData,
                              .depth = 8,
                              .bytesPerLine = dest->width,
                              .byteOrder = 1,
                              .width = dest->width,
                              .height = dest->height},
                             flip);
    }
    return dest;
}

// For example, 10 columns make 2 bytes, which pad 2 keeps at 2; 17 columns make 3 bytes, which
// rise to 4.
int64_t ImageData::maskRowLength(int columns, int rows) const {
    if (maskPad == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    if (maskPad < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    const int64_t row = paddedRowLength(columns, 1, maskPad);
    if (row > INT_MAX || row * rows > INT_MAX) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    return row;
}

Ref<PaletteData> ImageData::createMonochromePalette() {
    return make<PaletteData>(std::vector<RGB>{RGB(0, 0, 0), RGB(255, 255, 255)});
}

Ref<ImageData> ImageData::makeOneBitMask(const Ref<ImageData>& mask) {
    if (!mask) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // A one-bit mask is returned as the same object, not a copy.
    if (mask->depth == 1) return mask;
    auto result = make<ImageData>(mask->width, mask->height, 1, createMonochromePalette());
    // An empty colour list (a direct palette) treats value 0 as black. With a palette such as
    // {white, black}, blackIndex is 1. If the palette has no black, blackIndex is the palette
    // size, which no index inside the palette equals.
    int blackIndex = 0;
    const std::vector<RGB>& rgbs = mask->getRGBs();
    if (!rgbs.empty()) {
        blackIndex = static_cast<int>(rgbs.size());
        for (size_t i = 0; i < rgbs.size(); ++i) {
            if (rgbs[i] == RGB(0, 0, 0)) {
                blackIndex = static_cast<int>(i);
                break;
            }
        }
    }
    std::vector<int> row(static_cast<size_t>(mask->width));
    for (int r = 0; r < mask->height; ++r) {
        mask->getPixels(0, r, mask->width, row, 0);
        // Black pixels become 0 (transparent) and every other pixel becomes 1.
        for (int& v : row) v = v == blackIndex ? 0 : 1;
        result->setPixels(0, r, mask->width, row, 0);
    }
    return result;
}

std::vector<uint8_t> ImageData::repadScanlines(const std::vector<uint8_t>& data, int width, int height, int depth,
                                               int pad, int newPad) {
    if (pad <= 0 || newPad <= 0 || width < 0 || height < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    int64_t stride = (int64_t{width} * depth + 7) / 8;
    int64_t oldRow = paddedRowLength(width, depth, pad);
    int64_t newRow = paddedRowLength(width, depth, newPad);
    // Checked whether or not the rows change: callers hand the result to
    // the system as rows of the new length.
    if (static_cast<int64_t>(data.size()) < oldRow * height) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // With equal pads the input is returned whole, including any bytes past the last row.
    if (pad == newPad) return data;
    // The new padding bytes are zero. For example, width 3 at depth 8 goes from 3-byte rows at pad
    // 1 to 4-byte rows at pad 4.
    std::vector<uint8_t> out(static_cast<size_t>(newRow * height), 0);
    // Only the stride bytes of each row are copied, so the old padding is dropped.
    for (int64_t r = 0; r < height; ++r) std::copy_n(data.begin() + r * oldRow, stride, out.begin() + r * newRow);
    return out;
}

int ImageData::maskShift(uint32_t mask) {
    // Mask 0 returns at once; the loop below would never find a set bit.
    if (mask == 0) return 0;
    // For example, mask 0x00FF00 gives shift 8.
    int shift = 0;
    while (!(mask >> shift & 1)) ++shift;
    return shift;
}

int ImageData::maskWidth(uint32_t mask, int shift) {
    if (mask == 0 || shift < 0) return 0;
    int width = 0;
    // Counting stops at the first clear bit. So 0xFF00 from shift 8 gives 8, while 0x0F0F from
    // shift 0 gives only 4; a shift of 32 or more gives 0.
    for (int bit = shift; bit < 32 && (mask >> bit & 1); ++bit) ++width;
    return width;
}

}  // namespace kit::graphics
