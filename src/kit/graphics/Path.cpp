#include "kit/graphics/Path.h"

#include "kit/KIT.h"
#include "kit/graphics/Device.h"
#include "kit/internal/gdip/Gdip.h"

namespace kit::graphics {

using internal::gdip::Gdip;

Ref<Path> Path::create(Device* device) {
    Ref<Path> path(new Path(device));
    path->device()->checkGdip();
    path->handle = Gdip::CreatePath(Gdip::FillModeAlternate);
    if (!path->handle) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    path->init();
    return path;
}

void Path::addRectangle(float x, float y, float width, float height) {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    Gdip::AddPathRectangle(handle, internal::gdip::GpRectF{x, y, width, height});
}

void Path::destroy() {
    Gdip::DeletePath(handle);
    handle = nullptr;
}

std::string Path::toString() const {
    if (isDisposed()) return "Path {*DISPOSED*}";
    return "Path {" + std::to_string(reinterpret_cast<uintptr_t>(handle)) + "}";
}

}  // namespace kit::graphics
