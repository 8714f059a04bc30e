// Graphics context: colours, font, line attributes, XOR mode and fill rule;
// the switch to the advanced (GDI+) mode and the settings that exist only
// there (quality, alpha, patterns, transform).

#include "kit/KIT.h"
#include "kit/KITException.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Device.h"
#include "kit/graphics/GC.h"
#include "kit/internal/win32/Handles.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/LineAttributes.h"
#include "kit/graphics/Transform.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"

namespace {
// The stock object ids are copied into constants before NULL_BRUSH and NULL_PEN are undefined
// below, so that initGdiPlus can still pass them to GetStockObject.
const int EMPTY_BRUSH = NULL_BRUSH;
const int EMPTY_PEN = NULL_PEN;
}  // namespace
#undef NULL_BRUSH
#undef NULL_PEN

namespace kit::graphics {

using internal::win32::UniqueRegion;

using internal::gdip::Gdip;
using internal::gdip::GdipDC;
using internal::gdip::GpBrush;
using internal::gdip::GpMatrix;
using internal::gdip::UniqueGdipMatrix;

namespace {

// Accepts every value from LINE_SOLID to LINE_CUSTOM inclusive, so this check depends on how those
// constants are ordered.
bool validLineStyle(int style) { return style >= KIT::LINE_SOLID && style <= KIT::LINE_CUSTOM; }
// Caps and joins share this range of 1, 2 or 3, and both the single setters and setLineAttributes
// use it.
bool validCapOrJoin(int value) { return value >= 1 && value <= 3; }

// Differs as floats; a NaN on either side counts as different.
bool floatDiffers(float a, float b) { return !(a == b); }

}  // namespace

// ---- Colours and font ----------------------------------------------------------------------

void GC::setForeground(Color* color) {
    checkNotDisposed();
    if (!color) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (color->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    GCData& d = *data;
    // A set foreground pattern forces the update even when the pixel is unchanged, because setting
    // a colour must also drop the pattern.
    if (!d.foregroundPattern && OptionalPixel(color->handle) == d.foreground) return;
    d.foregroundPattern = nullptr;
    d.foreground = OptionalPixel(color->handle);
    // Clearing FG_COLOR and TEXT_FG marks the foreground as out of date; every setter here clears
    // the bits of what it changes in the same way.
    d.state &= ~(FG_COLOR | TEXT_FG);
}

void GC::setBackground(Color* color) {
    checkNotDisposed();
    if (!color) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (color->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    GCData& d = *data;
    if (!d.backgroundPattern && OptionalPixel(color->handle) == d.background) return;
    d.backgroundPattern = nullptr;
    d.background = OptionalPixel(color->handle);
    d.state &= ~(BG_COLOR | TEXT_BG);
}

Ref<Color> GC::getForeground() {
    checkNotDisposed();
    // Builds a Color for the context's device from the stored pixel rather than handing back the
    // object that was passed to setForeground.
    return Color::createFromHandle(data->device, data->foreground.value());
}

Ref<Color> GC::getBackground() {
    checkNotDisposed();
    return Color::createFromHandle(data->device, data->background.value());
}

void GC::setFont(Font* font) {
    checkNotDisposed();
    if (font && font->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    GCData& d = *data;
    if (font) {
        // A null font falls back to the device's system font, or to null when there is no device;
        // FONT is cleared even if the same font is set again.
        d.font = Ref<Font>(font);
    } else {
        Ref<Device> dev = device();
        d.font = dev ? dev->systemFont : nullptr;
    }
    d.state &= ~FONT;
}

Ref<Font> GC::getFont() {
    checkNotDisposed();
    return data->font;
}

// ---- Line attributes -----------------------------------------------------------------------

void GC::setLineWidth(int lineWidth) {
    checkNotDisposed();
    GCData& d = *data;
    // The width is stored as a float so that setLineAttributes can keep fractional widths; a width
    // change also clears DRAW_OFFSET.
    if (d.lineWidth == static_cast<float>(lineWidth)) return;
    d.lineWidth = static_cast<float>(lineWidth);
    d.state &= ~(LINE_WIDTH | DRAW_OFFSET);
}

int GC::getLineWidth() {
    checkNotDisposed();
    // A fractional width set through setLineAttributes is truncated here, so 2.7 reads back as 2.
    return kithelper::truncateToInt(data->lineWidth);
}

void GC::setLineStyle(int lineStyle) {
    checkNotDisposed();
    GCData& d = *data;
    if (d.lineStyle == lineStyle) return;
    // Validation runs only after the no-change test, which cannot hide a bad value because the
    // stored style is always valid.
    if (!validLineStyle(lineStyle)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // A custom style needs a pattern to draw with.
    if (lineStyle == KIT::LINE_CUSTOM && d.lineDashes.empty()) lineStyle = KIT::LINE_SOLID;
    d.lineStyle = lineStyle;
    d.state &= ~LINE_STYLE;
}

int GC::getLineStyle() {
    checkNotDisposed();
    return data->lineStyle;
}

void GC::setLineCap(int cap) {
    checkNotDisposed();
    GCData& d = *data;
    if (d.lineCap == cap) return;
    // This setter checks for no change before validating, as setLineStyle does, and setLineJoin
    // below follows the same order.
    if (!validCapOrJoin(cap)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    d.lineCap = cap;
    d.state &= ~LINE_CAP;
}

int GC::getLineCap() {
    checkNotDisposed();
    return data->lineCap;
}

void GC::setLineJoin(int join) {
    checkNotDisposed();
    GCData& d = *data;
    if (d.lineJoin == join) return;
    if (!validCapOrJoin(join)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    d.lineJoin = join;
    d.state &= ~LINE_JOIN;
}

int GC::getLineJoin() {
    checkNotDisposed();
    return data->lineJoin;
}

void GC::setLineDash(const std::vector<int>* dashes) {
    checkNotDisposed();
    GCData& d = *data;
    if (dashes && !dashes->empty()) {
        // Switching from any other style to custom counts as a change, even when the dash values
        // match the stored ones.
        bool changed = d.lineStyle != KIT::LINE_CUSTOM || d.lineDashes.size() != dashes->size();
        for (size_t i = 0; i < dashes->size(); ++i) {
            int v = (*dashes)[i];
            // KIT::error throws, and every entry is checked before anything is stored, so a list
            // holding a zero or a negative value leaves the context unchanged.
            if (v <= 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
            if (!changed && static_cast<float>(v) != d.lineDashes[i]) changed = true;
        }
        // For example, {4, 2} against stored {4.0, 2.0} in custom style returns here without
        // clearing LINE_STYLE.
        if (!changed) return;
        d.lineDashes.assign(dashes->begin(), dashes->end());
        d.lineStyle = KIT::LINE_CUSTOM;
    } else {
        // A null or empty list resets the style to solid, unless it is already solid with no
        // dashes.
        if (d.lineStyle == KIT::LINE_SOLID && d.lineDashes.empty()) return;
        d.lineDashes.clear();
        d.lineStyle = KIT::LINE_SOLID;
    }
    d.state &= ~LINE_STYLE;
}

std::vector<int> GC::getLineDash() {
    checkNotDisposed();
    std::vector<int> out;
    // Dashes are kept as floats and truncated on the way out, so a dash of 2.5 set through
    // setLineAttributes reads back as 2.
    for (float v : data->lineDashes) out.push_back(kithelper::truncateToInt(v));
    return out;
}

void GC::setLineAttributes(LineAttributes* attributes) {
    checkNotDisposed();
    if (!attributes) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    GCData& d = *data;
    const LineAttributes& a = *attributes;
    int mask = 0;
    // floatDiffers treats NaN as a change, so a NaN width always sets the mask.
    if (floatDiffers(a.width, d.lineWidth)) mask |= LINE_WIDTH | DRAW_OFFSET;
    int style = a.style;
    if (!validLineStyle(style)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // A custom style needs a pattern to draw with, also on a context that
    // is custom already (whose pattern these attributes take away).
    if (style == KIT::LINE_CUSTOM && a.dash.empty()) style = KIT::LINE_SOLID;
    if (style != d.lineStyle) mask |= LINE_STYLE;
    // A join or cap is checked only when it differs, because a value equal to the stored one is
    // already valid.
    if (a.join != d.lineJoin) {
        mask |= LINE_JOIN;
        if (!validCapOrJoin(a.join)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    if (a.cap != d.lineCap) {
        mask |= LINE_CAP;
        if (!validCapOrJoin(a.cap)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    // The dashes are copied to a working vector so that nothing is written until every check has
    // passed.
    std::vector<float> dashes = d.lineDashes;
    if (!a.dash.empty()) {
        bool changed = d.lineDashes.size() != a.dash.size();
        for (size_t i = 0; i < a.dash.size(); ++i) {
            float v = a.dash[i];
            if (v <= 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);  // NaN passes
            if (!changed && floatDiffers(v, d.lineDashes[i])) changed = true;
        }
        if (changed) {
            dashes = a.dash;
            mask |= LINE_STYLE;
        }
    } else if (!d.lineDashes.empty()) {
        dashes.clear();
        mask |= LINE_STYLE;
    }
    // A change in the dash offset alone dirties only LINE_STYLE.
    if (floatDiffers(a.dashOffset, d.lineDashOffset)) mask |= LINE_STYLE;
    if (floatDiffers(a.miterLimit, d.lineMiterLimit)) mask |= MITER_LIMIT;
    // This enters the advanced mode even when nothing has changed. On the first switch initGdiPlus
    // sets d.state to 0, so the mask applied below then clears bits that are already clear.
    initGdiPlus();
    if (mask == 0) return;
    // Once anything differs, all fields are written together, unchanged ones included.
    d.lineWidth = a.width;
    d.lineStyle = style;
    d.lineCap = a.cap;
    d.lineJoin = a.join;
    d.lineDashes = std::move(dashes);
    d.lineDashOffset = a.dashOffset;
    d.lineMiterLimit = a.miterLimit;
    d.state &= ~mask;
}

Ref<LineAttributes> GC::getLineAttributes() {
    checkNotDisposed();
    const GCData& d = *data;
    // Returns a new LineAttributes object, so changing it later does not affect the context.
    return make<LineAttributes>(d.lineWidth, d.lineCap, d.lineJoin, d.lineStyle, d.lineDashes, d.lineDashOffset,
                                d.lineMiterLimit);
}

// ---- XOR mode and fill rule (kept by the device context itself) ---------------------------

void GC::setXORMode(bool xorMode) {
    checkNotDisposed();
    // Passing false selects R2_COPYPEN, which also replaces any other raster op that was set on
    // the device context by other means.
    SetROP2(handle, xorMode ? R2_XORPEN : R2_COPYPEN);
}

bool GC::getXORMode() {
    checkNotDisposed();
    // Any raster op other than R2_XORPEN reads as false.
    return GetROP2(handle) == R2_XORPEN;
}

// Blits use SRCINVERT in XOR mode, so that copied pixels are combined the same way lines are.
DWORD GC::copyRop() const { return GetROP2(handle) == R2_XORPEN ? SRCINVERT : SRCCOPY; }

void GC::setFillRule(int rule) {
    checkNotDisposed();
    int mode;
    switch (rule) {
    case KIT::FILL_WINDING: mode = WINDING; break;
    case KIT::FILL_EVEN_ODD: mode = ALTERNATE; break;
    // KIT::error throws here, so mode is never used unset.
    default: KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    SetPolyFillMode(handle, mode);
}

int GC::getFillRule() {
    checkNotDisposed();
    // Any fill mode other than WINDING is reported as even-odd.
    return GetPolyFillMode(handle) == WINDING ? KIT::FILL_WINDING : KIT::FILL_EVEN_ODD;
}

// ---- The advanced mode ---------------------------------------------------------------------

void GC::initGdiPlus() {
    checkNotDisposed();
    GCData& d = *data;
    // The GDI+ check on the device runs on every call, even when the Graphics already exists.
    if (Ref<Device> dev = device())
        dev->checkGdip();
    else if (d.device)
        d.device->checkGdip();
    if (d.gdipGraphics.get()) return;
    HDC hdc = handle;

    // GDI+ ignores the device context's clip region: carry it over by hand,
    // in logical coordinates.
    UniqueRegion clip(CreateRectRgn(0, 0, 0, 0));
    // Only a result of 1 means the device context has a clip region, and only then is the clip
    // carried over below. The window origin offset turns the region from device into logical
    // coordinates.
    int hasClip = GetClipRgn(hdc, clip.get());
    POINT origin{};
    GetWindowOrgEx(hdc, &origin);
    OffsetRgn(clip.get(), origin.x, origin.y);
    // The GDI clip is removed before the Graphics is created from the device context, and it is
    // given back to GDI+ further down.
    SelectClipRgn(hdc, nullptr);

    // GDI+ mirrors through its world transform instead.
    if (mirrored()) SetLayout(hdc, GetLayout(hdc) & ~static_cast<DWORD>(LAYOUT_RTL));

    auto* graphics = Gdip::CreateFromHDC(hdc);
    if (!graphics) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    d.gdipGraphics.reset(graphics);
    // Pixel units with a half-pixel offset; visibleClipBounds briefly switches this offset off for
    // its query and then sets it back to Half.
    Gdip::SetPageUnit(graphics, Gdip::UnitPixel);
    Gdip::SetPixelOffsetMode(graphics, Gdip::PixelOffsetModeHalf);
    if (mirrored()) {
        // With the RTL layout bit removed above, the flip comes from the mirrored matrix built by
        // createIdentityTransform.
        UniqueGdipMatrix identity(createIdentityTransform());
        Gdip::SetWorldTransform(graphics, identity.get());
    }
    // setClippingHandle now sees gdipGraphics and installs the region as the GDI+ clip.
    if (hasClip == 1) setClippingHandle(clip.get());

    // Resetting state to 0 makes every attribute count as out of date. The GDI pen and brush are
    // deleted only after the stock empty objects have been selected in their place, because a GDI
    // object still selected into a device context should not be deleted.
    d.state = 0;
    if (d.pen) {
        SelectObject(hdc, GetStockObject(EMPTY_PEN));
        DeleteObject(d.pen);
        d.pen = d.restorePen = nullptr;
    }
    if (d.brush) {
        SelectObject(hdc, GetStockObject(EMPTY_BRUSH));
        DeleteObject(d.brush);
        d.brush = d.restoreBrush = nullptr;
    }
}

UniqueGdipMatrix GC::createIdentityTransform() {
    checkNotDisposed();
    // Without mirroring this is the plain identity. With mirroring the matrix maps x to width +
    // 2*origin.x - x.
    if (!mirrored()) return UniqueGdipMatrix(Gdip::CreateMatrix2(1, 0, 0, 1, 0, 0));
    HDC hdc = handle;
    GCData& d = *data;
    int width = 0;
    // The width comes from a printer's physical page, the context's image, the window's client
    // area, or the bitmap currently selected into the device context, in that order.
    if (GetDeviceCaps(hdc, TECHNOLOGY) == DT_RASPRINTER) {
        width = GetDeviceCaps(hdc, PHYSICALWIDTH);
    } else if (d.image) {
        BITMAP bm{};
        GetObjectW(d.image->handle, sizeof bm, &bm);
        width = bm.bmWidth;
    } else if (HWND hwnd = WindowFromDC(hdc)) {
        RECT r{};
        GetClientRect(hwnd, &r);
        width = r.right - r.left;
    } else {
        BITMAP bm{};
        GetObjectW(GetCurrentObject(hdc, OBJ_BITMAP), sizeof bm, &bm);
        width = bm.bmWidth;
    }
    POINT origin{};
    // For example, with width 200 and origin.x 0, x = 10 maps to 190 and x = 0 maps to 200.
    GetWindowOrgEx(hdc, &origin);
    // In floating point: twice an origin far out has no int.
    return UniqueGdipMatrix(Gdip::CreateMatrix2(-1, 0, 0, 1, static_cast<float>(width + 2.0 * origin.x), 0));
}

void GC::setAdvanced(bool advanced) {
    checkNotDisposed();
    GCData& d = *data;
    if (advanced) {
        // Calling this again while already advanced is a no-op.
        if (d.gdipGraphics.get()) return;
        try {
            initGdiPlus();
        } catch (const KITException&) {
            // No GDI+ (error 16): the context simply stays in GDI mode.
        }
        return;
    }
    // The world transform, alpha, patterns and clip are all dropped here, and the RTL layout
    // removed by initGdiPlus is set again.
    releaseGdiPlus();
    d.alpha = 255;
    d.foregroundPattern = d.backgroundPattern = nullptr;
    d.state = 0;
    setClippingHandle(nullptr);
    if (mirrored()) SetLayout(handle, GetLayout(handle) | LAYOUT_RTL);
}

bool GC::getAdvanced() {
    checkNotDisposed();
    return advanced();
}

void GC::setAntialias(int antialias) {
    checkNotDisposed();
    // Asking for DEFAULT in GDI mode never switches modes. Other values are validated before
    // initGdiPlus, so an invalid value throws without entering the advanced mode.
    if (!advanced() && antialias == KIT::DEFAULT) return;
    int mode;
    switch (antialias) {
    case KIT::DEFAULT: mode = Gdip::SmoothingModeDefault; break;
    case KIT::OFF: mode = Gdip::SmoothingModeNone; break;
    case KIT::ON: mode = Gdip::SmoothingModeAntiAlias; break;
    default: KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    initGdiPlus();
    Gdip::SetSmoothingMode(data->gdipGraphics.get(), mode);
}

int GC::getAntialias() {
    checkNotDisposed();
    if (!advanced()) return KIT::DEFAULT;
    // Several GDI+ modes collapse into one answer: HighSpeed and None read as OFF, and the quality
    // and antialias modes read as ON.
    switch (Gdip::GetSmoothingMode(data->gdipGraphics.get())) {
    case Gdip::SmoothingModeHighSpeed:
    case Gdip::SmoothingModeNone: return KIT::OFF;
    case Gdip::SmoothingModeHighQuality:
    case Gdip::SmoothingModeAntiAlias:
    case Gdip::SmoothingModeAntiAlias8x4: return KIT::ON;
    default: return KIT::DEFAULT;
    }
}

void GC::setTextAntialias(int antialias) {
    checkNotDisposed();
    // The same rule as setAntialias: DEFAULT leaves GDI mode alone, and an invalid value fails
    // before any switch of mode.
    if (!advanced() && antialias == KIT::DEFAULT) return;
    int hint;
    switch (antialias) {
    case KIT::DEFAULT: hint = Gdip::TextRenderingHintSystemDefault; break;
    case KIT::OFF: hint = Gdip::TextRenderingHintSingleBitPerPixelGridFit; break;
    case KIT::ON: {
        UINT type = 0;
        // ON follows the system's font smoothing type: ClearType gives ClearTypeGridFit, and
        // anything else, including a failed query that leaves type at 0, gives AntiAliasGridFit.
        SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0);
        hint = type == FE_FONTSMOOTHINGCLEARTYPE ? Gdip::TextRenderingHintClearTypeGridFit
                                                 : Gdip::TextRenderingHintAntiAliasGridFit;
        break;
    }
    default: KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    initGdiPlus();
    Gdip::SetTextRenderingHint(data->gdipGraphics.get(), hint);
}

int GC::getTextAntialias() {
    checkNotDisposed();
    if (!advanced()) return KIT::DEFAULT;
    // ClearTypeGridFit reads back as ON, like the other antialiased hints.
    switch (Gdip::GetTextRenderingHint(data->gdipGraphics.get())) {
    case Gdip::TextRenderingHintSingleBitPerPixelGridFit:
    case Gdip::TextRenderingHintSingleBitPerPixel: return KIT::OFF;
    case Gdip::TextRenderingHintAntiAliasGridFit:
    case Gdip::TextRenderingHintAntiAlias:
    case Gdip::TextRenderingHintClearTypeGridFit: return KIT::ON;
    default: return KIT::DEFAULT;
    }
}

void GC::setInterpolation(int interpolation) {
    checkNotDisposed();
    // DEFAULT in GDI mode is again a no-op.
    if (!advanced() && interpolation == KIT::DEFAULT) return;
    int mode;
    switch (interpolation) {
    case KIT::DEFAULT: mode = Gdip::InterpolationModeDefault; break;
    case KIT::NONE: mode = Gdip::InterpolationModeNearestNeighbor; break;
    case KIT::LOW: mode = Gdip::InterpolationModeLowQuality; break;
    case KIT::HIGH: mode = Gdip::InterpolationModeHighQuality; break;
    default: KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    initGdiPlus();
    Gdip::SetInterpolationMode(data->gdipGraphics.get(), mode);
}

int GC::getInterpolation() {
    checkNotDisposed();
    if (!advanced()) return KIT::DEFAULT;
    // Bilinear reads as LOW, the bicubic and high-quality modes as HIGH, and NearestNeighbor as
    // NONE.
    switch (Gdip::GetInterpolationMode(data->gdipGraphics.get())) {
    case Gdip::InterpolationModeLowQuality:
    case Gdip::InterpolationModeBilinear: return KIT::LOW;
    case Gdip::InterpolationModeHighQuality:
    case Gdip::InterpolationModeBicubic:
    case Gdip::InterpolationModeHighQualityBilinear:
    case Gdip::InterpolationModeHighQualityBicubic: return KIT::HIGH;
    case Gdip::InterpolationModeNearestNeighbor: return KIT::NONE;
    default: return KIT::DEFAULT;
    }
}

void GC::setAlpha(int alpha) {
    checkNotDisposed();
    // Only the low byte counts: 256 stores 0 and -1 stores 255. Any value whose low byte is 255
    // leaves GDI mode untouched.
    if (!advanced() && (alpha & 0xFF) == 0xFF) return;
    initGdiPlus();
    data->alpha = alpha & 0xFF;
    // Both colours depend on alpha, so both are marked out of date.
    data->state &= ~(FG_COLOR | BG_COLOR);
}

int GC::getAlpha() {
    checkNotDisposed();
    return data->alpha;
}

void GC::setForegroundPattern(Pattern* pattern) {
    checkNotDisposed();
    if (pattern && pattern->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // Null in GDI mode is a no-op. Otherwise the mode switch happens before the comparison, so
    // even setting the same pattern again enters the advanced mode.
    if (!advanced() && !pattern) return;
    initGdiPlus();
    if (data->foregroundPattern.get() == pattern) return;
    data->foregroundPattern = Ref<Pattern>(pattern);
    data->state &= ~FG_COLOR;
}

Ref<Pattern> GC::getForegroundPattern() {
    checkNotDisposed();
    return data->foregroundPattern;
}

void GC::setBackgroundPattern(Pattern* pattern) {
    checkNotDisposed();
    if (pattern && pattern->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (!advanced() && !pattern) return;
    initGdiPlus();
    if (data->backgroundPattern.get() == pattern) return;
    data->backgroundPattern = Ref<Pattern>(pattern);
    data->state &= ~BG_COLOR;
}

Ref<Pattern> GC::getBackgroundPattern() {
    checkNotDisposed();
    return data->backgroundPattern;
}

internal::gdip::GpBrush* GC::getForegroundBrush() {
    checkNotDisposed();
    const GCData& d = *data;
    // A set pattern's brush takes precedence over the brush made from the colour.
    return d.foregroundPattern ? d.foregroundPattern->handle : d.gdipForegroundBrush.get();
}

void GC::setTransform(Transform* transform) {
    checkNotDisposed();
    if (transform && transform->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // Null in GDI mode is a no-op. In the advanced mode null resets the transform to the plain or
    // mirrored identity.
    if (!advanced() && !transform) return;
    initGdiPlus();
    UniqueGdipMatrix m(createIdentityTransform());
    if (!m) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    // The user's transform applies before the mirroring.
    if (transform) Gdip::MultiplyMatrix(m.get(), transform->handle, Gdip::MatrixOrderPrepend);
    Gdip::SetWorldTransform(data->gdipGraphics.get(), m.get());
    // A transform change clears DRAW_OFFSET, as a width change does.
    data->state &= ~DRAW_OFFSET;
}

void GC::getTransform(Transform* transform) {
    checkNotDisposed();
    if (!transform) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (transform->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // GDI mode always reports the identity.
    if (!advanced()) {
        transform->setElements(1, 0, 0, 1, 0, 0);
        return;
    }
    Gdip::GetWorldTransform(data->gdipGraphics.get(), transform->handle);
    UniqueGdipMatrix m(createIdentityTransform());
    if (!m) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    // The inverse of the mirror matrix is appended to take the mirroring back out, so the caller
    // gets what setTransform composed in; without mirroring the inverse is the identity, and the
    // world transform is returned as is.
    Gdip::InvertMatrix(m.get());
    Gdip::MultiplyMatrix(transform->handle, m.get(), Gdip::MatrixOrderAppend);
}

void GC::flush() {
    // Unlike the other methods, this one does not check for disposal. It does nothing when there
    // is no data or no GDI+ Graphics.
    auto* graphics = data ? data->gdipGraphics.get() : nullptr;
    if (!graphics) return;
    Gdip::Flush(graphics, Gdip::FlushIntentionFlush);
    // Borrowing the device context makes GDI+ write its output into it.
    const GdipDC borrowed(graphics);
}

}  // namespace kit::graphics
