// How the pixel values of an image map to colours.
//
// An indexed palette is a list of colours addressed by the pixel value; a
// direct palette packs red, green and blue into the pixel value under three
// bit masks. Palettes are shared between image data records (Ref), and their
// fields are public because the pixel transfers and the codecs read them in
// their inner loops.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/graphics/RGB.h"

namespace kit::graphics {

class PaletteData : public Object {
public:
    // An indexed palette over `colors` (entry n is the colour of pixel n).
    explicit PaletteData(std::vector<RGB> colors);
    // A direct palette with the given channel masks.
    PaletteData(int redMask, int greenMask, int blueMask);

    // The pixel value that stands for `rgb`: the packed value of a direct
    // palette, or the lowest index of an equal colour (error 5 when none).
    int getPixel(const RGB& rgb) const;
    // The colour of a pixel value; error 5 for an index outside the palette.
    RGB getRGB(int pixel) const;
    // The colours of an indexed palette; empty for a direct one.
    const std::vector<RGB>& getRGBs() const { return colors; }

    // Distance that moves the mask's highest set bit onto bit 7 of an 8-bit
    // component (negative when the mask lies above bit 7); 32 for mask 0.
    static int shiftForMask(int mask);

    bool isDirect = false;
    std::vector<RGB> colors;
    int redMask = 0;
    int greenMask = 0;
    int blueMask = 0;
    int redShift = 0;
    int greenShift = 0;
    int blueShift = 0;
};

}  // namespace kit::graphics
