/*
 * Parses property-file texts into values and reports every failure as DataFormatException. The
 * number readers go through `converted`, which rethrows the runtime's NumberFormatException with
 * the same message. Points, rectangles and colours are split with `numberParts`, and each part is
 * then read with asInt. Each default-taking form wraps its strict form in `orDefault`, which
 * answers the fallback only for the exception type it names.
 */
#include "kitx/ui/resource/StringConverter.h"

#include "kit/kithelper/strings.h"
#include "kit/kithelper/values.h"
#include "kitx/ui/resource/DataFormatException.h"

namespace kitx::ui::resource {

using kit::kithelper::IllegalArgumentException;
using kit::kithelper::NumberFormatException;
namespace utils = kit::kithelper::utils;

namespace {

// Runs a conversion, reporting a number error as a data-format error with
// the conversion's own message.
template <typename F>
auto converted(F&& read) {
    // Only NumberFormatException is translated; any other exception from `read` leaves unchanged.
    try {
        return read();
    } catch (const NumberFormatException& e) {
        throw DataFormatException(e.msg);
    }
}

// The first `count` ","-parts of a text, or "not enough values".
std::vector<std::string> numberParts(std::optional<std::string_view> value, std::string_view what, size_t count) {
    // An absent text is refused before splitting, with a message naming the kind of value asked
    // for, e.g. "Null doesn't represent a valid point".
    if (!value) throw DataFormatException("Null doesn't represent a valid " + std::string(what));
    std::vector<std::string> parts = utils::split(*value, ",");
    // Only a shortfall is checked here: in "1,,2" read as a point, the empty middle part then
    // fails in asInt.
    if (parts.size() < count) throw DataFormatException("not enough values");
    return parts;
}

// The default form of a reader: `fallback` where the reader raises a data-format
// error (or, for the numbers, any illegal-argument error).
template <typename E, typename F, typename T>
T orDefault(F&& read, const T& fallback) {
    // Exceptions of any type other than E propagate unchanged.
    try {
        return read();
    } catch (const E&) {
        return fallback;
    }
}

}  // namespace

std::vector<std::string> StringConverter::asArray(std::string_view value) { return utils::split(value, " \t\n\r\f"); }

std::vector<std::string> StringConverter::getArrayFromList(std::optional<std::string_view> text,
                                                           std::string_view separator) {
    std::vector<std::string> result;
    // For example, "a; ;b" with ";" gives "a" and "b": the blank middle entry is dropped after
    // trimming.
    if (!text || utils::trim(*text).empty()) return result;
    for (const std::string& part : utils::split(*text, separator)) {
        std::string entry = utils::trim(part);
        if (!entry.empty()) result.push_back(std::move(entry));
    }
    return result;
}

bool StringConverter::asBoolean(std::string_view value) {
    // Lowered once, so "T", "True" and "FALSE" all match.
    std::string lower = utils::toLowerCase(value);
    if (lower == "t" || lower == "true") return true;
    if (lower == "false" || value == "f") return false;
    throw DataFormatException("Value " + std::string(value) + "doesn't represent a bool");
}

bool StringConverter::asBoolean(std::string_view value, bool fallback) {
    return orDefault<DataFormatException>([&] { return asBoolean(value); }, fallback);
}

double StringConverter::asDouble(std::string_view value) {
    return converted([&] { return kit::kithelper::Double::parse(value); });
}
double StringConverter::asDouble(std::string_view value, double fallback) {
    return orDefault<IllegalArgumentException>([&] { return asDouble(value); }, fallback);
}

float StringConverter::asFloat(std::string_view value) {
    return converted([&] { return kit::kithelper::Float::parse(value); });
}
float StringConverter::asFloat(std::string_view value, float fallback) {
    return orDefault<IllegalArgumentException>([&] { return asFloat(value); }, fallback);
}

int StringConverter::asInt(std::string_view value) {
    // parseChecked is the 32-bit conversion, so "0x10" reads as 16 and "2147483648" raises the
    // overflow message.
    return converted([&] { return kit::kithelper::Integer::parseChecked(value); });
}
int StringConverter::asInt(std::string_view value, int fallback) {
    return orDefault<IllegalArgumentException>([&] { return asInt(value); }, fallback);
}

// Values beyond 32 bits are refused here as well: "3000000000" raises the integer-overflow error
// even though the result is a long long.
long long StringConverter::asLong(std::string_view value) { return asInt(value); }
long long StringConverter::asLong(std::string_view value, long long fallback) {
    return orDefault<IllegalArgumentException>([&] { return asLong(value); }, fallback);
}

Point StringConverter::asPoint(std::optional<std::string_view> value) {
    std::vector<std::string> p = numberParts(value, "point", 2);
    // The untrimmed parts go straight to asInt, whose DataFormatException the fallback form
    // catches.
    return Point(asInt(p[0]), asInt(p[1]));
}
Point StringConverter::asPoint(std::optional<std::string_view> value, const Point& fallback) {
    return orDefault<DataFormatException>([&] { return asPoint(value); }, fallback);
}

Rectangle StringConverter::asRectangle(std::optional<std::string_view> value) {
    std::vector<std::string> p = numberParts(value, "rectangle", 4);
    return Rectangle(asInt(p[0]), asInt(p[1]), asInt(p[2]), asInt(p[3]));
}
Rectangle StringConverter::asRectangle(std::optional<std::string_view> value, const Rectangle& fallback) {
    return orDefault<DataFormatException>([&] { return asRectangle(value); }, fallback);
}

RGB StringConverter::asRGB(std::optional<std::string_view> value) {
    std::vector<std::string> p = numberParts(value, "RGB", 3);
    // Each part is trimmed first, so "255, 128, 0" reads as 255, 128, 0.
    return RGB(asInt(utils::trim(p[0])), asInt(utils::trim(p[1])), asInt(utils::trim(p[2])));
}
RGB StringConverter::asRGB(std::optional<std::string_view> value, const RGB& fallback) {
    return orDefault<DataFormatException>([&] { return asRGB(value); }, fallback);
}

FontText StringConverter::asFontText(std::optional<std::string_view> value) {
    if (!value) throw DataFormatException("Null doesn't represent a valid font data");
    std::string_view text = *value;
    auto badFormat = [&] { return DataFormatException("No correct font data format \"" + std::string(text) + "\""); };
    // The text is split from the right: the last "-" ends the style and starts the height.
    size_t i = text.rfind('-');
    if (i == std::string_view::npos) throw badFormat();
    FontText result;
    // The height is read before the style is checked, so "Arial-bold-x" fails with the integer
    // error rather than the font-format message.
    result.height = asInt(text.substr(i + 1));
    // At i == 0, i - 1 would wrap to npos and rfind would find the same "-" again, so "-12" is
    // refused as having only one separator.
    size_t j = i == 0 ? std::string_view::npos : text.rfind('-', i - 1);
    if (j == std::string_view::npos) throw badFormat();
    // Trace of "Sans-Serif-bold-12": i is 15, the height is 12, j is 10, the style is "bold" and
    // the face is "Sans-Serif".
    std::string_view style = text.substr(j + 1, i - j - 1);
    if (style == "regular")
        result.style = 0;
    else if (style == "bold")
        result.style = 1;
    else if (style == "italic")
        result.style = 2;
    else if (style == "bold italic")
        result.style = 3;
    else
        throw DataFormatException("Unknown face name \"" + std::string(style) + "\"");
    result.name = std::string(text.substr(0, j));
    return result;
}

}  // namespace kitx::ui::resource
