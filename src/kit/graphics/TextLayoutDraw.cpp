// Text layout: drawing through a graphics context, in GDI or, for alpha,
// patterns and mirrored transforms, as GDI+ paths of the glyph outlines.
#include <algorithm>
#include <optional>

#include "kit/graphics/Device.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/TextLayout.h"
#include "kit/internal/Compatibility.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"
#include "kit/internal/win32/Handles.h"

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

constexpr int GDIP_COMBINE_INTERSECT = 1;
constexpr int GDIP_COMBINE_EXCLUDE = 4;
constexpr int GDIP_PIXEL_OFFSET_NONE = 3;
constexpr int GDIP_PIXEL_OFFSET_HALF = 4;
constexpr int GDIP_MATRIX_PREPEND = 0;
constexpr int GDIP_MATRIX_APPEND = 1;
constexpr int GDIP_DASH_SOLID = 0, GDIP_DASH_DASH = 1, GDIP_DASH_DOT = 2;
// Extends a selection that reaches a line's end to the right edge.
constexpr int FULL_SELECTION_WIDTH = 0x6FFFFFF;

internal::gdip::ARGB argb(int alpha, COLORREF c) {
    return (static_cast<internal::gdip::ARGB>(alpha & 0xFF) << 24) | (GetRValue(c) << 16) |
           (GetGValue(c) << 8) | GetBValue(c);
}

// A clip rectangle for GDI+: the graphics' clip intersected with it, the
// state restored when this goes.
// A one-pixel GDI+ pen of one colour, with the brush it is made from.
struct SolidGdipPen {
    explicit SolidGdipPen(uint32_t argb)
        : brush(Gdip::CreateSolidFill(argb)), pen(Gdip::CreatePen2(brush.get(), 1.0f)) {}
    UniqueGdipBrush brush;
    UniqueGdipPen pen;
};

class GdipClip {
public:
    GdipClip(GpGraphics* graphics, const RECT& r, int mode) : graphics_(graphics) {
        state_ = Gdip::SaveGraphics(graphics);
        HRGN rgn = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        Gdip::SetClipHrgn(graphics, rgn, mode);
        DeleteObject(rgn);
    }
    ~GdipClip() { Gdip::RestoreGraphics(graphics_, state_); }
    GdipClip(const GdipClip&) = delete;
    GdipClip& operator=(const GdipClip&) = delete;

private:
    GpGraphics* graphics_;
    UINT state_;
};

}  // namespace

struct TextLayout::DrawState {
    bool gdip = false;
    HDC hdc = nullptr;
    GpGraphics* graphics = nullptr;
    int alpha = 255;
};

std::vector<int> TextLayout::computeSquigglePoints(int left, int top, int right, int bottom) {
    const int height = bottom - top;
    const int period = 2 * height;
    if (period <= 0) return {};
    int peaks = internal::Compatibility::ceil(right - left, period);
    if (peaks == 0 && right - left > 2) peaks = 1;
    const int length = 4 * peaks + 2;
    if (length < 0) return {};
    std::vector<int> points(static_cast<size_t>(length));
    for (int i = 0; i < peaks; ++i) {
        const size_t k = static_cast<size_t>(i) * 4;
        points[k] = left + period * i;
        points[k + 1] = bottom;
        points[k + 2] = points[k] + period / 2;
        points[k + 3] = top;
    }
    points[static_cast<size_t>(length) - 2] = left + period * peaks;
    points[static_cast<size_t>(length) - 1] = bottom;
    return points;
}

void TextLayout::draw(GC* gc, int x, int y) {
    drawWithFlags(gc, x, y, -1, -1, nullptr, nullptr, 0);
}

void TextLayout::drawWithSelection(GC* gc, int x, int y, int selectionStart, int selectionEnd,
                                   Color* selectionForeground, Color* selectionBackground) {
    drawWithFlags(gc, x, y, selectionStart, selectionEnd, selectionForeground,
                  selectionBackground, 0);
}

void TextLayout::drawUnderlineStrikeout(DrawState& st, int x, int baseline, int lineUnderlinePos,
                                        int lineBottom, const std::vector<Ref<StyleItem>>& line,
                                        size_t index, COLORREF color, const RECT* clip) {
    const StyleItem& run = *line[index];
    if (!run.style || (!run.style->underline && !run.style->strikeout)) return;
    const TextStyle& style = *run.style;
    const int left = x + run.x;
    const int top = baseline - lineUnderlinePos;
    const int strikeTop = baseline - run.strikeoutPos;
    const int t = run.underlineThickness;
    const int w = run.width;
    if (st.gdip) Gdip::SetPixelOffsetMode(st.graphics, GDIP_PIXEL_OFFSET_NONE);
    auto fill = [&](COLORREF c, int l, int tp, int r, int b) {
        if (st.gdip) {
            UniqueGdipBrush brush(Gdip::CreateSolidFill(argb(st.alpha, c)));
            Gdip::FillRectangleI(st.graphics, brush.get(), l, tp, r - l, b - tp);
            return;
        }
        RECT rect{l, tp, r, b};
        if (clip) {
            rect.left = std::max(rect.left, clip->left);
            rect.right = std::min(rect.right, clip->right);
        }
        UniqueBrush brush(CreateSolidBrush(c));
        FillRect(st.hdc, &rect, brush.get());
    };
    if (style.underline) {
        const COLORREF c = style.underlineColor ? static_cast<COLORREF>(style.underlineColor->handle) : color;
        switch (style.underlineStyle) {
        case KIT::UNDERLINE_SINGLE:
            fill(c, left, top, left + w, top + t);
            break;
        case KIT::UNDERLINE_DOUBLE:
            fill(c, left, top, left + w, top + t);
            fill(c, left, top + 2 * t, left + w, top + 3 * t);
            break;
        case KIT::UNDERLINE_ERROR:
        case KIT::UNDERLINE_SQUIGGLE: {
            const int squiggleTop = std::min(lineBottom - 3, top - 1);
            // Adjacent runs with the same underline continue one zig-zag.
            size_t first = index;
            while (first > 0 && line[first - 1]->style &&
                   line[first - 1]->style->hasSameUnderline(run.style.get()))
                --first;
            const int start = x + line[first]->x;
            std::vector<int> p = computeSquigglePoints(start, squiggleTop, left + w, squiggleTop + 2);
            if (p.size() < 4) break;
            std::vector<POINT> pts(p.size() / 2);
            for (size_t k = 0; k < pts.size(); ++k) pts[k] = POINT{p[2 * k], p[2 * k + 1]};
            RECT band{left, squiggleTop, left + w + 1, squiggleTop + 3};
            if (st.gdip) {
                // A given clip already holds the graphics to the selection.
                std::optional<GdipClip> clipBand;
                if (!clip) clipBand.emplace(st.graphics, band, GDIP_COMBINE_INTERSECT);
                SolidGdipPen pen(argb(st.alpha, c));
                std::vector<internal::gdip::GpPoint> gp(pts.size());
                for (size_t k = 0; k < pts.size(); ++k) gp[k] = {pts[k].x, pts[k].y};
                Gdip::DrawLinesI(st.graphics, pen.pen.get(), gp.data(), static_cast<int>(gp.size()));
            } else {
                internal::win32::SavedDC saved(st.hdc);
                const RECT& r = clip ? *clip : band;
                IntersectClipRect(st.hdc, r.left, r.top, r.right, r.bottom);
                UniquePen pen(CreatePen(PS_SOLID, 1, c));
                internal::win32::Selection sel(st.hdc, pen.get());
                Polyline(st.hdc, pts.data(), static_cast<int>(pts.size()));
                SetPixel(st.hdc, pts.back().x, pts.back().y, c);
            }
            break;
        }
        case KIT::UNDERLINE_IME_DOT:
        case KIT::UNDERLINE_IME_DASH: {
            const bool dot = style.underlineStyle == KIT::UNDERLINE_IME_DOT;
            if (st.gdip) {
                SolidGdipPen pen(argb(st.alpha, c));
                Gdip::SetPenDashStyle(pen.pen.get(), dot ? GDIP_DASH_DOT : GDIP_DASH_DASH);
                Gdip::DrawLineI(st.graphics, pen.pen.get(), left, top, left + w, top);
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
            if (st.gdip) fill(c, left - t, top, left - t + w, top + 2 * t);
            else fill(c, left, top - t, left + w, top + t);
            break;
        default:
            break;
        }
    }
    if (style.strikeout) {
        const COLORREF c = style.strikeoutColor ? static_cast<COLORREF>(style.strikeoutColor->handle) : color;
        fill(c, left, strikeTop, left + w, strikeTop + run.strikeoutThickness);
    }
    if (st.gdip) Gdip::SetPixelOffsetMode(st.graphics, GDIP_PIXEL_OFFSET_HALF);
}

void TextLayout::drawBorder(DrawState& st, int x, int lineTop, int lineHeight, COLORREF color,
                            COLORREF selectionColor, bool fullSelected, RECT& carried,
                            bool& carrying, const RECT* selectionRect,
                            const std::vector<Ref<StyleItem>>& line, size_t index,
                            int selectionStart, int selectionEnd) {
    const StyleItem& run = *line[index];
    if (!run.style || run.style->borderStyle == 0) return;
    const bool rtl = orientation == KIT::RIGHT_TO_LEFT;
    if (selectionRect) {
        if (!carrying) {
            carried = RECT{-1, selectionRect->top, -1, selectionRect->bottom};
            carrying = true;
        }
        const bool flip = static_cast<bool>(run.analysis.fRTL) != rtl;
        const int end = run.start + run.length;
        if (run.start <= selectionStart && selectionStart < end)
            (flip ? carried.right : carried.left) = selectionRect->left;
        if (run.start <= selectionEnd && selectionEnd < end)
            (flip ? carried.left : carried.right) = selectionRect->right;
    }
    if (index + 1 < line.size() && line[index + 1]->style &&
        line[index + 1]->style->hasSameBorder(run.style.get()))
        return;  // one border per group of runs that share it
    size_t first = index;
    while (first > 0 && line[first - 1]->style &&
           line[first - 1]->style->hasSameBorder(run.style.get()))
        --first;
    const int start = line[first]->x;
    const TextStyle& style = *run.style;
    COLORREF c = color;
    if (style.borderColor) c = static_cast<COLORREF>(style.borderColor->handle);
    else if (style.foreground) c = static_cast<COLORREF>(style.foreground->handle);
    else if (fullSelected && !carrying) c = selectionColor;
    const int penStyle = style.borderStyle == KIT::BORDER_DASH ? PS_DASH
                         : style.borderStyle == KIT::BORDER_DOT ? PS_DOT : PS_SOLID;
    auto drawOnce = [&](COLORREF col) {
        if (st.gdip) {
            SolidGdipPen pen(argb(st.alpha, col));
            Gdip::SetPenDashStyle(pen.pen.get(), penStyle == PS_DASH ? GDIP_DASH_DASH
                                       : penStyle == PS_DOT ? GDIP_DASH_DOT : GDIP_DASH_SOLID);
            Gdip::TranslateWorldTransform(st.graphics, 0.5f, 0.5f, GDIP_MATRIX_PREPEND);
            Gdip::DrawRectangleI(st.graphics, pen.pen.get(), x + start, lineTop,
                                 run.x + run.width - 1 - start, lineHeight - 1);
            Gdip::TranslateWorldTransform(st.graphics, -0.5f, -0.5f, GDIP_MATRIX_PREPEND);
            return;
        }
        LOGBRUSH lb{BS_SOLID, col, 0};
        UniquePen pen(ExtCreatePen(PS_GEOMETRIC | static_cast<DWORD>(penStyle), 1, &lb, 0, nullptr));
        internal::win32::Selection selPen(st.hdc, pen.get());
        internal::win32::Selection selBrush(st.hdc, GetStockObject(NULL_BRUSH));
        ::Rectangle(st.hdc, x + start, lineTop, x + run.x + run.width, lineTop + lineHeight);
    };
    drawOnce(c);
    if (!style.borderColor && carrying) {
        // Part of the group is selected: that part is drawn again in the
        // selection colour.
        if (carried.left == -1) carried.left = 0;
        if (carried.right == -1) carried.right = 0x7FFFF;
        if (selectionColor != c) {
            if (st.gdip) {
                GdipClip limit(st.graphics, carried, GDIP_COMBINE_INTERSECT);
                drawOnce(selectionColor);
            } else {
                internal::win32::SavedDC saved(st.hdc);
                IntersectClipRect(st.hdc, carried.left, carried.top, carried.right, carried.bottom);
                drawOnce(selectionColor);
            }
        }
    }
    carrying = false;
}

void TextLayout::drawWithFlags(GC* gc, int x, int y, int selectionStart, int selectionEnd,
                               Color* selectionForeground, Color* selectionBackground, int flags) {
    checkLayout();
    if (!gc) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (gc->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if ((selectionForeground && selectionForeground->isDisposed()) ||
        (selectionBackground && selectionBackground->isDisposed()))
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    computeRuns(gc);
    const int length = static_cast<int>(text.size());
    if (length == 0 && flags == 0) return;
    Ref<GCData> data = gc->getGCData();
    DrawState st;
    st.hdc = gc->handle;
    const Rectangle clip = gc->getClipping();
    st.graphics = data->gdipGraphics;
    st.alpha = data->alpha;
    const COLORREF foreground = static_cast<COLORREF>(data->foreground);
    st.gdip = st.graphics && (st.alpha != 255 || data->foregroundPattern);
    const bool mirrored = (data->style & KIT::MIRRORED) != 0;
    bool haveXform = false;
    XFORM xform{};
    HRGN clipRgn = nullptr;
    bool fromGdip = false;
    if (st.graphics && !st.gdip) {
        UniqueGdipMatrix matrix(Gdip::CreateMatrix2(1, 0, 0, 1, 0, 0));
        if (!matrix) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        Gdip::GetWorldTransform(st.graphics, matrix.get());
        {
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
        if (mirrored && haveXform) {
            st.gdip = true;
        } else {
            Gdip::SetPixelOffsetMode(st.graphics, GDIP_PIXEL_OFFSET_NONE);
            UniqueGdipRegion region(Gdip::CreateRegion());
            Gdip::GetClip(st.graphics, region.get());
            if (!Gdip::IsInfiniteRegion(region.get(), st.graphics))
                clipRgn = Gdip::GetRegionHRgn(region.get(), st.graphics);
            Gdip::SetPixelOffsetMode(st.graphics, GDIP_PIXEL_OFFSET_HALF);
            st.hdc = Gdip::GetDC(st.graphics);
            fromGdip = true;
        }
    }
    GpBrush* foregroundBrush = nullptr;
    int savedDc = 0;
    if (st.gdip) {
        gc->syncAttributes(GC::FG_COLOR);
        foregroundBrush = gc->getForegroundBrush();
    } else {
        savedDc = SaveDC(st.hdc);
        if (mirrored) SetLayout(st.hdc, GetLayout(st.hdc) | LAYOUT_RTL);
        if (haveXform) {
            SetGraphicsMode(st.hdc, GM_ADVANCED);
            SetWorldTransform(st.hdc, &xform);
        }
        if (clipRgn) {
            SelectClipRgn(st.hdc, clipRgn);
            DeleteObject(clipRgn);
        }
    }
    const bool hasSelection = selectionStart <= selectionEnd && selectionStart != -1 && selectionEnd != -1;
    COLORREF selFg = 0, selBg = 0;
    UniqueGdipBrush selBrushGdip;
    UniqueGdipBrush selFgBrushGdip;
    UniqueBrush selBrush;
    if (hasSelection || (flags & KIT::LAST_LINE_SELECTION)) {
        const int last = std::max(0, length - 1);
        selectionStart = std::clamp(selectionStart, 0, last);
        selectionEnd = std::clamp(selectionEnd, 0, last);
        Ref<Device> dev = device();
        selFg = static_cast<COLORREF>(selectionForeground ? selectionForeground->handle
                      : dev->getSystemColor(KIT::COLOR_LIST_SELECTION_TEXT)->handle);
        selBg = static_cast<COLORREF>(selectionBackground ? selectionBackground->handle
                      : dev->getSystemColor(KIT::COLOR_LIST_SELECTION)->handle);
        selectionStart = translateOffset(selectionStart);
        selectionEnd = translateOffset(selectionEnd);
        if (st.gdip) {
            selBrushGdip.reset(Gdip::CreateSolidFill(argb(st.alpha, selBg)));
            selFgBrushGdip.reset(Gdip::CreateSolidFill(argb(st.alpha, selFg)));
        } else {
            selBrush.reset(CreateSolidBrush(selBg));
        }
    }
    auto fillRect = [&](GpBrush* gdipBrush, HBRUSH gdiBrush, int l, int t, int w, int h) {
        if (st.gdip) {
            Gdip::FillRectangleI(st.graphics, gdipBrush, l, t, w, h);
        } else {
            internal::win32::Selection sel(st.hdc, gdiBrush);
            PatBlt(st.hdc, l, t, w, h, PATCOPY);
        }
    };
    SetBkMode(st.hdc, internal::win32::OS::TRANSPARENT);
    const int rtlShift = orientation == KIT::RIGHT_TO_LEFT ? -1 : 0;
    const int lines = static_cast<int>(runs.size());
    for (int line = 0; line < lines; ++line) {
        const size_t l = static_cast<size_t>(line);
        const auto& lineRuns = runs[l];
        const int lineX = x + getLineIndent(line);
        const int drawY = y + lineY[l];
        const int lineHeight = lineY[l + 1] - lineY[l] - lineSpacing;
        if (flags != 0 && (hasSelection || (flags & KIT::LAST_LINE_SELECTION))) {
            bool extent = false;
            if (line == lines - 1 && (flags & KIT::LAST_LINE_SELECTION)) {
                extent = true;
            } else if (!lineRuns.empty()) {
                const StyleItem& end = *lineRuns.back();
                if (end.lineBreak && !end.softBreak) {
                    extent = selectionStart <= end.start && end.start <= selectionEnd;
                } else {
                    const int endOffset = stepCodePoint(segmentsText, end.start + end.length, -1);
                    extent = selectionStart <= endOffset && endOffset < selectionEnd &&
                             (flags & KIT::FULL_SELECTION);
                }
            }
            if (extent) {
                const int width = (flags & KIT::FULL_SELECTION) ? FULL_SELECTION_WIDTH : lineHeight / 3;
                fillRect(selBrushGdip.get(), selBrush.get(), lineX + lineWidth[l], drawY, width, lineHeight);
            }
        }
        if (clip.x + clip.width < lineX || lineX + lineWidth[l] < clip.x) continue;
        int baseline = std::max(0, ascent);
        int lineUnderlinePos = 0;
        for (const auto& run : lineRuns) {
            baseline = std::max(baseline, run->ascent);
            lineUnderlinePos = std::min(lineUnderlinePos, run->underlinePos);
        }
        auto runLastOffset = [&](const StyleItem& run) {
            return stepCodePoint(segmentsText, run.start + run.length, -1);
        };
        auto selectionSpan = [&](const StyleItem& run, int drawX, RECT& r) {
            const int a = std::max(selectionStart, run.start);
            const int b = std::min(selectionEnd, runLastOffset(run));
            const int pa = narrowToWide[static_cast<size_t>(a)] - narrowToWide[static_cast<size_t>(run.start)];
            const int pb = narrowToWide[static_cast<size_t>(b)] - narrowToWide[static_cast<size_t>(run.start)];
            int x1 = drawX + cpToX(run, pa, false), x2 = drawX + cpToX(run, pb, true);
            if (x1 > x2) std::swap(x1, x2);
            r = RECT{x1, drawY, x2, drawY + lineHeight};
        };
        // Backgrounds.
        int drawX = lineX;
        for (const auto& runRef : lineRuns) {
            const StyleItem& run = *runRef;
            if (run.length == 0) continue;
            if (drawX > clip.x + clip.width) break;
            if (drawX + run.width >= clip.x && !(run.lineBreak && !run.softBreak)) {
                const int end = runLastOffset(run);
                if (hasSelection && selectionStart <= run.start && end <= selectionEnd) {
                    fillRect(selBrushGdip.get(), selBrush.get(), drawX, drawY, run.width, lineHeight);
                } else {
                    if (run.style && run.style->background) {
                        const COLORREF bg = static_cast<COLORREF>(run.style->background->handle);
                        if (st.gdip) {
                            UniqueGdipBrush b(Gdip::CreateSolidFill(argb(st.alpha, bg)));
                            Gdip::FillRectangleI(st.graphics, b.get(), drawX, drawY, run.width, lineHeight);
                        } else {
                            UniqueBrush b(CreateSolidBrush(bg));
                            fillRect(nullptr, b.get(), drawX, drawY, run.width, lineHeight);
                        }
                    }
                    if (hasSelection && selectionStart <= end && run.start <= selectionEnd) {
                        RECT r{};
                        selectionSpan(run, drawX, r);
                        fillRect(selBrushGdip.get(), selBrush.get(), r.left, r.top, r.right - r.left, r.bottom - r.top);
                    }
                }
            }
            drawX += run.width;
        }
        // Glyphs and decorations.
        drawX = lineX;
        RECT carried{};
        bool carrying = false;
        for (size_t index = 0; index < lineRuns.size(); ++index) {
            const StyleItem& run = *lineRuns[index];
            if (run.length == 0) continue;
            if (drawX > clip.x + clip.width) break;
            const bool hardBreak = run.lineBreak && !run.softBreak;
            if (drawX + run.width >= clip.x && !hardBreak) {
                const int end = runLastOffset(run);
                const bool fullSelected = hasSelection && run.start >= selectionStart && selectionEnd >= end;
                const bool partialSelected = hasSelection && !fullSelected &&
                                             selectionStart <= end && run.start <= selectionEnd;
                RECT selRect{};
                if (partialSelected) selectionSpan(run, drawX, selRect);
                const COLORREF runColor =
                    fullSelected ? selFg
                    : (run.style && run.style->foreground) ? static_cast<COLORREF>(run.style->foreground->handle)
                    : foreground;
                if (!run.tab && !(run.style && run.style->metrics) && run.glyphCount > 0) {
                    const int runY = drawY + baseline - run.ascent;
                    const int* justified = run.justify.empty() ? nullptr : run.justify.data();
                    HGDIOBJ oldFont = SelectObject(st.hdc, getItemFont(run));
                    if (!st.gdip) {
                        SetTextColor(st.hdc, runColor);
                        ScriptTextOut(st.hdc, const_cast<SCRIPT_CACHE*>(&run.psc), drawX + rtlShift, runY, 0, nullptr,
                                      &run.analysis, nullptr, 0, run.glyphs.data(), run.glyphCount,
                                      run.advances.data(), justified, run.goffsets.data());
                        drawUnderlineStrikeout(st, x, drawY + baseline, lineUnderlinePos,
                                               drawY + lineHeight, lineRuns, index, runColor, nullptr);
                        if (partialSelected && selFg != runColor) {
                            SetTextColor(st.hdc, selFg);
                            ScriptTextOut(st.hdc, const_cast<SCRIPT_CACHE*>(&run.psc), drawX + rtlShift, runY,
                                          ETO_CLIPPED, &selRect, &run.analysis, nullptr, 0,
                                          run.glyphs.data(), run.glyphCount, run.advances.data(),
                                          justified, run.goffsets.data());
                            drawUnderlineStrikeout(st, x, drawY + baseline, lineUnderlinePos,
                                                   drawY + lineHeight, lineRuns, index, selFg, &selRect);
                        }
                    } else {
                        BeginPath(st.hdc);
                        ScriptTextOut(st.hdc, const_cast<SCRIPT_CACHE*>(&run.psc), drawX, runY, 0, nullptr,
                                      &run.analysis, nullptr, 0, run.glyphs.data(), run.glyphCount,
                                      run.advances.data(), justified, run.goffsets.data());
                        EndPath(st.hdc);
                        const int count = GetPath(st.hdc, nullptr, nullptr, 0);
                        std::vector<POINT> points(static_cast<size_t>(std::max(0, count)));
                        std::vector<BYTE> types(points.size());
                        if (count > 0) GetPath(st.hdc, points.data(), types.data(), count);
                        std::vector<internal::gdip::GpPoint> gp(points.size());
                        for (size_t k = 0; k < points.size(); ++k) {
                            gp[k] = {points[k].x, points[k].y};
                            const BYTE t = types[k];
                            BYTE g = 0;
                            switch (t & ~PT_CLOSEFIGURE) {
                            case PT_LINETO: g = 1; break;
                            case PT_BEZIERTO: g = 3; break;
                            default: g = 0; break;
                            }
                            if (t & PT_CLOSEFIGURE) g |= 0x80;
                            types[k] = g;
                        }
                        UniqueGdipPath path(Gdip::CreatePath2I(gp.data(), types.data(), count > 0 ? count : 0, 0));
                        if (!path) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
                        UniqueGdipBrush runBrush;
                        GpBrush* brush = fullSelected ? selFgBrushGdip.get() : nullptr;
                        if (!brush && run.style && run.style->foreground) {
                            runBrush.reset(Gdip::CreateSolidFill(
                                argb(st.alpha, static_cast<COLORREF>(run.style->foreground->handle))));
                            brush = runBrush.get();
                        }
                        if (!brush) brush = foregroundBrush;
                        auto fillGlyphs = [&](GpBrush* b) {
                            const int smoothing = Gdip::GetSmoothingMode(st.graphics);
                            const int hint = Gdip::GetTextRenderingHint(st.graphics);
                            Gdip::SetSmoothingMode(st.graphics, (hint == 1 || hint == 2) ? 3 : 4);
                            UINT mirrorState = 0;
                            if (mirrored) {
                                // Glyphs read normally in a mirrored context.
                                mirrorState = Gdip::SaveGraphics(st.graphics);
                                Gdip::ScaleWorldTransform(st.graphics, -1, 1, GDIP_MATRIX_PREPEND);
                                Gdip::TranslateWorldTransform(st.graphics, static_cast<float>(-2 * drawX - run.width), 0, GDIP_MATRIX_PREPEND);
                            }
                            Gdip::FillPath(st.graphics, b, path.get());
                            if (mirrored) Gdip::RestoreGraphics(st.graphics, mirrorState);
                            Gdip::SetSmoothingMode(st.graphics, smoothing);
                        };
                        if (partialSelected) {
                            // Glyphs and decorations in the run's colour outside the
                            // selection, in the selection colour inside it.
                            {
                                GdipClip outside(st.graphics, selRect, GDIP_COMBINE_EXCLUDE);
                                fillGlyphs(brush);
                                drawUnderlineStrikeout(st, x, drawY + baseline, lineUnderlinePos,
                                                       drawY + lineHeight, lineRuns, index, runColor,
                                                       nullptr);
                            }
                            GdipClip inside(st.graphics, selRect, GDIP_COMBINE_INTERSECT);
                            fillGlyphs(selFgBrushGdip.get());
                            drawUnderlineStrikeout(st, x, drawY + baseline, lineUnderlinePos,
                                                   drawY + lineHeight, lineRuns, index, selFg, &selRect);
                        } else {
                            fillGlyphs(brush);
                            drawUnderlineStrikeout(st, x, drawY + baseline, lineUnderlinePos,
                                                   drawY + lineHeight, lineRuns, index, runColor, nullptr);
                        }
                    }
                    SelectObject(st.hdc, oldFont);
                } else {
                    drawUnderlineStrikeout(st, x, drawY + baseline, lineUnderlinePos,
                                           drawY + lineHeight, lineRuns, index, runColor, nullptr);
                }
                drawBorder(st, x, drawY, lineHeight, runColor, selFg, fullSelected, carried, carrying,
                           partialSelected ? &selRect : nullptr, lineRuns, index, selectionStart,
                           selectionEnd);
            }
            drawX += run.width;
        }
    }
    if (!st.gdip) {
        RestoreDC(st.hdc, savedDc);
        if (fromGdip) Gdip::ReleaseDC(st.graphics, st.hdc);
    }
}

}  // namespace kit::graphics
