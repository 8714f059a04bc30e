/*
 * Keeps a GDI+ path handle, and beside it a current point, the start point of the last move and a
 * flag for a move with nothing drawn since, because GDI+ stores no point for a move. Each drawing
 * call hands its segment to GDI+ and then reads back the path's last point, so the current point
 * follows what GDI+ stored. getPathData turns the stored GDI+ point types into toolkit segment
 * types. initFromData replays such segments through the public drawing calls, so both routes keep
 * the same tracked state.
 */
#include "kit/graphics/Path.h"

#include "kit/KIT.h"
#include "kit/graphics/Device.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"
#include "kit/internal/win32/Handles.h"

namespace kit::graphics {

using internal::gdip::Gdip;
using internal::gdip::UniqueGdipFont;
using internal::gdip::UniqueGdipFontFamily;
using internal::gdip::UniqueGdipMatrix;
using internal::gdip::UniqueGdipPath;

namespace {

// GDI+ point types: the low three bits, and the close-figure flag.
constexpr int GDIP_TYPE_MASK = 7;
constexpr int GDIP_START = 0;
constexpr int GDIP_LINE = 1;
constexpr int GDIP_BEZIER = 3;
constexpr int GDIP_CLOSE = 0x80;
// The pen attributes a hit test on the outline needs: style, width, cap, join.
constexpr int PEN_MASK = 0x78;
constexpr int INVALID_PARAMETER = 2;

}  // namespace

Ref<Path> Path::create(Device* device) {
    Ref<Path> path(new Path(device));
    path->device()->checkGdip();
    // The path starts in alternate fill mode; contains resets the mode from the graphics context
    // before each hit test.
    path->handle = Gdip::CreatePath(Gdip::FillModeAlternate);
    if (!path->handle) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    path->init();
    return path;
}

Ref<Path> Path::create(Device* device, const PathData& data) {
    Ref<Path> path = create(device);
    path->initFromData(data);
    return path;
}

void Path::checkNotDisposed() const {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
}

void Path::readLastPoint() {
    // Seeded with NaN, so a call that leaves the point unwritten reports the current point as
    // unset.
    internal::gdip::GpPointF p{__builtin_nanf(""), __builtin_nanf("")};
    Gdip::GetPathLastPoint(handle, &p);
    currentX = p.X;
    currentY = p.Y;
    // Something was drawn, so a later close must look up the figure's start in the path rather
    // than trust startX.
    moved = false;
}

bool Path::lastFigureStart(float& x, float& y) const {
    const int n = Gdip::GetPointCount(handle);
    if (n <= 0) return false;
    std::vector<BYTE> types(static_cast<size_t>(n));
    std::vector<internal::gdip::GpPointF> points(static_cast<size_t>(n));
    if (Gdip::GetPathTypes(handle, types.data(), n) != Gdip::Ok ||
        Gdip::GetPathPoints(handle, points.data(), n) != Gdip::Ok)
        return false;
    // Walks backward to the last point whose low three type bits mark a figure start. On failure x
    // and y are left as they were, so close keeps the previous start point.
    for (size_t i = types.size(); i-- > 0;) {
        if ((types[i] & GDIP_TYPE_MASK) != GDIP_START) continue;
        x = points[i].X;
        y = points[i].Y;
        return true;
    }
    return false;
}

void Path::moveTo(float x, float y) {
    checkNotDisposed();
    // GDI+ begins a new figure here without closing the previous one. The move's point is only
    // recorded in the fields, and the next line or curve starts from it.
    Gdip::StartPathFigure(handle);
    currentX = startX = x;
    currentY = startY = y;
    moved = true;
}

void Path::lineTo(float x, float y) {
    checkNotDisposed();
    // Drawn from the tracked current point, which after a moveTo is the move's point that GDI+
    // does not hold.
    Gdip::AddPathLine(handle, currentX, currentY, x, y);
    readLastPoint();
}

void Path::cubicTo(float cx1, float cy1, float cx2, float cy2, float x, float y) {
    checkNotDisposed();
    Gdip::AddPathBezier(handle, currentX, currentY, cx1, cy1, cx2, cy2, x, y);
    readLastPoint();
}

void Path::quadTo(float cx, float cy, float x, float y) {
    checkNotDisposed();
    // The quadratic raised to a cubic from the current point.
    const float x0 = currentX, y0 = currentY;
    // The control points lie two thirds of the way from each end toward (cx, cy): from (0, 0) with
    // control (3, 3) to (6, 0) they are (2, 2) and (4, 2).
    const float cx1 = x0 + 2 * (cx - x0) / 3, cy1 = y0 + 2 * (cy - y0) / 3;
    const float cx2 = cx1 + (x - x0) / 3, cy2 = cy1 + (y - y0) / 3;
    Gdip::AddPathBezier(handle, x0, y0, cx1, cy1, cx2, cy2, x, y);
    readLastPoint();
}

void Path::close() {
    checkNotDisposed();
    Gdip::ClosePathFigure(handle);
    // Back to where the closed figure began: the last move when nothing was
    // drawn after it, else the figure's first point, which an arc, a
    // rectangle, text or an added path begins without a move.
    if (!moved) lastFigureStart(startX, startY);
    currentX = startX;
    currentY = startY;
}

void Path::addRectangle(float x, float y, float width, float height) {
    checkNotDisposed();
    Gdip::AddPathRectangle(handle, internal::gdip::GpRectF{x, y, width, height});
    // The current point becomes the rectangle's given corner, not a point read back from the path.
    currentX = x;
    currentY = y;
    moved = false;
}

void Path::addArc(float x, float y, float width, float height, float startAngle, float arcAngle) {
    checkNotDisposed();
    // A negative size becomes a positive one by moving the origin: x 10 with width -4 becomes x 6
    // with width 4.
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    // Nothing is added and the current point stays as it was.
    if (width == 0 || height == 0 || arcAngle == 0) return;
    if (width == height) {
        // The angles are negated because this API counts counter-clockwise, while GDI+ counts
        // clockwise in its y-down space.
        Gdip::AddPathArc(handle, x, y, width, height, -startAngle, -arcAngle);
    } else {
        // Drawn on the unit circle and stretched, so the angles are the
        // circle's before stretching.
        const UniqueGdipPath temp(Gdip::CreatePath(Gdip::FillModeAlternate));
        if (!temp) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        const UniqueGdipMatrix matrix(Gdip::CreateMatrix2(width, 0, 0, height, x, y));
        if (!matrix) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        Gdip::AddPathArcI(temp.get(), 0, 0, 1, 1, -startAngle, -arcAngle);
        Gdip::TransformPath(temp.get(), matrix.get());
        // TRUE connects the arc to the current figure, as the direct AddPathArc branch does,
        // instead of opening a new figure. The temporary path and matrix are released on leaving
        // the block.
        Gdip::AddPathPath(handle, temp.get(), TRUE);
    }
    readLastPoint();
}

void Path::addPath(Path* path) {
    checkNotDisposed();
    if (!path) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (path->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // FALSE keeps the added figures separate from the current one. The current point is taken from
    // the other path's tracked state rather than read from this one.
    Gdip::AddPathPath(handle, path->handle, FALSE);
    currentX = path->currentX;
    currentY = path->currentY;
    moved = false;
}

void Path::addString(const std::string& text, float x, float y, Font* font) {
    checkNotDisposed();
    if (!font) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (font->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    const std::wstring wide = internal::win32::OS::toWide(text);
    Ref<Device> dev = device();
    // The device context is borrowed only to convert the toolkit font into a GDI+ font; family,
    // style and size are then read from that GDI+ font.
    const internal::win32::BorrowedDC<Device> hdc(*dev);
    const UniqueGdipFont gdipFont = GC::createGdipFont(hdc.get(), font->handle);
    // The outline starts a sixth of the em size left of x.
    const internal::gdip::GpPointF origin{x - Gdip::GetFontSize(gdipFont.get()) / 6, y};
    UniqueGdipFontFamily family(Gdip::newFontFamily());
    Gdip::GetFamily(gdipFont.get(), family.put());
    const int style = Gdip::GetFontStyle(gdipFont.get());
    const float emSize = Gdip::GetFontSize(gdipFont.get());
    const int length = static_cast<int>(wide.size());
    // A return of 2 is the GDI+ invalid-parameter status, and only that failure triggers the retry
    // with the generic typographic format.
    if (Gdip::AddPathString(handle, wide.c_str(), length, family.get(), style, emSize, origin, nullptr) ==
        INVALID_PARAMETER) {
        // Some GDI+ implementations refuse a missing string format.
        Gdip::AddPathString(handle, wide.c_str(), length, family.get(), style, emSize, origin,
                            Gdip::StringFormatGetGenericTypographic());
    }
    readLastPoint();
}

bool Path::contains(float x, float y, GC* gc, bool outline) {
    checkNotDisposed();
    if (!gc) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (gc->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // The outline test uses the context's pen, so GDI+ must first be set up on the context and the
    // pen brought in line with the context's style, width, cap and join.
    gc->initGdiPlus();
    gc->syncAttributes(PEN_MASK);
    Ref<GCData> data = gc->getGCData();
    // The fill rule is copied from the context's GDI polygon fill mode on every call, and it stays
    // set on the path afterwards.
    Gdip::SetPathFillMode(handle,
                          GetPolyFillMode(gc->handle) == WINDING ? Gdip::FillModeWinding : Gdip::FillModeAlternate);
    // The context's GDI+ graphics supplies the transform under which the point is tested.
    if (outline) return Gdip::IsOutlineVisiblePathPoint(handle, x, y, data->gdipPen.get(), data->gdipGraphics.get());
    return Gdip::IsVisiblePathPoint(handle, x, y, data->gdipGraphics.get());
}

void Path::getBounds(std::vector<float>* bounds) {
    checkNotDisposed();
    if (!bounds) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (bounds->size() < 4) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    const float nan = __builtin_nanf("");
    internal::gdip::GpRectF r{nan, nan, nan, nan};
    // With no matrix and no pen, these are the bounds of the untransformed points, not widened by
    // any stroke; the NaN seed remains if GDI+ writes nothing.
    Gdip::GetPathWorldBounds(handle, &r, nullptr, nullptr);
    (*bounds)[0] = r.X;
    (*bounds)[1] = r.Y;
    (*bounds)[2] = r.Width;
    (*bounds)[3] = r.Height;
}

void Path::getCurrentPoint(std::vector<float>* point) {
    checkNotDisposed();
    if (!point) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (point->size() < 2) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    (*point)[0] = currentX;
    (*point)[1] = currentY;
}

Ref<PathData> Path::getPathData() {
    checkNotDisposed();
    const int n = std::max(0, Gdip::GetPointCount(handle));
    std::vector<BYTE> gdipTypes(static_cast<size_t>(n));
    std::vector<internal::gdip::GpPointF> points(static_cast<size_t>(n));
    if (n > 0) {
        Gdip::GetPathTypes(handle, gdipTypes.data(), n);
        Gdip::GetPathPoints(handle, points.data(), n);
    }
    Ref<PathData> result = make<PathData>();
    // Each GDI+ point type maps to one toolkit segment, except that a Bezier takes three point
    // types for one cubic segment, and a close flag appends a separate close segment. Example: the
    // types start, line, line, and line with close give move, line, line, line, close over four
    // points.
    for (int i = 0; i < n;) {
        const int t = gdipTypes[static_cast<size_t>(i)];
        bool closed = false;
        switch (t & GDIP_TYPE_MASK) {
        case GDIP_START:
            result->types.push_back(KIT::PATH_MOVE_TO);
            closed = (t & GDIP_CLOSE) != 0;
            i += 1;
            break;
        case GDIP_LINE:
            result->types.push_back(KIT::PATH_LINE_TO);
            closed = (t & GDIP_CLOSE) != 0;
            i += 1;
            break;
        case GDIP_BEZIER:
            result->types.push_back(KIT::PATH_CUBIC_TO);
            // The segment's last point carries its close flag; never read past the end.
            closed = i + 2 < n && (gdipTypes[static_cast<size_t>(i + 2)] & GDIP_CLOSE) != 0;
            i += 3;
            break;
        default: i += 1; break;
        }
        if (closed) result->types.push_back(KIT::PATH_CLOSE);
    }
    result->points.reserve(static_cast<size_t>(2 * n));
    // Every stored point is copied as an x, y pair, so a cubic segment's three points give its six
    // floats.
    for (const auto& p : points) {
        result->points.push_back(p.X);
        result->points.push_back(p.Y);
    }
    return result;
}

void Path::initFromData(const PathData& data) {
    const auto& pts = data.points;
    // k counts the floats already consumed; points beyond what the types use are ignored.
    size_t k = 0;
    auto need = [&](size_t count) {
        if (k + count > pts.size()) {
            // Too few points for the segments.
            dispose();
            KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        }
    };
    // Each segment is replayed through the public calls, so the current point, start point and
    // moved flag end up as if the segments had been drawn one by one.
    for (int8_t type : data.types) {
        switch (type) {
        case KIT::PATH_MOVE_TO:
            need(2);
            moveTo(pts[k], pts[k + 1]);
            k += 2;
            break;
        case KIT::PATH_LINE_TO:
            need(2);
            lineTo(pts[k], pts[k + 1]);
            k += 2;
            break;
        case KIT::PATH_QUAD_TO:
            need(4);
            quadTo(pts[k], pts[k + 1], pts[k + 2], pts[k + 3]);
            k += 4;
            break;
        case KIT::PATH_CUBIC_TO:
            need(6);
            cubicTo(pts[k], pts[k + 1], pts[k + 2], pts[k + 3], pts[k + 4], pts[k + 5]);
            k += 6;
            break;
        case KIT::PATH_CLOSE: close(); break;
        default: dispose(); KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        }
    }
}

void Path::destroy() {
    // Clearing the handle is what makes isDisposed report true.
    Gdip::DeletePath(handle);
    handle = nullptr;
}

std::string Path::toString() const {
    if (isDisposed()) return "Path {*DISPOSED*}";
    return "Path {" + std::to_string(reinterpret_cast<uintptr_t>(handle)) + "}";
}

}  // namespace kit::graphics
