// Graphics context: drawing images and icons.
//
// The advanced mode draws every image through GDI+ with the context's alpha.
// In GDI mode the image's kind and transparency pick the way: icons through
// DrawIconEx (rebuilt at the destination size when scaled), bitmaps with
// alpha through AlphaBlend, bitmaps with a transparent pixel through
// TransparentBlt or mask blits, opaque bitmaps through BitBlt / StretchBlt.
// Printers cannot combine masks with raster operations; they get a clip
// region made from the mask instead.
#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/graphics/Device.h"
#include "kit/graphics/GC.h"
#include "kit/internal/win32/Handles.h"
#include "kit/graphics/Image.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"

namespace kit::graphics {

using internal::gdip::Gdip;
using internal::gdip::GpBitmap;
using internal::gdip::GpImageAttributes;
using internal::gdip::GpRect;
using internal::gdip::UniqueGdipImageAttributes;
using internal::win32::IconBitmaps;
using internal::win32::MemoryDC;
using internal::win32::OS;
using internal::win32::Selection;
using internal::win32::UniqueBitmap;
using internal::win32::UniqueIcon;
using internal::win32::UniqueRegion;

namespace {

// True when either dimension differs; for example, a 16×16 source drawn at 32×16 counts as scaled,
// while 16×16 to 16×16 does not.
bool scaled(int srcWidth, int srcHeight, int destWidth, int destHeight) {
    return srcWidth != destWidth || srcHeight != destHeight;
}

// Copies with COLORONCOLOR stretching when the sizes differ, else BitBlt;
// the stretch mode of `dest` is put back.
void blit(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC src, int srcX, int srcY, int srcWidth,
          int srcHeight, bool simple, DWORD rop) {
    // A simple draw always uses BitBlt. The stretch mode is switched to COLORONCOLOR only around
    // the StretchBlt, so the caller's mode on `dest` is unchanged afterwards.
    if (!simple && scaled(srcWidth, srcHeight, destWidth, destHeight)) {
        int old = SetStretchBltMode(dest, COLORONCOLOR);
        StretchBlt(dest, destX, destY, destWidth, destHeight, src, srcX, srcY, srcWidth, srcHeight, rop);
        SetStretchBltMode(dest, old);
    } else {
        BitBlt(dest, destX, destY, destWidth, destHeight, src, srcX, srcY, rop);
    }
}

// Picks the region-clipping paths below in place of mask blits.
bool isRasterPrinter(HDC hdc) { return GetDeviceCaps(hdc, TECHNOLOGY) == DT_RASPRINTER; }

// Needs an NT system of version 4.10 or later. It decides whether TransparentBlt may be used for
// transparent-pixel bitmaps.
bool canBlendNatively() { return OS::IsWinNT && OS::WIN32_VERSION >= OS::makeVersion(4, 10); }

// Alpha bytes cover every pixel, or the image is not fit to draw: reading
// past them would take bytes that are not the image's.
void checkAlphaData(const Image& image, int width, int height) {
    // An empty vector means the image has no per-pixel alpha. The product is taken in 64 bits so
    // that large bitmaps cannot overflow int; a 100×50 image, for example, needs at least 5000
    // bytes.
    if (image.alphaData.empty()) return;
    if (static_cast<int64_t>(image.alphaData.size()) < static_cast<int64_t>(width) * height)
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
}

}  // namespace

// Because `simple` is set, each drawing path takes the widths and heights from the image itself
// and ignores the values passed here.
void GC::drawImage(Image* image, int x, int y) {
    checkNotDisposed();
    if (!image) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (image->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    drawImageInternal(image, {.src = {0, 0, -1, -1}, .dest = {x, y, -1, -1}, .simple = true});
}

void GC::drawImageScaled(Image* image, int srcX, int srcY, int srcWidth, int srcHeight, int destX, int destY,
                         int destWidth, int destHeight) {
    checkNotDisposed();
    // A zero size returns before the null and disposed checks, so such calls do nothing even with
    // a bad image. Negative positions are allowed only for the destination, which may lie off the
    // context.
    if (srcWidth == 0 || srcHeight == 0 || destWidth == 0 || destHeight == 0) return;
    if (srcX < 0 || srcY < 0 || srcWidth < 0 || srcHeight < 0 || destWidth < 0 || destHeight < 0)
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (!image) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (image->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    drawImageInternal(image, {.src = {srcX, srcY, srcWidth, srcHeight}, .dest = {destX, destY, destWidth, destHeight}});
}

// Without a GDI+ graphics object the draw goes to the GDI icon or bitmap path. Otherwise the image
// is turned into a GDI+ bitmap and drawn with the context's alpha.
void GC::drawImageInternal(Image* image, ImageDrawing drawing) {
    checkDrawing(image);
    auto* graphics = data->gdipGraphics.get();
    if (!graphics) {
        if (image->type == Image::ICON)
            drawIcon(image, drawing);
        else
            drawBitmap(image, drawing);
        return;
    }
    auto& [srcX, srcY, srcWidth, srcHeight] = drawing.src;
    auto& [destX, destY, destWidth, destHeight] = drawing.dest;
    const bool simple = drawing.simple;
    // Per-pixel alpha is checked against the bitmap's real size before createGdiPlusBitmap reads
    // the bytes.
    if (image->type == Image::BITMAP && image->alpha == -1 && !image->alphaData.empty()) {
        BITMAP bm{};
        GetObjectW(image->handle, sizeof bm, &bm);
        checkAlphaData(*image, bm.bmWidth, bm.bmHeight);
    }
    // `bitmap` stays valid only while `made` is alive, which is to the end of this method.
    const Image::GdiPlusBitmap made = image->createGdiPlusBitmap();
    GpBitmap* bitmap = made.bitmap.get();
    if (!bitmap) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    int width = static_cast<int>(Gdip::GetImageWidth(bitmap));
    int height = static_cast<int>(Gdip::GetImageHeight(bitmap));
    // A simple draw uses the whole bitmap. Otherwise the source must fit, summed in 64 bits: srcX
    // 10 with srcWidth 20 on a 25-pixel-wide bitmap reaches 30 and raises.
    if (simple) {
        srcWidth = destWidth = width;
        srcHeight = destHeight = height;
    } else if (int64_t{srcX} + srcWidth > width || int64_t{srcY} + srcHeight > height) {
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    const UniqueGdipImageAttributes ownedAttributes(Gdip::CreateImageAttributes());
    GpImageAttributes* attributes = ownedAttributes.get();
    // Edge pixels are mirrored, not blended with transparent black, when
    // scaling.
    Gdip::SetImageAttributesWrapMode(attributes, Gdip::WrapModeTileFlipXY, 0xFF000000, FALSE);
    int alpha = data->alpha;
    // Builds an identity 5×5 colour matrix whose alpha-to-alpha entry (index 18) is alpha/255.
    // With alpha 128, each pixel's alpha is multiplied by about 0.502.
    if (alpha != 255) {
        float matrix[25] = {};
        for (int i = 0; i < 5; ++i) matrix[i * 5 + i] = 1;
        matrix[3 * 5 + 3] = static_cast<float>(alpha) / 255;
        Gdip::SetImageAttributesColorMatrix(attributes, matrix, Gdip::ColorMatrixFlagsDefault,
                                            Gdip::ColorAdjustTypeBitmap);
    }
    UINT state = 0;
    // Prepending a translate and then a −1 x scale maps [destX, destX+destWidth] onto itself
    // reversed, which cancels the context's mirroring of the image's content. For example, with
    // destX 10 and width 20, x 10 becomes −30 and then 30.
    if (mirrored()) {
        // Not shown mirror-inverted.
        state = Gdip::SaveGraphics(graphics);
        Gdip::ScaleWorldTransform(graphics, -1, 1, Gdip::MatrixOrderPrepend);
        // In floating point: twice a destination far out has no int.
        Gdip::TranslateWorldTransform(graphics, static_cast<float>(-2.0 * destX - destWidth), 0,
                                      Gdip::MatrixOrderPrepend);
    }
    Gdip::DrawImageRectRectI(graphics, bitmap, GpRect{destX, destY, destWidth, destHeight}, srcX, srcY, srcWidth,
                             srcHeight, Gdip::UnitPixel, attributes, nullptr, nullptr);
    // Puts back the saved transform so that later draws are not flipped.
    if (mirrored()) Gdip::RestoreGraphics(graphics, state);
}

// ---- Icons ---------------------------------------------------------------------------------

void GC::drawIcon(Image* image, ImageDrawing drawing) {
    checkDrawing(image);
    auto& [srcX, srcY, srcWidth, srcHeight] = drawing.src;
    auto& [destX, destY, destWidth, destHeight] = drawing.dest;
    bool& simple = drawing.simple;
    HDC hdc = handle;
    bool printer = isRasterPrinter(hdc);
    bool drawAsIcon = true;
    UINT flags = DI_NORMAL;
    POINT offset{0, 0};
    // From version 5.1, a right-to-left layout is handled by DI_NOMIRROR and by drawing with the
    // window origin moved. On 4.10 to 5.0 such a layout skips DrawIconEx and uses mask blits
    // instead. Below 4.10 the layout is not queried.
    if (OS::WIN32_VERSION >= OS::makeVersion(5, 1)) {
        if (GetLayout(hdc) & LAYOUT_RTL) {
            flags |= DI_NOMIRROR;
            GetWindowOrgEx(hdc, &offset);
        }
    } else if (OS::WIN32_VERSION >= OS::makeVersion(4, 10)) {
        drawAsIcon = (GetLayout(hdc) & LAYOUT_RTL) == 0;
    }
    // The window origin is set to 0,0 for the call, and the coordinates are shifted by the saved
    // origin so the icon lands where it would have. With origin (5,0) and x 20, it draws at 15.
    // The origin is then restored.
    auto drawIconAt = [&](HICON icon, int x, int y, int w, int h) {
        if (offset.x || offset.y) SetWindowOrgEx(hdc, 0, 0, nullptr);
        DrawIconEx(hdc, kithelper::saturatingSub(x, offset.x), kithelper::saturatingSub(y, offset.y), icon, w, h, 0,
                   nullptr, flags);
        if (offset.x || offset.y) SetWindowOrgEx(hdc, offset.x, offset.y, nullptr);
    };
    auto icon = static_cast<HICON>(image->handle);
    // Width and height 0 make DrawIconEx use the icon's own size.
    if (simple && !printer && drawAsIcon) {
        drawIconAt(icon, destX, destY, 0, 0);
        return;
    }
    IconBitmaps bitmaps(icon);
    BITMAP bm{};
    // A monochrome icon has no colour bitmap, so its size is read from the mask.
    HBITMAP sizeSource = bitmaps.color ? bitmaps.color.get() : bitmaps.mask.get();
    GetObjectW(sizeSource, sizeof bm, &bm);
    int iconWidth = bm.bmWidth, iconHeight = bm.bmHeight;
    // A monochrome icon stacks its AND and XOR masks.
    if (!bitmaps.color) iconHeight /= 2;
    if (simple) {
        srcWidth = destWidth = iconWidth;
        srcHeight = destHeight = iconHeight;
    }
    drawing.imageWidth = iconWidth;
    drawing.imageHeight = iconHeight;
    // Summed in 64 bits so that a large srcX plus srcWidth cannot wrap to a small value.
    bool failed = int64_t{srcX} + srcWidth > iconWidth || int64_t{srcY} + srcHeight > iconHeight;
    if (!failed) {
        // Recomputed from the sizes: true only when the whole icon is drawn unscaled. For example,
        // source (0,0,32,32) drawn at 32×32 from a 32×32 icon is simple.
        simple = srcX == 0 && srcY == 0 && srcWidth == destWidth && srcHeight == destHeight && srcWidth == iconWidth &&
                 srcHeight == iconHeight;
        // Under an unsupported right-to-left layout, the icon's own bitmaps go straight onto the
        // context through XOR/AND/XOR blits.
        if (!drawAsIcon) {
            drawBitmapWithMask(bitmaps.color.get(), bitmaps.mask.get(), drawing, false);
        } else if (simple && !printer) {
            drawIconAt(icon, destX, destY, destWidth, destHeight);
        } else {
            // Rebuilt at the destination size.
            MemoryDC srcDC(hdc), destDC(hdc);
            HBITMAP colorSource = bitmaps.color ? bitmaps.color.get() : bitmaps.mask.get();
            // For a monochrome icon, the colour rows are the lower half of the mask. With
            // iconHeight 16 and srcY 0, they start at row 16.
            int colorY = bitmaps.color ? srcY : srcY + iconHeight;
            Selection selectSource(srcDC.get(), colorSource);
            // Made compatible with srcDC while the colour source is selected, so it takes that
            // bitmap's format.
            UniqueBitmap newColor(CreateCompatibleBitmap(srcDC.get(), destWidth, destHeight));
            if (!newColor) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
            // Copies the source rectangle into `target` at the destination size, stretching only
            // when the sizes differ. destDC is local, so its stretch mode is left as set.
            auto copyInto = [&](HBITMAP target, int fromY) {
                Selection selectTarget(destDC.get(), target);
                if (scaled(srcWidth, srcHeight, destWidth, destHeight)) {
                    SetStretchBltMode(destDC.get(), COLORONCOLOR);
                    StretchBlt(destDC.get(), 0, 0, destWidth, destHeight, srcDC.get(), srcX, fromY, srcWidth, srcHeight,
                               SRCCOPY);
                } else {
                    BitBlt(destDC.get(), 0, 0, destWidth, destHeight, srcDC.get(), srcX, fromY, SRCCOPY);
                }
            };
            copyInto(newColor.get(), colorY);
            UniqueBitmap newMask(CreateBitmap(destWidth, destHeight, 1, 1, nullptr));
            if (!newMask) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
            // Switches the source to the mask. selectSource.restore() then gives srcDC back its
            // first object, so neither icon bitmap stays selected in it.
            SelectObject(srcDC.get(), bitmaps.mask.get());
            copyInto(newMask.get(), srcY);
            selectSource.restore();
            // The rebuilt bitmaps are already at the destination size, so the whole of them is
            // drawn unscaled through a clip region made from the new mask.
            if (printer) {
                Selection c(srcDC.get(), newColor.get()), m(destDC.get(), newMask.get());
                drawBitmapClippedToMask(srcDC.get(), destDC.get(),
                                        {.src = {0, 0, destWidth, destHeight},
                                         .dest = {destX, destY, destWidth, destHeight},
                                         .simple = true,
                                         .imageWidth = destWidth,
                                         .imageHeight = destHeight});
            } else {
                // TRUE marks an icon, so the hotspot values are not used. The mask comes before
                // the colour bitmap in this structure.
                ICONINFO info{TRUE, 0, 0, newMask.get(), newColor.get()};
                UniqueIcon newIcon(CreateIconIndirect(&info));
                if (!newIcon) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
                drawIconAt(newIcon.get(), destX, destY, destWidth, destHeight);
            }
        }
    }
    // Raised only now that the icon's bitmaps are given back (as they are on
    // every path, by their owners).
    if (failed) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
}

// ---- Bitmaps -------------------------------------------------------------------------------

void GC::drawBitmap(Image* image, ImageDrawing drawing) {
    checkDrawing(image);
    auto& [srcX, srcY, srcWidth, srcHeight] = drawing.src;
    auto& [destX, destY, destWidth, destHeight] = drawing.dest;
    bool& simple = drawing.simple;
    BITMAP bm{};
    GetObjectW(image->handle, sizeof bm, &bm);
    // The image size is stored in `drawing` for the helpers, which read it from there.
    const int imgWidth = drawing.imageWidth = bm.bmWidth;
    const int imgHeight = drawing.imageHeight = bm.bmHeight;
    if (simple) {
        srcWidth = destWidth = imgWidth;
        srcHeight = destHeight = imgHeight;
    } else {
        if (int64_t{srcX} + srcWidth > imgWidth || int64_t{srcY} + srcHeight > imgHeight)
            KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        // True only for an unscaled draw of the whole bitmap. It lets blit use BitBlt.
        simple = srcX == 0 && srcY == 0 && srcWidth == destWidth && destWidth == imgWidth && srcHeight == destHeight &&
                 destHeight == imgHeight;
    }
    // A context drawing on the image lets go of its bitmap meanwhile.
    LentBitmap lent(image);
    // A constant or per-pixel alpha takes precedence over a transparent pixel. Only bitmaps with
    // neither are drawn opaque.
    if (image->alpha != -1 || !image->alphaData.empty())
        drawBitmapAlpha(image, drawing, bm);
    else if (image->transparentPixel != -1)
        drawBitmapTransparentPixel(image, drawing, bm);
    else
        drawBitmapOpaque(image, drawing);
}

// A GDI bitmap can be selected into only one DC at a time. If the image's memGC is a live context
// holding the bitmap (savedBitmap set), that context is flushed, its original bitmap is selected
// back, and savedBitmap is cleared. owner_ keeps the context alive until the destructor.
GC::LentBitmap::LentBitmap(Image* image) {
    if (!image) return;
    Ref<GC> other(dynamic_cast<GC*>(image->memGC.get()));
    if (!other || other->isDisposed() || !other->data) return;
    other->flush();
    if (!other->data->savedBitmap) return;
    bitmap_ = static_cast<HBITMAP>(image->handle);
    SelectObject(other->handle, other->data->savedBitmap);
    other->data->savedBitmap = nullptr;
    owner_ = std::move(other);
}

// Selects the image's bitmap back into the owner, and stores the object that comes out as
// savedBitmap again.
GC::LentBitmap::~LentBitmap() {
    // The context may have been disposed meanwhile; then it has nothing to
    // take back.
    if (owner_ && owner_->data && owner_->handle)
        owner_->data->savedBitmap = static_cast<HBITMAP>(SelectObject(owner_->handle, bitmap_));
}

// Copies the image with the context's copy raster operation, stretching through blit when the draw
// is not simple.
void GC::drawBitmapOpaque(Image* image, const ImageDrawing& drawing) {
    checkDrawing(image);
    const auto& [srcX, srcY, srcWidth, srcHeight] = drawing.src;
    const auto& [destX, destY, destWidth, destHeight] = drawing.dest;
    const bool simple = drawing.simple;
    MemoryDC src(handle);
    Selection select(src.get(), image->handle);
    blit(handle, destX, destY, destWidth, destHeight, src.get(), srcX, srcY, srcWidth, srcHeight, simple, copyRop());
}

void GC::drawBitmapAlpha(Image* image, const ImageDrawing& drawing, const BITMAP&) {
    checkDrawing(image);
    const auto& [srcX, srcY, srcWidth, srcHeight] = drawing.src;
    const auto& [destX, destY, destWidth, destHeight] = drawing.dest;
    const int imgWidth = drawing.imageWidth, imgHeight = drawing.imageHeight;
    // Alpha 0 draws nothing, and alpha 255 is drawn as opaque. Any other constant alpha goes to
    // AlphaBlend as SourceConstantAlpha.
    if (image->alpha == 0) return;
    if (image->alpha == 255) {
        drawBitmapOpaque(image, drawing);
        return;
    }
    if (image->alpha == -1) checkAlphaData(*image, imgWidth, imgHeight);
    // Every 64-bit Windows is an NT system that blends natively: a blend by
    // hand for older systems would have nothing to run on.
    MemoryDC src(handle);
    Selection select(src.get(), image->handle);
    if (image->alpha != -1) {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(image->alpha), 0};
        AlphaBlend(handle, destX, destY, destWidth, destHeight, src.get(), srcX, srcY, srcWidth, srcHeight, blend);
        return;
    }
    // For per-pixel alpha, the source rectangle is copied into a 32-bit DIB, so only that part is
    // premultiplied and the image itself is left unchanged.
    UniqueBitmap dib(Image::createDIB(srcWidth, srcHeight, 32));
    if (!dib) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    MemoryDC dibDC(handle);
    Selection selectDib(dibDC.get(), dib.get());
    BitBlt(dibDC.get(), 0, 0, srcWidth, srcHeight, src.get(), srcX, srcY, SRCCOPY);
    // Makes sure the BitBlt has finished writing the DIB before its bits are read directly.
    GdiFlush();
    DIBSECTION section{};
    GetObjectW(dib.get(), sizeof section, &section);
    auto* bits = static_cast<uint8_t*>(section.dsBm.bmBits);
    if (!bits) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    const std::vector<uint8_t>& alpha = image->alphaData;
    for (int row = 0; row < srcHeight; ++row) {
        uint8_t* p = bits + static_cast<size_t>(row) * section.dsBm.bmWidthBytes;
        // alphaData holds one byte per pixel, row-major over the whole image. With imgWidth 100,
        // srcX 10 and srcY 5, row 0 starts at byte 510.
        size_t a = static_cast<size_t>(srcY + row) * imgWidth + srcX;
        for (int col = 0; col < srcWidth; ++col, p += 4, ++a) {
            unsigned alphaByte = alpha[a];
            for (int c = 0; c < 3; ++c) {
                // (t + t/256)/256 with +128 is a rounded division by 255. Channel 200 with alpha
                // 128 gives t 25728, and (25728+100)>>8 = 100; channel 255 with alpha 255 stays
                // 255.
                unsigned t = p[c] * alphaByte + 128;
                p[c] = static_cast<uint8_t>((t + (t >> 8)) >> 8);
            }
            p[3] = static_cast<uint8_t>(alphaByte);
        }
    }
    // AC_SRC_ALPHA takes each pixel's own alpha, which is why the colour channels were
    // premultiplied first.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(handle, destX, destY, destWidth, destHeight, dibDC.get(), 0, 0, srcWidth, srcHeight, blend);
}

// Finds the transparent colour as a COLORREF (0x00BBGGRR). A cached transparentColor is used
// first; otherwise the colour is derived from the pixel value according to the bitmap depth.
void GC::drawBitmapTransparentPixel(Image* image, const ImageDrawing& drawing, const BITMAP& bm) {
    checkDrawing(image);
    const auto& [srcX, srcY, srcWidth, srcHeight] = drawing.src;
    const auto& [destX, destY, destWidth, destHeight] = drawing.dest;
    const bool simple = drawing.simple;
    const int imgWidth = drawing.imageWidth, imgHeight = drawing.imageHeight;
    HDC hdc = handle;
    MemoryDC src(hdc);
    Selection select(src.get(), image->handle);
    int bits = bm.bmBitsPixel;
    std::vector<RGBQUAD> savedTable;
    int color = 0;
    if (image->transparentColor.has()) {
        color = image->transparentColor.value();
    } else {
        auto pixel = static_cast<uint32_t>(image->transparentPixel);
        int red = 0, green = 0, blue = 0;
        if (bits <= 8) {
            int entries = 1 << bits;
            // A DIB section (bmBits set) has a colour table that can be read and changed through
            // the DC. Other bitmaps have their palette read through GetDIBits with no bit buffer.
            if (bm.bmBits) {
                std::vector<RGBQUAD> table(static_cast<size_t>(entries));
                int n = static_cast<int>(GetDIBColorTable(src.get(), 0, entries, table.data()));
                if (static_cast<int>(pixel) < n) {
                    const RGBQUAD& t = table[pixel];
                    blue = t.rgbBlue;
                    green = t.rgbGreen;
                    red = t.rgbRed;
                    bool duplicate = false;
                    for (int i = 0; i < n; ++i) {
                        if (i == static_cast<int>(pixel)) continue;
                        const RGBQUAD& e = table[i];
                        if (e.rgbBlue == blue && e.rgbGreen == green && e.rgbRed == red) duplicate = true;
                    }
                    // The mask is built by colour comparison, so a second palette entry with the
                    // same colour would also turn transparent.
                    if (duplicate) {
                        // A mask could not tell the pixel from its twin: for
                        // this call, every entry is black but it, white.
                        savedTable = table;
                        std::vector<RGBQUAD> unique(static_cast<size_t>(n));
                        unique[pixel] = {255, 255, 255, 0};
                        SetDIBColorTable(src.get(), 0, n, unique.data());
                        red = green = blue = 255;
                    }
                }
            } else {
                struct {
                    BITMAPINFOHEADER header;
                    RGBQUAD colors[256];
                } info{};
                info.header.biSize = sizeof info.header;
                info.header.biPlanes = bm.bmPlanes;
                info.header.biBitCount = bm.bmBitsPixel;
                GetDIBits(src.get(), static_cast<HBITMAP>(image->handle), 0, 0, nullptr,
                          reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
                if (pixel < 256) {
                    blue = info.colors[pixel].rgbBlue;
                    green = info.colors[pixel].rgbGreen;
                    red = info.colors[pixel].rgbRed;
                }
            }
        } else if (bits == 16) {
            // In 5-5-5 format, each 5-bit field is moved to the top of a byte. For example, 0x7FFF
            // gives 248 for blue, green and red.
            blue = static_cast<int>((pixel & 0x1F) << 3);
            green = static_cast<int>((pixel & 0x3E0) >> 2);
            red = static_cast<int>((pixel & 0x7C00) >> 7);
        } else if (bits == 24) {
            blue = static_cast<int>((pixel & 0xFF0000) >> 16);
            green = static_cast<int>((pixel & 0xFF00) >> 8);
            red = static_cast<int>(pixel & 0xFF);
        } else if (bits == 32) {
            blue = static_cast<int>((pixel & 0xFF000000) >> 24);
            green = static_cast<int>((pixel & 0xFF0000) >> 16);
            red = static_cast<int>((pixel & 0xFF00) >> 8);
        }
        color = blue << 16 | green << 8 | red;
        // The colour is cached only when the real palette was used. With the temporary table the
        // colour is white, which does not match the image.
        if (savedTable.empty()) image->transparentColor = OptionalPixel(color);
    }
    // TransparentBlt compares against the real palette, so it is used only when no table was
    // swapped in.
    if (savedTable.empty() && canBlendNatively()) {
        int old = SetStretchBltMode(hdc, COLORONCOLOR);
        TransparentBlt(hdc, destX, destY, destWidth, destHeight, src.get(), srcX, srcY, srcWidth, srcHeight,
                       static_cast<UINT>(color));
        SetStretchBltMode(hdc, old);
        return;
    }
    // The mask: pixels of the colour white, all others black.
    UniqueBitmap mask(CreateBitmap(imgWidth, imgHeight, 1, 1, nullptr));
    if (!mask) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    MemoryDC maskDC(hdc);
    Selection selectMask(maskDC.get(), mask.get());
    // When a colour bitmap is copied to a monochrome one, pixels that match the source's
    // background colour become white (1) and all others black (0). The mask covers the whole
    // image, not just the source rectangle.
    SetBkColor(src.get(), static_cast<COLORREF>(color));
    BitBlt(maskDC.get(), 0, 0, imgWidth, imgHeight, src.get(), 0, 0, SRCCOPY);
    // The real palette goes back as soon as the mask exists, so the colour blits below use the
    // image's true colours.
    if (!savedTable.empty()) SetDIBColorTable(src.get(), 0, static_cast<UINT>(savedTable.size()), savedTable.data());
    if (isRasterPrinter(hdc)) {
        drawBitmapClippedToMask(src.get(), maskDC.get(), drawing);
        return;
    }
    // The three blits below run on a copy of the destination. Where the mask is white, the XOR,
    // AND and XOR leave the background as it was (b^s^s); where it is black, they leave the image
    // pixel (0^s). Only the finished result is copied to the context.
    UniqueBitmap temp(CreateCompatibleBitmap(hdc, destWidth, destHeight));
    if (!temp) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    MemoryDC tempDC(hdc);
    Selection selectTemp(tempDC.get(), temp.get());
    BitBlt(tempDC.get(), 0, 0, destWidth, destHeight, hdc, destX, destY, SRCCOPY);
    blit(tempDC.get(), 0, 0, destWidth, destHeight, src.get(), srcX, srcY, srcWidth, srcHeight, simple, SRCINVERT);
    // tempDC keeps the default black text and white background colours, so white mask pixels
    // become all ones in the AND.
    blit(tempDC.get(), 0, 0, destWidth, destHeight, maskDC.get(), srcX, srcY, srcWidth, srcHeight, simple, SRCAND);
    blit(tempDC.get(), 0, 0, destWidth, destHeight, src.get(), srcX, srcY, srcWidth, srcHeight, simple, SRCINVERT);
    BitBlt(hdc, destX, destY, destWidth, destHeight, tempDC.get(), 0, 0, SRCCOPY);
}

// Uses the same XOR, AND, XOR sequence, either directly on the context or, when offscreen, on a
// copy of the destination area that is then written back.
void GC::drawBitmapWithMask(HBITMAP colorBitmap, HBITMAP maskBitmap, const ImageDrawing& drawing, bool offscreen) {
    checkNotDisposed();
    const auto& [srcX, srcY, srcWidth, srcHeight] = drawing.src;
    const auto& [destX, destY, destWidth, destHeight] = drawing.dest;
    const bool simple = drawing.simple;
    const int imgHeight = drawing.imageHeight;
    HDC hdc = handle;
    HBITMAP colorSource = colorBitmap ? colorBitmap : maskBitmap;
    // A monochrome icon's colour rows lie below its AND mask, imgHeight rows further down.
    int colorY = colorBitmap ? srcY : srcY + imgHeight;
    MemoryDC src(hdc);
    Selection select(src.get(), colorSource);
    HDC target = hdc;
    int x = destX, y = destY;
    UniqueBitmap temp;
    MemoryDC tempDC(hdc);
    HGDIOBJ oldTemp = nullptr;
    COLORREF oldBk = 0, oldText = 0;
    if (offscreen) {
        temp.reset(CreateCompatibleBitmap(hdc, destWidth, destHeight));
        if (!temp) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        oldTemp = SelectObject(tempDC.get(), temp.get());
        BitBlt(tempDC.get(), 0, 0, destWidth, destHeight, hdc, destX, destY, SRCCOPY);
        target = tempDC.get();
        x = y = 0;
    } else {
        // When drawing directly, white background and black text make the monochrome mask expand
        // to all ones and zeros on the context. The old colours are put back at the end.
        oldBk = SetBkColor(hdc, 0xFFFFFF);
        oldText = SetTextColor(hdc, 0);
    }
    if (!simple && scaled(srcWidth, srcHeight, destWidth, destHeight)) {
        int old = SetStretchBltMode(hdc, COLORONCOLOR);
        StretchBlt(target, x, y, destWidth, destHeight, src.get(), srcX, colorY, srcWidth, srcHeight, SRCINVERT);
        SelectObject(src.get(), maskBitmap);
        StretchBlt(target, x, y, destWidth, destHeight, src.get(), srcX, srcY, srcWidth, srcHeight, SRCAND);
        SelectObject(src.get(), colorSource);
        StretchBlt(target, x, y, destWidth, destHeight, src.get(), srcX, colorY, srcWidth, srcHeight, SRCINVERT);
        SetStretchBltMode(hdc, old);
    } else {
        BitBlt(target, x, y, destWidth, destHeight, src.get(), srcX, colorY, SRCINVERT);
        SetTextColor(target, 0);
        SelectObject(src.get(), maskBitmap);
        BitBlt(target, x, y, destWidth, destHeight, src.get(), srcX, srcY, SRCAND);
        SelectObject(src.get(), colorSource);
        BitBlt(target, x, y, destWidth, destHeight, src.get(), srcX, colorY, SRCINVERT);
    }
    // The offscreen result replaces the destination area in one copy, and the temporary bitmap is
    // then deselected before it is destroyed.
    if (offscreen) {
        BitBlt(hdc, destX, destY, destWidth, destHeight, tempDC.get(), 0, 0, SRCCOPY);
        SelectObject(tempDC.get(), oldTemp);
    } else {
        SetBkColor(hdc, oldBk);
        SetTextColor(hdc, oldText);
    }
}

// Draws only where the mask is black by clipping to a region of those pixels. The region grows by
// one rectangle per pixel, so the cost rises with the image area.
void GC::drawBitmapClippedToMask(HDC srcHdc, HDC maskHdc, const ImageDrawing& drawing) {
    checkNotDisposed();
    const auto& [srcX, srcY, srcWidth, srcHeight] = drawing.src;
    const auto& [destX, destY, destWidth, destHeight] = drawing.dest;
    const bool simple = drawing.simple;
    const int imgWidth = drawing.imageWidth, imgHeight = drawing.imageHeight;
    HDC hdc = handle;
    UniqueRegion rgn(CreateRectRgn(0, 0, 0, 0));
    for (int y = 0; y < imgHeight; ++y) {
        for (int x = 0; x < imgWidth; ++x) {
            if (GetPixel(maskHdc, x, y) != 0) continue;
            UniqueRegion pixel(CreateRectRgn(x, y, kithelper::saturatingAdd(x, 1), kithelper::saturatingAdd(y, 1)));
            CombineRgn(rgn.get(), rgn.get(), pixel.get(), RGN_OR);
        }
    }
    // The region is built in source pixels, so a scaled draw scales it as well; 16 to 32 pixels
    // gives a factor of 2. If ExtCreateRegion fails, the unscaled region is kept.
    if (scaled(srcWidth, srcHeight, destWidth, destHeight)) {
        DWORD size = GetRegionData(rgn.get(), 0, nullptr);
        // The byte size is rounded up to whole ints so the RGNDATA buffer is int-aligned.
        std::vector<int> buffer((size + 3) / 4);
        if (size && GetRegionData(rgn.get(), size, reinterpret_cast<RGNDATA*>(buffer.data()))) {
            XFORM xf{static_cast<float>(destWidth) / static_cast<float>(srcWidth),   0, 0,
                     static_cast<float>(destHeight) / static_cast<float>(srcHeight), 0, 0};
            if (HRGN scaledRgn = ExtCreateRegion(&xf, size, reinterpret_cast<RGNDATA*>(buffer.data())))
                rgn.reset(scaledRgn);
        }
    }
    OffsetRgn(rgn.get(), destX, destY);
    UniqueRegion savedClip(CreateRectRgn(0, 0, 0, 0));
    // GetClipRgn returns 1 only when a clip region exists. The new region is intersected with it
    // so the image cannot draw outside the context's clip, and the old clip, or none, is selected
    // again afterwards.
    bool hadClip = GetClipRgn(hdc, savedClip.get()) == 1;
    if (hadClip) CombineRgn(rgn.get(), rgn.get(), savedClip.get(), RGN_AND);
    SelectClipRgn(hdc, rgn.get());
    blit(hdc, destX, destY, destWidth, destHeight, srcHdc, srcX, srcY, srcWidth, srcHeight, simple, copyRop());
    SelectClipRgn(hdc, hadClip ? savedClip.get() : nullptr);
}

}  // namespace kit::graphics
