#include "kit/graphics/BitmapInfo.h"

namespace kit::graphics {

BitmapInfo::BitmapInfo(int width, int height, int depth, size_t tableEntries)
    : bytes_(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * tableEntries) {
    BITMAPINFOHEADER& h = header();
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = -height;  // top-down rows
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(depth);
    h.biCompression = BI_RGB;
}

BitmapInfo BitmapInfo::forImageData(const ImageData& data) {
    const std::vector<RGB>& colors = data.palette->isDirect ? std::vector<RGB>{} : data.palette->getRGBs();
    BitmapInfo info(data.width, data.height, data.depth, colors.size());
    info.header().biClrUsed = static_cast<DWORD>(colors.size());
    RGBQUAD* table = info.colors();
    for (size_t i = 0; i < colors.size(); ++i) {
        table[i].rgbBlue = static_cast<BYTE>(colors[i].blue);
        table[i].rgbGreen = static_cast<BYTE>(colors[i].green);
        table[i].rgbRed = static_cast<BYTE>(colors[i].red);
    }
    return info;
}

}  // namespace kit::graphics
