#include "kit/graphics/Region.h"

#include "kit/KIT.h"
#include "kit/internal/win32/Handles.h"

namespace kit::graphics {

using internal::win32::UniqueRegion;

Ref<Region> Region::create(Device* device) {
    Ref<Region> region(new Region(device));
    region->handle = CreateRectRgn(0, 0, 0, 0);
    if (!region->handle) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    region->init();
    return region;
}

void Region::checkNotDisposed(std::source_location where) const {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED, where);
}

void Region::add(int x, int y, int width, int height) {
    checkNotDisposed();
    if (width < 0 || height < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    UniqueRegion rect(CreateRectRgn(x, y, x + width, y + height));
    CombineRgn(handle, handle, rect.get(), RGN_OR);
}

Rectangle Region::getBounds() {
    checkNotDisposed();
    RECT r{};
    GetRgnBox(handle, &r);
    return Rectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void Region::destroy() {
    DeleteObject(handle);
    handle = nullptr;
}

std::string Region::toString() const {
    if (isDisposed()) return "Region {*DISPOSED*}";
    return "Region {" + std::to_string(reinterpret_cast<uintptr_t>(handle)) + "}";
}

}  // namespace kit::graphics
