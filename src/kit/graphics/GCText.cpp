// Graphics context: text drawing, extents, character widths and font
// metrics. Texts arrive as UTF-8 and cross into Windows and GDI+ as UTF-16
// without a terminator; lengths passed on are UTF-16 lengths.
#include <algorithm>
#include <cmath>

#include "kit/KIT.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/GC.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"

namespace kit::graphics {

using internal::gdip::Gdip;
using internal::gdip::GpBrush;
using internal::gdip::GpFont;
using internal::gdip::GpGraphics;
using internal::gdip::GpPointF;
using internal::gdip::GpRectF;
using internal::gdip::GpStringFormat;
using internal::win32::MemoryDC;
using internal::win32::OS;
using internal::win32::Selection;
using internal::win32::UniqueBitmap;

namespace {

// Flag bits for the GDI+ string format and the three hotkey-prefix modes, handed unchanged to Gdip
// calls: StringFormat adds the first two to the generic typographic flags, and drawTextWithFlags
// and textExtentWithFlags pick one of the modes.
constexpr int FORMAT_MEASURE_TRAILING_SPACES = 0x800;
constexpr int FORMAT_RIGHT_TO_LEFT = 0x1;
constexpr int HOTKEY_NONE = 0, HOTKEY_SHOW = 1, HOTKEY_HIDE = 2;

// GDI+ sizes become whole pixels by rounding to the nearest, halves to even;
// a size GDI+ gives as no number (under a transform that flattens
// everything) is nothing, one beyond int stops there.
int roundSize(float v) { return std::max(0, kithelper::truncateToInt(std::nearbyint(v))); }

// The string format of every GDI+ text call, deleted when this goes.
class StringFormat {
public:
    // Starts from a clone of the generic typographic format, so the shared one is never altered.
    // It then ORs in trailing-space measuring, so spaces at the end (and the lone space of
    // measureSpace) count in the width, and right-to-left reading when the context is mirrored. If
    // cloning fails, the flags are skipped and get() yields null.
    explicit StringFormat(bool mirrored) : format_(Gdip::CloneStringFormat(Gdip::StringFormatGetGenericTypographic())) {
        if (!format_) return;
        int flags = Gdip::GetStringFormatFlags(format_.get()) | FORMAT_MEASURE_TRAILING_SPACES;
        if (mirrored) flags |= FORMAT_RIGHT_TO_LEFT;
        Gdip::SetStringFormatFlags(format_.get(), flags);
    }
    GpStringFormat* get() const { return format_.get(); }

private:
    internal::gdip::UniqueGdipStringFormat format_;
};

// Measures from the origin with no layout box, so the text is never wrapped; bounds stay all zero
// if GDI+ fails. The length passed is the UTF-16 count, so no terminator is read.
GpRectF measure(GpGraphics* graphics, const std::wstring& text, GpFont* font, GpStringFormat* format) {
    GpRectF bounds{0, 0, 0, 0};
    Gdip::MeasureString(graphics, text.data(), static_cast<int>(text.size()), font, GpPointF{0, 0}, format, &bounds);
    return bounds;
}

}  // namespace

// Width of one space in the given font and format, which setTabStops uses to place tab stops eight
// spaces apart; it needs the GDI+ graphics of an advanced context.
float GC::measureSpace(internal::gdip::GpFont* font, internal::gdip::GpStringFormat* format) {
    checkNotDisposed();
    return measure(data->gdipGraphics.get(), L" ", font, format).Width;
}

namespace {

// Draws in GDI+ so that text reads normally inside a mirrored context:
// the world transform and the brush's own transform are mirrored back
// around x for the call.
void drawGdipString(GpGraphics* graphics, const std::wstring& text, GpFont* font, int x, int y, GpStringFormat* format,
                    GpBrush* brush, bool mirrored) {
    // When not mirrored, brushType stays -1 and state stays 0, so the clean-up below touches
    // neither the brush nor the graphics.
    int brushType = -1;
    UINT state = 0;
    auto fx = static_cast<float>(x);
    if (mirrored) {
        brushType = Gdip::GetBrushType(brush);
        if (brushType == Gdip::BrushTypeLinearGradient) {
            // Both transforms are prepended as scale then translate, so a point's x becomes 2*fx -
            // x: a flip about the vertical line through x. With x = 10, a glyph edge at 12 lands
            // at 8, which undoes the context's own mirroring around the text origin; the gradient
            // or texture is flipped the same way so it stays aligned with the glyphs.
            Gdip::ScaleLineTransform(brush, -1, 1, Gdip::MatrixOrderPrepend);
            Gdip::TranslateLineTransform(brush, -2 * fx, 0, Gdip::MatrixOrderPrepend);
        } else if (brushType == Gdip::BrushTypeTextureFill) {
            Gdip::ScaleTextureTransform(brush, -1, 1, Gdip::MatrixOrderPrepend);
            Gdip::TranslateTextureTransform(brush, -2 * fx, 0, Gdip::MatrixOrderPrepend);
        }
        // Saves the world transform so RestoreGraphics can put it back exactly; brushes have no
        // such save, so their transforms are reset after the call instead.
        state = Gdip::SaveGraphics(graphics);
        Gdip::ScaleWorldTransform(graphics, -1, 1, Gdip::MatrixOrderPrepend);
        Gdip::TranslateWorldTransform(graphics, -2 * fx, 0, Gdip::MatrixOrderPrepend);
    }
    Gdip::DrawString(graphics, text.data(), static_cast<int>(text.size()), font, GpPointF{fx, static_cast<float>(y)},
                     format, brush);
    // Brushes of other types were never transformed, so only the two transformed kinds are reset.
    if (mirrored) {
        if (brushType == Gdip::BrushTypeLinearGradient)
            Gdip::ResetLineTransform(brush);
        else if (brushType == Gdip::BrushTypeTextureFill)
            Gdip::ResetTextureTransform(brush);
        Gdip::RestoreGraphics(graphics, state);
    }
}

// Inverts `text` into `hdc` at (x, y): drawn in the text colour onto black
// in a bitmap, which is then combined with SRCINVERT, so drawing the same
// text twice restores the pixels.
template <typename DrawFn>
void drawInverted(HDC hdc, int x, int y, SIZE size, DrawFn draw) {
    // The bitmap matches hdc's format and the text's size; without it nothing can be drawn, so the
    // toolkit error is raised before any memory context is made.
    UniqueBitmap bitmap(CreateCompatibleBitmap(hdc, size.cx, size.cy));
    if (!bitmap) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    MemoryDC memory(hdc);
    Selection selectBitmap(memory.get(), bitmap.get());
    // Black is zero in every channel, so after SRCINVERT the untouched background leaves the
    // destination as it was and only the text pixels flip.
    PatBlt(memory.get(), 0, 0, size.cx, size.cy, BLACKNESS);
    SetBkMode(memory.get(), OS::TRANSPARENT);
    SetTextColor(memory.get(), GetTextColor(hdc));
    // Uses hdc's current font so the offscreen text has the same shape and extent as a direct
    // draw. The Selections are destroyed first, putting the memory context's old objects back
    // before MemoryDC deletes it, and the bitmap, declared first, is deleted only after it has
    // been deselected.
    Selection selectFont(memory.get(), GetCurrentObject(hdc, OBJ_FONT));
    draw(memory.get());
    BitBlt(hdc, x, y, size.cx, size.cy, memory.get(), 0, 0, SRCINVERT);
}

}  // namespace

// ---- Strings -------------------------------------------------------------------------------

void GC::drawString(const std::string& string, int x, int y) { drawStringWithMode(string, x, y, false); }

// An empty string draws nothing, not even its background. Advanced contexts go through GDI+,
// others through GDI with ExtTextOutW, whose output ignores the XOR raster mode; the two branches
// after the plain case handle that mode.
void GC::drawStringWithMode(const std::string& string, int x, int y, bool isTransparent) {
    checkNotDisposed();
    std::wstring buffer = OS::toWide(string);
    if (buffer.empty()) return;
    GCData& d = *data;
    auto length = static_cast<int>(buffer.size());
    if (advanced()) {
        // The background colour is synced only for opaque drawing, as only then is a rectangle
        // filled behind the text.
        syncAttributes(FG_COLOR | FONT | (isTransparent ? 0 : BG_COLOR));
        StringFormat format(mirrored());
        if (!isTransparent) {
            GpRectF bounds = measure(d.gdipGraphics.get(), buffer, d.gdipFont.get(), format.get());
            // For opaque text, the background brush fills the measured box, rounded to whole
            // pixels, before the glyphs are drawn on top.
            Gdip::FillRectangleI(d.gdipGraphics.get(), d.gdipBrush, x, y, roundSize(bounds.Width),
                                 roundSize(bounds.Height));
        }
        drawGdipString(d.gdipGraphics.get(), buffer, d.gdipFont.get(), x, y, format.get(), getForegroundBrush(),
                       mirrored());
        return;
    }
    HDC hdc = handle;
    int rop2 = GetROP2(hdc);
    syncAttributes(FONT | TEXT_FG | TEXT_BG);
    // The previous mode is kept and restored at the end, so the context's background mode is
    // unchanged for later calls.
    int oldMode = SetBkMode(hdc, isTransparent ? OS::TRANSPARENT : OPAQUE);
    RECT rect{};
    RECT* clip = nullptr;
    UINT options = 0;
    SIZE size{};
    bool measured = false;
    if (mirrored()) {
        // In a mirrored context an opaque background is clipped to the text's measured extent;
        // saturatingAdd keeps the right and bottom edges at INT_MAX instead of wrapping when x or
        // y is near it.
        if (!isTransparent) {
            GetTextExtentPoint32W(hdc, buffer.data(), length, &size);
            measured = true;
            rect = {x, y, kithelper::saturatingAdd(x, size.cx), kithelper::saturatingAdd(y, size.cy)};
            clip = &rect;
            options = ETO_CLIPPED;
        }
        // Mirrored text starts one pixel further left; saturatingSub keeps x = INT_MIN from
        // wrapping around.
        x = kithelper::saturatingSub(x, 1);
    }
    // Text output is not affected by the raster mode, so an XOR pen needs its own handling:
    // transparent text goes through drawInverted, and opaque text is drawn in a colour made by
    // XOR.
    if (rop2 != R2_XORPEN) {
        ExtTextOutW(hdc, x, y, options, clip, buffer.data(), static_cast<UINT>(length), nullptr);
    } else if (isTransparent) {
        if (!measured) GetTextExtentPoint32W(hdc, buffer.data(), length, &size);
        drawInverted(hdc, x, y, size, [&](HDC memory) {
            ExtTextOutW(memory, 0, 0, 0, nullptr, buffer.data(), static_cast<UINT>(length), nullptr);
        });
    } else {
        // The text colour becomes text XOR background for the call (0x0000FF with background
        // 0xFFFFFF gives 0xFFFF00) and is put back right after.
        COLORREF oldColor = GetTextColor(hdc);
        SetTextColor(hdc, oldColor ^ GetBkColor(hdc));
        ExtTextOutW(hdc, x, y, options, clip, buffer.data(), static_cast<UINT>(length), nullptr);
        SetTextColor(hdc, oldColor);
    }
    SetBkMode(hdc, oldMode);
}

// ---- Text with line breaks, tabs and mnemonics ---------------------------------------------

void GC::drawText(const std::string& string, int x, int y) {
    // Plain drawText expands line breaks and tabs, leaves '&' as a literal character and fills the
    // background.
    drawTextWithFlags(string, x, y, KIT::DRAW_DELIMITER | KIT::DRAW_TAB);
}

void GC::drawTextTransparent(const std::string& string, int x, int y, bool isTransparent) {
    int flags = KIT::DRAW_DELIMITER | KIT::DRAW_TAB;
    if (isTransparent) flags |= KIT::DRAW_TRANSPARENT;
    drawTextWithFlags(string, x, y, flags);
}

namespace {

// One stop is set at first offset 0: eight spaces wide with DRAW_TAB (36 for a space 4.5 wide),
// otherwise 0.
void setTabStops(GpStringFormat* format, float spaceWidth, int flags) {
    float stop = (flags & KIT::DRAW_TAB) ? 8 * spaceWidth : 0;
    Gdip::SetStringFormatTabStops(format, 0, 1, &stop);
}

// Maps toolkit flags to DrawTextW flags. Without DRAW_DELIMITER the text stays on one line.
// Mnemonics are processed only with DRAW_MNEMONIC: they are underlined unless the state hides
// accelerators, in which case the '&' is still dropped but nothing is underlined.
UINT drawTextFormat(int flags, int uiState) {
    UINT format = 0;
    if (!(flags & KIT::DRAW_DELIMITER)) format |= DT_SINGLELINE;
    if (flags & KIT::DRAW_TAB) format |= DT_EXPANDTABS;
    if (!(flags & KIT::DRAW_MNEMONIC))
        format |= DT_NOPREFIX;
    else if (uiState & UISF_HIDEACCEL)
        format |= DT_HIDEPREFIX;
    return format;
}

}  // namespace

// Uses the same two paths as drawStringWithMode, but the GDI path calls DrawTextW, so line breaks,
// tabs and mnemonics are laid out. The GDI+ path sets tab stops and the hotkey prefix on the
// format before measuring, so the filled box matches what is drawn.
void GC::drawTextWithFlags(const std::string& string, int x, int y, int flags) {
    checkNotDisposed();
    std::wstring buffer = OS::toWide(string);
    if (buffer.empty()) return;
    GCData& d = *data;
    auto length = static_cast<int>(buffer.size());
    bool isTransparent = (flags & KIT::DRAW_TRANSPARENT) != 0;
    if (advanced()) {
        syncAttributes(FG_COLOR | FONT | (isTransparent ? 0 : BG_COLOR));
        StringFormat format(mirrored());
        setTabStops(format.get(), measureSpace(d.gdipFont.get(), format.get()), flags);
        int prefix = HOTKEY_NONE;
        if (flags & KIT::DRAW_MNEMONIC) prefix = (d.uiState & UISF_HIDEACCEL) ? HOTKEY_HIDE : HOTKEY_SHOW;
        Gdip::SetStringFormatHotkeyPrefix(format.get(), prefix);
        if (!isTransparent) {
            GpRectF bounds = measure(d.gdipGraphics.get(), buffer, d.gdipFont.get(), format.get());
            Gdip::FillRectangleI(d.gdipGraphics.get(), d.gdipBrush, x, y, roundSize(bounds.Width),
                                 roundSize(bounds.Height));
        }
        drawGdipString(d.gdipGraphics.get(), buffer, d.gdipFont.get(), x, y, format.get(), getForegroundBrush(),
                       mirrored());
        return;
    }
    HDC hdc = handle;
    // The layout rectangle's right and bottom edges are pushed to a fixed large limit, a smaller
    // one on Win95, so the text is laid out from (x, y) with room to spare.
    int limit = OS::IsWin95 ? 0x7FFF : 0x6FFFFFF;
    RECT rect{x, y, limit, limit};
    UINT format = drawTextFormat(flags, d.uiState);
    int rop2 = GetROP2(hdc);
    syncAttributes(FONT | TEXT_FG | TEXT_BG);
    int oldMode = SetBkMode(hdc, isTransparent ? OS::TRANSPARENT : OPAQUE);
    if (rop2 != R2_XORPEN) {
        DrawTextW(hdc, buffer.data(), length, &rect, format);
    } else if (isTransparent) {
        // DT_CALCRECT only measures: calc receives the laid-out box, whose width and height size
        // the offscreen bitmap.
        RECT calc = rect;
        DrawTextW(hdc, buffer.data(), length, &calc, format | DT_CALCRECT);
        SIZE size{calc.right - calc.left, calc.bottom - calc.top};
        drawInverted(hdc, x, y, size, [&](HDC memory) {
            // In the memory context the text starts at the origin, since drawInverted copies the
            // bitmap back to (x, y).
            RECT r{0, 0, 0x7FFF, 0x7FFF};
            DrawTextW(memory, buffer.data(), length, &r, format);
        });
    } else {
        COLORREF oldColor = GetTextColor(hdc);
        SetTextColor(hdc, oldColor ^ GetBkColor(hdc));
        DrawTextW(hdc, buffer.data(), length, &rect, format);
        SetTextColor(hdc, oldColor);
    }
    SetBkMode(hdc, oldMode);
}

// ---- Extents -------------------------------------------------------------------------------

Point GC::stringExtent(const std::string& string) {
    checkNotDisposed();
    syncAttributes(FONT);
    std::wstring buffer = OS::toWide(string);
    GCData& d = *data;
    if (advanced()) {
        StringFormat format(mirrored());
        // An empty string still measures a space, so the height is the font's line height while
        // the width is reported as 0; an empty string in a font 16 pixels tall gives (0, 16).
        GpRectF bounds = measure(d.gdipGraphics.get(), buffer.empty() ? L" " : buffer, d.gdipFont.get(), format.get());
        return Point(buffer.empty() ? 0 : roundSize(bounds.Width), roundSize(bounds.Height));
    }
    SIZE size{};
    if (buffer.empty()) {
        GetTextExtentPoint32W(handle, L" ", 1, &size);
        return Point(0, size.cy);
    }
    // GetTextExtentPoint32W measures the text as a single line, with no tab expansion or line
    // breaking, unlike textExtent.
    GetTextExtentPoint32W(handle, buffer.data(), static_cast<int>(buffer.size()), &size);
    return Point(size.cx, size.cy);
}

// By default the text's line breaks and tabs are laid out and '&' counts as a literal character.
Point GC::textExtent(const std::string& string) {
    return textExtentWithFlags(string, KIT::DRAW_DELIMITER | KIT::DRAW_TAB);
}

Point GC::textExtentWithFlags(const std::string& string, int flags) {
    checkNotDisposed();
    syncAttributes(FONT);
    std::wstring buffer = OS::toWide(string);
    GCData& d = *data;
    if (advanced()) {
        StringFormat format(mirrored());
        setTabStops(format.get(), measureSpace(d.gdipFont.get(), format.get()), flags);
        // Measurement shows the hotkey prefix whenever DRAW_MNEMONIC is set, whatever the
        // accelerator-hiding state that drawTextWithFlags consults.
        Gdip::SetStringFormatHotkeyPrefix(format.get(), (flags & KIT::DRAW_MNEMONIC) ? HOTKEY_SHOW : HOTKEY_NONE);
        GpRectF bounds = measure(d.gdipGraphics.get(), buffer.empty() ? L" " : buffer, d.gdipFont.get(), format.get());
        return Point(buffer.empty() ? 0 : roundSize(bounds.Width), roundSize(bounds.Height));
    }
    if (buffer.empty()) {
        SIZE size{};
        GetTextExtentPoint32W(handle, L" ", 1, &size);
        return Point(0, size.cy);
    }
    // With DT_CALCRECT, DrawTextW draws nothing and widens or lowers the rectangle to fit; because
    // it starts at the origin, right and bottom are the width and height.
    RECT rect{0, 0, 0, 0};
    UINT format = DT_CALCRECT;
    if (!(flags & KIT::DRAW_DELIMITER)) format |= DT_SINGLELINE;
    if (flags & KIT::DRAW_TAB) format |= DT_EXPANDTABS;
    if (!(flags & KIT::DRAW_MNEMONIC)) format |= DT_NOPREFIX;
    DrawTextW(handle, buffer.data(), static_cast<int>(buffer.size()), &rect, format);
    return Point(rect.right, rect.bottom);
}

// ---- Characters and metrics ----------------------------------------------------------------

namespace {

// The UTF-16 unit measured for a character: the character itself within
// the basic plane, else the first unit of its encoding.
UINT measuredUnit(char32_t ch) {
    // A character above the basic plane is measured by its high surrogate: for U+1F600, 0xF600 >>
    // 10 = 0x3D, giving 0xD83D.
    if (ch <= 0xFFFF) return static_cast<UINT>(ch);
    return 0xD800 + ((static_cast<UINT>(ch) - 0x10000) >> 10);
}

}  // namespace

// Advance width of the measured unit in the synced GDI font; stays 0 if GetCharWidthW fails.
int GC::getAdvanceWidth(char32_t ch) {
    checkNotDisposed();
    syncAttributes(FONT);
    UINT unit = measuredUnit(ch);
    int width = 0;
    GetCharWidthW(handle, unit, unit, &width);
    return width;
}

int GC::getCharWidth(char32_t ch) {
    checkNotDisposed();
    syncAttributes(FONT);
    UINT unit = measuredUnit(ch);
    ABC abc{};
    // The glyph's own width, without the bearings around it. Only TrueType
    // fonts answer; for the others the extent less the overhang is the
    // nearest measure there is.
    if (GetCharABCWidthsW(handle, unit, unit, &abc)) return static_cast<int>(abc.abcB);
    TEXTMETRICW tm{};
    GetTextMetricsW(handle, &tm);
    // Two elements are given, but only the first unit is measured, since the length passed is 1.
    wchar_t text[2] = {static_cast<wchar_t>(unit), 0};
    SIZE size{};
    GetTextExtentPoint32W(handle, text, 1, &size);
    // The overhang is the extra width that synthesized bold or italic adds to every extent, so it
    // is taken off.
    return size.cx - tm.tmOverhang;
}

// Reads the metrics of the GDI font selected by the sync, even in an advanced context.
Ref<FontMetrics> GC::getFontMetrics() {
    checkNotDisposed();
    syncAttributes(FONT);
    TEXTMETRICW tm{};
    GetTextMetricsW(handle, &tm);
    return FontMetrics::createFromTextMetric(tm);
}

}  // namespace kit::graphics
