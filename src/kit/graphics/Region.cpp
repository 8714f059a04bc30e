/*
 * Keeps an area in a Win32 region handle and changes it in place: rectangle and polygon operands
 * become temporary regions that CombineRgn merges in with RGN_OR, RGN_AND or RGN_DIFF, while a
 * region operand lends its own handle. The Rectangle and Point forms unpack their argument into
 * the integer forms. Queries read the handle directly, and destroy sets it to null, which is what
 * marks the region disposed.
 */
#include "kit/graphics/Region.h"

#include "kit/KIT.h"
#include "kit/internal/win32/Handles.h"
#include "kit/kithelper/Saturating.h"

namespace kit::graphics {

using internal::win32::UniqueRegion;

// The handle starts as an empty 0,0,0,0 rectangle region; init comes last so device tracking only
// registers a region that already holds a handle.
Ref<Region> Region::create(Device* device) {
    Ref<Region> region(new Region(device));
    region->handle = CreateRectRgn(0, 0, 0, 0);
    if (!region->handle) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    region->init();
    return region;
}

// The default argument is evaluated at each call site, so a disposed error reports the Region
// method that called this.
void Region::checkNotDisposed(std::source_location where) const {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED, where);
}

// A failed combination leaves the region as it was.
void Region::combineRect(int x, int y, int width, int height, int mode) {
    checkNotDisposed();
    if (width < 0 || height < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // Saturating sums keep the far edge from wrapping: x = INT_MAX - 5 with width 10 gives a right
    // edge of INT_MAX, not a negative value. The temporary region is freed when rect leaves scope.
    UniqueRegion rect(CreateRectRgn(x, y, kithelper::saturatingAdd(x, width), kithelper::saturatingAdd(y, height)));
    CombineRgn(handle, handle, rect.get(), mode);
}

void Region::combineRegion(const Region* region, int mode) {
    checkNotDisposed();
    if (!region) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (region->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    CombineRgn(handle, handle, region->handle, mode);
}

void Region::combinePolygon(const std::vector<int>* pointArray, int mode) {
    checkNotDisposed();
    if (!pointArray) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // Pairs become points in order, so {0,0, 10,0, 5,8} makes a three-point triangle; with
    // ALTERNATE filling, parts a self-crossing outline encloses twice count as outside.
    const size_t count = pointArray->size() / 2;
    std::vector<POINT> points(count);
    for (size_t i = 0; i < count; ++i) points[i] = POINT{(*pointArray)[2 * i], (*pointArray)[2 * i + 1]};
    UniqueRegion polygon(CreatePolygonRgn(points.data(), static_cast<int>(count), ALTERNATE));
    // When the polygon region cannot be made, this region is left as it was.
    if (polygon) CombineRgn(handle, handle, polygon.get(), mode);
}

void Region::add(const std::vector<int>* pointArray) { combinePolygon(pointArray, RGN_OR); }
void Region::add(int x, int y, int width, int height) { combineRect(x, y, width, height, RGN_OR); }
void Region::add(const Region* region) { combineRegion(region, RGN_OR); }
// Disposal is checked before the null argument, so a disposed region reports that error first.
void Region::add(const Rectangle* rect) {
    checkNotDisposed();
    if (!rect) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    add(rect->x, rect->y, rect->width, rect->height);
}

void Region::intersect(int x, int y, int width, int height) { combineRect(x, y, width, height, RGN_AND); }
void Region::intersect(const Region* region) { combineRegion(region, RGN_AND); }
void Region::intersect(const Rectangle* rect) {
    checkNotDisposed();
    if (!rect) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    intersect(rect->x, rect->y, rect->width, rect->height);
}

void Region::subtract(const std::vector<int>* pointArray) { combinePolygon(pointArray, RGN_DIFF); }
void Region::subtract(int x, int y, int width, int height) { combineRect(x, y, width, height, RGN_DIFF); }
void Region::subtract(const Region* region) { combineRegion(region, RGN_DIFF); }
void Region::subtract(const Rectangle* rect) {
    checkNotDisposed();
    if (!rect) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    subtract(rect->x, rect->y, rect->width, rect->height);
}

bool Region::contains(int x, int y) {
    checkNotDisposed();
    return PtInRegion(handle, x, y) != 0;
}

bool Region::contains(const Point* point) {
    checkNotDisposed();
    if (!point) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    return contains(point->x, point->y);
}

bool Region::intersects(int x, int y, int width, int height) {
    checkNotDisposed();
    RECT r{};
    // RectInRegion is true when any part of the rectangle lies in the region; edges use the same
    // saturating sums as combineRect.
    SetRect(&r, x, y, kithelper::saturatingAdd(x, width), kithelper::saturatingAdd(y, height));
    return RectInRegion(handle, &r) != 0;
}

bool Region::intersects(const Rectangle* rect) {
    checkNotDisposed();
    if (!rect) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    return intersects(rect->x, rect->y, rect->width, rect->height);
}

Rectangle Region::getBounds() {
    checkNotDisposed();
    RECT r{};
    GetRgnBox(handle, &r);
    return Rectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool Region::isEmpty() {
    checkNotDisposed();
    RECT r{};
    // NULLREGION means no area at all; a box with no width or height counts as empty too.
    if (GetRgnBox(handle, &r) == NULLREGION) return true;
    return r.right - r.left <= 0 || r.bottom - r.top <= 0;
}

void Region::translate(int x, int y) {
    checkNotDisposed();
    OffsetRgn(handle, x, y);
}

void Region::translate(const Point* point) {
    checkNotDisposed();
    if (!point) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    translate(point->x, point->y);
}

// Nulling the handle is what isDisposed tests, so every later checked call fails with the disposed
// error.
void Region::destroy() {
    DeleteObject(handle);
    handle = nullptr;
}

// Hashes the handle's value, matching opEquals, which compares handles rather than areas.
uint32_t Region::toHash() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

bool Region::opEquals(const Object* other) const {
    if (other == this) return true;
    auto* region = dynamic_cast<const Region*>(other);
    return region && region->handle == handle;
}

std::string Region::toString() const {
    if (isDisposed()) return "Region {*DISPOSED*}";
    return "Region {" + std::to_string(reinterpret_cast<uintptr_t>(handle)) + "}";
}

}  // namespace kit::graphics
