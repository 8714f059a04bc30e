/*
 * Wraps an IPicture from the system picture loader and draws it into device contexts, turning its
 * HIMETRIC size into pixels with the target context's resolution. draw renders at the picture's
 * own pixel size, while drawStretched fills a given rectangle. size measures against a screen
 * window context. toHBitmap renders into a new compatible bitmap through a memory context.
 * handleAndKind keeps one such bitmap in cached_ and hands the same handle out again until dispose
 * frees it together with the picture.
 */
#include "forms/drawing/Picture.h"

#include "forms/base/FormsException.h"
#include "forms/drawing/Graphics.h"
#include "forms/internal/com/StreamAdapters.h"

namespace forms::drawing {

namespace {

using kit::internal::win32::MemoryDC;
using kit::internal::win32::Selection;
using kit::internal::win32::UniqueBitmap;
using kit::internal::win32::WindowDC;

// HIMETRIC units in an inch.
constexpr int HIMETRIC_PER_INCH = 2540;

// MulDiv multiplies before dividing and rounds. For example, 2540 HIMETRIC (one inch) at 96 dots
// per inch gives 96 pixels, and 5080 at 120 gives 240. Width uses the horizontal resolution and
// height the vertical.
Size pixels(HDC dc, Size himetric) {
    return {MulDiv(GetDeviceCaps(dc, LOGPIXELSX), himetric.width, HIMETRIC_PER_INCH),
            MulDiv(GetDeviceCaps(dc, LOGPIXELSY), himetric.height, HIMETRIC_PER_INCH)};
}

// HIMETRIC runs upwards, so the source is read from its bottom edge with a
// negative height. (Flipping the destination instead, from its bottom edge
// upwards, lands one row low and loses the picture's top row.)
void renderInto(IPicture& picture, HDC dc, Rect to, Size himetric) {
    picture.Render(dc, to.x, to.y, to.width, to.height, 0, himetric.height, himetric.width, -himetric.height, nullptr);
}

}  // namespace

Picture::PictureRef Picture::loadPicture(IStream* stream) {
    PictureRef picture;
    // A null stream and a failed load both give an empty reference. putVoid lets the loader write
    // the interface straight into it.
    if (!stream || FAILED(OleLoadPicture(stream, 0, FALSE, IID_IPicture, picture.putVoid()))) return nullptr;
    return picture;
}

Picture::PictureRef Picture::loadPicture(kit::Ref<vexa::io::Stream> stream) {
    if (!stream) return nullptr;
    // The adapter presents the library's stream to the system loader as an IStream. It is held
    // only for the duration of the call.
    const auto adapter = kit::make<internal::com::DStreamToIStream>(std::move(stream));
    return loadPicture(adapter->comPtr());
}

Size Picture::himetric() const {
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    // A missing picture or a failed query counts as 0, so such a picture measures 0 by 0
    // everywhere.
    if (!picture_ || FAILED(picture_->get_Width(&w))) w = 0;
    if (!picture_ || FAILED(picture_->get_Height(&h))) h = 0;
    return {static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

void Picture::render(HDC dc, Point p) {
    const Size hm = himetric();
    const Size px = pixels(dc, hm);
    if (picture_) renderInto(*picture_.get(), dc, Rect(p, px), hm);
}

void Picture::draw(Graphics& g, Point p) { render(g.handle(), p); }

void Picture::drawStretched(Graphics& g, Rect r) {
    if (picture_) renderInto(*picture_.get(), g.handle(), r, himetric());
}

Size Picture::size() {
    const WindowDC dc = screenWindowContext();
    return pixels(dc.get(), himetric());
}

UniqueBitmap Picture::toHBitmap(HDC dc) {
    const MemoryDC target(dc);
    if (!target) throw base::FormsException("Device error");
    const Size px = pixels(dc, himetric());
    UniqueBitmap bitmap(CreateCompatibleBitmap(dc, px.width, px.height));
    if (!bitmap) throw base::FormsException("Unable to allocate image");
    {
        // The selection lasts only for the render inside this block and ends before the bitmap is
        // returned.
        const Selection selected(target.get(), bitmap.get());
        render(target.get(), Point(0, 0));
    }
    return bitmap;
}

kit::Ref<Bitmap> Picture::toBitmap(HDC dc) {
    UniqueBitmap bitmap = toHBitmap(dc);
    if (!bitmap) throw base::FormsException("Unable to create bitmap");
    return kit::make<Bitmap>(bitmap.release(), Ownership::Owned);
}

kit::Ref<Bitmap> Picture::toBitmap() {
    const WindowDC dc = screenWindowContext();
    return toBitmap(dc.get());
}

ImageKind Picture::handleAndKind(HANDLE* handle) {
    if (handle) {
        // The bitmap is made once, at screen resolution, and then kept. It stays owned by cached_,
        // so callers receive a borrowed handle. A null handle pointer makes no bitmap and still
        // reports Bitmap.
        if (!cached_) {
            const WindowDC dc = screenWindowContext();
            cached_ = toHBitmap(dc.get());
        }
        *handle = cached_.get();
    }
    return ImageKind::Bitmap;
}

void Picture::dispose() {
    // The cached bitmap is released before the picture it was drawn from.
    cached_.reset();
    picture_.reset();
}

}  // namespace forms::drawing
