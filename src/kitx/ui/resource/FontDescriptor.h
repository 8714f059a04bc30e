#pragma once

#include <vector>

#include "kit/graphics/Font.h"
#include "kit/graphics/FontData.h"
#include "kitx/ui/resource/DeviceResourceDescriptor.h"

namespace kitx::ui::resource {

using kit::graphics::Device;
using kit::graphics::Font;
using kit::graphics::FontData;
using FontList = std::vector<Ref<FontData>>;

// The descriptor of a font.
class FontDescriptor : public DeviceResourceDescriptor {
public:
    [[nodiscard]] Ref<Object> createResource(Device* device) override { return createFont(device); }
    void destroyResource(const Ref<Object>& resource) override;

    // The descriptions of the font as made on the current display.
    virtual FontList getFontData();
    [[nodiscard]] virtual Ref<Font> createFont(Device* device) = 0;
    virtual void destroyFont(const Ref<Font>& font) = 0;

    // Over the list (not copied).
    static Ref<FontDescriptor> createFrom(FontList fontData);
    // New descriptions of the same face, height, style and locale.
    static FontList copy(const FontList& fontData);
    static Ref<FontData> copy(const FontData& fontData);
};

// A font made from the first of a list of descriptions. Equal only to
// another ArrayFontDescriptor (not a subclass) with equal descriptions.
class ArrayFontDescriptor : public FontDescriptor {
public:
    explicit ArrayFontDescriptor(FontList data) : data_(std::move(data)) {}

    // A deep copy.
    FontList getFontData() override { return copy(data_); }
    [[nodiscard]] Ref<Font> createFont(Device* device) override { return Font::create(device, data_); }
    // Null: the framework's assertion.
    void destroyFont(const Ref<Font>& font) override;

    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;

private:
    FontList data_;
};

}  // namespace kitx::ui::resource
