/*
 * Creates and disposes colours whose handle packs red in the low byte, green in the next and blue
 * in the third. The value paths run initRGB and then init. initRGB checks the range and, when the
 * device has a palette, finds or claims an entry, counts it in the device's colorRefCount and
 * marks the colour claimed. destroy finds that entry again from the packed value, decrements it
 * only for claimed colours, and sets handle to -1, which isDisposed reads. The getters unpack
 * bytes from handle and raise an error once the colour is disposed.
 */
#include "kit/graphics/Color.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/graphics/Device.h"

namespace kit::graphics {

namespace {
bool inByteRange(int v) { return v >= 0 && v <= 255; }
}  // namespace

Ref<Color> Color::create(Device* device, const RGB& rgb) { return create(device, &rgb); }

Ref<Color> Color::create(Device* device, const RGB* rgb) {
    Ref<Color> c(new Color(device));
    if (!rgb) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    c->initRGB(rgb->red, rgb->green, rgb->blue);
    c->init();
    return c;
}

Ref<Color> Color::create(Device* device, int red, int green, int blue) {
    Ref<Color> c(new Color(device));
    c->initRGB(red, green, blue);
    c->init();
    return c;
}

Ref<Color> Color::createFromHandle(Device* device, int handle) {
    Ref<Color> c(new Color(device));
    c->handle = handle;
    return c;
}

void Color::initRGB(int red, int green, int blue) {
    if (!inByteRange(red) || !inByteRange(green) || !inByteRange(blue)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // For example, red 0x12, green 0x34 and blue 0x56 pack to 0x563412.
    handle = (blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF);
    Ref<Device> d = device();
    if (!d || !d->hPalette) return;
    HPALETTE palette = d->hPalette.get();
    auto& counts = d->colorRefCount;
    UINT index = GetNearestPaletteIndex(palette, static_cast<COLORREF>(handle));
    PALETTEENTRY entry{};
    GetPaletteEntries(palette, index, 1, &entry);
    // An exact match keeps the nearest index; otherwise the first entry with a count of 0 is
    // overwritten with this colour.
    if (entry.peRed != red || entry.peGreen != green || entry.peBlue != blue) {
        auto free = std::find(counts.begin(), counts.end(), 0);
        if (free != counts.end()) {
            index = static_cast<UINT>(free - counts.begin());
            entry = PALETTEENTRY{static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue), 0};
            SetPaletteEntries(palette, index, 1, &entry);
        } else {
            // A full palette is not an error: the colour becomes the nearest
            // one the palette has.
            handle = entry.peBlue << 16 | entry.peGreen << 8 | entry.peRed;
        }
    }
    // The entry is counted only when colorRefCount has a slot for its index.
    if (index < counts.size()) ++counts[index];
    claimed_ = true;
}

void Color::destroy() {
    Ref<Device> d = device();
    if (claimed_ && d && d->hPalette) {
        // The index is not stored; it is found again as the entry nearest this colour's packed
        // value.
        UINT index = GetNearestPaletteIndex(d->hPalette.get(), static_cast<COLORREF>(handle));
        auto& counts = d->colorRefCount;
        if (index < counts.size() && counts[index] > 0) --counts[index];
    }
    handle = -1;
}

int Color::getRed() const {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    return handle & 0xFF;
}

int Color::getGreen() const {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    return (handle >> 8) & 0xFF;
}

int Color::getBlue() const {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    return (handle >> 16) & 0xFF;
}

RGB Color::getRGB() const {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    return RGB(handle & 0xFF, (handle >> 8) & 0xFF, (handle >> 16) & 0xFF);
}

bool Color::equals(const Object* other) const {
    if (other == this) return true;
    auto* c = dynamic_cast<const Color*>(other);
    if (!c) return false;
    // Only the low 24 bits are compared, so equal values on the same device are equal whatever the
    // top byte of handle holds.
    return device().get() == c->device().get() && (handle & 0xFFFFFF) == (c->handle & 0xFFFFFF);
}

std::string Color::toString() const {
    // Checked first because getRed and the other getters raise an error on a disposed colour.
    if (isDisposed()) return "Color {*DISPOSED*}";
    return "Color {" + std::to_string(getRed()) + ", " + std::to_string(getGreen()) + ", " + std::to_string(getBlue()) +
           "}";
}

}  // namespace kit::graphics
