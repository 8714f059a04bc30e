/*
 * Makes graphics contexts over a drawable's device context or one the caller holds, and turns the
 * record's attributes into selected GDI objects or, in the advanced mode, GDI+ pens, brushes and
 * fonts. create, createForDrawable and createForDeviceContext build or take a GCData and pass it
 * to init, which adopts what the device context has and marks what the record brings as stale.
 * Drawing goes through syncAttributes, which sends only the stale bits it is asked for to syncGdi
 * or syncGdip. destroy undoes the selections, gives the device context back to a live drawable and
 * drops the record; later checked calls raise error 44.
 */
#include "kit/graphics/GC.h"

#include <algorithm>
#include <cmath>

#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Device.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/Image.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"
#include "kit/kithelper/utils.h"

// The stock objects, before their macros give way to the validity bits.
namespace {
// These are captured before the macros are undefined below, so the class's validity bits
// NULL_BRUSH and NULL_PEN can use the names. syncGdi and destroy select the stock null objects
// through these constants.
const int STOCK_NULL_BRUSH = NULL_BRUSH;
const int STOCK_NULL_PEN = NULL_PEN;
}  // namespace
#undef NULL_BRUSH
#undef NULL_PEN

namespace kit::graphics {

using internal::gdip::deleteBrushOfKnownKind;
using internal::gdip::Gdip;
using internal::gdip::GpBrush;
using internal::gdip::UniqueGdipFont;
using internal::gdip::UniqueGdipKnownBrush;
using internal::gdip::UniqueGdipMatrix;
using internal::win32::OS;

// These are dash and gap lengths that syncGdip sets as a custom dash array for the built-in styles
// only when the line width is 0. At any other width the named GDI+ dash style is used.
const std::vector<float> GC::LINE_DOT_ZERO = {3, 3};
const std::vector<float> GC::LINE_DASH_ZERO = {18, 6};
const std::vector<float> GC::LINE_DASHDOT_ZERO = {9, 6, 3, 6};
const std::vector<float> GC::LINE_DASHDOTDOT_ZERO = {9, 3, 3, 3, 3, 3};

namespace {

// GetLayout and SetLayout are called only when this returns true. On older systems no layout is
// read or imposed, and no context is marked mirrored from one.
bool layoutSupported() { return OS::WIN32_VERSION >= OS::makeVersion(4, 10); }

// A GDI+ colour from a COLORREF (0x00BBGGRR) and an alpha.
internal::gdip::ARGB toArgb(int alpha, int colorRef) {
    // The red and blue bytes swap places, and the alpha is masked to one byte (256 gives 0).
    // Example: alpha 128 and COLORREF 0x00336699 give 0x80996633.
    auto c = static_cast<uint32_t>(colorRef);
    return static_cast<uint32_t>(alpha & 0xFF) << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// dynamic_cast gives null for a drawable that is not also an Object.
Object* objectOf(Drawable* drawable) { return dynamic_cast<Object*>(drawable); }

}  // namespace

// ---- Creation ------------------------------------------------------------------------------

int GC::checkStyle(int style) {
    // LEFT_TO_RIGHT wins when both direction bits are given, and every other bit is dropped.
    // Example: LEFT_TO_RIGHT | RIGHT_TO_LEFT | MIRRORED gives LEFT_TO_RIGHT alone.
    if (style & KIT::LEFT_TO_RIGHT) style &= ~KIT::RIGHT_TO_LEFT;
    return style & (KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT);
}

Ref<GC> GC::create(Drawable* drawable, int style) {
    Ref<GC> gc(new GC());
    if (!drawable) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    auto data = make<GCData>();
    data->style = checkStyle(style);
    // The drawable lends its device context and fills in the record. From here on, any failure
    // must give the context back first.
    HDC hdc = drawable->internalNewGC(data.get());
    // A device named by the drawable comes first; the finder is asked only when there is none.
    Ref<Device> device(data->device);
    if (!device) device = Device::findDevice();
    if (!device) {
        // Nothing will own the context: give it back before failing.
        drawable->internalDisposeGC(hdc, data.get());
        KIT::error(KIT::ERROR_ARGUMENT_NULL);
    }
    data->device = device.get();
    gc->setDevice(device.get());
    gc->init(drawable, data, hdc);
    // Only this factory calls Resource::init. It runs after init has stored the handle, so the
    // context no longer counts as disposed when it is tracked.
    gc->Resource::init();
    return gc;
}

Ref<GC> GC::createForDrawable(Drawable* drawable, Ref<GCData> data) {
    // Unlike create, this takes the record as built. The style is not checked, no device is looked
    // up, and a null device in the record is passed on as is.
    if (!drawable || !data) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    Ref<GC> gc(new GC());
    HDC hdc = drawable->internalNewGC(data.get());
    gc->setDevice(data->device);
    gc->init(drawable, std::move(data), hdc);
    return gc;
}

Ref<GC> GC::createForDeviceContext(HDC hdc, Ref<GCData> data) {
    if (!hdc || !data) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    Ref<GC> gc(new GC());
    gc->setDevice(data->device);
    // LEFT_TO_RIGHT is always added. A device context already laid out right to left also adds
    // RIGHT_TO_LEFT and MIRRORED, and LEFT_TO_RIGHT stays set alongside them.
    data->style |= KIT::LEFT_TO_RIGHT;
    if (layoutSupported() && (GetLayout(hdc) & LAYOUT_RTL)) data->style |= KIT::RIGHT_TO_LEFT | KIT::MIRRORED;
    gc->init(nullptr, std::move(data), hdc);
    return gc;
}

void GC::init(Drawable* drawable, Ref<GCData> record, HDC hdc) {
    GCData& d = *record;
    // A supplied colour or font is marked stale, so the first refresh
    // pushes it into the device context; one read from the context is not.
    // A device context that cannot tell its colour (CLR_INVALID: a recording
    // one) is taken to have a new context's, black text on white, so every
    // operation that draws with or answers the colours has one.
    auto read = [](COLORREF c, COLORREF fresh) {
        return OptionalPixel(static_cast<int>(c == CLR_INVALID ? fresh : c));
    };
    if (d.foreground.has())
        d.state &= ~(FG_COLOR | TEXT_FG | OWN_PEN);
    else
        d.foreground = read(GetTextColor(hdc), 0x000000);
    if (d.background.has())
        d.state &= ~(BG_COLOR | TEXT_BG | OWN_BRUSH);
    else
        d.background = read(GetBkColor(hdc), 0xFFFFFF);
    // Both null objects start stale, so the first stroke selects the null brush and the first fill
    // the null pen.
    d.state &= ~(NULL_BRUSH | NULL_PEN);
    Ref<Device> dev = device();
    // A record without a font wraps whatever font the device context holds now. A supplied font is
    // only selected at the first FONT refresh.
    if (d.font)
        d.state &= ~FONT;
    else
        d.font = Font::createFromHandle(dev.get(), static_cast<HFONT>(GetCurrentObject(hdc, OBJ_FONT)));
    // A device with a palette has it selected as a background palette and realized in every new
    // context.
    if (dev && dev->hPalette) {
        SelectPalette(hdc, dev->hPalette.get(), TRUE);
        RealizePalette(hdc);
    }
    // The image's bitmap goes into the device context, and the bitmap it replaced is kept for
    // destroy to put back. The image then names this context as its memGC, which is how it refuses
    // a second one.
    if (d.image) {
        d.savedBitmap = static_cast<HBITMAP>(SelectObject(hdc, d.image->handle));
        d.image->memGC = Ref<Resource>(this);
        imageRef_ = WeakRef<Object>(d.image);
    }
    // A layout of -1 leaves the device context alone. Otherwise only the RTL bits are compared,
    // and a rewrite keeps every other layout flag. Example: flags LAYOUT_RTL with d.layout 0
    // become 0.
    if (d.layout != -1 && layoutSupported()) {
        DWORD flags = GetLayout(hdc);
        if ((flags & LAYOUT_RTL) != static_cast<DWORD>(d.layout & LAYOUT_RTL))
            SetLayout(hdc, (flags & ~LAYOUT_RTL) | static_cast<DWORD>(d.layout));
        // MIRRORED is added for a right-to-left style whenever a layout is imposed, even if the
        // layout already matched.
        if (d.style & KIT::RIGHT_TO_LEFT) d.style |= KIT::MIRRORED;
    }
    drawable_ = drawable;
    drawableRef_ = WeakRef<Object>(objectOf(drawable));
    data = std::move(record);
    // The handle is stored last. Until then isDisposed is true, so nothing earlier in init may
    // call checkNotDisposed.
    handle = hdc;
}

Drawable* GC::drawable() const {
    if (!drawable_) return nullptr;
    return drawableRef_.lock() ? drawable_ : nullptr;
}

// ---- Attribute refresh ---------------------------------------------------------------------

void GC::syncAttributes(int mask) {
    checkNotDisposed();
    int& state = data->state;
    // Example: state 0x5 and mask 0x7 give dirty (0x5 ^ 0x7) & 0x7 = 0x2, so only BG_COLOR is
    // refreshed. The bits are set before the sync because the sync then clears the opposite own or
    // null bit: selecting the own pen makes NULL_PEN stale, and the reverse.
    if ((state & mask) == mask) return;
    int dirty = (state ^ mask) & mask;
    state |= mask;
    if (!data->gdipGraphics)
        syncGdi(dirty);
    else
        syncGdip(dirty);
}

HPEN GC::createGdiPen(int width) const {
    const GCData& d = *data;
    auto color = static_cast<COLORREF>(d.foreground.value());
    DWORD penStyle = PS_SOLID;
    std::vector<DWORD> dashes;
    switch (d.lineStyle) {
    case KIT::LINE_SOLID: break;
    case KIT::LINE_DASH: penStyle = PS_DASH; break;
    case KIT::LINE_DOT: penStyle = PS_DOT; break;
    case KIT::LINE_DASHDOT: penStyle = PS_DASHDOT; break;
    case KIT::LINE_DASHDOTDOT: penStyle = PS_DASHDOTDOT; break;
    case KIT::LINE_CUSTOM:
        if (!d.lineDashes.empty()) {
            penStyle = PS_USERSTYLE;
            // GDI dashes are whole units, so fractions are cut off: 2.7 becomes 2. A custom style
            // without dashes stays solid.
            for (float v : d.lineDashes) dashes.push_back(static_cast<DWORD>(kithelper::truncateToInt(v)));
        }
        break;
    default: break;
    }
    // GDI's round join and round cap are both 0, so an unknown join or cap also draws round.
    DWORD join = 0, cap = 0;
    switch (d.lineJoin) {
    case KIT::JOIN_MITER: join = PS_JOIN_MITER; break;
    case KIT::JOIN_ROUND: join = PS_JOIN_ROUND; break;
    case KIT::JOIN_BEVEL: join = PS_JOIN_BEVEL; break;
    default: break;
    }
    switch (d.lineCap) {
    case KIT::CAP_ROUND: cap = PS_ENDCAP_ROUND; break;
    case KIT::CAP_FLAT: cap = PS_ENDCAP_FLAT; break;
    case KIT::CAP_SQUARE: cap = PS_ENDCAP_SQUARE; break;
    default: break;
    }
    DWORD style = penStyle | join | cap;
    // A cosmetic pen is enough at width 0 without user dashes, or when style, join and cap are all
    // 0 (solid and round). CreatePen then gets only the low four style bits. Every other case
    // needs a geometric pen at least 1 wide. Example: width 0 with custom dashes goes to
    // ExtCreatePen at width 1.
    if ((width == 0 && penStyle != PS_USERSTYLE) || style == 0)
        return CreatePen(static_cast<int>(style & 0xF), width, color);
    LOGBRUSH logBrush{BS_SOLID, color, 0};
    return ExtCreatePen(style | PS_GEOMETRIC, static_cast<DWORD>(std::max(width, 1)), &logBrush,
                        static_cast<DWORD>(dashes.size()), dashes.empty() ? nullptr : dashes.data());
}

void GC::syncGdi(int dirty) {
    GCData& d = *data;
    HDC hdc = handle;
    // A change of colour or of any line attribute builds a new pen. OWN_PEN alone reselects the
    // pen kept in restorePen. NULL_PEN alone selects the stock null pen and remembers the pen it
    // displaced.
    if (dirty & (FG_COLOR | LINE_STYLE | LINE_WIDTH | LINE_CAP | LINE_JOIN)) {
        // Gaps of dashed lines stay unpainted.
        if (dirty & LINE_STYLE) SetBkMode(hdc, d.lineStyle == KIT::LINE_SOLID ? OPAQUE : OS::TRANSPARENT);
        // The width is a float: INT_MAX is kept as 2^31, which stops at the end of int.
        HPEN newPen = createGdiPen(kithelper::truncateToInt(d.lineWidth));
        // A pen the system refused leaves the current one selected (and
        // alive: it must not be deleted while selected).
        if (newPen) {
            SelectObject(hdc, newPen);
            // The new pen is selected before the old one is deleted, so a selected pen is never
            // deleted.
            if (d.pen) DeleteObject(d.pen);
            d.pen = d.restorePen = newPen;
        }
        // OWN_PEN counts as current even when creation failed, because the old pen stays selected.
        // NULL_PEN turns stale because the null pen is no longer selected.
        d.state |= OWN_PEN;
        d.state &= ~NULL_PEN;
    } else if (dirty & OWN_PEN) {
        SelectObject(hdc, d.restorePen);
        d.state &= ~NULL_PEN;
    } else if (dirty & NULL_PEN) {
        d.restorePen = static_cast<HPEN>(SelectObject(hdc, GetStockObject(STOCK_NULL_PEN)));
        d.state &= ~OWN_PEN;
    }
    // The brush follows the same scheme as the pen, keyed only by the background colour.
    if (dirty & BG_COLOR) {
        HBRUSH newBrush = CreateSolidBrush(static_cast<COLORREF>(d.background.value()));
        if (newBrush) {
            SelectObject(hdc, newBrush);
            if (d.brush) DeleteObject(d.brush);
            d.brush = d.restoreBrush = newBrush;
        }
        d.state |= OWN_BRUSH;
        d.state &= ~NULL_BRUSH;
    } else if (dirty & OWN_BRUSH) {
        SelectObject(hdc, d.restoreBrush);
        d.state &= ~NULL_BRUSH;
    } else if (dirty & NULL_BRUSH) {
        d.restoreBrush = static_cast<HBRUSH>(SelectObject(hdc, GetStockObject(STOCK_NULL_BRUSH)));
        d.state &= ~OWN_BRUSH;
    }
    // Text colours are separate device-context state from the pen and brush, so they have bits of
    // their own.
    if (dirty & TEXT_BG) SetBkColor(hdc, static_cast<COLORREF>(d.background.value()));
    if (dirty & TEXT_FG) SetTextColor(hdc, static_cast<COLORREF>(d.foreground.value()));
    if ((dirty & FONT) && d.font) SelectObject(hdc, d.font->handle);
}

void GC::syncGdip(int dirty) {
    GCData& d = *data;
    auto* graphics = d.gdipGraphics.get();
    float width = d.lineWidth;
    bool mirrored = (d.style & KIT::MIRRORED) != 0;
    // A texture brush drawn mirrored gets a mirrored copy of its own; other
    // brushes get none.
    auto mirroredClone = [&](GpBrush* brush) {
        UniqueGdipKnownBrush clone;
        if (!mirrored || Gdip::GetBrushType(brush) != Gdip::BrushTypeTextureFill) return clone;
        clone.reset(Gdip::CloneBrush(brush));
        if (!clone) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        Gdip::ScaleTextureTransform(clone.get(), -1, 1, Gdip::MatrixOrderPrepend);
        return clone;
    };

    constexpr int PEN_BITS = LINE_STYLE | LINE_WIDTH | LINE_CAP | LINE_JOIN | MITER_LIMIT;
    // The foreground brush is rebuilt when the colour changes, or when a pen attribute is asked
    // for before any pen exists, since the pen is made from that brush.
    if ((dirty & FG_COLOR) || (!d.gdipPen && (dirty & PEN_BITS))) {
        d.gdipForegroundBrush.reset();
        if (d.foregroundPattern) {
            d.gdipForegroundBrush = mirroredClone(d.foregroundPattern->handle);
        } else {
            d.gdipForegroundBrush.reset(Gdip::CreateSolidFill(toArgb(d.alpha, d.foreground.value())));
            if (!d.gdipForegroundBrush) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        }
        // When no mirrored copy was needed, the pattern's own brush is borrowed rather than owned.
        GpBrush* brush = d.gdipForegroundBrush ? d.gdipForegroundBrush.get() : d.foregroundPattern->handle;
        if (d.gdipPen)
            Gdip::SetPenBrushFill(d.gdipPen.get(), brush);
        else
            d.gdipPen.reset(Gdip::CreatePen2(brush, width));
    }
    auto* pen = d.gdipPen.get();
    if (dirty & LINE_WIDTH) {
        Gdip::SetPenWidth(pen, width);
        // Custom dashes are in units of the width.
        if (d.lineStyle == KIT::LINE_CUSTOM) dirty |= LINE_STYLE;
    }
    if (dirty & LINE_STYLE) {
        std::vector<float> dashes;
        float offset = 0;
        int dashStyle = Gdip::DashStyleSolid;
        switch (d.lineStyle) {
        case KIT::LINE_DASH:
            dashStyle = Gdip::DashStyleDash;
            // Each built-in style uses its fixed pattern only at width 0. Otherwise the named GDI+
            // dash style is set.
            if (width == 0) dashes = LINE_DASH_ZERO;
            break;
        case KIT::LINE_DOT:
            dashStyle = Gdip::DashStyleDot;
            if (width == 0) dashes = LINE_DOT_ZERO;
            break;
        case KIT::LINE_DASHDOT:
            dashStyle = Gdip::DashStyleDashDot;
            if (width == 0) dashes = LINE_DASHDOT_ZERO;
            break;
        case KIT::LINE_DASHDOTDOT:
            dashStyle = Gdip::DashStyleDashDotDot;
            if (width == 0) dashes = LINE_DASHDOTDOT_ZERO;
            break;
        case KIT::LINE_CUSTOM:
            if (!d.lineDashes.empty()) {
                // A NaN width counts as 1.
                float unit = width > 1 ? width : 1;
                offset = d.lineDashOffset / unit;
                size_t n = d.lineDashes.size();
                dashes.resize(n * 2);
                // The pattern is written out twice, scaled by the unit. Example: dashes {6, 2, 4}
                // at width 3 give {2, 0.667, 1.333, 2, 0.667, 1.333}, with an offset of
                // lineDashOffset / 3.
                for (size_t i = 0; i < n; ++i) dashes[i] = dashes[i + n] = d.lineDashes[i] / unit;
            }
            break;
        default: break;
        }
        if (!dashes.empty()) {
            Gdip::SetPenDashArray(pen, dashes.data(), static_cast<int>(dashes.size()));
            Gdip::SetPenDashStyle(pen, Gdip::DashStyleCustom);
            Gdip::SetPenDashOffset(pen, offset);
        } else {
            Gdip::SetPenDashStyle(pen, dashStyle);
        }
    }
    if (dirty & MITER_LIMIT) Gdip::SetPenMiterLimit(pen, d.lineMiterLimit);
    if (dirty & LINE_JOIN) {
        int join = Gdip::LineJoinMiter;
        if (d.lineJoin == KIT::JOIN_BEVEL)
            join = Gdip::LineJoinBevel;
        else if (d.lineJoin == KIT::JOIN_ROUND)
            join = Gdip::LineJoinRound;
        Gdip::SetPenLineJoin(pen, join);
    }
    if (dirty & LINE_CAP) {
        // Round caps also round the dash ends; square caps leave the dash ends flat.
        int cap = Gdip::LineCapFlat, dashCap = Gdip::DashCapFlat;
        if (d.lineCap == KIT::CAP_ROUND)
            cap = dashCap = Gdip::LineCapRound;
        else if (d.lineCap == KIT::CAP_SQUARE)
            cap = Gdip::LineCapSquare;
        Gdip::SetPenLineCap197819(pen, cap, cap, dashCap);
    }
    if (dirty & BG_COLOR) {
        // The fill brush may be the one deleted here: it never points at it
        // once it is gone.
        d.gdipBrush = nullptr;
        d.gdipBackgroundBrush.reset();
        if (d.backgroundPattern) {
            d.gdipBackgroundBrush = mirroredClone(d.backgroundPattern->handle);
        } else {
            d.gdipBackgroundBrush.reset(Gdip::CreateSolidFill(toArgb(d.alpha, d.background.value())));
            if (!d.gdipBackgroundBrush) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        }
        // Like the foreground brush, an unmirrored pattern brush is borrowed, so the fill brush is
        // never deleted through gdipBrush.
        d.gdipBrush = d.gdipBackgroundBrush ? d.gdipBackgroundBrush.get() : d.backgroundPattern->handle;
    }
    if ((dirty & FONT) && d.font) {
        HFONT hfont = d.font->handle;
        // The font is selected into the device context as well, and a fresh GDI+ font replaces the
        // previous one.
        SelectObject(handle, hfont);
        d.gdipFont = createGdipFont(handle, hfont);
    }
    if (dirty & DRAW_OFFSET) {
        d.gdipOffsetX = d.gdipOffsetY = 0;
        // The scale from user units to device pixels, without the
        // translation: the image of (1, 1) under the linear part.
        float m[6] = {1, 0, 0, 1, 0, 0};
        if (UniqueGdipMatrix matrix(Gdip::CreateMatrix2(1, 0, 0, 1, 0, 0)); matrix) {
            Gdip::GetWorldTransform(graphics, matrix.get());
            Gdip::GetMatrixElements(matrix.get(), m);
        }
        // The offset is half a device pixel in user units for a zero, NaN or odd whole stroke, and
        // 0 for an even stroke. Examples: width 1 at scale 1 gives stroke 1, offset 0.5. Width 2
        // at scale 1 gives 0. Width 0 at scale 2 gives 0.25.
        auto offset = [&](float scale) -> float {
            scale = std::fabs(scale);
            float stroke = d.lineWidth * scale;
            auto whole = std::isnan(stroke) ? 0.0 : std::trunc(static_cast<double>(stroke));
            bool odd = whole > 0 && std::fmod(whole, 2.0) == 1.0;
            return (stroke == 0 || std::isnan(stroke) || odd) ? 0.5f / scale : 0.0f;
        };
        d.gdipOffsetX = offset(m[0] + m[2]);
        d.gdipOffsetY = offset(m[1] + m[3]);
    }
}

UniqueGdipFont GC::createGdipFont(HDC hdc, HFONT hfont) {
    if (!hdc) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // When the device-context route fails, the font is rebuilt by name at |lfHeight| pixels. It is
    // bold only at a weight of exactly FW_BOLD and italic for any non-zero lfItalic, with the face
    // read up to its first zero or LF_FACESIZE units.
    if (UniqueGdipFont font(Gdip::createFontForDC(hdc, hfont)); font) return font;
    LOGFONTW lf{};
    GetObjectW(hfont, sizeof lf, &lf);
    float size = static_cast<float>(std::abs(lf.lfHeight));
    int style = Gdip::FontStyleRegular;
    if (lf.lfWeight == FW_BOLD) style |= Gdip::FontStyleBold;
    if (lf.lfItalic != 0) style |= Gdip::FontStyleItalic;
    size_t n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
    std::wstring face(lf.lfFaceName, n);
    // The bitmap font has no GDI+ face; its outline sibling stands in.
    if (lstrcmpiW(face.c_str(), L"Courier") == 0) face = L"Courier New";
    UniqueGdipFont font(Gdip::createFontFromName(face.c_str(), size, style, Gdip::UnitPixel, nullptr));
    if (!font) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    return font;
}

void GC::releaseGdiPlus() {
    checkNotDisposed();  // destroy releases before it clears the handle
    GCData& d = *data;
    // The fill brush is borrowed (the background brush or a pattern's):
    // only forgotten. The graphics goes last, after what was drawn with it.
    d.gdipBrush = nullptr;
    d.gdipPen.reset();
    d.gdipBackgroundBrush.reset();
    d.gdipForegroundBrush.reset();
    d.gdipFont.reset();
    d.gdipGraphics.reset();
}

void GC::deleteGdipBrush(internal::gdip::GpBrush* brush) { deleteBrushOfKnownKind(brush); }

// ---- Disposal ------------------------------------------------------------------------------

void GC::destroy() {
    GCData& d = *data;
    HDC hdc = handle;
    // This is read first, because releaseGdiPlus clears the graphics.
    bool wasAdvanced = static_cast<bool>(d.gdipGraphics);
    releaseGdiPlus();
    // The advanced mode switched the mirroring off; switch it back on.
    if (wasAdvanced && (d.style & KIT::MIRRORED)) SetLayout(hdc, GetLayout(hdc) | LAYOUT_RTL);
    // The stock null objects go in first, so the context's own pen and brush are no longer
    // selected when they are deleted.
    if (d.pen) {
        SelectObject(hdc, GetStockObject(STOCK_NULL_PEN));
        DeleteObject(d.pen);
        d.pen = nullptr;
    }
    if (d.brush) {
        SelectObject(hdc, GetStockObject(STOCK_NULL_BRUSH));
        DeleteObject(d.brush);
        d.brush = nullptr;
    }
    // This puts back the bitmap the device context held before init selected the image's bitmap.
    if (d.savedBitmap) {
        SelectObject(hdc, d.savedBitmap);
        d.savedBitmap = nullptr;
    }
    // The image is cleared only while it is still alive and still names this context, so a later
    // context of the image is left alone.
    if (d.image && imageRef_.lock()) {
        if (d.image->memGC.get() == this) d.image->memGC = nullptr;
    }
    // Only a live drawable gets the device context back. A bare device context stays with its
    // caller.
    if (Drawable* drawable = this->drawable()) drawable->internalDisposeGC(hdc, &d);
    drawable_ = nullptr;
    drawableRef_ = nullptr;
    // Clearing the handle is what marks the context disposed; the record is released last.
    handle = nullptr;
    d.image = nullptr;
    d.paintStruct = nullptr;
    data = nullptr;
}

// ---- Small queries -------------------------------------------------------------------------

void GC::checkNotDisposed(std::source_location where) const {
    // The location defaults to the caller's call site, so the error points at the public method
    // that was misused.
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED, where);
}

void GC::checkDrawing(const Image* image, std::source_location where) const {
    checkNotDisposed(where);
    if (!image) KIT::error(KIT::ERROR_ARGUMENT_NULL, where);
}

Ref<GCData> GC::getGCData() const {
    checkNotDisposed();
    return data;
}

int GC::getStyle() const {
    checkNotDisposed();
    return data->style;
}

int GC::getCodePage() const {
    checkNotDisposed();
    return 0;
}

bool GC::equals(const Object* other) const {
    // Two disposed contexts compare equal, because both handles are null.
    if (other == this) return true;
    auto* gc = dynamic_cast<const GC*>(other);
    return gc && gc->handle == handle;
}

uint32_t GC::toHash() const {
    // This folds the pointer's high half into its low half; a disposed context hashes to 0.
    auto v = reinterpret_cast<uintptr_t>(handle);
    return static_cast<uint32_t>(v ^ (v >> 32));
}

std::string GC::toString() const {
    if (isDisposed()) return "GC {*DISPOSED*}";
    return "GC {" + std::to_string(reinterpret_cast<uintptr_t>(handle)) + "}";
}

}  // namespace kit::graphics
