// A colour as three 8-bit components.
//
// RGB is a small value: copy it freely. Its components are public because
// palettes, codecs and pixel transfers read them in their inner loops; the
// constructors keep each one within 0..255.
#pragma once

#include <array>
#include <string>

#include "kit/kithelper/Object.h"

namespace kit::graphics {

class RGB : public Object {
public:
    RGB() = default;  // black
    // Raises error 5 when a component lies outside 0..255 (red tested first).
    RGB(int red, int green, int blue);

    // From hue (0..360), saturation and brightness (0..1); error 5 when out
    // of range.
    static RGB fromHSB(float hue, float saturation, float brightness);

    // {hue, saturation, brightness}: hue in [0, 360), the others in [0, 1].
    std::array<float, 3> getHSB() const;

    std::string toString() const override;
    uint32_t toHash() const override;
    bool opEquals(const Object* other) const override;

    friend bool operator==(const RGB& a, const RGB& b) noexcept {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }

    int red = 0;
    int green = 0;
    int blue = 0;
};

}  // namespace kit::graphics
