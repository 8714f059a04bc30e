/*
 * Implements font descriptors. The base class maps the generic resource calls onto createFont and
 * destroyFont. ArrayFontDescriptor makes its font from a held list of descriptions and compares
 * and hashes by that list.
 */
#include "kitx/ui/resource/FontDescriptor.h"

#include <typeinfo>

#include "kit/widgets/Display.h"
#include "kitx/core/runtime/Assert.h"

namespace kitx::ui::resource {

void FontDescriptor::destroyResource(const Ref<Object>& resource) {
    if (auto font = kit::kithelper::cast<Font>(resource)) destroyFont(font);
}

FontList FontDescriptor::getFontData() {
    // The descriptions are read back from a real font made on the current display, and that font
    // is disposed on both the normal and the failing path.
    Ref<Font> font = createFont(kit::widgets::Display::getCurrent().get());
    FontList data;
    try {
        data = font->getFontData();
    } catch (...) {
        destroyFont(font);
        throw;
    }
    destroyFont(font);
    return data;
}

Ref<FontDescriptor> FontDescriptor::createFrom(FontList fontData) {
    return kit::make<ArrayFontDescriptor>(std::move(fontData));
}

FontList FontDescriptor::copy(const FontList& fontData) {
    FontList result;
    result.reserve(fontData.size());
    // A null place stays null, so the copy keeps the same positions as the source.
    for (const Ref<FontData>& fd : fontData) result.push_back(fd ? copy(*fd) : nullptr);
    return result;
}

Ref<FontData> FontDescriptor::copy(const FontData& fontData) {
    auto result = kit::make<FontData>(fontData.getName(), fontData.getHeight(), fontData.getStyle());
    std::string locale = fontData.getLocale();
    // The locale is set only when the source has a non-empty one.
    if (!locale.empty()) result->setLocale(locale);
    return result;
}

void ArrayFontDescriptor::destroyFont(const Ref<Font>& font) {
    kitx::core::runtime::Assert::isNotNull(font.get());
    font->dispose();
}

bool ArrayFontDescriptor::opEquals(const Object* other) const {
    // An exact type check: a subclass of ArrayFontDescriptor never compares equal, even with the
    // same list.
    if (!other || typeid(*other) != typeid(ArrayFontDescriptor)) return false;
    const auto& o = static_cast<const ArrayFontDescriptor&>(*other);
    if (o.data_.size() != data_.size()) return false;
    for (size_t i = 0; i < data_.size(); ++i) {
        if (!kit::kithelper::objectsEqual(o.data_[i].get(), data_[i].get())) return false;
    }
    return true;
}

uint32_t ArrayFontDescriptor::toHash() const {
    uint32_t hash = 0;
    // The sum does not depend on order, and null places add 0.
    for (const Ref<FontData>& fd : data_) hash += fd ? fd->toHash() : 0;
    return hash;
}

}  // namespace kitx::ui::resource
