// A vector outline of the advanced drawing mode, held in a GDI+ path:
// moves, lines, quadratic and cubic curves, arcs, rectangles and text. It
// reports its bounds, current point and segments, and answers hit tests
// against a graphics context's fill rule and pen.
//
// Angles are degrees, counter-clockwise positive. The current point follows
// every addition; it is unset (NaN) until the first one.
#pragma once

#include <string>
#include <vector>

#include "kit/graphics/PathData.h"
#include "kit/graphics/Resource.h"
#include "kit/internal/gdip/GdipTypes.h"

namespace kit::graphics {

class Font;
class GC;

class Path : public Resource {
public:
    // An empty path of `device` (null: the current device); starts the
    // device's GDI+ (error 16 without it); error 2 when GDI+ gives no path.
    static Ref<Path> create(Device* device = nullptr);
    // A path replaying `data`; error 5 (the path disposed) for an unknown
    // segment type or too few points for the segments.
    static Ref<Path> create(Device* device, const PathData& data);

    void addArc(float x, float y, float width, float height, float startAngle, float arcAngle);
    // Error 4 for null, 5 for a disposed path.
    void addPath(Path* path);
    void addRectangle(float x, float y, float width, float height);
    // The outline of `text` in `font` (error 4 for null, 5 when disposed)
    // with its top-left corner at (x, y).
    void addString(const std::string& text, float x, float y, Font* font);
    void close();
    // Whether (x, y) is inside (or, with `outline`, on the pen's stroke of)
    // the path as `gc` would draw it; error 4 for null, 5 when disposed.
    bool contains(float x, float y, GC* gc, bool outline);
    void cubicTo(float cx1, float cy1, float cx2, float cy2, float x, float y);
    // x, y, width, height into `bounds` (error 4 for null, 5 for fewer than 4).
    void getBounds(std::vector<float>* bounds);
    // Error 4 for null, 5 for fewer than 2 elements.
    void getCurrentPoint(std::vector<float>* point);
    Ref<PathData> getPathData();
    void lineTo(float x, float y);
    void moveTo(float x, float y);
    void quadTo(float cx, float cy, float x, float y);

    bool isDisposed() const override { return handle == nullptr; }
    std::string toString() const override;

    internal::gdip::GpPath* handle = nullptr;

protected:
    explicit Path(Device* device) : Resource(device) {}
    void destroy() override;

private:
    void checkNotDisposed() const;
    void initFromData(const PathData& data);
    void readLastPoint();
    // The first point of the path's last figure, when it has points.
    bool lastFigureStart(float& x, float& y) const;

    float currentX = __builtin_nanf("");
    float currentY = __builtin_nanf("");
    float startX = __builtin_nanf("");
    float startY = __builtin_nanf("");
    // A move was made and nothing drawn since: the next figure begins at the
    // start point, not at a point the path holds.
    bool moved = false;
};

}  // namespace kit::graphics
