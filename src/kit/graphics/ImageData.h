// The device-independent description of one image.
//
// An ImageData holds an image's size, pixel depth, palette, pixel rows and
// transparency, plus the position and timing of the frame when the image is
// one frame of an animation. The codecs make it, Image turns it into a system
// bitmap and back, and callers read and change pixels through it.
//
// Row format of `data`: row r starts at r * bytesPerLine; within a row, depths
// 1, 2 and 4 pack pixels from the most significant bit, depth 8 is one byte,
// depth 16 is least significant byte first, depths 24 and 32 are most
// significant byte first. The bytes after a row's last pixel are padding.
//
// The fields are public: codecs, Image and the pixel transfers assign and read
// them directly. Every operation that touches the pixel bytes first checks that
// `data` still covers height rows of bytesPerLine bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kit/graphics/PaletteData.h"
#include "kit/kithelper/InputStream.h"

namespace kit::graphics {

class Device;
class GC;

// Which ways the destination rectangle of a pixel transfer is mirrored.
// (Outside ImageData so that it can be a defaulted argument of its members.)
struct TransferFlip {
    bool x = false;
    bool y = false;
};

class ImageData : public Object {
public:
    // Transparency types (getTransparencyType).
    static constexpr int TRANSPARENCY_NONE = 0;
    static constexpr int TRANSPARENCY_ALPHA = 1;
    static constexpr int TRANSPARENCY_MASK = 2;
    static constexpr int TRANSPARENCY_PIXEL = 4;

    // File-format codes of `type`, as the codecs set them; the codecs'
    // format index too (FileFormat::save).
    static constexpr int IMAGE_UNDEFINED = -1;
    static constexpr int IMAGE_BMP = 0;
    static constexpr int IMAGE_BMP_RLE = 1;
    static constexpr int IMAGE_GIF = 2;
    static constexpr int IMAGE_ICO = 3;
    static constexpr int IMAGE_JPEG = 4;
    static constexpr int IMAGE_PNG = 5;
    static constexpr int IMAGE_TIFF = 6;
    static constexpr int IMAGE_OS2_BMP = 7;

    // Every field zero or empty, nothing validated.
    ImageData() = default;
    // A zero-filled image with scanline pad 4 and no transparency.
    ImageData(int width, int height, int depth, Ref<PaletteData> palette);
    // An image over the given rows; error 5 when `data` is shorter than
    // height rows of the padded row length.
    ImageData(int width, int height, int depth, Ref<PaletteData> palette, int scanlinePad, std::vector<uint8_t> data);
    // Every value of a new image, named at the call site:
    //   ImageData::createFull({.width = w, .height = h, .depth = 8, .palette = p, .type = IMAGE_GIF})
    // Members left out take the values of the four-argument constructor.
    // The order is that of the full constructor's arguments, which differs
    // from the field order.
    struct Params {
        int width = 0;
        int height = 0;
        int depth = 0;
        Ref<PaletteData> palette;
        int scanlinePad = 4;
        std::vector<uint8_t> data;  // empty: zero-filled rows
        int maskPad = 0;
        std::vector<uint8_t> maskData;
        std::vector<uint8_t> alphaData;
        int alpha = -1;
        int transparentPixel = -1;
        int type = IMAGE_UNDEFINED;
        int x = 0;
        int y = 0;
        int disposalMethod = 0;
        int delayTime = 0;
    };
    // Every value given; empty `data` is replaced by zero-filled rows.
    explicit ImageData(Params params);

    // The first image of a stream or file, read through the image codecs;
    // error 40 when there is none. Codec and i/o errors pass through.
    static Ref<ImageData> fromStream(Ref<kithelper::InputStream> stream);
    static Ref<ImageData> fromFile(const std::string& fileName);

    static Ref<ImageData> createFull(Params params);

    // Stores the seventeen fields exactly as passed, in field order.
    void setAllFields(int width, int height, int depth, int scanlinePad, int bytesPerLine, std::vector<uint8_t> data,
                      Ref<PaletteData> palette, int transparentPixel, std::vector<uint8_t> maskData, int maskPad,
                      std::vector<uint8_t> alphaData, int alpha, int type, int x, int y, int disposalMethod,
                      int delayTime);

    // A deep copy of the byte arrays sharing the same palette.
    Ref<ImageData> clone() const;

    // The palette's colours (none for a direct palette); error 4 without a
    // palette.
    const std::vector<RGB>& getRGBs() const;
    int getTransparencyType() const;
    // A one-bit image: 0 where the image is transparent, 1 where it is opaque.
    Ref<ImageData> getTransparencyMask() const;
    // A one-bit image: 0 where the pixel value equals `pixel`, 1 elsewhere.
    Ref<ImageData> createColorMask(int pixel) const;
    // 0 (least significant byte first) for depth 16, 1 otherwise.
    int getByteOrder() const { return depth == 16 ? 0 : 1; }
    // A copy scaled to width x height; a negative size mirrors that axis.
    Ref<ImageData> createScaled(int width, int height) const;

    // Single pixels and runs of pixels (runs continue into following rows).
    int getPixel(int x, int y) const;
    void setPixel(int x, int y, int pixelValue);
    void getPixelBytes(int x, int y, int count, std::span<uint8_t> pixels, int startIndex) const;
    void getPixels(int x, int y, int count, std::span<int> pixels, int startIndex) const;
    void setPixelBytes(int x, int y, int count, std::span<const uint8_t> pixels, int startIndex);
    void setPixels(int x, int y, int count, std::span<const int> pixels, int startIndex);

    // Per-pixel alpha: 255 everywhere while there are no alpha bytes.
    int getAlpha(int x, int y) const;
    void getAlphas(int x, int y, int count, std::span<uint8_t> alphas, int startIndex) const;
    void setAlpha(int x, int y, int alpha);
    void setAlphas(int x, int y, int count, std::span<const uint8_t> alphas, int startIndex);

    static Ref<PaletteData> createMonochromePalette();
    // A one-bit version of a transparency mask image (itself when depth 1).
    static Ref<ImageData> makeOneBitMask(const Ref<ImageData>& mask);
    // The rows of `data` copied from one scanline pad to another.
    static std::vector<uint8_t> repadScanlines(const std::vector<uint8_t>& data, int width, int height, int depth,
                                               int pad, int newPad);

    // Index of the lowest set bit of a channel mask (0 for mask 0), and the
    // number of consecutive set bits from there.
    static int maskShift(uint32_t mask);
    static int maskWidth(uint32_t mask, int shift);
    static int getChannelShift(uint32_t mask) { return maskShift(mask); }
    static int getChannelWidth(uint32_t mask, int shift) { return maskWidth(mask, shift); }

    // --- Gradient bands -------------------------------------------------
    // A rectangle filled with a two-colour gradient by small band images,
    // stretched or tiled along the gradient: exact on deep screens (8 bits
    // per channel), dithered with an 8 x 8 ordered matrix on shallow ones,
    // two-tone where a channel has no bits. The band is at most 8 pixels
    // thick across the gradient (1 when exact), so the work grows with the
    // gradient's length, not its area. Windows only.
    static void fillGradientRectangle(GC* gc, Device* device, int x, int y, int width, int height, bool vertical,
                                      const RGB& fromRGB, const RGB& toRGB, int redBits, int greenBits, int blueBits);
    static Ref<ImageData> createGradientBand(int width, int height, bool vertical, const RGB& fromRGB, const RGB& toRGB,
                                             int redBits, int greenBits, int blueBits);
    static void buildPreciseGradientChannel(int from, int to, int steps, int bandWidth, int bandHeight, bool vertical,
                                            std::vector<uint8_t>& pixels, int dp, int bytesPerLine);
    static void buildDitheredGradientChannel(int from, int to, int steps, int bandWidth, int bandHeight, bool vertical,
                                             std::vector<uint8_t>& pixels, int dp, int bytesPerLine, int bits);
    // Ordered-dither thresholds, each shifted left by 16.
    static const int DITHER_MATRIX[8][8];

    // --- Pixel transfer -------------------------------------------------
    // Each routine copies a source rectangle into a destination rectangle,
    // converting the pixel format, scaling by nearest neighbour, mirroring,
    // and optionally applying an alpha rule and (into palette indexes)
    // dithering. Nothing is reported: a request the routines cannot serve,
    // including rectangles or alpha positions outside their buffers (at any
    // int values) and a destination whose rows overlap, returns without
    // writing.
    static constexpr int TRANSFER_COPY = 1;
    static constexpr int TRANSFER_ALPHA = 2;
    static constexpr int TRANSFER_DITHER = 4;

    static constexpr int ALPHA_OPAQUE = 255;
    static constexpr int ALPHA_SEPARATE_BYTES = -1;
    static constexpr int ALPHA_FROM_SOURCE = -2;
    static constexpr int ALPHA_MASK_BYTES = -3;
    static constexpr int ALPHA_MASK_BITS = -4;
    static constexpr int ALPHA_MASK_INDEXES = -5;
    static constexpr int ALPHA_MASK_COLORS = -6;

    using Bytes = std::span<const uint8_t>;

    // What turns a region's pixels into colours: channel masks for direct
    // pixels, the palette's three component arrays for indexes (empty: no
    // palette, the indexes are copied as they are).
    struct DirectColors {
        uint32_t redMask = 0;
        uint32_t greenMask = 0;
        uint32_t blueMask = 0;
        friend bool operator==(const DirectColors&, const DirectColors&) = default;
    };
    struct IndexColors {
        Bytes reds;
        Bytes greens;
        Bytes blues;
    };

    // One side of a transfer: a rectangle of a buffer of rows, and how its
    // pixels are laid out. `Data` is the buffer (read-only for a source).
    template <typename Data, typename Colors>
    struct PixelRegion {
        Data data;
        int depth = 0;  // bits per pixel
        int bytesPerLine = 0;  // the buffer's row length
        int byteOrder = 0;  // MSB first (1) or LSB first (0)
        int x = 0;  // the rectangle, in pixels
        int y = 0;
        int width = 0;
        int height = 0;
        Colors colors{};
    };
    using DirectSource = PixelRegion<Bytes, DirectColors>;
    using IndexSource = PixelRegion<Bytes, IndexColors>;
    using DirectTarget = PixelRegion<std::span<uint8_t>, DirectColors>;
    using IndexTarget = PixelRegion<std::span<uint8_t>, IndexColors>;

    // How source pixels are weighed against what the destination holds:
    // `mode` is a constant alpha (1..255; 0 writes nothing) or one of the
    // ALPHA_ modes above, applied only under TRANSFER_ALPHA (where any
    // other value writes nothing). The modes that read bytes read `data`,
    // rows `bytesPerLine` long, where (x, y) is the source rectangle's
    // first pixel; ALPHA_MASK_INDEXES and ALPHA_MASK_COLORS read `data` as
    // a list of indexes or of RGB triples.
    struct AlphaRule {
        int mode = ALPHA_OPAQUE;
        Bytes data;
        int bytesPerLine = 0;
        int x = 0;
        int y = 0;
    };

    using Flip = TransferFlip;

    static void transferDirectToDirect(int op, const DirectSource& src, const AlphaRule& alpha,
                                       const DirectTarget& dest, Flip flip = {});
    static void transferIndexToIndex(int op, const IndexSource& src, const AlphaRule& alpha, const IndexTarget& dest,
                                     Flip flip = {});
    static void transferIndexToDirect(int op, const IndexSource& src, const AlphaRule& alpha, const DirectTarget& dest,
                                      Flip flip = {});
    static void transferDirectToIndex(int op, const DirectSource& src, const AlphaRule& alpha, const IndexTarget& dest,
                                      Flip flip = {});

    // Table n (0..8) widens an n-bit channel value to 8 bits by repeating
    // its bits; built once, read-only afterwards.
    static const std::array<std::vector<uint8_t>, 9>& widenToEight();
    // Entry v is v (256 entries).
    static const std::vector<uint8_t>& identityMapping();

    // Raises error 5 when `data` no longer covers the rows the fields
    // describe. Code that reads the rows directly calls it first.
    void checkPixelBytes() const;

    int width = 0;
    int height = 0;
    int depth = 0;
    int scanlinePad = 0;
    int bytesPerLine = 0;
    std::vector<uint8_t> data;
    Ref<PaletteData> palette;
    int transparentPixel = 0;
    std::vector<uint8_t> maskData;  // empty: no mask
    int maskPad = 0;
    std::vector<uint8_t> alphaData;  // empty: no per-pixel alpha
    int alpha = 0;
    int type = 0;
    int x = 0;
    int y = 0;
    int disposalMethod = 0;
    int delayTime = 0;

private:
    // Whether the caller's rows are taken (and checked) or zero-filled rows made.
    enum class Rows { Given, ZeroFilled };
    void init(Params params, Rows rows);
    // The values a copy of another size keeps: depth, palette, pad,
    // transparent pixel, format and frame; no rows, mask or alpha.
    Params sameKind(int newWidth, int newHeight) const;
    // The row length of a mask of columns x rows padded to maskPad, with
    // the checks of a one-bit image of that size and pad (what the
    // transparency mask makes of the mask bytes): error 7 for a zero pad,
    // 5 for a negative one or a size pixel positions cannot address.
    int64_t maskRowLength(int columns, int rows) const;
    void checkRun(int x, int y, int count, size_t arraySize, int startIndex) const;
    // The checks of a pixel run, in order: array, run, depth (the index
    // depths only when `indexesOnly`), then the pixel bytes. False when
    // the run is empty and there is nothing to do.
    [[nodiscard]] bool startPixelRun(const void* array, int x, int y, int count, size_t arraySize, int startIndex,
                                     bool indexesOnly) const;
};

}  // namespace kit::graphics
