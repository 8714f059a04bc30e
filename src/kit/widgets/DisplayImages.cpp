// The display's image conversions: 32-bit DIBs with an alpha channel for menu
// item images, icons for windows and the tray, and 1-bit masks from alpha
// data.
#include <cstring>
#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/PaletteData.h"
#include "kit/graphics/RGB.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"

namespace kit::widgets {

using internal::win32::OS;

namespace {

// The screen context and two memory contexts of one conversion; every
// selection is undone and every context released when it goes.
class DibWork {
public:
    DibWork(HBITMAP source) {
        BITMAP bm{};
        GetObjectW(source, sizeof(bm), &bm);
        width = bm.bmWidth;
        height = bm.bmHeight;
        depth = bm.bmBitsPixel;
        screen_ = GetDC(nullptr);
        srcDC = CreateCompatibleDC(screen_);
        oldSrc_ = SelectObject(srcDC, source);
        memDC_ = CreateCompatibleDC(screen_);
        void* bits = nullptr;
        dib = graphics::Image::createDIB(width, height, 32, &bits);
        if (!dib) {
            release();
            KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        }
        pixels = static_cast<uint8_t*>(bits);
        oldMem_ = SelectObject(memDC_, dib);
        BITMAP dm{};
        GetObjectW(dib, sizeof(dm), &dm);
        size = static_cast<size_t>(dm.bmWidthBytes) * static_cast<size_t>(height);
        BitBlt(memDC_, 0, 0, width, height, srcDC, 0, 0, SRCCOPY);
        GdiFlush();
    }
    ~DibWork() { release(); }
    DibWork(const DibWork&) = delete;
    DibWork& operator=(const DibWork&) = delete;

    // The colour of a transparent pixel value as blue, green and red bytes,
    // by the depth of the source.
    void transparentColor(int pixel, uint8_t& blue, uint8_t& green, uint8_t& red) const {
        blue = green = red = 0;
        if (depth >= 1 && depth <= 8) {
            RGBQUAD entry{};
            if (GetDIBColorTable(srcDC, static_cast<UINT>(pixel), 1, &entry) == 1) {
                blue = entry.rgbBlue;
                green = entry.rgbGreen;
                red = entry.rgbRed;
            }
        } else if (depth == 16) {
            blue = static_cast<uint8_t>((pixel & 0x1F) << 3);
            green = static_cast<uint8_t>((pixel & 0x3E0) >> 2);
            red = static_cast<uint8_t>((pixel & 0x7C00) >> 7);
        } else if (depth == 24) {
            blue = static_cast<uint8_t>((pixel & 0xFF0000) >> 16);
            green = static_cast<uint8_t>((pixel & 0xFF00) >> 8);
            red = static_cast<uint8_t>(pixel & 0xFF);
        } else if (depth == 32) {
            blue = static_cast<uint8_t>((pixel >> 24) & 0xFF);
            green = static_cast<uint8_t>((pixel & 0xFF0000) >> 16);
            red = static_cast<uint8_t>((pixel & 0xFF00) >> 8);
        }
    }

    // Gives up the contexts; the DIB stays with the caller.
    void release() {
        if (memDC_) {
            if (oldMem_) SelectObject(memDC_, oldMem_);
            DeleteDC(memDC_);
            memDC_ = nullptr;
        }
        if (srcDC) {
            if (oldSrc_) SelectObject(srcDC, oldSrc_);
            DeleteDC(srcDC);
            srcDC = nullptr;
        }
        if (screen_) {
            ReleaseDC(nullptr, screen_);
            screen_ = nullptr;
        }
    }

    int width = 0, height = 0, depth = 0;
    HDC srcDC = nullptr;
    HBITMAP dib = nullptr;
    uint8_t* pixels = nullptr;
    size_t size = 0;

private:
    HDC screen_ = nullptr;
    HDC memDC_ = nullptr;
    HGDIOBJ oldSrc_ = nullptr;
    HGDIOBJ oldMem_ = nullptr;
};

// Alpha data is one byte per pixel; shorter data would be read past its end.
void checkAlphaData(const std::vector<uint8_t>& alphaData, int width, int height) {
    if (!alphaData.empty() &&
        alphaData.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
}

// The conversions may run before any widget exists; the version checks below
// need the binding's figures.
void initBinding() { OS::initialize(); }

}  // namespace

HBITMAP Display::create32bitDIB(graphics::Image* image) {
    initStatics();
    initBinding();
    HBITMAP source = nullptr;
    HBITMAP mask = nullptr;
    int alpha = -1, transparentPixel = -1;
    std::vector<uint8_t> alphaData;
    if (image->type == KIT::ICON) {
        ICONINFO info{};
        if (!GetIconInfo(static_cast<HICON>(image->handle), &info)) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        source = info.hbmColor;
        mask = info.hbmMask;
        if (!source) {
            // A monochrome icon keeps its colours in the lower half of the mask.
            source = mask;
        }
    } else {
        Ref<graphics::ImageData> data = image->getImageData();
        alpha = data->alpha;
        alphaData = data->alphaData;
        transparentPixel = data->transparentPixel;
        source = static_cast<HBITMAP>(image->handle);
        checkAlphaData(alphaData, data->width, data->height);
    }
    HBITMAP dib = nullptr;
    {
        DibWork work(source);
        dib = work.dib;
        uint8_t* p = work.pixels;
        const int count = work.width * work.height;
        if (mask) {
            SelectObject(work.srcDC, mask);
            for (int y = 0, i = 0; y < work.height; ++y) {
                for (int x = 0; x < work.width; ++x, i += 4) {
                    if (GetPixel(work.srcDC, x, y) != 0) {
                        p[i] = p[i + 1] = p[i + 2] = p[i + 3] = 0;
                    } else {
                        p[i + 3] = 0xFF;
                    }
                }
            }
        } else if (alpha != -1) {
            for (int i = 0; i < count; ++i) {
                uint8_t* px = p + static_cast<size_t>(i) * 4;
                px[3] = static_cast<uint8_t>(alpha);
                if (px[3] == 0) px[0] = px[1] = px[2] = 0;
            }
        } else if (!alphaData.empty()) {
            for (int i = 0; i < count; ++i) {
                uint8_t* px = p + static_cast<size_t>(i) * 4;
                px[3] = alphaData[static_cast<size_t>(i)];
                if (px[3] == 0) px[0] = px[1] = px[2] = 0;
            }
        } else if (transparentPixel != -1) {
            uint8_t blue, green, red;
            work.transparentColor(transparentPixel, blue, green, red);
            for (int i = 0; i < count; ++i) {
                uint8_t* px = p + static_cast<size_t>(i) * 4;
                if (px[0] == blue && px[1] == green && px[2] == red) {
                    px[0] = px[1] = px[2] = px[3] = 0;
                } else {
                    px[3] = 0xFF;
                }
            }
        } else {
            for (int i = 0; i < count; ++i) p[static_cast<size_t>(i) * 4 + 3] = 0xFF;
        }
    }
    if (image->type == KIT::ICON) {
        if (source && source != mask && source != image->handle) DeleteObject(source);
        if (mask) DeleteObject(mask);
    }
    return dib;
}

HBITMAP Display::create32bitDIBFromBitmap(HBITMAP bitmap, int alpha, const std::vector<uint8_t>& alphaData,
                                          int transparentPixel) {
    initStatics();
    initBinding();
    DibWork work(bitmap);
    if (!alphaData.empty() &&
        alphaData.size() < static_cast<size_t>(work.width) * static_cast<size_t>(work.height)) {
        DeleteObject(work.dib);
        work.release();
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    uint8_t blue = 0, green = 0, red = 0;
    if (transparentPixel != -1) work.transparentColor(transparentPixel, blue, green, red);
    work.release();
    uint8_t* p = work.pixels;
    const int count = work.width * work.height;
    if (alpha != -1) {
        for (int i = 0; i < count; ++i) p[static_cast<size_t>(i) * 4 + 3] = static_cast<uint8_t>(alpha);
    } else if (!alphaData.empty()) {
        for (int i = 0; i < count; ++i) p[static_cast<size_t>(i) * 4 + 3] = alphaData[static_cast<size_t>(i)];
    } else if (transparentPixel != -1) {
        for (int i = 0; i < count; ++i) {
            uint8_t* px = p + static_cast<size_t>(i) * 4;
            px[3] = (px[0] == blue && px[1] == green && px[2] == red) ? 0 : 0xFF;
        }
    }
    return work.dib;
}

HBITMAP Display::createMaskFromAlpha(graphics::ImageData* data, int destWidth, int destHeight) {
    initStatics();
    initBinding();
    const int width = data->width, height = data->height;
    checkAlphaData(data->alphaData, width, height);
    if (data->alphaData.empty()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    std::vector<graphics::RGB> colors{graphics::RGB(0, 0, 0), graphics::RGB(255, 255, 255)};
    auto mask = graphics::ImageData::createFull({.width = width,
                                                 .height = height,
                                                 .depth = 1,
                                                 .palette = make<graphics::PaletteData>(colors),
                                                 .scanlinePad = 2,
                                                 .maskPad = 1});
    for (int y = 0, i = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++i) {
            mask->setPixel(x, y, data->alphaData[static_cast<size_t>(i)] <= 127 ? 1 : 0);
        }
    }
    HBITMAP bitmap = CreateBitmap(width, height, 1, 1, mask->data.data());
    if (width == destWidth && height == destHeight) return bitmap;
    HDC screen = GetDC(nullptr);
    HDC dc1 = CreateCompatibleDC(screen);
    HGDIOBJ old1 = SelectObject(dc1, bitmap);
    HDC dc2 = CreateCompatibleDC(screen);
    HBITMAP stretched = CreateBitmap(destWidth, destHeight, 1, 1, nullptr);
    HGDIOBJ old2 = SelectObject(dc2, stretched);
    SetStretchBltMode(dc2, COLORONCOLOR);
    StretchBlt(dc2, 0, 0, destWidth, destHeight, dc1, 0, 0, width, height, SRCCOPY);
    SelectObject(dc1, old1);
    SelectObject(dc2, old2);
    DeleteDC(dc1);
    DeleteDC(dc2);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    return stretched;
}

Ref<graphics::Image> Display::createIcon(graphics::Image* image) {
    initStatics();
    initBinding();
    Ref<graphics::Device> device = image->getDevice();
    Ref<graphics::ImageData> data = image->getImageData();
    if (data->alpha == -1 && data->alphaData.empty()) {
        return graphics::Image::withMask(device.get(), data, data->getTransparencyMask());
    }
    checkAlphaData(data->alphaData, data->width, data->height);
    const int width = data->width, height = data->height;
    HDC hDC = device->internalNewGC(nullptr);
    HDC dstDC = CreateCompatibleDC(hDC);
    HBITMAP colour = nullptr, mask = nullptr;
    HGDIOBJ oldDst = nullptr;
    if (OS::WIN32_VERSION >= OS::makeVersion(5, 1)) {
        colour = create32bitDIBFromBitmap(static_cast<HBITMAP>(image->handle), data->alpha, data->alphaData,
                                          data->transparentPixel);
        // The colour bitmap's alpha channel carries the transparency.
        mask = CreateBitmap(width, height, 1, 1, nullptr);
        oldDst = SelectObject(dstDC, mask);
        PatBlt(dstDC, 0, 0, width, height, BLACKNESS);
    } else {
        mask = createMaskFromAlpha(data.get(), width, height);
        colour = CreateCompatibleBitmap(hDC, width, height);
        oldDst = SelectObject(dstDC, colour);
        HDC srcDC = CreateCompatibleDC(hDC);
        HGDIOBJ oldSrc = SelectObject(srcDC, image->handle);
        PatBlt(dstDC, 0, 0, width, height, BLACKNESS);
        BitBlt(dstDC, 0, 0, width, height, srcDC, 0, 0, SRCINVERT);
        SelectObject(srcDC, mask);
        BitBlt(dstDC, 0, 0, width, height, srcDC, 0, 0, SRCAND);
        SelectObject(srcDC, image->handle);
        BitBlt(dstDC, 0, 0, width, height, srcDC, 0, 0, SRCINVERT);
        SelectObject(srcDC, oldSrc);
        DeleteDC(srcDC);
    }
    SelectObject(dstDC, oldDst);
    DeleteDC(dstDC);
    device->internalDisposeGC(hDC, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = colour;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    if (!icon) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    return graphics::Image::createFromHandle(device.get(), KIT::ICON, icon);
}

}  // namespace kit::widgets
