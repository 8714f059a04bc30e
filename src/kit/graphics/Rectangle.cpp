/*
 * Implements rectangle containment, intersection and union, along with Point's text form and
 * equality. All coordinate arithmetic wraps at 32 bits instead of overflowing as signed values.
 * Pointer arguments are checked for null first, and the mutating and computing forms share the
 * intersection and union helpers.
 */
#include "kit/graphics/Rectangle.h"

#include <algorithm>
#include <cstdint>

#include "kit/KIT.h"

namespace kit::graphics {

namespace {

// Coordinate arithmetic wraps like 32-bit two's complement.
int wrapAdd(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int wrapSub(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

void checkNotNull(const void* p) {
    if (!p) KIT::error(KIT::ERROR_ARGUMENT_NULL);
}

Rectangle intersection(const Rectangle& a, const Rectangle& b) {
    int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    int right = std::min(wrapAdd(a.x, a.width), wrapAdd(b.x, b.width));
    int bottom = std::min(wrapAdd(a.y, a.height), wrapAdd(b.y, b.height));
    // Example: (0, 0, 10, 10) and (5, 20, 10, 10) overlap horizontally but not vertically, giving
    // (5, 0, 5, 0). Rectangles that only touch get a zero extent at the shared edge.
    Rectangle r(0, 0, 0, 0);
    // The axes are decided independently: a rectangle apart horizontally
    // keeps its real top and height.
    if (right >= left) {
        r.x = left;
        r.width = wrapSub(right, left);
    }
    if (bottom >= top) {
        r.y = top;
        r.height = wrapSub(bottom, top);
    }
    return r;
}

Rectangle unionOf(const Rectangle& a, const Rectangle& b) {
    // Empty rectangles are not skipped: (0, 0, 0, 0) with (5, 5, 2, 2) gives (0, 0, 7, 7).
    int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    int right = std::max(wrapAdd(a.x, a.width), wrapAdd(b.x, b.width));
    int bottom = std::max(wrapAdd(a.y, a.height), wrapAdd(b.y, b.height));
    return Rectangle(left, top, wrapSub(right, left), wrapSub(bottom, top));
}

}  // namespace

std::string Point::toString() const { return "Point {" + std::to_string(x) + ", " + std::to_string(y) + "}"; }

bool Point::opEquals(const Object* other) const {
    if (other == this) return true;
    auto* p = dynamic_cast<const Point*>(other);
    return p && *p == *this;
}

void Rectangle::growToInclude(const Rectangle* rect) {
    checkNotNull(rect);
    Rectangle u = unionOf(*this, *rect);
    x = u.x;
    y = u.y;
    width = u.width;
    height = u.height;
}

bool Rectangle::contains(int px, int py) const {
    // The right and bottom edges are excluded: (0, 0, 10, 10) contains (9, 9) but not (10, 0), and
    // a zero width contains nothing.
    return px >= x && py >= y && wrapSub(px, x) < width && wrapSub(py, y) < height;
}

bool Rectangle::containsPoint(const Point* point) const {
    checkNotNull(point);
    return contains(point->x, point->y);
}

void Rectangle::intersectWith(const Rectangle* rect) {
    checkNotNull(rect);
    // Left exactly as it is, even with a negative width that the intersection helper would reset
    // to zero.
    if (rect == this) return;
    Rectangle r = intersection(*this, *rect);
    x = r.x;
    y = r.y;
    width = r.width;
    height = r.height;
}

Rectangle Rectangle::computeIntersection(const Rectangle* rect) const {
    checkNotNull(rect);
    if (rect == this) return Rectangle(x, y, width, height);
    return intersection(*this, *rect);
}

bool Rectangle::intersects(int ax, int ay, int aw, int ah) const {
    // The comparisons are strict, so rectangles that only share an edge do not intersect.
    return ax < wrapAdd(x, width) && ay < wrapAdd(y, height) && wrapAdd(ax, aw) > x && wrapAdd(ay, ah) > y;
}

bool Rectangle::intersectsRectangle(const Rectangle* rect) const {
    checkNotNull(rect);
    // A rectangle always intersects itself here, even an empty one that the general test would
    // reject.
    if (rect == this) return true;
    return intersects(rect->x, rect->y, rect->width, rect->height);
}

Rectangle Rectangle::computeUnion(const Rectangle* rect) const {
    checkNotNull(rect);
    return unionOf(*this, *rect);
}

std::string Rectangle::toString() const {
    return "Rectangle {" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) + ", " +
           std::to_string(height) + "}";
}

bool Rectangle::opEquals(const Object* other) const {
    if (other == this) return true;
    auto* r = dynamic_cast<const Rectangle*>(other);
    return r && *r == *this;
}

}  // namespace kit::graphics
