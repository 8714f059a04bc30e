/*
 * Builds colours with each component checked against 0..255, and converts between RGB and hue,
 * saturation and brightness using six 60-degree hue sectors.
 */
#include "kit/graphics/RGB.h"

#include <algorithm>

#include "kit/KIT.h"

namespace kit::graphics {

namespace {
bool inByteRange(int v) { return v >= 0 && v <= 255; }
}  // namespace

RGB::RGB(int red, int green, int blue) {
    if (!inByteRange(red) || !inByteRange(green) || !inByteRange(blue)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    this->red = red;
    this->green = green;
    this->blue = blue;
}

RGB RGB::fromHSB(float hue, float saturation, float brightness) {
    // The ranges are written negated so that NaN, which fails every comparison, is rejected too.
    if (!(hue >= 0 && hue <= 360) || !(saturation >= 0 && saturation <= 1) || !(brightness >= 0 && brightness <= 1))
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    float r, g, b;
    if (saturation == 0) {
        r = g = b = brightness;
    } else {
        // Hue 360 wraps to 0 so that the sector index stays within 0..5; the default case handles
        // sector 5.
        if (hue == 360) hue = 0;
        hue /= 60;
        int i = static_cast<int>(hue);
        float f = hue - static_cast<float>(i);
        float p = brightness * (1 - saturation);
        float q = brightness * (1 - saturation * f);
        float t = brightness * (1 - saturation * (1 - f));
        // Example: hue 200, saturation 1, brightness 1 gives sector 3 with f 1/3, so r is 0, g is
        // q (2/3) and b is 1, which rounds to (0, 170, 255).
        switch (i) {
        case 0:
            r = brightness;
            g = t;
            b = p;
            break;
        case 1:
            r = q;
            g = brightness;
            b = p;
            break;
        case 2:
            r = p;
            g = brightness;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = brightness;
            break;
        case 4:
            r = t;
            g = p;
            b = brightness;
            break;
        default:
            r = brightness;
            g = p;
            b = q;
            break;
        }
    }
    // An exact half rounds up: 127.5 becomes 128.
    auto component = [](float v) { return static_cast<int>(v * 255 + 0.5f); };
    return RGB(component(r), component(g), component(b));
}

std::array<float, 3> RGB::getHSB() const {
    float r = red / 255.f, g = green / 255.f, b = blue / 255.f;
    float max = std::max(b, std::max(g, r));
    float min = std::min(b, std::min(g, r));
    float delta = max - min;
    float hue = 0;
    float brightness = max;
    // Grey, where max equals min, keeps hue 0 and saturation 0, and black avoids the division by
    // zero.
    float saturation = max == 0 ? 0 : (max - min) / max;
    if (delta != 0) {
        // Red wins a tie with green, green a tie with blue.
        if (r == max)
            hue = (g - b) / delta;
        else if (g == max)
            hue = 2 + (b - r) / delta;
        else
            hue = 4 + (r - g) / delta;
        hue *= 60;
        // A negative hue wraps round: (255, 0, 128) gives about -30, which is reported as about
        // 330.
        if (hue < 0) hue += 360;
    }
    return {hue, saturation, brightness};
}

std::string RGB::toString() const {
    return "RGB {" + std::to_string(red) + ", " + std::to_string(green) + ", " + std::to_string(blue) + "}";
}

uint32_t RGB::toHash() const {
    // Packed as 0x00bbggrr, so colours with in-range components get distinct hashes.
    return static_cast<uint32_t>(blue) << 16 | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(red);
}

bool RGB::opEquals(const Object* other) const {
    if (other == this) return true;
    // A null or non-RGB object fails the cast and compares unequal.
    auto* o = dynamic_cast<const RGB*>(other);
    return o && *o == *this;
}

}  // namespace kit::graphics
