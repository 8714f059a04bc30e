// Graphics context: two-colour linear gradients, from the foreground colour
// to the background colour. In order of preference: a GDI+ gradient brush
// (advanced mode), the system's GradientFill, or band images tiled over the
// rectangle (printers, XOR mode, a failed GradientFill).
#include <algorithm>
#include <cstdint>
#include <optional>

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Device.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"

namespace kit::graphics {

using internal::gdip::Gdip;
using internal::gdip::GpPointF;
using internal::gdip::UniqueGdipBrush;
using internal::win32::OS;

namespace {

internal::gdip::ARGB argb(int alpha, const RGB& c) {
    return static_cast<uint32_t>(alpha & 0xFF) << 24 | static_cast<uint32_t>(c.red) << 16 |
           static_cast<uint32_t>(c.green) << 8 | static_cast<uint32_t>(c.blue);
}

TRIVERTEX vertex(int x, int y, const RGB& c) {
    auto wide = [](int v) { return static_cast<COLOR16>(v << 8 | v); };
    return TRIVERTEX{x, y, wide(c.red), wide(c.green), wide(c.blue), 0xFFFF};
}

bool sameColor(const RGB& a, const RGB& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

}  // namespace

void GC::fillGradientRectangle(int x, int y, int width, int height, bool vertical) {
    checkNotDisposed();
    if (width == 0 || height == 0) return;
    RGB from = getForeground()->getRGB();
    RGB to = getBackground()->getRGB();
    // A negative extent along the gradient runs from background to
    // foreground.
    if (width < 0) {
        kithelper::flipNegative(x, width);
        if (!vertical) std::swap(from, to);
    }
    if (height < 0) {
        kithelper::flipNegative(y, height);
        if (vertical) std::swap(from, to);
    }
    if (sameColor(from, to)) {
        fillRectangle(x, y, width, height);
        return;
    }
    if (advanced()) {
        initGdiPlus();
        auto fx = static_cast<float>(x), fy = static_cast<float>(y);
        GpPointF p1{fx, fy};
        GpPointF p2 =
            vertical ? GpPointF{fx, fy + static_cast<float>(height)} : GpPointF{fx + static_cast<float>(width), fy};
        UniqueGdipBrush brush(Gdip::CreateLineBrush(p1, p2, argb(data->alpha, from), argb(data->alpha, to)));
        if (!brush) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        Gdip::FillRectangleI(data->gdipGraphics.get(), brush.get(), x, y, width, height);
        return;
    }
    HDC hdc = handle;
    if (OS::IsWinNT && GetROP2(hdc) != R2_XORPEN && GetDeviceCaps(hdc, TECHNOLOGY) != DT_RASPRINTER) {
        TRIVERTEX vertices[2] = {vertex(x, y, from),
                                 vertex(kithelper::saturatingAdd(x, width), kithelper::saturatingAdd(y, height), to)};
        GRADIENT_RECT rect{0, 1};
        if (GradientFill(hdc, vertices, 2, &rect, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H)) return;
    }
    int depth = GetDeviceCaps(hdc, BITSPIXEL);
    int bits = depth >= 24 ? 8 : depth >= 15 ? 5 : 0;
    Ref<Device> dev = device();
    ImageData::fillGradientRectangle(this, dev.get(), x, y, width, height, vertical, from, to, bits, bits, bits);
}

namespace {

// The part of a band `length` pixels long, stretched over `extent` pixels
// from `start`, that reaches into [shownFrom, shownTo): its first pixel and
// count, and where they go. A lone pixel goes over just the part that shows.
// A band far longer on the screen than the context asks the system for no
// stretch larger than the context.
struct BandSpan {
    int src = 0;
    int srcLength = 0;
    int dest = 0;
    int destLength = 0;
};

std::optional<BandSpan> shownSpan(int64_t start, int64_t extent, int length, int64_t shownFrom, int64_t shownTo) {
    const int64_t from = std::max(start, shownFrom), to = std::min(start + extent, shownTo);
    if (from >= to || length < 1) return std::nullopt;
    // Band pixel i covers start + i * extent / length up to the next one's.
    const int64_t first = (from - start) * length / extent;
    const int64_t last = ((to - start) * length + extent - 1) / extent;
    auto edge = [&](int64_t i) { return start + i * extent / length; };
    const int64_t destFrom = last - first == 1 ? from : edge(first);
    const int64_t destTo = last - first == 1 ? to : edge(last);
    return BandSpan{static_cast<int>(first), static_cast<int>(last - first), kithelper::clampToInt(destFrom),
                    kithelper::clampToInt(destTo - destFrom)};
}

}  // namespace

void ImageData::fillGradientRectangle(GC* gc, Device* device, int x, int y, int width, int height, bool vertical,
                                      const RGB& fromRGB, const RGB& toRGB, int redBits, int greenBits, int blueBits) {
    // A band longer than this adds no colour, only memory: it is made at
    // this length and stretched along the gradient.
    constexpr int MAX_BAND_LENGTH = 0x10000;
    Ref<ImageData> band = createGradientBand(vertical ? width : std::min(width, MAX_BAND_LENGTH),
                                             vertical ? std::min(height, MAX_BAND_LENGTH) : height, vertical, fromRGB,
                                             toRGB, redBits, greenBits, blueBits);
    Ref<Image> image = Image::fromImageData(device, band);
    kithelper::OnExit dispose([image = image.get()] { image->dispose(); });
    const int bw = band->width, bh = band->height;
    // Only what reaches into the clip is drawn, along the gradient and
    // across it, so a rectangle far larger than the context costs what the
    // context shows.
    const Rectangle clip = gc->getClipping();
    const int64_t clipX = clip.x, clipY = clip.y;
    // One draw of a part of the band onto the context, as (along, across).
    auto draw = [&](const BandSpan& along, const BandSpan& across) {
        if (vertical)
            gc->drawImageScaled(image.get(), across.src, along.src, across.srcLength, along.srcLength, across.dest,
                                along.dest, across.destLength, along.destLength);
        else
            gc->drawImageScaled(image.get(), along.src, across.src, along.srcLength, across.srcLength, along.dest,
                                across.dest, along.destLength, across.destLength);
    };
    const auto along = vertical ? shownSpan(y, height, bh, clipY, clipY + clip.height)
                                : shownSpan(x, width, bw, clipX, clipX + clip.width);
    if (!along) return;
    const int64_t acrossStart = vertical ? x : y, acrossExtent = vertical ? width : height;
    const int64_t shownFrom = vertical ? clipX : clipY;
    const int64_t shownTo = shownFrom + (vertical ? clip.width : clip.height);
    if (bw == 1 || bh == 1) {
        // One draw, the band stretched over the whole rectangle.
        if (auto across = shownSpan(acrossStart, acrossExtent, vertical ? bw : bh, shownFrom, shownTo))
            draw(*along, *across);
        return;
    }
    // Tiles across the gradient.
    const int tile = vertical ? bw : bh;
    for (int64_t d = std::max<int64_t>(0, (shownFrom - acrossStart) / tile * tile);
         d < acrossExtent && acrossStart + d < shownTo; d += tile) {
        const int size = static_cast<int>(std::min<int64_t>(acrossExtent - d, tile));
        draw(*along, BandSpan{0, size, static_cast<int>(acrossStart + d), size});
    }
}

}  // namespace kit::graphics
