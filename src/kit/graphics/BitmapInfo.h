// The BITMAPINFO of a top-down DIB: the header and, after it, the colour
// table. The table holds every entry the header makes the system read: the
// colours used, or all 2^depth of a depth of 8 or less when the header
// counts none.
#pragma once

#include <cstddef>
#include <vector>

#include "kit/graphics/ImageData.h"
#include "kit/graphics/Win32.h"

namespace kit::graphics {

class BitmapInfo {
public:
    // A header of `depth` bits counting `colorsUsed` colours (biClrUsed),
    // with a zeroed (black) table; every other field zero.
    BitmapInfo(int width, int height, int depth, size_t colorsUsed = 0);
    // The header of a DIB section holding `data`: its size and depth, and
    // the colours of an indexed palette (black where it has none).
    static BitmapInfo forImageData(const ImageData& data);

    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(bytes_.data()); }
    BITMAPINFOHEADER& header() { return *reinterpret_cast<BITMAPINFOHEADER*>(bytes_.data()); }
    RGBQUAD* colors() { return reinterpret_cast<RGBQUAD*>(bytes_.data() + sizeof(BITMAPINFOHEADER)); }
    size_t colorCount() const { return (bytes_.size() - sizeof(BITMAPINFOHEADER)) / sizeof(RGBQUAD); }

private:
    std::vector<BYTE> bytes_;
};

}  // namespace kit::graphics
