// Graphics context: the clip, and copying areas of the surface.
//
// In GDI mode the clip is the device context's clip region, which Windows
// keeps in device coordinates: regions are moved by the window origin on the
// way in and out, so callers always speak logical coordinates. In the
// advanced mode the clip is the GDI+ Graphics clip. The context keeps no copy.
#include "kit/KIT.h"
#include "kit/graphics/GC.h"
#include "kit/internal/win32/Handles.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Path.h"
#include "kit/graphics/Region.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"

namespace kit::graphics {

using internal::gdip::Gdip;
using internal::gdip::GpGraphics;
using internal::gdip::GpRect;
using internal::gdip::UniqueGdipMatrix;
using internal::gdip::UniqueGdipRegion;
using internal::win32::MemoryDC;
using internal::win32::OS;
using internal::win32::Selection;
using internal::win32::UniqueRegion;

namespace {

constexpr int COMBINE_REPLACE = 0;

// A new GDI+ region; error 2 when none can be made.
UniqueGdipRegion newGdipRegion() {
    UniqueGdipRegion region(Gdip::CreateRegion());
    if (!region) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    return region;
}

// The visible clip bounds on whole pixels: the pixel offset is switched off
// for the query.
GpRect visibleClipBounds(GpGraphics* graphics) {
    GpRect rect{};
    Gdip::SetPixelOffsetMode(graphics, Gdip::PixelOffsetModeNone);
    Gdip::GetVisibleClipBoundsI(graphics, &rect);
    Gdip::SetPixelOffsetMode(graphics, Gdip::PixelOffsetModeHalf);
    return rect;
}

POINT windowOrigin(HDC hdc) {
    POINT origin{};
    GetWindowOrgEx(hdc, &origin);
    return origin;
}

}  // namespace

void GC::setClippingHandle(HRGN hRgn) {
    checkNotDisposed();
    if (auto* graphics = data->gdipGraphics.get()) {
        if (hRgn)
            Gdip::SetClipHrgn(graphics, hRgn, COMBINE_REPLACE);
        else
            Gdip::ResetClip(graphics);
        return;
    }
    if (!hRgn) {
        SelectClipRgn(handle, nullptr);
        return;
    }
    // Selecting copies the region; the caller's is moved back afterwards.
    POINT origin = windowOrigin(handle);
    OffsetRgn(hRgn, -origin.x, -origin.y);
    SelectClipRgn(handle, hRgn);
    OffsetRgn(hRgn, origin.x, origin.y);
}

void GC::setClipping(int x, int y, int width, int height) {
    checkNotDisposed();
    UniqueRegion rgn(CreateRectRgn(x, y, kithelper::saturatingAdd(x, width), kithelper::saturatingAdd(y, height)));
    setClippingHandle(rgn.get());
}

void GC::setClippingRect(const Rectangle* rect) {
    checkNotDisposed();
    if (!rect) {
        setClippingHandle(nullptr);
        return;
    }
    setClipping(rect->x, rect->y, rect->width, rect->height);
}

void GC::setClippingRegion(Region* region) {
    checkNotDisposed();
    if (region && region->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    setClippingHandle(region ? region->handle : nullptr);
}

void GC::setClippingPath(Path* path) {
    checkNotDisposed();
    if (path && path->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    setClippingHandle(nullptr);
    if (!path) return;
    initGdiPlus();
    Gdip::SetPathFillMode(path->handle,
                          GetPolyFillMode(handle) == WINDING ? Gdip::FillModeWinding : Gdip::FillModeAlternate);
    Gdip::SetClipPath(data->gdipGraphics.get(), path->handle, COMBINE_REPLACE);
}

Rectangle GC::getClipping() {
    checkNotDisposed();
    if (auto* graphics = data->gdipGraphics.get()) {
        GpRect r = visibleClipBounds(graphics);
        if (r.Width < 0 || r.Height < 0) return Rectangle(0, 0, 0, 0);
        return Rectangle(r.X, r.Y, r.Width, r.Height);
    }
    RECT r{};
    // A clip that leaves nothing of the surface is an empty rectangle (the
    // system may give the two sides of an empty overlap instead).
    if (GetClipBox(handle, &r) == NULLREGION || r.right < r.left || r.bottom < r.top) return Rectangle(0, 0, 0, 0);
    return Rectangle(r.left, r.top, kithelper::saturatingSub(r.right, r.left),
                     kithelper::saturatingSub(r.bottom, r.top));
}

void GC::getClippingRegion(Region* region) {
    checkNotDisposed();
    if (!region) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (region->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    HRGN target = region->handle;
    GCData& d = *data;
    if (auto* graphics = d.gdipGraphics.get()) {
        UniqueGdipRegion clip = newGdipRegion();
        Gdip::GetClip(graphics, clip.get());
        if (Gdip::IsInfiniteRegion(clip.get(), graphics)) {
            GpRect r = visibleClipBounds(graphics);
            SetRectRgn(target, r.X, r.Y, r.X + r.Width, r.Y + r.Height);
            return;
        }
        // The region in device coordinates: read under the identity.
        UniqueGdipMatrix saved(Gdip::CreateMatrix2(1, 0, 0, 1, 0, 0));
        UniqueGdipMatrix identity(Gdip::CreateMatrix2(1, 0, 0, 1, 0, 0));
        if (!saved || !identity) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        Gdip::GetWorldTransform(graphics, saved.get());
        Gdip::SetWorldTransform(graphics, identity.get());
        UniqueRegion hRgn(Gdip::GetRegionHRgn(clip.get(), graphics));
        Gdip::SetWorldTransform(graphics, saved.get());
        if (hRgn) CombineRgn(target, hRgn.get(), nullptr, RGN_COPY);
        return;
    }
    HDC hdc = handle;
    POINT origin = windowOrigin(hdc);
    if (GetClipRgn(hdc, target) != 1) {
        RECT r{};
        GetClipBox(hdc, &r);
        SetRectRgn(target, r.left, r.top, r.right, r.bottom);
    } else {
        OffsetRgn(target, origin.x, origin.y);
    }
    UniqueRegion metaRgn(CreateRectRgn(0, 0, 0, 0));
    if (GetMetaRgn(hdc, metaRgn.get()) != 0) {
        OffsetRgn(metaRgn.get(), origin.x, origin.y);
        CombineRgn(target, metaRgn.get(), target, RGN_AND);
    }
    // While a window paints, only its system region is drawn at all.
    HWND hwnd = d.windowHandle;
    if (hwnd && d.paintStruct) {
        UniqueRegion sysRgn(CreateRectRgn(0, 0, 0, 0));
        if (GetRandomRgn(hdc, sysRgn.get(), SYSRGN) == 1) {
            if (OS::WIN32_VERSION >= OS::makeVersion(4, 10) && (GetLayout(hdc) & LAYOUT_RTL)) {
                DWORD size = GetRegionData(sysRgn.get(), 0, nullptr);
                std::vector<int> buffer((size + 3) / 4);
                if (size && GetRegionData(sysRgn.get(), size, reinterpret_cast<RGNDATA*>(buffer.data()))) {
                    XFORM xf{-1, 0, 0, 1, 0, 0};
                    HRGN mirroredRgn = ExtCreateRegion(&xf, size, reinterpret_cast<RGNDATA*>(buffer.data()));
                    if (mirroredRgn) sysRgn.reset(mirroredRgn);
                }
            }
            // The system region is in screen coordinates.
            if (OS::IsWinNT) {
                POINT pt = origin;
                MapWindowPoints(nullptr, hwnd, &pt, 1);
                OffsetRgn(sysRgn.get(), pt.x, pt.y);
            }
            CombineRgn(target, sysRgn.get(), target, RGN_AND);
        }
    }
}

bool GC::isClipped() {
    checkNotDisposed();
    if (auto* graphics = data->gdipGraphics.get()) {
        UniqueGdipRegion clip = newGdipRegion();
        Gdip::GetClip(graphics, clip.get());
        return !Gdip::IsInfiniteRegion(clip.get(), graphics);
    }
    UniqueRegion scratch(CreateRectRgn(0, 0, 0, 0));
    return GetClipRgn(handle, scratch.get()) > 0;
}

// ---- Copying -------------------------------------------------------------------------------

void GC::copyArea(int srcX, int srcY, int width, int height, int destX, int destY) {
    copyAreaWithPaint(srcX, srcY, width, height, destX, destY, true);
}

void GC::copyAreaWithPaint(int srcX, int srcY, int width, int height, int destX, int destY, bool paint) {
    checkNotDisposed();
    HWND hwnd = data->windowHandle;
    if (!hwnd) {
        BitBlt(handle, destX, destY, width, height, handle, srcX, srcY, SRCCOPY);
        return;
    }
    RECT clipRect{};
    RECT* clip = nullptr;
    UniqueRegion rgn(CreateRectRgn(0, 0, 0, 0));
    if (GetClipRgn(handle, rgn.get()) == 1) {
        GetRgnBox(rgn.get(), &clipRect);
        clip = &clipRect;
    }
    RECT scroll{srcX, srcY, kithelper::saturatingAdd(srcX, width), kithelper::saturatingAdd(srcY, height)};
    // A distance beyond int scrolls everything out of the window all the same.
    ScrollWindowEx(hwnd, kithelper::saturatingSub(destX, srcX), kithelper::saturatingSub(destY, srcY), &scroll, clip,
                   nullptr, nullptr, paint ? SW_INVALIDATE | SW_ERASE : 0);
}

void GC::copyAreaToImage(Image* image, int x, int y) {
    checkNotDisposed();
    if (!image) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (image->type != Image::BITMAP || image->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // A printer's page holds no pixels to read (and the system's printer
    // driver fails on a far source in a mirrored page): the image keeps its own.
    if (GetDeviceCaps(handle, TECHNOLOGY) == DT_RASPRINTER) return;
    Rectangle bounds = image->getBounds();
    MemoryDC memory(handle);
    Selection select(memory.get(), image->handle);
    BitBlt(memory.get(), 0, 0, bounds.width, bounds.height, handle, x, y, SRCCOPY);
}

}  // namespace kit::graphics
