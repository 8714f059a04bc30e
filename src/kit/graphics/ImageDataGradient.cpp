// Gradient band images: the pixels of one band, built channel by channel.
#include <algorithm>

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

Ref<ImageData> ImageData::createGradientBand(int width, int height, bool vertical, const RGB& fromRGB, const RGB& toRGB,
                                             int redBits, int greenBits, int blueBits) {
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
    auto directPalette = [] { return make<PaletteData>(0x0000FF00, 0x00FF0000, static_cast<int>(0xFF000000u)); };

    if (!twoTone) {
        int bytesPerLine = bandWidth * 4;
        std::vector<uint8_t> pixels(static_cast<size_t>(bytesPerLine) * bandHeight);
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

    int blendi = length > 1 ? 0x1040000 / (length - 1) + 1 : 1;
    int bytesPerLine = (bandWidth + 3) & -4;
    std::vector<uint8_t> pixels(static_cast<size_t>(bytesPerLine) * bandHeight);
    int blend = 0;
    if (vertical) {
        for (int dy = 0; dy < bandHeight; ++dy, blend += blendi) {
            for (int dx = 0; dx < bandWidth; ++dx) {
                bool to = blend + DITHER_MATRIX[dy & 7][dx] >= 0x1000000;
                pixels[static_cast<size_t>(dy) * bytesPerLine + dx] = to ? 1 : 0;
            }
        }
    } else {
        for (int dx = 0; dx < bandWidth; ++dx, blend += blendi) {
            for (int dy = 0; dy < bandHeight; ++dy) {
                bool to = blend + DITHER_MATRIX[dy][dx & 7] >= 0x1000000;
                pixels[static_cast<size_t>(dy) * bytesPerLine + dx] = to ? 1 : 0;
            }
        }
    }
    auto palette = make<PaletteData>(std::vector<RGB>{fromRGB, toRGB});
    return make<ImageData>(bandWidth, bandHeight, 8, palette, 4, std::move(pixels));
}

void ImageData::buildPreciseGradientChannel(int from, int to, int steps, int bandWidth, int bandHeight, bool vertical,
                                            std::vector<uint8_t>& pixels, int dp, int bytesPerLine) {
    int val = from << 16;
    int inc = ((to << 16) - val) / steps + 1;
    if (vertical) {
        for (int dy = 0; dy < bandHeight; ++dy, dp += bytesPerLine) {
            pixels[static_cast<size_t>(dp)] = static_cast<uint8_t>(val >> 16);
            val += inc;
        }
    } else {
        for (int dx = 0; dx < bandWidth; ++dx, dp += 4) {
            pixels[static_cast<size_t>(dp)] = static_cast<uint8_t>(val >> 16);
            val += inc;
        }
    }
}

void ImageData::buildDitheredGradientChannel(int from, int to, int steps, int bandWidth, int bandHeight, bool vertical,
                                             std::vector<uint8_t>& pixels, int dp, int bytesPerLine, int bits) {
    auto mask = static_cast<int>(0xFF00u >> bits);
    int val = from << 16;
    int inc = ((to << 16) - val) / steps + 1;
    auto channel = [&](int threshold) -> uint8_t {
        int t = val + threshold;
        return t > 0xFFFFFF ? 0xFF : static_cast<uint8_t>((t >> 16) & mask);
    };
    auto thresholdAt = [bits](int row, int col) {
        return static_cast<int>(static_cast<unsigned>(DITHER_MATRIX[row][col]) >> bits);
    };
    if (vertical) {
        for (int dy = 0; dy < bandHeight; ++dy, dp += bytesPerLine) {
            for (int dx = 0, p = dp; dx < bandWidth; ++dx, p += 4)
                pixels[static_cast<size_t>(p)] = channel(thresholdAt(dy & 7, dx));
            val += inc;
        }
    } else {
        for (int dx = 0; dx < bandWidth; ++dx, dp += 4) {
            for (int dy = 0, p = dp; dy < bandHeight; ++dy, p += bytesPerLine)
                pixels[static_cast<size_t>(p)] = channel(thresholdAt(dy, dx & 7));
            val += inc;
        }
    }
}

}  // namespace kit::graphics
