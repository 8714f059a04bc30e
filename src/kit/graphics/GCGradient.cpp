// Graphics context: two-colour linear gradients, from the foreground colour
// to the background colour. In order of preference: a GDI+ gradient brush
// (advanced mode), the system's GradientFill, or band images tiled over the
// rectangle (printers, XOR mode, a failed GradientFill).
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

void ImageData::fillGradientRectangle(GC* gc, Device* device, int x, int y, int width, int height, bool vertical,
                                      const RGB& fromRGB, const RGB& toRGB, int redBits, int greenBits, int blueBits) {
    Ref<ImageData> band = createGradientBand(width, height, vertical, fromRGB, toRGB, redBits, greenBits, blueBits);
    Ref<Image> image = Image::fromImageData(device, band);
    kithelper::OnExit dispose([image = image.get()] { image->dispose(); });
    int bw = band->width, bh = band->height;
    if (bw == 1 || bh == 1) {
        gc->drawImageScaled(image.get(), 0, 0, bw, bh, x, y, width, height);
    } else if (vertical) {
        for (int dx = 0; dx < width; dx += bw) {
            int w = std::min(width - dx, bw);
            gc->drawImageScaled(image.get(), 0, 0, w, bh, x + dx, y, w, bh);
        }
    } else {
        for (int dy = 0; dy < height; dy += bh) {
            int h = std::min(height - dy, bh);
            gc->drawImageScaled(image.get(), 0, 0, bw, h, x, y + dy, bw, h);
        }
    }
}

}  // namespace kit::graphics
