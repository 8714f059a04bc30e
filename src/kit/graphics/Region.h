// An area of integer device coordinates in a Windows region. Graphics
// contexts clip to it and controls shape their windows with it.
//
// Set operations combine into the region in place; the argument region of an
// operation keeps its own handle. Point arrays are flat x0, y0, x1, y1, ...
// (an odd last coordinate is ignored).
#pragma once

#include <source_location>
#include <string>
#include <vector>

#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/graphics/Resource.h"
#include "kit/graphics/Win32.h"

namespace kit::graphics {

class Region : public Resource {
public:
    // An empty region of `device` (null: the current device); error 2 when
    // the system has no region to give.
    static Ref<Region> create(Device* device = nullptr);

    // Error 5 for a negative size, 4 for a null argument, 5 for a disposed
    // argument region.
    void add(const std::vector<int>* pointArray);
    void add(const Rectangle* rect);
    void add(int x, int y, int width, int height);
    void add(const Region* region);
    bool contains(int x, int y);
    bool contains(const Point* point);
    Rectangle getBounds();
    void intersect(const Rectangle* rect);
    void intersect(int x, int y, int width, int height);
    void intersect(const Region* region);
    bool intersects(int x, int y, int width, int height);
    bool intersects(const Rectangle* rect);
    bool isEmpty();
    void subtract(const std::vector<int>* pointArray);
    void subtract(const Rectangle* rect);
    void subtract(int x, int y, int width, int height);
    void subtract(const Region* region);
    void translate(int x, int y);
    void translate(const Point* point);

    bool isDisposed() const override { return handle == nullptr; }
    uint32_t toHash() const override;
    // The same handle (two live regions of the same area are not equal).
    bool opEquals(const Object* other) const override;
    std::string toString() const override;

    HRGN handle = nullptr;

protected:
    explicit Region(Device* device) : Resource(device) {}
    void destroy() override;

private:
    void checkNotDisposed(std::source_location where = std::source_location::current()) const;
    void combineRect(int x, int y, int width, int height, int mode);
    void combineRegion(const Region* region, int mode);
    void combinePolygon(const std::vector<int>* pointArray, int mode);
};

}  // namespace kit::graphics
