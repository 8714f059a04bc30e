// The forms library's colour: an explicit colour with an alpha byte, or a
// reference to one of the system's display colours that is looked up only
// when something is drawn, so painting follows the user's colour scheme.
#pragma once

#include <cstdint>

struct HBRUSH__;  // the system's brush handle type (HBRUSH), kept out of this window-free header

namespace forms::drawing {

class Color {
public:
    // The index of a colour that is not a system colour.
    static constexpr uint8_t NOT_SYSTEM = 0xFF;
    // The system's "no colour" COLORREF (CLR_INVALID).
    static constexpr uint32_t INVALID_COLORREF = 0xFFFFFFFF;

    // Bytes red, green, blue, alpha from the lowest: a COLORREF (0x00BBGGRR)
    // with alpha in the top byte.
    uint32_t value = 0;
    // A system colour index (GetSysColor), or NOT_SYSTEM.
    uint8_t systemIndex = NOT_SYSTEM;

    // The empty colour: "not set".
    constexpr Color() = default;
    constexpr Color(uint32_t value, uint8_t systemIndex) : value(value), systemIndex(systemIndex) {}

    static constexpr Color empty() { return {}; }
    // An opaque colour from a COLORREF, whatever its top byte holds; CLR_INVALID gives the empty colour.
    static constexpr Color fromRgb(uint32_t colorref) {
        if (colorref == INVALID_COLORREF) return empty();
        return {(colorref & RGB_MASK) | OPAQUE_ALPHA, NOT_SYSTEM};
    }
    static constexpr Color fromArgb(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {
        return {uint32_t{alpha} << 24 | uint32_t{blue} << 16 | uint32_t{green} << 8 | red, NOT_SYSTEM};
    }
    static constexpr Color fromSystem(uint8_t index) { return {OPAQUE_ALPHA, index}; }

    constexpr bool isEmpty() const { return value == 0 && systemIndex == NOT_SYSTEM; }
    constexpr bool isSystem() const { return systemIndex != NOT_SYSTEM; }
    constexpr uint8_t red() const { return static_cast<uint8_t>(value); }
    constexpr uint8_t green() const { return static_cast<uint8_t>(value >> 8); }
    constexpr uint8_t blue() const { return static_cast<uint8_t>(value >> 16); }
    constexpr uint8_t alpha() const { return static_cast<uint8_t>(value >> 24); }

    // A system colour takes the system's present RGB value; others stay as they are.
    void resolve();
    // The resolved colour as a COLORREF.
    [[nodiscard]] uint32_t toRgb();
    // A system colour gives the system's own brush, which must never be
    // deleted; any other colour a new solid brush the caller owns.
    [[nodiscard]] HBRUSH__* createBrush() const;

    // The even mix of two colours, opaque; an empty side gives the other one unchanged.
    [[nodiscard]] static Color blend(Color a, Color b);
    // The opaque colour this translucent colour shows over `backColor`.
    [[nodiscard]] Color solidColor(Color backColor) const;

    friend constexpr bool operator==(const Color&, const Color&) = default;

private:
    static constexpr uint32_t RGB_MASK = 0x00FFFFFF;
    static constexpr uint32_t OPAQUE_ALPHA = 0xFF000000;
};

// The system colours the library paints with; resolved when drawn.
class SystemColors {
public:
    SystemColors() = delete;  // a holder of values only

    static constexpr Color window() { return Color::fromSystem(5); }
    static constexpr Color windowText() { return Color::fromSystem(8); }
    static constexpr Color appWorkspace() { return Color::fromSystem(12); }
    static constexpr Color buttonFace() { return Color::fromSystem(15); }
    static constexpr Color buttonShadow() { return Color::fromSystem(16); }
    static constexpr Color buttonText() { return Color::fromSystem(18); }
    static constexpr Color buttonHighlight() { return Color::fromSystem(20); }
};

}  // namespace forms::drawing
