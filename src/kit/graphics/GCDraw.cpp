// Graphics context: lines, shapes, paths and the focus rectangle.
//
// Every operation draws with GDI into the device context or, in the
// advanced mode, with GDI+ into the Graphics object. GDI shapes get their
// right and bottom edges one pixel further out, so that a shape covers
// width + 1 by height + 1 pixels in both modes; GDI leaves the last pixel of
// a thin line undrawn, so it is set by hand.
#include <algorithm>
#include <cmath>
#include <optional>

#include "kit/KIT.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Path.h"
#include "kit/internal/Compatibility.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"
#include "kit/kithelper/Saturating.h"

namespace kit::graphics {

using internal::Compatibility;
using internal::gdip::Gdip;
using internal::gdip::GdipDC;
using internal::gdip::GpBrush;
using internal::gdip::GpGraphics;
using internal::gdip::GpPath;
using internal::gdip::GpPen;
using internal::gdip::GpPoint;
using internal::gdip::UniqueGdipMatrix;
using internal::gdip::UniqueGdipPath;
using internal::gdip::UniqueGdipRegion;
using internal::win32::GdiObject;
using internal::win32::SavedDC;
using internal::win32::Selection;
using internal::win32::UniqueRegion;

namespace {

// Shifts a GDI+ stroke by the context's half-pixel offsets while it lives.
class StrokeOffset {
public:
    explicit StrokeOffset(const GCData& d) : graphics_(d.gdipGraphics.get()), x_(d.gdipOffsetX), y_(d.gdipOffsetY) {
        Gdip::TranslateWorldTransform(graphics_, x_, y_, Gdip::MatrixOrderPrepend);
    }
    ~StrokeOffset() { Gdip::TranslateWorldTransform(graphics_, -x_, -y_, Gdip::MatrixOrderPrepend); }
    StrokeOffset(const StrokeOffset&) = delete;
    StrokeOffset& operator=(const StrokeOffset&) = delete;

private:
    GpGraphics* graphics_;
    float x_, y_;
};

// A new GDI+ path; error 2 when none can be made.
UniqueGdipPath newPath() {
    UniqueGdipPath path(Gdip::CreatePath(Gdip::FillModeAlternate));
    if (!path) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    return path;
}

// The pairs of `a` with every x moved left by `shiftX`, stopping at the end of int.
std::vector<POINT> toPoints(const std::vector<int>& a, int shiftX) {
    std::vector<POINT> points(a.size() / 2);
    for (size_t i = 0; i < points.size(); ++i) points[i] = {kithelper::saturatingSub(a[2 * i], shiftX), a[2 * i + 1]};
    return points;
}

std::vector<GpPoint> toGpPoints(const std::vector<int>& a) {
    std::vector<GpPoint> points(a.size() / 2);
    for (size_t i = 0; i < points.size(); ++i) points[i] = {a[2 * i], a[2 * i + 1]};
    return points;
}

int gdipFillMode(HDC hdc) { return GetPolyFillMode(hdc) == WINDING ? Gdip::FillModeWinding : Gdip::FillModeAlternate; }

// The width of a pen that covers, inside the device context's clip box,
// exactly the pixels the context's solid pen covers along the outline
// through `points`, when it is narrower than that pen; else 0.
//
// D, the largest distance between a corner of the box and a vertex, bounds
// the distance from any point of the box to any vertex and to the line of
// any segment. A body, a flat, square or round cap, a round join and a
// miter with its tip all reach everything within half the width of a
// vertex in their direction, so once half the width passes D they cover in
// the box whatever a wider pen covers there. A bevel (or a miter cut down
// to one) at a vertex where the outline turns by t reaches along its
// bisector only half the width times cos(t / 2), which the width is divided
// by. Two pixels are added to D: the rasteriser's rounding, and the pixel a
// rectangle's right and bottom edges are moved out by.
int fittedPenWidth(HDC hdc, const GCData& d, const POINT* points, size_t count, bool closed) {
    // Dashes of a geometric pen are scaled by its width.
    bool solid = d.lineStyle == KIT::LINE_SOLID || (d.lineStyle == KIT::LINE_CUSTOM && d.lineDashes.empty());
    int width = kithelper::truncateToInt(d.lineWidth);
    if (!solid || width <= 2 || count == 0 || !d.pen || GetCurrentObject(hdc, OBJ_PEN) != d.pen) return 0;
    if (GetMapMode(hdc) != MM_TEXT) return 0;
    if (GetGraphicsMode(hdc) == GM_ADVANCED) {
        XFORM xf{};
        if (!GetWorldTransform(hdc, &xf) || xf.eM11 != 1 || xf.eM12 != 0 || xf.eM21 != 0 || xf.eM22 != 1 ||
            xf.eDx != 0 || xf.eDy != 0)
            return 0;
    }
    RECT box{};
    if (GetClipBox(hdc, &box) == ERROR) return 0;
    double reach = 0;
    for (size_t i = 0; i < count; ++i)
        for (LONG cx : {box.left, box.right})
            for (LONG cy : {box.top, box.bottom})
                reach = std::max(reach, std::hypot(double(cx) - points[i].x, double(cy) - points[i].y));
    double needed = 2 * (reach + 2);
    if (d.lineJoin != KIT::JOIN_ROUND && (closed ? count >= 2 : count > 2)) {
        // The outline turns at the inner vertices, and at every vertex of a closed one.
        double least = 1;
        for (size_t i = closed ? 0 : 1; i < (closed ? count : count - 1); ++i) {
            const POINT& a = points[(i + count - 1) % count];
            const POINT& v = points[i];
            const POINT& b = points[(i + 1) % count];
            double ax = double(v.x) - a.x, ay = double(v.y) - a.y, bx = double(b.x) - v.x, by = double(b.y) - v.y;
            double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
            if (la == 0 || lb == 0) return 0;  // a turn without a direction
            double turn = std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0);
            least = std::min(least, std::sqrt((1 + turn) / 2));
        }
        if (!(least > 0)) return 0;
        needed /= least;
    }
    needed = std::ceil(needed);
    return needed < double(width) ? static_cast<int>(needed) : 0;
}

// The same for a curve in the box from (left, top) to (right, bottom): every
// point of it lies within D of the box's corners. The system divides a
// curve into steps of its own, whose turns are not known here, so only a
// pen with round joins is fitted.
int fittedCurvePenWidth(HDC hdc, const GCData& d, int left, int top, int right, int bottom) {
    if (d.lineJoin != KIT::JOIN_ROUND) return 0;
    const POINT corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    return fittedPenWidth(hdc, d, corners, 4, false);
}

// A pen selected into a device context while this lives, then deleted.
class TemporaryPen {
public:
    TemporaryPen(HDC hdc, HPEN pen) : pen_(pen) {
        if (pen_) selected_.emplace(hdc, pen_.get());
    }

private:
    GdiObject<HPEN> pen_;
    std::optional<Selection> selected_;  // restored before the pen goes
};

}  // namespace

// The pixel a mirrored GDI stroke of an even width is moved left by.
static int strokeShift(const GCData& d) {
    if (!(d.style & KIT::MIRRORED)) return 0;
    float w = d.lineWidth;
    return (w != 0 && std::fmod(w, 2.0f) == 0) ? 1 : 0;
}

static int fillShift(const GCData& d) { return (d.style & KIT::MIRRORED) ? 1 : 0; }

static void lastPixel(HDC hdc, const GCData& d, int x, int y) {
    if (d.lineWidth <= 1) SetPixel(hdc, x, y, static_cast<COLORREF>(d.foreground.value()));
}

// ---- Lines ---------------------------------------------------------------------------------

void GC::drawLine(int x1, int y1, int x2, int y2) {
    checkNotDisposed();
    syncAttributes(DRAW_MASK);
    GCData& d = *data;
    if (advanced()) {
        StrokeOffset offset(d);
        Gdip::DrawLineI(d.gdipGraphics.get(), d.gdipPen.get(), x1, y1, x2, y2);
        return;
    }
    int shift = strokeShift(d);
    x1 = kithelper::saturatingSub(x1, shift);
    x2 = kithelper::saturatingSub(x2, shift);
    const POINT ends[] = {{x1, y1}, {x2, y2}};
    int fitted = fittedPenWidth(handle, d, ends, 2, false);
    TemporaryPen pen(handle, fitted ? createGdiPen(fitted) : nullptr);
    MoveToEx(handle, x1, y1, nullptr);
    LineTo(handle, x2, y2);
    lastPixel(handle, d, x2, y2);
}

void GC::drawPoint(int x, int y) {
    checkNotDisposed();
    if (advanced()) {
        syncAttributes(DRAW_MASK);
        Gdip::FillRectangleI(data->gdipGraphics.get(), getForegroundBrush(), x, y, 1, 1);
        return;
    }
    SetPixel(handle, x, y, static_cast<COLORREF>(data->foreground.value()));
}

void GC::drawPolyline(const std::vector<int>& pointArray) {
    checkNotDisposed();
    if (pointArray.size() < 2) return;
    syncAttributes(DRAW_MASK);
    GCData& d = *data;
    if (advanced()) {
        auto points = toGpPoints(pointArray);
        StrokeOffset offset(d);
        Gdip::DrawLinesI(d.gdipGraphics.get(), d.gdipPen.get(), points.data(), static_cast<int>(points.size()));
        return;
    }
    // Shifted copies: the caller's array stays as it was.
    auto points = toPoints(pointArray, strokeShift(d));
    int fitted = fittedPenWidth(handle, d, points.data(), points.size(), false);
    TemporaryPen pen(handle, fitted ? createGdiPen(fitted) : nullptr);
    Polyline(handle, points.data(), static_cast<int>(points.size()));
    lastPixel(handle, d, points.back().x, points.back().y);
}

void GC::drawPolygon(const std::vector<int>& pointArray) {
    checkNotDisposed();
    if (pointArray.size() < 2) return;
    syncAttributes(DRAW_MASK);
    GCData& d = *data;
    if (advanced()) {
        auto points = toGpPoints(pointArray);
        StrokeOffset offset(d);
        Gdip::DrawPolygonI(d.gdipGraphics.get(), d.gdipPen.get(), points.data(), static_cast<int>(points.size()));
        return;
    }
    auto points = toPoints(pointArray, strokeShift(d));
    int fitted = fittedPenWidth(handle, d, points.data(), points.size(), true);
    TemporaryPen pen(handle, fitted ? createGdiPen(fitted) : nullptr);
    Polygon(handle, points.data(), static_cast<int>(points.size()));
}

void GC::fillPolygon(const std::vector<int>& pointArray) {
    checkNotDisposed();
    if (pointArray.size() < 2) return;
    syncAttributes(FILL_MASK);
    GCData& d = *data;
    if (advanced()) {
        auto points = toGpPoints(pointArray);
        Gdip::FillPolygonI(d.gdipGraphics.get(), d.gdipBrush, points.data(), static_cast<int>(points.size()),
                           gdipFillMode(handle));
        return;
    }
    auto points = toPoints(pointArray, fillShift(d));
    Polygon(handle, points.data(), static_cast<int>(points.size()));
}

// ---- Rectangles ----------------------------------------------------------------------------

void GC::drawRectangle(int x, int y, int width, int height) {
    checkNotDisposed();
    syncAttributes(DRAW_MASK);
    GCData& d = *data;
    if (advanced()) {
        kithelper::flipNegative(x, width);
        kithelper::flipNegative(y, height);
        StrokeOffset offset(d);
        Gdip::DrawRectangleI(d.gdipGraphics.get(), d.gdipPen.get(), x, y, width, height);
        return;
    }
    if (mirrored()) {
        float w = d.lineWidth;
        bool oddWide = w > 1 && std::fmod(w, 2.0f) == 1;
        bool thinExtended = !(w > 1) && d.pen && GetObjectW(d.pen, 0, nullptr) != sizeof(LOGPEN);
        if (oddWide || thinExtended) x = kithelper::saturatingAdd(x, 1);
    }
    int right = kithelper::saturatingAdd(x, width, 1), bottom = kithelper::saturatingAdd(y, height, 1);
    const POINT corners[] = {{x, y}, {right, y}, {right, bottom}, {x, bottom}};
    int fitted = fittedPenWidth(handle, d, corners, 4, true);
    TemporaryPen pen(handle, fitted ? createGdiPen(fitted) : nullptr);
    ::Rectangle(handle, x, y, right, bottom);
}

void GC::drawRectangleRect(const Rectangle& rect) { drawRectangle(rect.x, rect.y, rect.width, rect.height); }

void GC::fillRectangle(int x, int y, int width, int height) {
    checkNotDisposed();
    syncAttributes(FILL_MASK);
    GCData& d = *data;
    if (advanced()) {
        kithelper::flipNegative(x, width);
        kithelper::flipNegative(y, height);
        Gdip::FillRectangleI(d.gdipGraphics.get(), d.gdipBrush, x, y, width, height);
        return;
    }
    PatBlt(handle, x, y, width, height, GetROP2(handle) == R2_XORPEN ? PATINVERT : PATCOPY);
}

void GC::fillRectangleRect(const Rectangle& rect) { fillRectangle(rect.x, rect.y, rect.width, rect.height); }

// ---- Round rectangles ----------------------------------------------------------------------

void GC::drawRoundRectangle(int x, int y, int width, int height, int arcWidth, int arcHeight) {
    checkNotDisposed();
    syncAttributes(DRAW_MASK);
    GCData& d = *data;
    if (advanced()) {
        drawRoundRectangleGdip(d.gdipGraphics.get(), d.gdipPen.get(), x, y, width, height, arcWidth, arcHeight);
        return;
    }
    x = kithelper::saturatingSub(x, strokeShift(d));
    int right = kithelper::saturatingAdd(x, width, 1), bottom = kithelper::saturatingAdd(y, height, 1);
    int fitted = fittedCurvePenWidth(handle, d, x, y, right, bottom);
    TemporaryPen pen(handle, fitted ? createGdiPen(fitted) : nullptr);
    RoundRect(handle, x, y, right, bottom, arcWidth, arcHeight);
}

void GC::fillRoundRectangle(int x, int y, int width, int height, int arcWidth, int arcHeight) {
    checkNotDisposed();
    syncAttributes(FILL_MASK);
    GCData& d = *data;
    if (advanced()) {
        fillRoundRectangleGdip(d.gdipGraphics.get(), d.gdipBrush, x, y, width, height, arcWidth, arcHeight);
        return;
    }
    x = kithelper::saturatingSub(x, fillShift(d));
    RoundRect(handle, x, y, kithelper::saturatingAdd(x, width, 1), kithelper::saturatingAdd(y, height, 1), arcWidth,
              arcHeight);
}

namespace {

// The outline of a round rectangle as arcs; false when a corner size is 0
// and a plain rectangle stands in.
bool roundRectanglePath(GpPath* path, int x, int y, int width, int height, int arcWidth, int arcHeight) {
    // In 64 bits: a side or corner of INT_MIN has no int negation, and an
    // edge past int has no int sum; each arc is then held to int.
    int64_t nx = x, ny = y, nw = width, nh = height, naw = arcWidth, nah = arcHeight;
    if (nw < 0) {
        nw = -nw;
        nx = x - nw;
    }
    if (nh < 0) {
        nh = -nh;
        ny = y - nh;
    }
    if (naw < 0) naw = -naw;
    if (nah < 0) nah = -nah;
    if (naw == 0 || nah == 0) return false;
    auto arc = [path](int64_t ax, int64_t ay, int64_t aw, int64_t ah, float start, float sweep) {
        Gdip::AddPathArcI(path, kithelper::clampToInt(ax), kithelper::clampToInt(ay), kithelper::clampToInt(aw),
                          kithelper::clampToInt(ah), start, sweep);
    };
    if (nw > naw) {
        if (nh > nah) {
            arc(nx + nw - naw, ny, naw, nah, 0, -90);
            arc(nx, ny, naw, nah, -90, -90);
            arc(nx, ny + nh - nah, naw, nah, -180, -90);
            arc(nx + nw - naw, ny + nh - nah, naw, nah, -270, -90);
        } else {
            arc(nx + nw - naw, ny, naw, nh, -270, -180);
            arc(nx, ny, naw, nh, -90, -180);
        }
    } else if (nh > nah) {
        arc(nx, ny, nw, nah, 0, -180);
        arc(nx, ny + nh - nah, nw, nah, -180, -180);
    } else {
        arc(nx, ny, nw, nh, 0, 360);
    }
    Gdip::ClosePathFigure(path);
    return true;
}

bool hasCorners(int arcWidth, int arcHeight) { return arcWidth != 0 && arcHeight != 0; }

}  // namespace

void GC::drawRoundRectangleGdip(internal::gdip::GpGraphics* graphics, internal::gdip::GpPen* pen, int x, int y,
                                int width, int height, int arcWidth, int arcHeight) {
    checkNotDisposed();
    StrokeOffset offset(*data);
    if (!hasCorners(arcWidth, arcHeight)) {
        Gdip::DrawRectangleI(graphics, data->gdipPen.get(), x, y, width, height);
        return;
    }
    UniqueGdipPath path = newPath();
    roundRectanglePath(path.get(), x, y, width, height, arcWidth, arcHeight);
    Gdip::DrawPath(graphics, pen, path.get());
}

void GC::fillRoundRectangleGdip(internal::gdip::GpGraphics* graphics, internal::gdip::GpBrush* brush, int x, int y,
                                int width, int height, int arcWidth, int arcHeight) {
    checkNotDisposed();
    if (!hasCorners(arcWidth, arcHeight)) {
        Gdip::FillRectangleI(graphics, data->gdipBrush, x, y, width, height);
        return;
    }
    UniqueGdipPath path = newPath();
    roundRectanglePath(path.get(), x, y, width, height, arcWidth, arcHeight);
    Gdip::FillPath(graphics, brush, path.get());
}

// ---- Ovals and arcs ------------------------------------------------------------------------

void GC::drawOval(int x, int y, int width, int height) {
    checkNotDisposed();
    syncAttributes(DRAW_MASK);
    GCData& d = *data;
    if (advanced()) {
        StrokeOffset offset(d);
        Gdip::DrawEllipseI(d.gdipGraphics.get(), d.gdipPen.get(), x, y, width, height);
        return;
    }
    x = kithelper::saturatingSub(x, strokeShift(d));
    int right = kithelper::saturatingAdd(x, width, 1), bottom = kithelper::saturatingAdd(y, height, 1);
    int fitted = fittedCurvePenWidth(handle, d, x, y, right, bottom);
    TemporaryPen pen(handle, fitted ? createGdiPen(fitted) : nullptr);
    Ellipse(handle, x, y, right, bottom);
}

void GC::fillOval(int x, int y, int width, int height) {
    checkNotDisposed();
    syncAttributes(FILL_MASK);
    GCData& d = *data;
    if (advanced()) {
        Gdip::FillEllipseI(d.gdipGraphics.get(), d.gdipBrush, x, y, width, height);
        return;
    }
    x = kithelper::saturatingSub(x, fillShift(d));
    Ellipse(handle, x, y, kithelper::saturatingAdd(x, width, 1), kithelper::saturatingAdd(y, height, 1));
}

namespace {

// The two radial points GDI's Arc and Pie take: directions only.
void radialPoints(int x, int y, int width, int height, int startAngle, int arcAngle, POINT& p1, POINT& p2) {
    using kithelper::clampToInt;
    if (arcAngle >= 360 || arcAngle <= -360) {
        p1 = p2 = {kithelper::saturatingAdd(x, width), clampToInt(int64_t{y} + height / 2)};
        return;
    }
    // Only the direction counts: an angle is taken modulo a full turn.
    int start = startAngle % 360, end = static_cast<int>((int64_t{startAngle} + arcAngle) % 360);
    if (arcAngle < 0) std::swap(start, end);
    const int64_t c = int64_t{x} + width / 2, m = int64_t{y} + height / 2;
    p1 = {clampToInt(Compatibility::cos(start, width) + c), clampToInt(m - Compatibility::sin(start, height))};
    p2 = {clampToInt(Compatibility::cos(end, width) + c), clampToInt(m - Compatibility::sin(end, height))};
}

}  // namespace

void GC::drawArc(int x, int y, int width, int height, int startAngle, int arcAngle) {
    checkNotDisposed();
    syncAttributes(DRAW_MASK);
    kithelper::flipNegative(x, width);
    kithelper::flipNegative(y, height);
    if (width == 0 || height == 0 || arcAngle == 0) return;
    GCData& d = *data;
    if (advanced()) {
        StrokeOffset offset(d);
        // Negated as floats: INT_MIN has no int negation.
        auto start = -static_cast<float>(startAngle), sweep = -static_cast<float>(arcAngle);
        if (width == height) {
            Gdip::DrawArcI(d.gdipGraphics.get(), d.gdipPen.get(), x, y, width, height, start, sweep);
            return;
        }
        // On the unit circle, stretched: the angles are the circle's.
        UniqueGdipPath path = newPath();
        UniqueGdipMatrix matrix(Gdip::CreateMatrix2(static_cast<float>(width), 0, 0, static_cast<float>(height),
                                                    static_cast<float>(x), static_cast<float>(y)));
        if (!matrix) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        Gdip::AddPathArcI(path.get(), 0, 0, 1, 1, start, sweep);
        Gdip::TransformPath(path.get(), matrix.get());
        Gdip::DrawPath(d.gdipGraphics.get(), d.gdipPen.get(), path.get());
        return;
    }
    x = kithelper::saturatingSub(x, strokeShift(d));
    POINT p1, p2;
    radialPoints(x, y, width, height, startAngle, arcAngle, p1, p2);
    int right = kithelper::saturatingAdd(x, width, 1), bottom = kithelper::saturatingAdd(y, height, 1);
    int fitted = fittedCurvePenWidth(handle, d, x, y, right, bottom);
    TemporaryPen pen(handle, fitted ? createGdiPen(fitted) : nullptr);
    Arc(handle, x, y, right, bottom, p1.x, p1.y, p2.x, p2.y);
}

void GC::fillArc(int x, int y, int width, int height, int startAngle, int arcAngle) {
    checkNotDisposed();
    syncAttributes(FILL_MASK);
    kithelper::flipNegative(x, width);
    kithelper::flipNegative(y, height);
    if (width == 0 || height == 0 || arcAngle == 0) return;
    GCData& d = *data;
    if (advanced()) {
        // Negated as floats: INT_MIN has no int negation.
        auto start = -static_cast<float>(startAngle), sweep = -static_cast<float>(arcAngle);
        if (width == height) {
            Gdip::FillPieI(d.gdipGraphics.get(), d.gdipBrush, x, y, width, height, start, sweep);
            return;
        }
        UINT state = Gdip::SaveGraphics(d.gdipGraphics.get());
        Gdip::TranslateWorldTransform(d.gdipGraphics.get(), static_cast<float>(x), static_cast<float>(y),
                                      Gdip::MatrixOrderPrepend);
        Gdip::ScaleWorldTransform(d.gdipGraphics.get(), static_cast<float>(width), static_cast<float>(height),
                                  Gdip::MatrixOrderPrepend);
        Gdip::FillPieI(d.gdipGraphics.get(), d.gdipBrush, 0, 0, 1, 1, start, sweep);
        Gdip::RestoreGraphics(d.gdipGraphics.get(), state);
        return;
    }
    x = kithelper::saturatingSub(x, fillShift(d));
    POINT p1, p2;
    radialPoints(x, y, width, height, startAngle, arcAngle, p1, p2);
    Pie(handle, x, y, kithelper::saturatingAdd(x, width, 1), kithelper::saturatingAdd(y, height, 1), p1.x, p1.y, p2.x,
        p2.y);
}

// ---- Paths ---------------------------------------------------------------------------------

void GC::drawPath(Path* path) {
    checkNotDisposed();
    if (!path) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (path->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    initGdiPlus();
    syncAttributes(DRAW_MASK);
    StrokeOffset offset(*data);
    Gdip::DrawPath(data->gdipGraphics.get(), data->gdipPen.get(), path->handle);
}

void GC::fillPath(Path* path) {
    checkNotDisposed();
    if (!path) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (path->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    initGdiPlus();
    syncAttributes(FILL_MASK);
    Gdip::SetPathFillMode(path->handle, gdipFillMode(handle));
    Gdip::FillPath(data->gdipGraphics.get(), data->gdipBrush, path->handle);
}

// ---- Focus rectangle -----------------------------------------------------------------------

void GC::drawFocus(int x, int y, int width, int height) {
    checkNotDisposed();
    GCData& d = *data;
    if (d.uiState & UISF_HIDEFOCUS) return;
    d.focusDrawn = true;
    auto* graphics = d.gdipGraphics.get();
    HDC target = handle;
    std::optional<GdipDC> borrowed;
    std::optional<SavedDC> saved;
    if (graphics) {
        // Carry the GDI+ clip and transform into the borrowed context.
        UniqueRegion clipRgn;
        Gdip::SetPixelOffsetMode(graphics, Gdip::PixelOffsetModeNone);
        {
            UniqueGdipRegion region(Gdip::CreateRegion());
            if (!region) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
            Gdip::GetClip(graphics, region.get());
            if (!Gdip::IsInfiniteRegion(region.get(), graphics))
                clipRgn.reset(Gdip::GetRegionHRgn(region.get(), graphics));
        }
        Gdip::SetPixelOffsetMode(graphics, Gdip::PixelOffsetModeHalf);
        float elements[6] = {1, 0, 0, 1, 0, 0};
        bool transformed = false;
        {
            UniqueGdipMatrix matrix(Gdip::CreateMatrix2(1, 0, 0, 1, 0, 0));
            if (!matrix) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
            Gdip::GetWorldTransform(graphics, matrix.get());
            if (!Gdip::IsMatrixIdentity(matrix.get())) {
                transformed = true;
                Gdip::GetMatrixElements(matrix.get(), elements);
            }
        }
        borrowed.emplace(graphics);
        target = borrowed->get();
        saved.emplace(target);
        if (transformed) {
            SetGraphicsMode(target, GM_ADVANCED);
            XFORM xf{elements[0], elements[1], elements[2], elements[3], elements[4], elements[5]};
            SetWorldTransform(target, &xf);
        }
        if (clipRgn) SelectClipRgn(target, clipRgn.get());
    }
    // A predictable pattern for the dotted XOR rectangle.
    SetBkColor(target, 0xFFFFFF);
    SetTextColor(target, 0);
    RECT rect{x, y, kithelper::saturatingAdd(x, width), kithelper::saturatingAdd(y, height)};
    DrawFocusRect(target, &rect);
    if (!graphics) d.state &= ~(TEXT_FG | TEXT_BG);
}

}  // namespace kit::graphics
