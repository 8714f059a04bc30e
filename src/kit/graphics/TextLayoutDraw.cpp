// Text layout: drawing through a graphics context, in GDI or, for alpha,
// patterns and mirrored transforms, as GDI+ paths of the glyph outlines.
#include <algorithm>
#include <climits>
#include <optional>

#include "kit/graphics/Device.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/TextLayout.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"
#include "kit/internal/win32/Handles.h"
#include "kit/kithelper/Saturating.h"

namespace kit::graphics {

using internal::gdip::Gdip;
using internal::gdip::GpBrush;
using internal::gdip::GpGraphics;
using internal::gdip::UniqueGdipBrush;
using internal::gdip::UniqueGdipMatrix;
using internal::gdip::UniqueGdipPath;
using internal::gdip::UniqueGdipPen;
using internal::gdip::UniqueGdipRegion;
using internal::win32::UniqueBrush;
using internal::win32::UniquePen;

namespace {

// GDI+ enumeration values (clip combine mode, pixel offset mode, matrix order, dash style, text
// rendering hint, smoothing mode), passed by name to the flat GDI+ calls below.
constexpr int GDIP_COMBINE_INTERSECT = 1;
constexpr int GDIP_COMBINE_EXCLUDE = 4;
constexpr int GDIP_PIXEL_OFFSET_NONE = 3;
constexpr int GDIP_PIXEL_OFFSET_HALF = 4;
constexpr int GDIP_MATRIX_PREPEND = 0;
constexpr int GDIP_MATRIX_APPEND = 1;
constexpr int GDIP_DASH_SOLID = 0, GDIP_DASH_DASH = 1, GDIP_DASH_DOT = 2;
constexpr int GDIP_TEXT_HINT_SINGLE_BIT_FITTED = 1, GDIP_TEXT_HINT_SINGLE_BIT = 2;
constexpr int GDIP_SMOOTHING_NONE = 3, GDIP_SMOOTHING_ANTIALIAS = 4;
// Extends a selection that reaches a line's end to the right edge.
constexpr int FULL_SELECTION_WIDTH = 0x6FFFFFF;

// Packs the alpha's low 8 bits and the COLORREF's channels into GDI+'s 0xAARRGGBB order. A
// COLORREF keeps red in its low byte, so the channels are reordered: alpha 128 with RGB(255, 0,
// 16) gives 0x80FF0010.
internal::gdip::ARGB argb(int alpha, COLORREF c) {
    return (static_cast<internal::gdip::ARGB>(alpha & 0xFF) << 24) | (GetRValue(c) << 16) | (GetGValue(c) << 8) |
           GetBValue(c);
}

// A clip rectangle for GDI+: the graphics' clip combined with it (by
// `mode`), the state restored when this goes.
class GdipClip {
public:
    // The graphics state is saved before the clip changes, so the destructor's restore takes back
    // this clip and anything set on the graphics after it.
    GdipClip(GpGraphics* graphics, const RECT& r, int mode) : graphics_(graphics) {
        state_ = Gdip::SaveGraphics(graphics);
        // GDI+ copies the region: ours goes at the end of this block.
        const internal::win32::UniqueRegion rgn(CreateRectRgn(r.left, r.top, r.right, r.bottom));
        // `mode` decides how the rectangle meets the current clip: intersect keeps only what lies
        // inside it, exclude only what lies outside it.
        Gdip::SetClipHrgn(graphics, rgn.get(), mode);
    }
    // GDI+ restores saved states last in, first out. Nested GdipClip objects must therefore go in
    // the reverse order of their making, which the scoped blocks in this file give.
    ~GdipClip() { Gdip::RestoreGraphics(graphics_, state_); }
    // Not copyable, so one saved state is restored exactly once.
    GdipClip(const GdipClip&) = delete;
    GdipClip& operator=(const GdipClip&) = delete;

private:
    GpGraphics* graphics_;
    UINT state_;
};

}  // namespace

// Everything one drawing call paints with. The device context is saved
// (and, when it was borrowed from GDI+, given back) when the state goes, so
// an error raised half way through leaves the graphics context as it was.
struct TextLayout::DrawState {
    DrawState() = default;
    DrawState(const DrawState&) = delete;
    DrawState& operator=(const DrawState&) = delete;
    // In GDI+ mode the device context was neither saved nor borrowed, so there is nothing to undo.
    ~DrawState() {
        if (gdip) return;
        // The saved state (layout, world transform, clip and graphics mode set in beginDraw) is
        // restored before the context goes back to GDI+, while the handle is still valid.
        if (savedDc != 0) RestoreDC(hdc, savedDc);
        if (borrowedDc) Gdip::ReleaseDC(graphics, hdc);
    }

    // Set by beginDraw before anything is painted. When true, glyphs are filled as GDI+ paths and
    // every fill goes through `graphics`.
    bool gdip = false;
    // The GC's own handle, or in GDI mode over a GDI+ graphics, the handle borrowed from that
    // graphics.
    HDC hdc = nullptr;
    GpGraphics* graphics = nullptr;
    // 0 .. 255, taken from the GC data. It becomes the alpha byte of every GDI+ brush made here.
    int alpha = 255;
    bool mirrored = false;
    // The GC's clipping rectangle. Lines and runs lying wholly outside it are passed over.
    Rectangle clip{0, 0, 0, 0};
    COLORREF foreground = 0;
    // Set only in GDI+ mode, from the GC, and not released here. It paints glyphs and decorations
    // that have no colour of their own.
    GpBrush* foregroundBrush = nullptr;
    int flags = 0;
    // The level returned by SaveDC. It stays 0 in GDI+ mode, or when the save failed, and then
    // nothing is restored.
    int savedDc = 0;
    bool borrowedDc = false;

    // The selection, as offsets into the text with segments.
    bool hasSelection = false;
    // The caller's values until prepareSelection clamps them and moves them into the segments
    // text. The end is inclusive.
    int selectionStart = -1;
    int selectionEnd = -1;
    COLORREF selectionForeground = 0;
    // The GDI+ brushes are made only in GDI+ mode and `selectionBrush` only in GDI mode, so the
    // brush for the other mode stays null.
    UniqueGdipBrush selectionBrushGdip;
    UniqueGdipBrush selectionForegroundBrushGdip;
    UniqueBrush selectionBrush;

    // Fills with the brush of the current mode; the brush of the other mode may be null. PatBlt
    // with PATCOPY paints the brush selected for the call, under the context's transform and clip.
    void fillRect(GpBrush* gdipBrush, HBRUSH gdiBrush, int l, int t, int w, int h) const {
        if (gdip) {
            Gdip::FillRectangleI(graphics, gdipBrush, l, t, w, h);
        } else {
            internal::win32::Selection sel(hdc, gdiBrush);
            PatBlt(hdc, l, t, w, h, PATCOPY);
        }
    }
    void fillSelection(int l, int t, int w, int h) const {
        fillRect(selectionBrushGdip.get(), selectionBrush.get(), l, t, w, h);
    }
};

// One line being drawn: its runs, where it sits and its shared metrics.
struct TextLayout::DrawLine {
    // The line's runs in `runs`, held by reference: valid only while the computed layout is not
    // dropped.
    const std::vector<Ref<StyleItem>>& runs;
    // The line's left edge with its indent, held at INT_MIN when the sum lies below int.
    int x;
    int y;
    // The line's height without the spacing below it.
    int height;
    // Measured from `y`: the largest of the used ascent (0 when it is negative) and every run's
    // ascent, so all runs share one baseline.
    int baseline;
    // Starts at 0 and takes the smallest run underline position, so it is never above 0. A value
    // of -2 puts the underline 2 pixels below the baseline.
    int underlinePos;
};

// In 64 bits: the height, the span and the points of caller values may lie
// beyond int. An array whose length int cannot hold is empty, as one whose
// length is negative; a point beyond int stops at its end.
std::vector<int> TextLayout::computeSquigglePoints(int left, int top, int right, int bottom) {
    // One period is twice the height: top 10 and bottom 12 give a period of 4. A height of 0 or
    // less gives no points.
    const int64_t period = 2 * (int64_t{bottom} - top);
    if (period <= 0) return {};
    const int64_t span = int64_t{right} - left;
    // A span of 0 or more rounds up to whole periods; a negative span truncates toward zero. Left
    // 0 and right 10 with period 4 give 3 peaks and 14 values: (0,12) (2,10) (4,12) (6,10) (8,12)
    // (10,10) (12,12). The last point may pass `right`, and callers clip it. A span of -5 gives -1
    // peak, a negative length and so an empty array.
    int64_t peaks = span >= 0 ? (span + period - 1) / period : -(-span / period);
    if (peaks == 0 && span > 2) peaks = 1;
    // Each peak adds four values: a low point at its start and a high point half a period later.
    // Two more values hold the closing low point.
    const int64_t length = 4 * peaks + 2;
    if (length < 0 || length > INT_MAX) return {};
    std::vector<int> points(static_cast<size_t>(length));
    for (int64_t i = 0; i < peaks; ++i) {
        const size_t k = static_cast<size_t>(i) * 4;
        // Worked out in 64 bits, then held at the ends of int by clampToInt.
        const int64_t x = left + period * i;
        points[k] = kithelper::clampToInt(x);
        points[k + 1] = bottom;
        points[k + 2] = kithelper::clampToInt(x + period / 2);
        points[k + 3] = top;
    }
    // The closing low point sits one whole period past the last peak's start.
    points[static_cast<size_t>(length) - 2] = kithelper::clampToInt(left + period * peaks);
    points[static_cast<size_t>(length) - 1] = bottom;
    return points;
}

// No selection (-1, -1), no selection colours and no flags.
void TextLayout::draw(GC* gc, int x, int y) { drawWithFlags(gc, x, y, -1, -1, nullptr, nullptr, 0); }

void TextLayout::drawWithSelection(GC* gc, int x, int y, int selectionStart, int selectionEnd,
                                   Color* selectionForeground, Color* selectionBackground) {
    drawWithFlags(gc, x, y, selectionStart, selectionEnd, selectionForeground, selectionBackground, 0);
}

void TextLayout::drawUnderlineStrikeout(DrawState& st, int x, int baseline, int lineUnderlinePos, int lineBottom,
                                        const std::vector<Ref<StyleItem>>& line, size_t index, COLORREF color,
                                        const RECT* clip, GpBrush* brush) {
    const StyleItem& run = *line[index];
    // Runs without a style, or with neither underline nor strikeout, draw nothing.
    if (!run.style || (!run.style->underline && !run.style->strikeout)) return;
    const TextStyle& style = *run.style;
    const int left = x + run.x;
    // The line's underline position is 0 or below, so `top` lies at or below the baseline. A
    // baseline of 40 and a position of -2 give 42.
    const int top = baseline - lineUnderlinePos;
    // The strikeout uses the run's own position, not one shared by the line.
    const int strikeTop = baseline - run.strikeoutPos;
    const int t = run.underlineThickness;
    const int w = run.width;
    // Pixel offset none lets the integer rectangles fall on whole pixels. The end of this method
    // sets half again, so every path out of the switch must reach it; the breaks do.
    if (st.gdip) Gdip::SetPixelOffsetMode(st.graphics, GDIP_PIXEL_OFFSET_NONE);
    // A colour of the style's own becomes a solid brush; otherwise the given
    // brush paints the decoration as it painted the glyphs.
    auto gdipBrush = [&](bool ownColour, COLORREF c, UniqueGdipBrush& made) -> GpBrush* {
        if (brush && !ownColour) return brush;
        made.reset(Gdip::CreateSolidFill(argb(st.alpha, c)));
        return made.get();
    };
    // Takes left, top, right and bottom. GDI+ gets a width and height and relies on a GdipClip set
    // by the caller. GDI cuts only the horizontal extent to `clip`.
    auto fill = [&](bool ownColour, COLORREF c, int l, int tp, int r, int b) {
        if (st.gdip) {
            UniqueGdipBrush made;
            Gdip::FillRectangleI(st.graphics, gdipBrush(ownColour, c, made), l, tp, r - l, b - tp);
            return;
        }
        RECT rect{l, tp, r, b};
        if (clip) {
            rect.left = std::max(rect.left, clip->left);
            rect.right = std::min(rect.right, clip->right);
        }
        UniqueBrush solid(CreateSolidBrush(c));
        FillRect(st.hdc, &rect, solid.get());
    };
    if (style.underline) {
        const bool own = style.underlineColor != nullptr;
        // A Color's handle is used as its COLORREF.
        const COLORREF c = own ? static_cast<COLORREF>(style.underlineColor->handle) : color;
        switch (style.underlineStyle) {
        // One band `t` pixels thick, starting at `top`.
        case KIT::UNDERLINE_SINGLE: fill(own, c, left, top, left + w, top + t); break;
        case KIT::UNDERLINE_DOUBLE:
            // A second band two thicknesses below the first: with t = 1, rows top and top + 2.
            fill(own, c, left, top, left + w, top + t);
            fill(own, c, left, top + 2 * t, left + w, top + 3 * t);
            break;
        case KIT::UNDERLINE_ERROR:
        case KIT::UNDERLINE_SQUIGGLE: {
            // Keeps the three-pixel band inside the line. Bottom 20 and top 18 give min(17, 17) =
            // 17, so the zig-zag covers rows 17 to 19.
            const int squiggleTop = std::min(lineBottom - 3, top - 1);
            // Adjacent runs with the same underline continue one zig-zag.
            size_t first = index;
            while (first > 0 && line[first - 1]->style && line[first - 1]->style->hasSameUnderline(run.style.get()))
                --first;
            // The zig-zag's phase is anchored at the group's first run, so the pieces of
            // neighbouring runs line up.
            const int start = x + line[first]->x;
            // One pixel wider than the run, so the zig-zag's last point is not cut off.
            RECT band{left, squiggleTop, left + w + 1, squiggleTop + 3};
            // Only the part of the zig-zag that shows is worked out, from the
            // last whole period before it, so a run far wider than the
            // context costs what the context shows.
            const int64_t shownLeft = std::max<int64_t>(band.left, st.clip.x);
            const int64_t shownRight = std::min<int64_t>(band.right, int64_t{st.clip.x} + st.clip.width);
            if (shownLeft >= shownRight) break;
            constexpr int64_t SQUIGGLE_PERIOD = 4;  // twice its height of 2
            // Rounds down to a whole period from `start`. With start 0 and 1003 showing first,
            // `from` is 1000. `to` reaches one period past what shows, so the edge is covered.
            const int64_t from = start + (std::max<int64_t>(0, shownLeft - start) / SQUIGGLE_PERIOD) * SQUIGGLE_PERIOD;
            const int64_t to = std::min<int64_t>(left + w, shownRight + SQUIGGLE_PERIOD);
            std::vector<int> p =
                computeSquigglePoints(static_cast<int>(from), squiggleTop, static_cast<int>(to), squiggleTop + 2);
            // Fewer than two points draw no line.
            if (p.size() < 4) break;
            std::vector<POINT> pts(p.size() / 2);
            for (size_t k = 0; k < pts.size(); ++k) pts[k] = POINT{p[2 * k], p[2 * k + 1]};
            if (st.gdip) {
                // A given clip already holds the graphics to the selection.
                std::optional<GdipClip> clipBand;
                // With a selection clip the caller's GdipClip already limits drawing. Otherwise
                // the band clips the zig-zag's end point that runs past `right`.
                if (!clip) clipBand.emplace(st.graphics, band, GDIP_COMBINE_INTERSECT);
                UniqueGdipBrush made;
                UniqueGdipPen pen(Gdip::CreatePen2(gdipBrush(own, c, made), 1.0f));
                std::vector<internal::gdip::GpPoint> gp(pts.size());
                for (size_t k = 0; k < pts.size(); ++k) gp[k] = {pts[k].x, pts[k].y};
                Gdip::DrawLinesI(st.graphics, pen.get(), gp.data(), static_cast<int>(gp.size()));
            } else {
                // The saved context takes back the clip and the selected pen when the block ends.
                internal::win32::SavedDC saved(st.hdc);
                const RECT& r = clip ? *clip : band;
                IntersectClipRect(st.hdc, r.left, r.top, r.right, r.bottom);
                UniquePen pen(CreatePen(PS_SOLID, 1, c));
                internal::win32::Selection sel(st.hdc, pen.get());
                Polyline(st.hdc, pts.data(), static_cast<int>(pts.size()));
                // GDI lines leave out their last pixel, so the final point is set on its own.
                SetPixel(st.hdc, pts.back().x, pts.back().y, c);
            }
            break;
        }
        case KIT::UNDERLINE_IME_DOT:
        case KIT::UNDERLINE_IME_DASH: {
            const bool dot = style.underlineStyle == KIT::UNDERLINE_IME_DOT;
            // GDI+ draws the dashed line at the underline position. GDI draws it the run's descent
            // below the baseline and, with a clip, cuts it in x to the selection.
            if (st.gdip) {
                UniqueGdipBrush made;
                UniqueGdipPen pen(Gdip::CreatePen2(gdipBrush(own, c, made), 1.0f));
                Gdip::SetPenDashStyle(pen.get(), dot ? GDIP_DASH_DOT : GDIP_DASH_DASH);
                Gdip::DrawLineI(st.graphics, pen.get(), left, top, left + w, top);
            } else {
                const int yLine = baseline + run.descent;
                int l = left, r = left + w;
                if (clip) {
                    l = std::max(l, static_cast<int>(clip->left));
                    r = std::min(r, static_cast<int>(clip->right));
                }
                UniquePen pen(CreatePen(dot ? PS_DOT : PS_DASH, 1, c));
                internal::win32::Selection sel(st.hdc, pen.get());
                MoveToEx(st.hdc, l, yLine, nullptr);
                LineTo(st.hdc, r, yLine);
            }
            break;
        }
        case KIT::UNDERLINE_IME_THICK:
            // GDI+ fills two thicknesses from `top`, shifted `t` to the left. GDI fills from `t`
            // above `top` to `t` below it.
            if (st.gdip)
                fill(own, c, left - t, top, left - t + w, top + 2 * t);
            else
                fill(own, c, left, top - t, left + w, top + t);
            break;
        default: break;
        }
    }
    if (style.strikeout) {
        // The strikeout takes its own colour when it has one; otherwise the run's colour or the
        // given brush.
        const bool own = style.strikeoutColor != nullptr;
        const COLORREF c = own ? static_cast<COLORREF>(style.strikeoutColor->handle) : color;
        fill(own, c, left, strikeTop, left + w, strikeTop + run.strikeoutThickness);
    }
    if (st.gdip) Gdip::SetPixelOffsetMode(st.graphics, GDIP_PIXEL_OFFSET_HALF);
}

void TextLayout::drawBorder(DrawState& st, int x, int lineTop, int lineHeight, COLORREF color, COLORREF selectionColor,
                            bool fullSelected, RECT& carried, bool& carrying, const RECT* selectionRect,
                            const std::vector<Ref<StyleItem>>& line, size_t index, int selectionStart,
                            int selectionEnd) {
    const StyleItem& run = *line[index];
    // Runs with no style or a border style of 0 draw no border.
    if (!run.style || run.style->borderStyle == 0) return;
    const bool rtl = orientation == KIT::RIGHT_TO_LEFT;
    // A selection rectangle comes only for partly selected runs. `carried` gathers the selection's
    // horizontal extent over a group of runs that share a border; -1 marks an end not yet met.
    if (selectionRect) {
        if (!carrying) {
            carried = RECT{-1, selectionRect->top, -1, selectionRect->bottom};
            carrying = true;
        }
        // In a run whose direction differs from the paragraph's, the selection's start lands on
        // the right. In a left-to-right paragraph, a selection starting inside a right-to-left run
        // sets `carried.right`.
        const bool flip = static_cast<bool>(run.analysis.fRTL) != rtl;
        const int end = run.start + run.length;
        if (run.start <= selectionStart && selectionStart < end)
            (flip ? carried.right : carried.left) = selectionRect->left;
        if (run.start <= selectionEnd && selectionEnd < end)
            (flip ? carried.left : carried.right) = selectionRect->right;
    }
    // Only the group's last run draws, so the group gets one rectangle from its first run's x to
    // this run's right edge.
    if (index + 1 < line.size() && line[index + 1]->style && line[index + 1]->style->hasSameBorder(run.style.get()))
        return;  // one border per group of runs that share it
    size_t first = index;
    while (first > 0 && line[first - 1]->style && line[first - 1]->style->hasSameBorder(run.style.get())) --first;
    const int start = line[first]->x;
    const TextStyle& style = *run.style;
    COLORREF c = color;
    // Colour by priority: the border's own colour, then the style's foreground, then the selection
    // foreground for a fully selected run with nothing carried, then the given colour.
    if (style.borderColor)
        c = static_cast<COLORREF>(style.borderColor->handle);
    else if (style.foreground)
        c = static_cast<COLORREF>(style.foreground->handle);
    else if (fullSelected && !carrying)
        c = selectionColor;
    // In GDI+ a border without a colour of its own takes the brush the
    // glyphs were filled with: the foreground pattern, when there is one.
    GpBrush* givenBrush = nullptr;
    // The full selection's brush, or the GC's foreground brush, which may be a pattern.
    if (st.gdip && !style.borderColor && !style.foreground)
        givenBrush = fullSelected ? st.selectionForegroundBrushGdip.get() : st.foregroundBrush;
    const int penStyle = style.borderStyle == KIT::BORDER_DASH  ? PS_DASH
                         : style.borderStyle == KIT::BORDER_DOT ? PS_DOT
                                                                : PS_SOLID;
    auto drawOnce = [&](COLORREF col, GpBrush* brush) {
        if (st.gdip) {
            UniqueGdipBrush solid;
            if (!brush) {
                solid.reset(Gdip::CreateSolidFill(argb(st.alpha, col)));
                brush = solid.get();
            }
            UniqueGdipPen pen(Gdip::CreatePen2(brush, 1.0f));
            Gdip::SetPenDashStyle(pen.get(), penStyle == PS_DASH  ? GDIP_DASH_DASH
                                             : penStyle == PS_DOT ? GDIP_DASH_DOT
                                                                  : GDIP_DASH_SOLID);
            // The half-pixel shift centres the one-pixel pen on pixel rows; the opposite shift
            // undoes it. The width is one less because GDI+ outlines cover width + 1 pixels. With
            // start 10, run.x 40 and width 20, the width is 49 and pixels x+10 .. x+59 are
            // covered, as GDI's Rectangle covers them below with its right edge x+60 excluded.
            Gdip::TranslateWorldTransform(st.graphics, 0.5f, 0.5f, GDIP_MATRIX_PREPEND);
            Gdip::DrawRectangleI(st.graphics, pen.get(), x + start, lineTop, run.x + run.width - 1 - start,
                                 lineHeight - 1);
            Gdip::TranslateWorldTransform(st.graphics, -0.5f, -0.5f, GDIP_MATRIX_PREPEND);
            return;
        }
        LOGBRUSH lb{BS_SOLID, col, 0};
        // A one-pixel geometric pen in the chosen dash style. The null brush leaves the inside of
        // the rectangle unfilled.
        UniquePen pen(ExtCreatePen(PS_GEOMETRIC | static_cast<DWORD>(penStyle), 1, &lb, 0, nullptr));
        internal::win32::Selection selPen(st.hdc, pen.get());
        internal::win32::Selection selBrush(st.hdc, GetStockObject(NULL_BRUSH));
        ::Rectangle(st.hdc, x + start, lineTop, x + run.x + run.width, lineTop + lineHeight);
    };
    // Only a border without its own colour shows the selection. `carrying` is reset so the next
    // group gathers its own extent.
    const bool partlySelected = !style.borderColor && carrying;
    carrying = false;
    if (!partlySelected) {
        drawOnce(c, givenBrush);
        return;
    }
    // Part of the group is selected: that part is drawn in the selection
    // colour. GDI draws it over the whole border; GDI+ draws each part once,
    // since under alpha one drawing over the other would show.
    if (carried.left == -1) carried.left = 0;
    if (carried.right == -1) carried.right = 0x7FFFF;
    // Each pixel is drawn once: the normal colour outside the selected extent, then the selection
    // brush inside it.
    if (st.gdip) {
        {
            GdipClip outside(st.graphics, carried, GDIP_COMBINE_EXCLUDE);
            drawOnce(c, givenBrush);
        }
        GdipClip inside(st.graphics, carried, GDIP_COMBINE_INTERSECT);
        drawOnce(selectionColor, st.selectionForegroundBrushGdip.get());
        return;
    }
    // The whole border first, then the selected part over it, only when that part's colour
    // differs.
    drawOnce(c, nullptr);
    if (selectionColor != c) {
        internal::win32::SavedDC saved(st.hdc);
        IntersectClipRect(st.hdc, carried.left, carried.top, carried.right, carried.bottom);
        drawOnce(selectionColor, nullptr);
    }
}

void TextLayout::drawWithFlags(GC* gc, int x, int y, int selectionStart, int selectionEnd, Color* selectionForeground,
                               Color* selectionBackground, int flags) {
    // Raises an error once the layout is disposed.
    checkLayout();
    if (!gc) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (gc->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if ((selectionForeground && selectionForeground->isDisposed()) ||
        (selectionBackground && selectionBackground->isDisposed()))
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // Builds the runs and lines if they do not exist, measuring with the GC.
    computeRuns(gc);
    // Empty text paints nothing unless flags ask for line-end selection.
    if (text.empty() && flags == 0) return;
    // Its destructor puts the device context back even when an error is raised part way through.
    DrawState st;
    st.flags = flags;
    beginDraw(gc, st);
    prepareSelection(st, selectionStart, selectionEnd, selectionForeground, selectionBackground);
    // Transparent mode keeps text output from filling cell backgrounds; run backgrounds and
    // selections are painted on their own before the glyphs.
    SetBkMode(st.hdc, internal::win32::OS::TRANSPARENT);
    const int lines = static_cast<int>(runs.size());
    for (int line = 0; line < lines; ++line) {
        const size_t l = static_cast<size_t>(line);
        const auto& lineRuns = runs[l];
        // In 64 bits: a layout drawn far off the drawable (x or y near the
        // end of int) has lines that show nothing; those are passed over, so
        // every position worked out below lies near the clip.
        const int64_t lineX = int64_t{x} + getLineIndent(line);
        const int64_t drawY = int64_t{y} + lineY[l];
        const int lineHeight = lineHeightOf(l);
        // Lines wholly above or below the clip, or starting right of it, are passed over.
        if (drawY >= int64_t{st.clip.y} + st.clip.height || drawY + lineHeight <= st.clip.y) continue;
        if (int64_t{st.clip.x} + st.clip.width < lineX) continue;
        // The baseline starts at the used ascent (0 when negative) and the underline position at
        // 0; the loop below widens both from the runs.
        DrawLine frame{lineRuns,
                       static_cast<int>(std::max<int64_t>(lineX, INT_MIN)),
                       static_cast<int>(drawY),
                       lineHeight,
                       std::max(0, usedAscent()),
                       0};
        // Comes before the next test: the end-of-line selection lies right of the line and can
        // show even when the line's text ends left of the clip.
        drawLineEndSelection(st, line, frame);
        // The line's text ends left of the clip.
        if (lineX + lineWidth[l] < st.clip.x) continue;
        for (const auto& run : lineRuns) {
            frame.baseline = std::max(frame.baseline, run->ascent);
            frame.underlinePos = std::min(frame.underlinePos, run->underlinePos);
        }
        // Backgrounds go first for the whole line, so no fill covers glyphs already drawn.
        drawLineBackgrounds(st, frame);
        drawLineRuns(st, x, frame);
    }
}

// Chooses GDI or GDI+ for this call and readies the device context: GDI+
// paints alpha, patterns and transforms GDI cannot mirror; otherwise GDI+'s
// transform and clip are carried over to its device context.
void TextLayout::beginDraw(GC* gc, DrawState& st) {
    Ref<GCData> data = gc->getGCData();
    st.hdc = gc->handle;
    st.clip = gc->getClipping();
    st.graphics = data->gdipGraphics.get();
    st.alpha = data->alpha;
    st.foreground = static_cast<COLORREF>(data->foreground.value());
    // GDI+ paints when the GC has GDI+ graphics and either an alpha below 255 or a foreground
    // pattern.
    st.gdip = st.graphics && (st.alpha != 255 || data->foregroundPattern);
    st.mirrored = (data->style & KIT::MIRRORED) != 0;
    bool haveXform = false;
    XFORM xform{};
    internal::win32::UniqueRegion clipRgn;
    if (st.graphics && !st.gdip) {
        // Without a matrix the transform cannot be read, so the call raises an error.
        UniqueGdipMatrix matrix(Gdip::CreateMatrix2(1, 0, 0, 1, 0, 0));
        if (!matrix) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        Gdip::GetWorldTransform(st.graphics, matrix.get());
        {
            // Multiplying by the inverse of the GC's createIdentityTransform leaves only the
            // transform set on top of it.
            UniqueGdipMatrix identity(gc->createIdentityTransform());
            Gdip::InvertMatrix(identity.get());
            Gdip::MultiplyMatrix(matrix.get(), identity.get(), GDIP_MATRIX_APPEND);
        }
        if (!Gdip::IsMatrixIdentity(matrix.get())) {
            float e[6] = {};
            Gdip::GetMatrixElements(matrix.get(), e);
            xform = XFORM{e[0], e[1], e[2], e[3], e[4], e[5]};
            haveXform = true;
        }
        // A mirrored GC with its own transform switches to GDI+ paths.
        if (st.mirrored && haveXform) {
            st.gdip = true;
        } else {
            // The clip is read with pixel offset none and turned into a GDI region, unless it is
            // infinite; half is set again afterwards.
            Gdip::SetPixelOffsetMode(st.graphics, GDIP_PIXEL_OFFSET_NONE);
            UniqueGdipRegion region(Gdip::CreateRegion());
            Gdip::GetClip(st.graphics, region.get());
            if (!Gdip::IsInfiniteRegion(region.get(), st.graphics))
                clipRgn.reset(Gdip::GetRegionHRgn(region.get(), st.graphics));
            Gdip::SetPixelOffsetMode(st.graphics, GDIP_PIXEL_OFFSET_HALF);
            // GDI draws on the graphics' borrowed device context; DrawState's destructor gives it
            // back.
            st.hdc = Gdip::GetDC(st.graphics);
            st.borrowedDc = true;
        }
    }
    if (st.gdip) {
        // Brings the GC's foreground brush up to date before it is taken.
        gc->syncAttributes(GC::FG_COLOR);
        st.foregroundBrush = gc->getForegroundBrush();
        return;
    }
    // Everything changed below is undone by DrawState's restore.
    st.savedDc = SaveDC(st.hdc);
    // A right-to-left layout mirrors GDI output in a mirrored GC.
    if (st.mirrored) SetLayout(st.hdc, GetLayout(st.hdc) | LAYOUT_RTL);
    if (haveXform) {
        // The world transform takes effect only in advanced graphics mode.
        SetGraphicsMode(st.hdc, GM_ADVANCED);
        SetWorldTransform(st.hdc, &xform);
    }
    // SelectClipRgn keeps a copy, so `clipRgn` is freed when this method ends.
    if (clipRgn) SelectClipRgn(st.hdc, clipRgn.get());
}

// The selection's colours (the system's list selection colours unless
// given) and brushes, its ends clamped to the text and moved into the text
// with segments.
void TextLayout::prepareSelection(DrawState& st, int selectionStart, int selectionEnd, Color* selectionForeground,
                                  Color* selectionBackground) {
    // A selection needs both ends set (not -1) and start ≤ end.
    st.hasSelection = selectionStart <= selectionEnd && selectionStart != -1 && selectionEnd != -1;
    st.selectionStart = selectionStart;
    st.selectionEnd = selectionEnd;
    // Colours and brushes are made only for a selection or for last-line selection.
    if (!st.hasSelection && !(st.flags & KIT::LAST_LINE_SELECTION)) return;
    const int last = std::max(0, static_cast<int>(text.size()) - 1);
    Ref<Device> dev = device();
    st.selectionForeground =
        static_cast<COLORREF>(selectionForeground ? selectionForeground->handle
                                                  : dev->getSystemColor(KIT::COLOR_LIST_SELECTION_TEXT)->handle);
    const COLORREF background = static_cast<COLORREF>(
        selectionBackground ? selectionBackground->handle : dev->getSystemColor(KIT::COLOR_LIST_SELECTION)->handle);
    // Clamped into 0 .. length - 1, then moved into the segments text. With 5 bytes of text, 3 ..
    // 10 becomes 3 .. 4 before translation.
    st.selectionStart = translateOffset(std::clamp(selectionStart, 0, last));
    st.selectionEnd = translateOffset(std::clamp(selectionEnd, 0, last));
    if (st.gdip) {
        st.selectionBrushGdip.reset(Gdip::CreateSolidFill(argb(st.alpha, background)));
        st.selectionForegroundBrushGdip.reset(Gdip::CreateSolidFill(argb(st.alpha, st.selectionForeground)));
    } else {
        st.selectionBrush.reset(CreateSolidBrush(background));
    }
}

// With selection flags, a selection that runs past a line's end is shown
// beyond it: to the right edge with full selection, else a third of the
// line's height.
void TextLayout::drawLineEndSelection(DrawState& st, int line, const DrawLine& frame) {
    // Line-end selection needs flags, and either a selection or last-line selection.
    if (st.flags == 0 || !(st.hasSelection || (st.flags & KIT::LAST_LINE_SELECTION))) return;
    const int lines = static_cast<int>(runs.size());
    bool extent = false;
    // The last line always extends with last-line selection.
    if (line == lines - 1 && (st.flags & KIT::LAST_LINE_SELECTION)) {
        extent = true;
    } else if (st.hasSelection && !frame.runs.empty()) {
        // Without a selection its clamped ends (0, 0) select nothing.
        const StyleItem& end = *frame.runs.back();
        // A line ended by a hard break extends when the selection covers the break's offset.
        if (end.lineBreak && !end.softBreak) {
            extent = st.selectionStart <= end.start && end.start <= st.selectionEnd;
        } else {
            // Otherwise the line's last code point must lie inside the selection with more
            // selected after it, and only with full selection.
            const int endOffset = stepCodePoint(segmentsText, end.start + end.length, -1);
            extent = st.selectionStart <= endOffset && endOffset < st.selectionEnd && (st.flags & KIT::FULL_SELECTION);
        }
    }
    if (!extent) return;
    // Full selection reaches far right; otherwise a third of the height: 5 pixels for a 15-pixel
    // line.
    const int width = (st.flags & KIT::FULL_SELECTION) ? FULL_SELECTION_WIDTH : frame.height / 3;
    st.fillSelection(frame.x + lineWidth[static_cast<size_t>(line)], frame.y, width, frame.height);
}

int TextLayout::runLastOffset(const StyleItem& run) const {
    // Steps back one code point from the run's end: a run at 4 of length 3 holding one 3-byte
    // character gives 4.
    return stepCodePoint(segmentsText, run.start + run.length, -1);
}

// The part of `run` (drawn at `drawX`) inside the selection.
RECT TextLayout::selectionSpan(const DrawState& st, const DrawLine& frame, const StyleItem& run, int drawX) const {
    // The selection cut to the run, in segments text offsets.
    const int a = std::max(st.selectionStart, run.start);
    const int b = std::min(st.selectionEnd, runLastOffset(run));
    // Turned into UTF-16 positions from the run's start, as cpToX takes them.
    const int pa = narrowToWide[static_cast<size_t>(a)] - narrowToWide[static_cast<size_t>(run.start)];
    const int pb = narrowToWide[static_cast<size_t>(b)] - narrowToWide[static_cast<size_t>(run.start)];
    // The leading edge of the first character to the trailing edge of the last one.
    int x1 = drawX + cpToX(run, pa, false), x2 = drawX + cpToX(run, pb, true);
    // In right-to-left runs the leading edge lies to the right, so the ends are swapped.
    if (x1 > x2) std::swap(x1, x2);
    return RECT{x1, frame.y, x2, frame.y + frame.height};
}

// Run backgrounds and selection fills, before any glyph so that no fill
// covers a neighbour's overhanging glyph.
void TextLayout::drawLineBackgrounds(DrawState& st, const DrawLine& frame) {
    int drawX = frame.x;
    for (const auto& runRef : frame.runs) {
        const StyleItem& run = *runRef;
        // Empty runs are passed over.
        if (run.length == 0) continue;
        // Runs further right cannot show.
        if (drawX > st.clip.x + st.clip.width) break;
        // Runs ending left of the clip, and hard breaks, paint no background.
        if (drawX + run.width >= st.clip.x && !(run.lineBreak && !run.softBreak)) {
            const int end = runLastOffset(run);
            // A run wholly inside the selection is filled across its whole width; otherwise its
            // background comes first, then the selected part over it.
            if (st.hasSelection && st.selectionStart <= run.start && end <= st.selectionEnd) {
                st.fillSelection(drawX, frame.y, run.width, frame.height);
            } else {
                if (run.style && run.style->background) {
                    const COLORREF bg = static_cast<COLORREF>(run.style->background->handle);
                    if (st.gdip) {
                        UniqueGdipBrush b(Gdip::CreateSolidFill(argb(st.alpha, bg)));
                        Gdip::FillRectangleI(st.graphics, b.get(), drawX, frame.y, run.width, frame.height);
                    } else {
                        UniqueBrush b(CreateSolidBrush(bg));
                        st.fillRect(nullptr, b.get(), drawX, frame.y, run.width, frame.height);
                    }
                }
                if (st.hasSelection && st.selectionStart <= end && run.start <= st.selectionEnd) {
                    const RECT r = selectionSpan(st, frame, run, drawX);
                    st.fillSelection(r.left, r.top, r.right - r.left, r.bottom - r.top);
                }
            }
        }
        drawX += run.width;
    }
}

// Glyphs, underlines, strikeouts and borders of each run on the line.
void TextLayout::drawLineRuns(DrawState& st, int x, const DrawLine& frame) {
    int drawX = frame.x;
    RECT carried{};
    bool carrying = false;
    for (size_t index = 0; index < frame.runs.size(); ++index) {
        const StyleItem& run = *frame.runs[index];
        if (run.length == 0) continue;
        if (drawX > st.clip.x + st.clip.width) break;
        const bool hardBreak = run.lineBreak && !run.softBreak;
        if (drawX + run.width >= st.clip.x && !hardBreak) {
            const int end = runLastOffset(run);
            RunPaint paint;
            // Full selection covers the run from its start to its last code point; partial
            // selection overlaps it only.
            paint.fullSelected = st.hasSelection && run.start >= st.selectionStart && st.selectionEnd >= end;
            paint.partialSelected =
                st.hasSelection && !paint.fullSelected && st.selectionStart <= end && run.start <= st.selectionEnd;
            if (paint.partialSelected) paint.selection = selectionSpan(st, frame, run, drawX);
            // Colour by priority: selection foreground, then the style's foreground, then the
            // GC's.
            paint.color = paint.fullSelected                     ? st.selectionForeground
                          : (run.style && run.style->foreground) ? static_cast<COLORREF>(run.style->foreground->handle)
                                                                 : st.foreground;
            // Tabs, runs with glyph metrics and runs without glyphs draw only decorations.
            if (!run.tab && !(run.style && run.style->metrics) && run.glyphCount > 0) {
                // The run's font stays selected while its glyphs draw.
                internal::win32::Selection font(st.hdc, getItemFont(run));
                if (st.gdip)
                    drawRunAsPath(st, x, frame, index, drawX, paint);
                else
                    drawRunWithGdi(st, x, frame, index, drawX, paint);
            } else {
                // Without glyphs the decorations still take the brush the glyphs would have.
                GpBrush* brush = nullptr;
                if (st.gdip && paint.fullSelected)
                    brush = st.selectionForegroundBrushGdip.get();
                else if (st.gdip && !(run.style && run.style->foreground))
                    brush = st.foregroundBrush;
                drawUnderlineStrikeout(st, x, frame.y + frame.baseline, frame.underlinePos, frame.y + frame.height,
                                       frame.runs, index, paint.color, nullptr, brush);
            }
            // Borders come after the glyphs and see each run in order, so a group's selected
            // extent is carried to its last run.
            drawBorder(st, x, frame.y, frame.height, paint.color, st.selectionForeground, paint.fullSelected, carried,
                       carrying, paint.partialSelected ? &paint.selection : nullptr, frame.runs, index,
                       st.selectionStart, st.selectionEnd);
        }
        drawX += run.width;
    }
}

void TextLayout::drawRunWithGdi(DrawState& st, int x, const DrawLine& frame, size_t index, int drawX,
                                const RunPaint& paint) {
    const StyleItem& run = *frame.runs[index];
    // In a right-to-left paragraph the glyphs are drawn one pixel further left.
    const int rtlShift = orientation == KIT::RIGHT_TO_LEFT ? -1 : 0;
    // The run's top, so its baseline meets the line's. A line baseline of 15 with a run ascent of
    // 12 puts the run 3 below the line's top.
    const int runY = frame.y + frame.baseline - run.ascent;
    const int* justified = run.justify.empty() ? nullptr : run.justify.data();
    auto textOut = [&](UINT options, const RECT* r) {
        // The run is const here, but ScriptTextOut takes the script cache as in-out.
        ScriptTextOut(st.hdc, const_cast<SCRIPT_CACHE*>(&run.psc), drawX + rtlShift, runY, options, r, &run.analysis,
                      nullptr, 0, run.glyphs.data(), run.glyphCount, run.advances.data(), justified,
                      run.goffsets.data());
    };
    SetTextColor(st.hdc, paint.color);
    textOut(0, nullptr);
    drawUnderlineStrikeout(st, x, frame.y + frame.baseline, frame.underlinePos, frame.y + frame.height, frame.runs,
                           index, paint.color, nullptr);
    // The selected part is drawn again in the selection colour, clipped to it, only when the
    // colour differs.
    if (paint.partialSelected && st.selectionForeground != paint.color) {
        SetTextColor(st.hdc, st.selectionForeground);
        textOut(ETO_CLIPPED, &paint.selection);
        drawUnderlineStrikeout(st, x, frame.y + frame.baseline, frame.underlinePos, frame.y + frame.height, frame.runs,
                               index, st.selectionForeground, &paint.selection);
    }
}

namespace {

// A GDI path's point types in GDI+'s encoding.
BYTE gdipPathPointType(BYTE gdiType) {
    constexpr BYTE GDIP_PATH_START = 0, GDIP_PATH_LINE = 1, GDIP_PATH_BEZIER = 3;
    constexpr BYTE GDIP_PATH_CLOSE_SUBPATH = 0x80;
    BYTE type = GDIP_PATH_START;
    // The close flag is taken off first. A move, or any other type, starts a new figure.
    switch (gdiType & ~PT_CLOSEFIGURE) {
    case PT_LINETO: type = GDIP_PATH_LINE; break;
    case PT_BEZIERTO: type = GDIP_PATH_BEZIER; break;
    default: break;
    }
    // GDI's close flag becomes GDI+'s close-subpath bit on the same point.
    if (gdiType & PT_CLOSEFIGURE) type |= GDIP_PATH_CLOSE_SUBPATH;
    return type;
}

}  // namespace

// GDI+ has no glyph drawing that takes shaped glyphs: the run's outlines
// are recorded as a GDI path and filled as a GDI+ path.
void TextLayout::drawRunAsPath(DrawState& st, int x, const DrawLine& frame, size_t index, int drawX,
                               const RunPaint& paint) {
    const StyleItem& run = *frame.runs[index];
    const int runY = frame.y + frame.baseline - run.ascent;
    const int* justified = run.justify.empty() ? nullptr : run.justify.data();
    // Between BeginPath and EndPath, ScriptTextOut records the glyph outlines instead of painting
    // them.
    BeginPath(st.hdc);
    ScriptTextOut(st.hdc, const_cast<SCRIPT_CACHE*>(&run.psc), drawX, runY, 0, nullptr, &run.analysis, nullptr, 0,
                  run.glyphs.data(), run.glyphCount, run.advances.data(), justified, run.goffsets.data());
    EndPath(st.hdc);
    // With no buffers GetPath returns the point count; a count of 0 or less makes no path.
    const int count = GetPath(st.hdc, nullptr, nullptr, 0);
    // Spaces have no outline: nothing to fill, but their decorations still
    // draw. GDI+ makes no path of no points.
    UniqueGdipPath path;
    if (count > 0) {
        std::vector<POINT> points(static_cast<size_t>(count));
        std::vector<BYTE> types(points.size());
        GetPath(st.hdc, points.data(), types.data(), count);
        std::vector<internal::gdip::GpPoint> gp(points.size());
        for (size_t k = 0; k < points.size(); ++k) {
            gp[k] = {points[k].x, points[k].y};
            types[k] = gdipPathPointType(types[k]);
        }
        path.reset(Gdip::CreatePath2I(gp.data(), types.data(), count, 0));
        // A path that could not be made raises an error.
        if (!path) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    }
    UniqueGdipBrush runBrush;
    // Brush by priority: full selection, then the style's foreground as a solid brush, then the
    // GC's foreground brush.
    GpBrush* brush = paint.fullSelected ? st.selectionForegroundBrushGdip.get() : nullptr;
    if (!brush && run.style && run.style->foreground) {
        runBrush.reset(Gdip::CreateSolidFill(argb(st.alpha, static_cast<COLORREF>(run.style->foreground->handle))));
        brush = runBrush.get();
    }
    if (!brush) brush = st.foregroundBrush;
    auto fillGlyphs = [&](GpBrush* b) {
        if (!path) return;
        // The smoothing mode is read here and set back after the fill.
        const int smoothing = Gdip::GetSmoothingMode(st.graphics);
        const int hint = Gdip::GetTextRenderingHint(st.graphics);
        // Text hinted to whole pixels is filled without anti-aliasing.
        const bool pixelHinted = hint == GDIP_TEXT_HINT_SINGLE_BIT_FITTED || hint == GDIP_TEXT_HINT_SINGLE_BIT;
        Gdip::SetSmoothingMode(st.graphics, pixelHinted ? GDIP_SMOOTHING_NONE : GDIP_SMOOTHING_ANTIALIAS);
        UINT mirrorState = 0;
        if (st.mirrored) {
            // Glyphs read normally in a mirrored context.
            mirrorState = Gdip::SaveGraphics(st.graphics);
            Gdip::ScaleWorldTransform(st.graphics, -1, 1, GDIP_MATRIX_PREPEND);
            // Mirrors x about the run's centre: x becomes 2 * drawX + width - x. With drawX 100
            // and width 40, 100 goes to 140 and 140 to 100.
            Gdip::TranslateWorldTransform(st.graphics, static_cast<float>(-2 * drawX - run.width), 0,
                                          GDIP_MATRIX_PREPEND);
        }
        Gdip::FillPath(st.graphics, b, path.get());
        if (st.mirrored) Gdip::RestoreGraphics(st.graphics, mirrorState);
        Gdip::SetSmoothingMode(st.graphics, smoothing);
    };
    const int baseline = frame.y + frame.baseline;
    const int bottom = frame.y + frame.height;
    // A run not partly selected is drawn once with its own brush.
    if (!paint.partialSelected) {
        fillGlyphs(brush);
        drawUnderlineStrikeout(st, x, baseline, frame.underlinePos, bottom, frame.runs, index, paint.color, nullptr,
                               brush);
        return;
    }
    // Glyphs and decorations in the run's colour outside the selection, in
    // the selection colour inside it.
    {
        // The outside clip ends with this block, before the inside clip is made, so the two saved
        // states are restored in order.
        GdipClip outside(st.graphics, paint.selection, GDIP_COMBINE_EXCLUDE);
        fillGlyphs(brush);
        drawUnderlineStrikeout(st, x, baseline, frame.underlinePos, bottom, frame.runs, index, paint.color, nullptr,
                               brush);
    }
    GdipClip inside(st.graphics, paint.selection, GDIP_COMBINE_INTERSECT);
    fillGlyphs(st.selectionForegroundBrushGdip.get());
    drawUnderlineStrikeout(st, x, baseline, frame.underlinePos, bottom, frame.runs, index, st.selectionForeground,
                           &paint.selection, st.selectionForegroundBrushGdip.get());
}

}  // namespace kit::graphics
