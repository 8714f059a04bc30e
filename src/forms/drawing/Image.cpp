/*
 * Draws bitmaps and icons onto a Graphics and reads their sizes from the system. A bitmap is drawn
 * by selecting it into a memory context compatible with the target and blitting from there; for a
 * stretched draw, COLORONCOLOR is set for that call only. Icons are drawn with DrawIconEx, and
 * their stretched path goes through Graphics::drawIcon. handleAndKind hands out the raw handle and
 * tells which kind it is.
 */
#include "forms/drawing/Image.h"

#include "forms/base/FormsException.h"
#include "forms/drawing/Graphics.h"

namespace forms::drawing {

namespace {

using kit::internal::win32::MemoryDC;
using kit::internal::win32::Selection;
using kit::internal::win32::UniqueBitmap;

// Any result other than a fully filled BITMAP throws, for example when the handle is not a bitmap.
BITMAP bitmapDescription(HBITMAP bitmap) {
    BITMAP bm{};
    if (GetObjectW(bitmap, sizeof bm, &bm) != static_cast<int>(sizeof bm))
        throw base::FormsException("Unable to get image information");
    return bm;
}

// Restores a context's stretch mode when it goes.
class StretchMode {
public:
    // A zero result means the mode was not set, and then nothing is restored.
    StretchMode(HDC dc, int mode) : dc_(dc), previous_(SetStretchBltMode(dc, mode)) {}
    ~StretchMode() {
        if (previous_) SetStretchBltMode(dc_, previous_);
    }
    StretchMode(const StretchMode&) = delete;
    StretchMode& operator=(const StretchMode&) = delete;

private:
    HDC dc_;
    int previous_;
};

}  // namespace

// ----- Bitmap -----

BITMAP Bitmap::describe() const { return bitmapDescription(handle_.get()); }

Size Bitmap::size() {
    const BITMAP bm = describe();
    return {bm.bmWidth, bm.bmHeight};
}

void Bitmap::draw(Graphics& g, Point p) {
    // The source context is compatible with the target, so the bitmap can be selected into it.
    const MemoryDC source(g.handle());
    const BITMAP bm = describe();
    const Selection selected(source.get(), handle_.get());
    // The bitmap is drawn at its own size.
    BitBlt(g.handle(), p.x, p.y, bm.bmWidth, bm.bmHeight, source.get(), 0, 0, SRCCOPY);
}

void Bitmap::drawStretched(Graphics& g, Rect r) {
    const MemoryDC source(g.handle());
    const BITMAP bm = describe();
    const Selection selected(source.get(), handle_.get());
    // COLORONCOLOR drops the rows and columns that shrinking removes, rather than merging them.
    const StretchMode mode(g.handle(), COLORONCOLOR);
    StretchBlt(g.handle(), r.x, r.y, r.width, r.height, source.get(), 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
}

// A null pointer asks for the kind only.
ImageKind Bitmap::handleAndKind(HANDLE* handle) {
    if (handle) *handle = handle_.get();
    return ImageKind::Bitmap;
}

// ----- Icon -----

Size Icon::size() {
    ICONINFO info{};
    if (!GetIconInfo(handle_, &info)) throw base::FormsException("Unable to get image information");
    // Both bitmaps are copies made for the caller: deleted on every path.
    const UniqueBitmap color(info.hbmColor);
    const UniqueBitmap mask(info.hbmMask);
    // An icon with no colour bitmap is measured by its mask.
    const BITMAP bm = bitmapDescription(color ? color.get() : mask.get());
    return {bm.bmWidth, bm.bmHeight};
}

// Zero extents without DI_DEFAULTSIZE make DrawIconEx use the icon's own size.
void Icon::draw(Graphics& g, Point p) { DrawIconEx(g.handle(), p.x, p.y, handle_, 0, 0, 0, nullptr, DI_NORMAL); }

// Non-positive extents draw nothing, through drawIcon's check.
void Icon::drawStretched(Graphics& g, Rect r) { g.drawIcon(*this, r.x, r.y, r.width, r.height); }

ImageKind Icon::handleAndKind(HANDLE* handle) {
    if (handle) *handle = handle_;
    return ImageKind::Icon;
}

kit::Ref<Icon> SystemIcons::application() {
    // The system's shared icon is borrowed, so this object never destroys it.
    return kit::make<Icon>(LoadIconW(nullptr, IDI_APPLICATION), Ownership::Borrowed);
}

}  // namespace forms::drawing
