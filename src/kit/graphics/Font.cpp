#include "kit/graphics/Font.h"

#include <string>

#include "kit/KIT.h"
#include "kit/graphics/Device.h"

namespace kit::graphics {

Ref<Font> Font::create(Device* device, const std::vector<Ref<FontData>>& fds) {
    Ref<Font> f(new Font(device));
    if (fds.empty()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    for (const auto& fd : fds)
        if (!fd) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    f->initFromFontData(fds.front().get());
    f->init();
    return f;
}

Ref<Font> Font::create(Device* device, const FontData& fd) {
    Ref<Font> f(new Font(device));
    f->initFromFontData(&fd);
    f->init();
    return f;
}

Ref<Font> Font::create(Device* device, std::string_view name, int height, int style) {
    Ref<Font> f(new Font(device));
    FontData fd(name, height, style);
    f->initFromFontData(&fd);
    f->init();
    return f;
}

Ref<Font> Font::createFromHandle(Device* device, HFONT handle) {
    Ref<Font> f(new Font(device));
    f->handle = handle;
    return f;
}

void Font::initFromFontData(const FontData* fd) {
    if (!fd) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // The description keeps its own lfHeight; the font gets the device's.
    LOGFONTW lf = fd->data;
    lf.lfHeight = device()->computePixels(fd->height);
    handle = CreateFontIndirectW(&lf);
    if (!handle) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
}

std::vector<Ref<FontData>> Font::getFontData() const {
    // The height in points is the device's to tell: without it there is none.
    Ref<Device> d = device();
    if (isDisposed() || !d || d->isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    LOGFONTW lf{};
    GetObjectW(handle, sizeof lf, &lf);
    return {FontData::createFromLogFont(lf, d->computePoints(lf, handle))};
}

void Font::dispose() {
    Ref<Device> d = device();
    if (d && !d->isDisposed()) {
        Resource::dispose();
        return;
    }
    // A device that went first released nothing of ours; the font handle
    // belongs to the process, not to the device, and is released here.
    destroy();
    setDevice(nullptr);
}

void Font::destroy() {
    // Deleting a stock font is harmless; the system ignores it.
    DeleteObject(handle);
    handle = nullptr;
}

bool Font::opEquals(const Object* other) const {
    if (other == this) return true;
    auto* f = dynamic_cast<const Font*>(other);
    return f && f->device().get() == device().get() && f->handle == handle;
}

uint32_t Font::toHash() const {
    auto v = reinterpret_cast<uintptr_t>(handle);
    return static_cast<uint32_t>(v ^ (v >> 32));
}

std::string Font::toString() const {
    if (isDisposed()) return "Font {*DISPOSED*}";
    return "Font {" + std::to_string(reinterpret_cast<uintptr_t>(handle)) + "}";
}

}  // namespace kit::graphics
