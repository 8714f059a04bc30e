// Values read from the texts of property files: booleans, numbers, points,
// rectangles, colours and font descriptions.
//
// Each reader has a form that raises DataFormatException (message below) for
// a text that does not hold its value, and a form that takes a default and
// answers it instead. A text that may be absent is an optional.
//
// Separators: "," between the numbers of a point, rectangle or colour, ";"
// between font entries, white space (space, tab, LF, CR, FF) for asArray.
// Splitting keeps empty parts. Integers use the runtime's conversion (blanks,
// one sign, a 0x/0b/0o prefix, then digits only): "Integer.toLong :: invalid
// literal", or "Integer.toInt :: integer overflow" outside the 32-bit range.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/Point.h"
#include "kit/graphics/RGB.h"
#include "kit/graphics/Rectangle.h"
#include "kit/kithelper/Object.h"

namespace kit::graphics {
class FontData;
}

namespace kitx::ui::resource {

using kit::graphics::Point;
using kit::graphics::Rectangle;
using kit::graphics::RGB;
using kit::kithelper::Ref;

// A font description read from its text: face, height in points, style bits
// (1 bold, 2 italic).
struct FontText {
    std::string name;
    int height = 0;
    int style = 0;
};

class StringConverter {
public:
    StringConverter() = delete;

    // The parts between white-space characters; never fails.
    static std::vector<std::string> asArray(std::string_view value);
    // The entries between `separator`s, each trimmed, empty ones dropped; an
    // absent or blank text gives none.
    static std::vector<std::string> getArrayFromList(std::optional<std::string_view> text, std::string_view separator);

    // "t" or "true" in any case; "false" in any case, or "f". Otherwise
    // "Value " + value + "doesn't represent a bool".
    static bool asBoolean(std::string_view value);
    static bool asBoolean(std::string_view value, bool fallback);

    static double asDouble(std::string_view value);
    static double asDouble(std::string_view value, double fallback);
    static float asFloat(std::string_view value);
    static float asFloat(std::string_view value, float fallback);
    static int asInt(std::string_view value);
    static int asInt(std::string_view value, int fallback);
    // The 32-bit conversion, widened.
    static long long asLong(std::string_view value);
    static long long asLong(std::string_view value, long long fallback);

    // The first two / four / three ","-parts; more are ignored, fewer raise
    // "not enough values". Point and rectangle parts are not trimmed; colour
    // parts are. A component outside 0..255 is refused by RGB itself (error 5).
    static Point asPoint(std::optional<std::string_view> value);
    static Point asPoint(std::optional<std::string_view> value, const Point& fallback);
    static Rectangle asRectangle(std::optional<std::string_view> value);
    static Rectangle asRectangle(std::optional<std::string_view> value, const Rectangle& fallback);
    static RGB asRGB(std::optional<std::string_view> value);
    static RGB asRGB(std::optional<std::string_view> value, const RGB& fallback);

    // "face-style-height", split at the last two "-" so the face may hold
    // "-"; styles "regular", "bold", "italic", "bold italic" (exact case).
    static FontText asFontText(std::optional<std::string_view> value);
    // The same as a FontData.
    static Ref<kit::graphics::FontData> asFontData(std::optional<std::string_view> value);
    static Ref<kit::graphics::FontData> asFontData(std::optional<std::string_view> value,
                                                   const Ref<kit::graphics::FontData>& fallback);
    // One slot per ";"-entry; an entry that does not read leaves its slot null.
    static std::vector<Ref<kit::graphics::FontData>> asFontDataArray(std::optional<std::string_view> value);
};

}  // namespace kitx::ui::resource
