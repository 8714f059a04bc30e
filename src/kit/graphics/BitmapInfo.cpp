#include "kit/graphics/BitmapInfo.h"

namespace kit::graphics {

namespace {

// The entries the system reads after a header of `depth` bits that counts
// `colorsUsed` colours.
size_t entriesRead(int depth, size_t colorsUsed) {
    if (colorsUsed != 0) return colorsUsed;
    return depth >= 1 && depth <= 8 ? size_t{1} << depth : 0;
}

}  // namespace

BitmapInfo::BitmapInfo(int width, int height, int depth, size_t colorsUsed)
    : bytes_(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * entriesRead(depth, colorsUsed)) {
    BITMAPINFOHEADER& h = header();
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    // Top-down rows; a height of no rows (INT_MIN has no negation) makes a
    // header the system refuses.
    h.biHeight = height > 0 ? -height : 0;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(depth);
    h.biCompression = BI_RGB;
    h.biClrUsed = static_cast<DWORD>(colorsUsed);
}

BitmapInfo BitmapInfo::forImageData(const ImageData& data) {
    const std::vector<RGB>& colors = data.palette->isDirect ? std::vector<RGB>{} : data.palette->getRGBs();
    BitmapInfo info(data.width, data.height, data.depth, colors.size());
    RGBQUAD* table = info.colors();
    for (size_t i = 0; i < colors.size(); ++i) {
        table[i].rgbBlue = static_cast<BYTE>(colors[i].blue);
        table[i].rgbGreen = static_cast<BYTE>(colors[i].green);
        table[i].rgbRed = static_cast<BYTE>(colors[i].red);
    }
    return info;
}

}  // namespace kit::graphics
