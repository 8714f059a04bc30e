// An integer rectangle: the points with x <= px < x + width and
// y <= py < y + height. A width or height of zero or less is empty; nothing
// normalises a negative size. Coordinate sums wrap like 32-bit integers.
#pragma once

#include <string>

#include "kit/graphics/Point.h"

namespace kit::graphics {

class Rectangle : public Object {
public:
    Rectangle(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {}

    // The geometry operations are virtual, so a subclass's containment and
    // overlap rules are also the ones the point and rectangle forms use.
    // Makes this the union of itself and `rect`; empty rectangles count too.
    virtual void growToInclude(const Rectangle* rect);
    virtual bool contains(int px, int py) const;
    virtual bool containsPoint(const Point* point) const;
    // Makes this the intersection of itself and `rect`.
    virtual void intersectWith(const Rectangle* rect);
    virtual Rectangle computeIntersection(const Rectangle* rect) const;
    // Whether the area overlaps this one; touching edges do not overlap.
    virtual bool intersects(int ax, int ay, int aw, int ah) const;
    virtual bool intersectsRectangle(const Rectangle* rect) const;
    virtual bool isEmpty() const { return width <= 0 || height <= 0; }
    virtual Rectangle computeUnion(const Rectangle* rect) const;

    // Reference-free conveniences for values.
    void growToInclude(const Rectangle& r) { growToInclude(&r); }
    bool containsPoint(const Point& p) const { return containsPoint(&p); }
    void intersectWith(const Rectangle& r) { intersectWith(&r); }
    Rectangle computeIntersection(const Rectangle& r) const { return computeIntersection(&r); }
    bool intersectsRectangle(const Rectangle& r) const { return intersectsRectangle(&r); }
    Rectangle computeUnion(const Rectangle& r) const { return computeUnion(&r); }

    std::string toString() const override;
    uint32_t toHash() const override { return static_cast<uint32_t>(x ^ y ^ width ^ height); }
    bool opEquals(const Object* other) const override;

    friend bool operator==(const Rectangle& a, const Rectangle& b) noexcept {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }

    int x;
    int y;
    int width;
    int height;
};

}  // namespace kit::graphics
