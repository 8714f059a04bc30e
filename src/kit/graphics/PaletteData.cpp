/*
 * Converts between colours and pixel values for two kinds of palette. A direct palette packs each
 * 8-bit component into the pixel under its mask, using a shift that shiftForMask computes once in
 * the constructor. An indexed palette searches or indexes its colour list. The two helpers pack
 * and unpack one channel, and both treat a shift of 32 as an empty channel.
 */
#include "kit/graphics/PaletteData.h"

#include "kit/KIT.h"

namespace kit::graphics {

namespace {

// A shift of 32 marks a mask without bits: the component contributes 0 in
// both directions, whatever a shift by 32 would give.
uint32_t toPixelBits(int component, int mask, int shift) {
    if (shift == 32) return 0;
    uint32_t c = static_cast<uint32_t>(component);
    // Example: the 5-bit mask 0x7C00 has its top bit at 14, so the shift is -7; component 255
    // shifts left to 0x7F80 and the mask keeps 0x7C00, which is the component's top five bits.
    uint32_t v = shift >= 0 ? c >> shift : c << -shift;
    return v & static_cast<uint32_t>(mask);
}

int toComponent(uint32_t pixel, int mask, int shift) {
    if (shift == 32) return 0;
    uint32_t v = pixel & static_cast<uint32_t>(mask);
    // This reverses the packing: 0x7C00 with shift -7 gives 0xF8, so 255 comes back as 248,
    // because the low bits the mask dropped return as zeros.
    v = shift >= 0 ? v << shift : v >> -shift;
    return static_cast<int>(v & 0xFF);
}

}  // namespace

PaletteData::PaletteData(std::vector<RGB> colors) : colors(std::move(colors)) {}

PaletteData::PaletteData(int redMask, int greenMask, int blueMask)
    : isDirect(true), redMask(redMask), greenMask(greenMask), blueMask(blueMask) {
    redShift = shiftForMask(redMask);
    greenShift = shiftForMask(greenMask);
    blueShift = shiftForMask(blueMask);
}

int PaletteData::shiftForMask(int mask) {
    uint32_t m = static_cast<uint32_t>(mask);
    for (int i = 31; i >= 0; --i)
        if (m >> i & 1) return 7 - i;
    return 32;
}

int PaletteData::getPixel(const RGB& rgb) const {
    if (isDirect) {
        uint32_t p = toPixelBits(rgb.red, redMask, redShift) | toPixelBits(rgb.green, greenMask, greenShift) |
                     toPixelBits(rgb.blue, blueMask, blueShift);
        return static_cast<int>(p);
    }
    for (size_t i = 0; i < colors.size(); ++i)
        if (colors[i] == rgb) return static_cast<int>(i);
    KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
}

RGB PaletteData::getRGB(int pixel) const {
    if (isDirect) {
        uint32_t p = static_cast<uint32_t>(pixel);
        return RGB(toComponent(p, redMask, redShift), toComponent(p, greenMask, greenShift),
                   toComponent(p, blueMask, blueShift));
    }
    if (pixel < 0 || static_cast<size_t>(pixel) >= colors.size()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    return colors[static_cast<size_t>(pixel)];
}

}  // namespace kit::graphics
