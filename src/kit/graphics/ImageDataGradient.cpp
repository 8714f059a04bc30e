// Gradient band images: the pixels of one band, built channel by channel.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "kit/KIT.h"
#include "kit/graphics/ImageData.h"

namespace kit::graphics {

const int ImageData::DITHER_MATRIX[8][8] = {
    {252 << 16, 124 << 16, 220 << 16, 92 << 16, 244 << 16, 116 << 16, 212 << 16, 84 << 16},
    {60 << 16, 188 << 16, 28 << 16, 156 << 16, 52 << 16, 180 << 16, 20 << 16, 148 << 16},
    {204 << 16, 76 << 16, 236 << 16, 108 << 16, 196 << 16, 68 << 16, 228 << 16, 100 << 16},
    {12 << 16, 140 << 16, 44 << 16, 172 << 16, 4 << 16, 132 << 16, 36 << 16, 164 << 16},
    {240 << 16, 112 << 16, 208 << 16, 80 << 16, 248 << 16, 120 << 16, 216 << 16, 88 << 16},
    {48 << 16, 176 << 16, 16 << 16, 144 << 16, 56 << 16, 184 << 16, 24 << 16, 152 << 16},
    {192 << 16, 64 << 16, 224 << 16, 96 << 16, 200 << 16, 72 << 16, 232 << 16, 104 << 16},
    {0 << 16, 128 << 16, 32 << 16, 160 << 16, 8 << 16, 136 << 16, 40 << 16, 168 << 16},
};

namespace {

void refuseGradient() { KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID); }

// The builders' arguments they cannot serve: a channel outside 0..255 or no
// step at all.
void checkChannel(int from, int to, int steps) {
    if (from < 0 || from > 255 || to < 0 || to > 255 || steps < 1) refuseGradient();
}

// The builders write the bytes first + 4 * column + bytesPerLine * row of a
// grid of `columns` by `rows`; every one of them must lie in `pixels`.
void checkGrid(const std::vector<uint8_t>& pixels, int first, int columns, int rows, int bytesPerLine) {
    if (columns < 1 || rows < 1) return;  // nothing is written
    const int64_t down = int64_t{rows - 1} * bytesPerLine;
    const int64_t low = int64_t{first} + std::min<int64_t>(0, down);
    const int64_t high = int64_t{first} + int64_t{columns - 1} * 4 + std::max<int64_t>(0, down);
    if (low < 0 || high >= static_cast<int64_t>(pixels.size())) refuseGradient();
}

// One channel's interpolation: from << 16 on, `inc` a step. The step is
// rounded up by one, so over more than 65,536 steps the sum runs past the
// far colour (and a short way back over a nearly flat band); it is read
// held between the two colours, in 64 bits.
class ChannelRamp {
public:
    ChannelRamp(int from, int to, int steps)
        : val_(int64_t{from} << 16),
          inc_(((int64_t{to} << 16) - val_) / steps + 1),
          low_(int64_t{std::min(from, to)} << 16),
          high_((int64_t{std::max(from, to)} << 16) | 0xFFFF) {}
    // The value of this step, as 16.16 fixed point within the two colours.
    int value() const { return static_cast<int>(std::clamp(val_, low_, high_)); }
    void step() { val_ += inc_; }

private:
    int64_t val_;
    int64_t inc_;
    int64_t low_;
    int64_t high_;
};

}  // namespace

Ref<ImageData> ImageData::createGradientBand(int width, int height, bool vertical, const RGB& fromRGB, const RGB& toRGB,
                                             int redBits, int greenBits, int blueBits) {
    // The sizes and bit counts a band can be made of; the band's own size
    // is checked as the image data checks it, before anything is built.
    if (width < 1 || height < 1 || redBits < 0 || greenBits < 0 || blueBits < 0) refuseGradient();
    bool precise = redBits >= 8 && greenBits >= 8 && blueBits >= 8;
    bool twoTone = redBits == 0 || greenBits == 0 || blueBits == 0;
    int bandWidth, bandHeight;
    if (vertical) {
        bandWidth = precise ? 1 : std::min(width, 8);
        bandHeight = height;
    } else {
        bandWidth = width;
        bandHeight = precise ? 1 : std::min(height, 8);
    }
    int length = vertical ? bandHeight : bandWidth;
    // A band of length 1 takes one step, not a division by zero.
    int steps = length > 1 ? length - 1 : 1;
    const int64_t rowBytes = twoTone ? (int64_t{bandWidth} + 3) & -4 : int64_t{bandWidth} * 4;
    if (rowBytes * bandHeight > INT_MAX) refuseGradient();
    const int bytesPerLine = static_cast<int>(rowBytes);
    std::vector<uint8_t> pixels(static_cast<size_t>(bytesPerLine) * static_cast<size_t>(bandHeight));
    auto directPalette = [] { return make<PaletteData>(0x0000FF00, 0x00FF0000, static_cast<int>(0xFF000000u)); };

    if (!twoTone) {
        const int channels[3][3] = {{fromRGB.blue, toRGB.blue, blueBits},
                                    {fromRGB.green, toRGB.green, greenBits},
                                    {fromRGB.red, toRGB.red, redBits}};
        for (int c = 0; c < 3; ++c) {
            if (precise)
                buildPreciseGradientChannel(channels[c][0], channels[c][1], steps, bandWidth, bandHeight, vertical,
                                            pixels, c, bytesPerLine);
            else
                buildDitheredGradientChannel(channels[c][0], channels[c][1], steps, bandWidth, bandHeight, vertical,
                                             pixels, c, bytesPerLine, channels[c][2]);
        }
        return make<ImageData>(bandWidth, bandHeight, 32, directPalette(), 4, std::move(pixels));
    }

    // In 64 bits: over a band of nearly 2^31 pixels the blend runs past int.
    const int64_t blendi = length > 1 ? 0x1040000 / (length - 1) + 1 : 1;
    int64_t blend = 0;
    auto at = [&](int dx, int dy) -> uint8_t& {
        return pixels[static_cast<size_t>(dy) * static_cast<size_t>(bytesPerLine) + static_cast<size_t>(dx)];
    };
    if (vertical) {
        for (int dy = 0; dy < bandHeight; ++dy, blend += blendi) {
            for (int dx = 0; dx < bandWidth; ++dx) at(dx, dy) = blend + DITHER_MATRIX[dy & 7][dx] >= 0x1000000 ? 1 : 0;
        }
    } else {
        for (int dx = 0; dx < bandWidth; ++dx, blend += blendi) {
            for (int dy = 0; dy < bandHeight; ++dy) at(dx, dy) = blend + DITHER_MATRIX[dy][dx & 7] >= 0x1000000 ? 1 : 0;
        }
    }
    auto palette = make<PaletteData>(std::vector<RGB>{fromRGB, toRGB});
    return make<ImageData>(bandWidth, bandHeight, 8, palette, 4, std::move(pixels));
}

void ImageData::buildPreciseGradientChannel(int from, int to, int steps, int bandWidth, int bandHeight, bool vertical,
                                            std::vector<uint8_t>& pixels, int dp, int bytesPerLine) {
    checkChannel(from, to, steps);
    // One byte per row down the band, or one per pixel along it.
    const int count = vertical ? bandHeight : bandWidth;
    const int stride = vertical ? bytesPerLine : 4;
    if (vertical)
        checkGrid(pixels, dp, 1, bandHeight, bytesPerLine);
    else
        checkGrid(pixels, dp, bandWidth, 1, bytesPerLine);
    ChannelRamp ramp(from, to, steps);
    int64_t p = dp;
    for (int k = 0; k < count; ++k, p += stride, ramp.step())
        pixels[static_cast<size_t>(p)] = static_cast<uint8_t>(ramp.value() >> 16);
}

void ImageData::buildDitheredGradientChannel(int from, int to, int steps, int bandWidth, int bandHeight, bool vertical,
                                             std::vector<uint8_t>& pixels, int dp, int bytesPerLine, int bits) {
    checkChannel(from, to, steps);
    if (bits < 0) refuseGradient();
    // A channel has at most 8 bits: more would shift its top bits out of
    // the mask.
    bits = std::min(bits, 8);
    checkGrid(pixels, dp, bandWidth, bandHeight, bytesPerLine);
    const auto mask = static_cast<int>(0xFF00u >> bits);
    ChannelRamp ramp(from, to, steps);
    auto channel = [&](int threshold) -> uint8_t {
        const int t = ramp.value() + threshold;
        return t > 0xFFFFFF ? 0xFF : static_cast<uint8_t>((t >> 16) & mask);
    };
    // The matrix repeats every 8 pixels both ways: a band the builder is
    // given may be thicker than the 8 pixels of the bands made here.
    auto thresholdAt = [bits](int row, int col) {
        return static_cast<int>(static_cast<unsigned>(DITHER_MATRIX[row & 7][col & 7]) >> bits);
    };
    auto byteAt = [&](int dx, int dy) -> uint8_t& {
        return pixels[static_cast<size_t>(int64_t{dp} + int64_t{dx} * 4 + int64_t{dy} * bytesPerLine)];
    };
    if (vertical) {
        for (int dy = 0; dy < bandHeight; ++dy, ramp.step())
            for (int dx = 0; dx < bandWidth; ++dx) byteAt(dx, dy) = channel(thresholdAt(dy, dx));
    } else {
        for (int dx = 0; dx < bandWidth; ++dx, ramp.step())
            for (int dy = 0; dy < bandHeight; ++dy) byteAt(dx, dy) = channel(thresholdAt(dy, dx));
    }
}

}  // namespace kit::graphics
