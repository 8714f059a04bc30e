// The display's image conversions: 32-bit DIBs with an alpha channel for menu
// item images, icons for windows and the tray, and 1-bit masks from alpha
// data.
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/PaletteData.h"
#include "kit/graphics/RGB.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"

namespace kit::widgets {

using internal::win32::BorrowedDC;
using internal::win32::IconBitmaps;
using internal::win32::MemoryDC;
using internal::win32::OS;
using internal::win32::ScreenDC;
using internal::win32::Selection;
using internal::win32::UniqueBitmap;

namespace {

// The screen context and two memory contexts of one conversion; every
// selection is undone and every context released when it goes. The DIB
// stays owned here until it is taken.
class DibWork {
public:
    // A monochrome icon's one bitmap holds the AND mask over the XOR bits,
    // each half the bitmap's height: `stacked` takes the lower half.
    explicit DibWork(HBITMAP source, bool stacked = false) {
        // The size and bit depth are read from the source's GDI object. The copy always gets 32
        // bits per pixel, whatever the source depth, so every loop over `pixels` can step four
        // bytes per pixel in blue, green, red, alpha order.
        BITMAP bm{};
        GetObjectW(source, sizeof(bm), &bm);
        width = bm.bmWidth;
        // Example: a 32×64 monochrome icon bitmap gives a 32×32 DIB, and the blit below starts at
        // source row 32.
        height = stacked ? bm.bmHeight / 2 : bm.bmHeight;
        depth = bm.bmBitsPixel;
        void* bits = nullptr;
        // The DIB's pixel memory comes back through `bits`. `pixels` points into memory owned by
        // `dib_`, so it stays valid only while the DIB lives, including after `release()`.
        dib_.reset(graphics::Image::createDIB(width, height, 32, &bits));
        // The contexts are made only after the DIB exists, because the DIB has to be selected into
        // `mem` before the blit.
        if (!dib_) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        pixels = static_cast<uint8_t*>(bits);
        contexts_.emplace(source, dib_.get());
        BITMAP dm{};
        GetObjectW(dib_.get(), sizeof(dm), &dm);
        // Row stride times rows. At 32 bits a row needs no padding: a width of 10 gives 40 bytes
        // per row.
        size = static_cast<size_t>(dm.bmWidthBytes) * static_cast<size_t>(height);
        // The blit converts the source's depth into the 32-bit layout of the DIB, leaving the
        // alpha byte for the callers to fill.
        BitBlt(contexts_->mem.get(), 0, 0, width, height, sourceDC(), 0, stacked ? height : 0, SRCCOPY);
        // GDI may batch drawing calls. The flush makes the blit complete before the callers read
        // and write `pixels` directly.
        GdiFlush();
    }

    // The colour of a transparent pixel value as blue, green and red bytes,
    // by the depth of the source.
    void transparentColor(int pixel, uint8_t& blue, uint8_t& green, uint8_t& red) const {
        // A depth not handled below, or a failed colour-table read, leaves the colour black.
        blue = green = red = 0;
        // At 8 bits or fewer the pixel value is an index into the colour table of the bitmap
        // selected into the source context, so `sourceDC()` must still be open.
        if (depth >= 1 && depth <= 8) {
            RGBQUAD entry{};
            if (GetDIBColorTable(sourceDC(), static_cast<UINT>(pixel), 1, &entry) == 1) {
                blue = entry.rgbBlue;
                green = entry.rgbGreen;
                red = entry.rgbRed;
            }
        } else if (depth == 16) {
            // Five bits per channel, each moved to the top of its byte. Example: 0x7FFF gives 0xF8
            // for blue, green and red alike.
            blue = static_cast<uint8_t>((pixel & 0x1F) << 3);
            green = static_cast<uint8_t>((pixel & 0x3E0) >> 2);
            red = static_cast<uint8_t>((pixel & 0x7C00) >> 7);
        } else if (depth == 24) {
            // Example: 0x102030 gives blue 0x10, green 0x20, red 0x30.
            blue = static_cast<uint8_t>((pixel & 0xFF0000) >> 16);
            green = static_cast<uint8_t>((pixel & 0xFF00) >> 8);
            red = static_cast<uint8_t>(pixel & 0xFF);
        } else if (depth == 32) {
            // Example: 0x11223344 gives blue 0x11, green 0x22, red 0x33; the low byte is not used.
            blue = static_cast<uint8_t>((pixel >> 24) & 0xFF);
            green = static_cast<uint8_t>((pixel & 0xFF0000) >> 16);
            red = static_cast<uint8_t>((pixel & 0xFF00) >> 8);
        }
    }

    // Whether a pixel of the DIB (blue, green, red) shows the transparent
    // colour. A 16-bit source's five bits per channel are widened by the
    // blit in its own way (0x1F may become 0xF8 or 0xFF): only those five
    // bits are compared.
    bool isTransparent(const uint8_t* px, uint8_t blue, uint8_t green, uint8_t red) const {
        // Example for a 16-bit source: a DIB byte of 0xFF against an expected 0xF8 differs only in
        // 0x07, which the mask drops, so the two match.
        const uint8_t bits = depth == 16 ? 0xF8 : 0xFF;
        return ((px[0] ^ blue) & bits) == 0 && ((px[1] ^ green) & bits) == 0 && ((px[2] ^ red) & bits) == 0;
    }

    // Gives up the contexts early; the DIB stays.
    void release() { contexts_.reset(); }
    // The DIB, handed on.
    [[nodiscard]] UniqueBitmap takeDib() { return std::move(dib_); }
    // The context the source bitmap is selected into.
    HDC sourceDC() const { return contexts_->src.get(); }

    // `width` and `height` describe the 32-bit copy (the height is halved when `stacked`); `depth`
    // is the source's bits per pixel and selects the decoding in `transparentColor`.
    int width = 0, height = 0, depth = 0;
    uint8_t* pixels = nullptr;
    size_t size = 0;

private:
    // Members are built in declaration order and destroyed in reverse. Both memory contexts are
    // made from `screen`, and both selections are undone before their contexts go, with the screen
    // context released last.
    struct Contexts {
        Contexts(HBITMAP source, HBITMAP dib)
            : src(screen.get()), mem(screen.get()), selectSource(src.get(), source), selectDib(mem.get(), dib) {}
        ScreenDC screen;
        MemoryDC src, mem;
        Selection selectSource, selectDib;
    };
    // Declared before `contexts_`, so the contexts are destroyed first and the DIB is deselected
    // before it is freed.
    UniqueBitmap dib_;
    std::optional<Contexts> contexts_;
};

// Alpha data is one byte per pixel; shorter data would be read past its end.
void checkAlphaData(const std::vector<uint8_t>& alphaData, int width, int height) {
    // An empty vector means no per-pixel alpha. Example: a 4×3 image needs at least 12 bytes.
    if (!alphaData.empty() && alphaData.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
}

// The conversions may run before any widget exists; the version checks below
// need the binding's figures.
void initBinding() { OS::initialize(); }

}  // namespace

// The alpha channel comes from the first source that applies: an icon's mask, then a single alpha
// value, then per-pixel alpha, then a transparent pixel value, and otherwise full opacity.
UniqueBitmap Display::create32bitDIB(graphics::Image* image) {
    if (!image) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    initStatics();
    initBinding();
    HBITMAP source = nullptr;
    HBITMAP mask = nullptr;
    std::optional<IconBitmaps> icon;
    int alpha = -1, transparentPixel = -1;
    std::vector<uint8_t> alphaData;
    // For an icon, the mask alone decides transparency; the image's alpha fields are not read.
    if (image->type == KIT::ICON) {
        icon.emplace(static_cast<HICON>(image->handle));
        if (!icon->ok()) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        mask = icon->mask.get();
        // A monochrome icon keeps its colours in the lower half of the mask.
        source = icon->color ? icon->color.get() : mask;
    } else {
        Ref<graphics::ImageData> data = image->getImageData();
        alpha = data->alpha;
        alphaData = data->alphaData;
        transparentPixel = data->transparentPixel;
        source = static_cast<HBITMAP>(image->handle);
        checkAlphaData(alphaData, data->width, data->height);
    }
    // A monochrome icon has no colour bitmap, so its mask is both the colour source and the mask,
    // and the copy takes its lower half.
    DibWork work(source, source == mask);
    uint8_t* p = work.pixels;
    const int count = work.width * work.height;
    if (mask) {
        // The copy has already been made, so the source context can now hold the mask for reading.
        // For a monochrome icon, rows 0 to `height` - 1 are the upper half of that same bitmap:
        // its AND mask.
        SelectObject(work.sourceDC(), mask);
        for (int y = 0, i = 0; y < work.height; ++y) {
            for (int x = 0; x < work.width; ++x, i += 4) {
                // A set mask bit marks a transparent pixel; it gets all four bytes zeroed, colour
                // included.
                if (GetPixel(work.sourceDC(), x, y) != 0) {
                    p[i] = p[i + 1] = p[i + 2] = p[i + 3] = 0;
                } else {
                    p[i + 3] = 0xFF;
                }
            }
        }
    } else if (alpha != -1) {
        // One alpha value for every pixel. When that value is 0, the colours are cleared as well.
        for (int i = 0; i < count; ++i) {
            uint8_t* px = p + static_cast<size_t>(i) * 4;
            px[3] = static_cast<uint8_t>(alpha);
            if (px[3] == 0) px[0] = px[1] = px[2] = 0;
        }
    } else if (!alphaData.empty()) {
        // `checkAlphaData` has ensured at least `count` bytes, read one per pixel in row order.
        for (int i = 0; i < count; ++i) {
            uint8_t* px = p + static_cast<size_t>(i) * 4;
            px[3] = alphaData[static_cast<size_t>(i)];
            if (px[3] == 0) px[0] = px[1] = px[2] = 0;
        }
    } else if (transparentPixel != -1) {
        // Pixels matching the transparent colour become fully zero, and every other pixel becomes
        // opaque.
        uint8_t blue, green, red;
        work.transparentColor(transparentPixel, blue, green, red);
        for (int i = 0; i < count; ++i) {
            uint8_t* px = p + static_cast<size_t>(i) * 4;
            if (work.isTransparent(px, blue, green, red)) {
                px[0] = px[1] = px[2] = px[3] = 0;
            } else {
                px[3] = 0xFF;
            }
        }
    } else {
        // With no transparency information at all, only the alpha bytes are set, to opaque.
        for (int i = 0; i < count; ++i) p[static_cast<size_t>(i) * 4 + 3] = 0xFF;
    }
    return work.takeDib();
}

// Unlike `create32bitDIB`, this leaves the colour bytes of transparent pixels as they are. With no
// alpha, alpha data or transparent pixel, the alpha bytes stay as the blit left them.
UniqueBitmap Display::create32bitDIBFromBitmap(HBITMAP bitmap, int alpha, const std::vector<uint8_t>& alphaData,
                                               int transparentPixel) {
    if (!bitmap) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    initStatics();
    initBinding();
    DibWork work(bitmap);
    // The size check can only run here, because the size comes from the bitmap itself.
    if (!alphaData.empty() && alphaData.size() < static_cast<size_t>(work.width) * static_cast<size_t>(work.height)) {
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    uint8_t blue = 0, green = 0, red = 0;
    // The colour lookup has to come before `release()`, because a palette lookup reads the source
    // context.
    if (transparentPixel != -1) work.transparentColor(transparentPixel, blue, green, red);
    // From here on only `pixels` is used, so the contexts are given up before the loops.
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
            px[3] = work.isTransparent(px, blue, green, red) ? 0 : 0xFF;
        }
    }
    return work.takeDib();
}

// Produces a 1-bit mask in which set bits mark the pixels that are mostly transparent, stretched
// to the requested size when that differs.
UniqueBitmap Display::createMaskFromAlpha(graphics::ImageData* data, int destWidth, int destHeight) {
    if (!data) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    initStatics();
    initBinding();
    const int width = data->width, height = data->height;
    checkAlphaData(data->alphaData, width, height);
    // Unlike `create32bitDIB`, an empty vector is an error here, because the mask has nothing to
    // come from.
    if (data->alphaData.empty()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    std::vector<graphics::RGB> colors{graphics::RGB(0, 0, 0), graphics::RGB(255, 255, 255)};
    // `CreateBitmap` expects rows padded to 2-byte boundaries, hence `scanlinePad` 2; index 1 is
    // white.
    auto mask = graphics::ImageData::createFull({.width = width,
                                                 .height = height,
                                                 .depth = 1,
                                                 .palette = make<graphics::PaletteData>(colors),
                                                 .scanlinePad = 2,
                                                 .maskPad = 1});
    for (int y = 0, i = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++i) {
            // Example: alpha 127 gives a set bit (transparent) and alpha 128 a clear one (opaque).
            mask->setPixel(x, y, data->alphaData[static_cast<size_t>(i)] <= 127 ? 1 : 0);
        }
    }
    UniqueBitmap bitmap(CreateBitmap(width, height, 1, 1, mask->data.data()));
    // At the same size the unstretched bitmap is returned, and no contexts are made.
    if (width == destWidth && height == destHeight) return bitmap;
    ScreenDC screen;
    MemoryDC dc1(screen.get()), dc2(screen.get());
    Selection select1(dc1.get(), bitmap.get());
    UniqueBitmap stretched(CreateBitmap(destWidth, destHeight, 1, 1, nullptr));
    Selection select2(dc2.get(), stretched.get());
    // COLORONCOLOR drops rows and columns instead of combining them, so every mask bit stays
    // either 0 or 1.
    SetStretchBltMode(dc2.get(), COLORONCOLOR);
    StretchBlt(dc2.get(), 0, 0, destWidth, destHeight, dc1.get(), 0, 0, width, height, SRCCOPY);
    return stretched;
}

// Images without alpha go through `getTransparencyMask`. The others are built either as a 32-bit
// colour bitmap with an all-black mask, or as a device colour bitmap masked through
// `createMaskFromAlpha`, depending on the binding's system version.
Ref<graphics::Image> Display::createIcon(graphics::Image* image) {
    if (!image) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    initStatics();
    initBinding();
    Ref<graphics::Device> device = image->getDevice();
    Ref<graphics::ImageData> data = image->getImageData();
    // No alpha value and no alpha data: the icon is built from the transparency mask instead.
    if (data->alpha == -1 && data->alphaData.empty()) {
        return graphics::Image::withMask(device.get(), data, data->getTransparencyMask());
    }
    checkAlphaData(data->alphaData, data->width, data->height);
    const int width = data->width, height = data->height;
    UniqueBitmap colour, mask;
    {
        // The block ends before `CreateIconIndirect`, so that every selection is undone and both
        // bitmaps are free of contexts when the icon is made.
        BorrowedDC hDC(*device);
        MemoryDC dstDC(hDC.get());
        std::optional<Selection> selectDst;
        if (OS::WIN32_VERSION >= OS::makeVersion(5, 1)) {
            colour = create32bitDIBFromBitmap(static_cast<HBITMAP>(image->handle), data->alpha, data->alphaData,
                                              data->transparentPixel);
            // The colour bitmap's alpha channel carries the transparency.
            mask.reset(CreateBitmap(width, height, 1, 1, nullptr));
            selectDst.emplace(dstDC.get(), mask.get());
            // An all-black mask leaves every pixel to the colour bitmap's alpha channel.
            PatBlt(dstDC.get(), 0, 0, width, height, BLACKNESS);
        } else {
            // The image is combined in three raster operations. The destination is first black;
            // XOR with the image gives the image; AND with the mask zeroes the opaque pixels and
            // keeps the transparent ones; XOR with the image again gives image ^ image = black
            // where the pixel is transparent and 0 ^ image = the image where it is opaque.
            mask = createMaskFromAlpha(data.get(), width, height);
            colour.reset(CreateCompatibleBitmap(hDC.get(), width, height));
            selectDst.emplace(dstDC.get(), colour.get());
            MemoryDC srcDC(hDC.get());
            Selection selectSrc(srcDC.get(), image->handle);
            PatBlt(dstDC.get(), 0, 0, width, height, BLACKNESS);
            BitBlt(dstDC.get(), 0, 0, width, height, srcDC.get(), 0, 0, SRCINVERT);
            SelectObject(srcDC.get(), mask.get());
            BitBlt(dstDC.get(), 0, 0, width, height, srcDC.get(), 0, 0, SRCAND);
            SelectObject(srcDC.get(), image->handle);
            BitBlt(dstDC.get(), 0, 0, width, height, srcDC.get(), 0, 0, SRCINVERT);
        }
    }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask.get();
    info.hbmColor = colour.get();
    HICON icon = CreateIconIndirect(&info);  // copies both bitmaps
    // The bitmaps in `colour` and `mask` are released when this function returns, whether or not
    // the icon was made.
    if (!icon) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    return graphics::Image::createFromHandle(device.get(), KIT::ICON, icon);
}

}  // namespace kit::widgets
