#pragma once

#include "kit/graphics/Color.h"
#include "kit/graphics/RGB.h"
#include "kitx/ui/resource/DeviceResourceDescriptor.h"

namespace kitx::ui::resource {

using kit::graphics::Color;
using kit::graphics::Device;
using kit::graphics::RGB;

// The descriptor of a colour.
class ColorDescriptor : public DeviceResourceDescriptor {
public:
    [[nodiscard]] Ref<Object> createResource(Device* device) override { return createColor(device); }
    void destroyResource(const Ref<Object>& resource) override;

    [[nodiscard]] virtual Ref<Color> createColor(Device* device) = 0;
    virtual void destroyColor(const Ref<Color>& color) = 0;

    static Ref<ColorDescriptor> fromRGB(const RGB& rgb);
};

// A colour of one RGB value; equal to another of the same value.
class RGBColorDescriptor : public ColorDescriptor {
public:
    explicit RGBColorDescriptor(const RGB& color) : color_(color) {}

    [[nodiscard]] Ref<Color> createColor(Device* device) override { return Color::create(device, color_); }
    // Null: the framework's assertion.
    void destroyColor(const Ref<Color>& color) override;

    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override { return color_.toHash(); }

private:
    RGB color_;
};

}  // namespace kitx::ui::resource
