/*
 * Gives Color the methods that need the system: resolving system colours, creating brushes and
 * mixing colours. The static_asserts check that the header's constants equal the Windows values,
 * so a mismatch stops the build.
 */
#include "forms/drawing/Color.h"

#include <windows.h>

#include <type_traits>

namespace forms::drawing {

static_assert(std::is_same_v<HBRUSH, HBRUSH__*>);
static_assert(SystemColors::window().systemIndex == COLOR_WINDOW);
static_assert(SystemColors::windowText().systemIndex == COLOR_WINDOWTEXT);
static_assert(SystemColors::appWorkspace().systemIndex == COLOR_APPWORKSPACE);
static_assert(SystemColors::buttonFace().systemIndex == COLOR_BTNFACE);
static_assert(SystemColors::buttonShadow().systemIndex == COLOR_BTNSHADOW);
static_assert(SystemColors::buttonText().systemIndex == COLOR_BTNTEXT);
static_assert(SystemColors::buttonHighlight().systemIndex == COLOR_BTNHIGHLIGHT);
static_assert(Color::INVALID_COLORREF == CLR_INVALID);

void Color::resolve() {
    // The alpha byte stays: resolving must not turn an opaque system colour transparent.
    if (isSystem()) value = (value & ~RGB_MASK) | GetSysColor(systemIndex);
}

uint32_t Color::toRgb() {
    resolve();
    return value & RGB_MASK;
}

HBRUSH Color::createBrush() const {
    // A system colour brush comes from GetSysColorBrush and is owned by the system, while a
    // CreateSolidBrush brush belongs to the caller.
    if (isSystem()) return GetSysColorBrush(systemIndex);
    return CreateSolidBrush(value & RGB_MASK);
}

Color Color::blend(Color a, Color b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    a.resolve();
    b.resolve();
    // Each channel is averaged and rounded down by the shift; example: red 255 and 0 give 127. The
    // result is always opaque.
    return fromArgb(0xFF, static_cast<uint8_t>((a.red() + b.red()) >> 1),
                    static_cast<uint8_t>((a.green() + b.green()) >> 1),
                    static_cast<uint8_t>((a.blue() + b.blue()) >> 1));
}

Color Color::solidColor(Color backColor) const {
    // A fully transparent colour shows only the back colour; an opaque front colour or an empty
    // back colour keeps the front colour as it is.
    if (alpha() == 0) return backColor;
    if (backColor.isEmpty() || alpha() == 0xFF) return *this;
    Color front = *this;
    front.resolve();
    backColor.resolve();
    // Weights are worked out in double and kept in single precision: that rounding
    // is what makes half-transparent black over white come out at 127.
    const float f = static_cast<float>(alpha() / 255.0);
    const float g = static_cast<float>(1.0 - alpha() / 255.0);
    // The cast truncates; example: alpha 51 gives f 0.2 and g 0.8, so red 200 over red 100 gives
    // 40 + 80 = 120.
    const auto mix = [&](uint8_t c, uint8_t back) { return static_cast<uint8_t>(c * f + back * g); };
    return fromArgb(0xFF, mix(front.red(), backColor.red()), mix(front.green(), backColor.green()),
                    mix(front.blue(), backColor.blue()));
}

}  // namespace forms::drawing
