#include "vexa/text/convert/Utf.h"

#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"

namespace vexa::text::convert {

using kit::kithelper::utils::appendUtf8;

namespace {

[[noreturn]] void malformed(const char* what, size_t index) {
    throw kit::kithelper::UnicodeException(what, static_cast<int64_t>(index));
}

// Decodes one code point at s[i]; moves i past it. Rejects overlong forms,
// surrogates, values above U+10FFFF and sequences cut off by the end.
char32_t decodeUtf8(std::string_view s, size_t& i) {
    uint32_t cp;
    int length;
    if (!kit::kithelper::utils::decodeUtf8(s, i, cp, length)) malformed("invalid utf8 input", i);
    i += static_cast<size_t>(length);
    return cp;
}

}  // namespace

std::u16string Utf::toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = decodeUtf8(utf8, i);
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

Utf16z Utf::terminateUtf16(std::u16string_view units) {
    if (units.empty()) return {};
    if (units.back() == 0) return Utf16z::borrow(units.data());
    return Utf16z::own(std::u16string(units));
}

Utf16z Utf::toUtf16z(std::string_view utf8) {
    if (utf8.empty()) return {};
    // std::u16string keeps a zero unit after its last unit, so the converted
    // array is already terminated and needs no second copy.
    return Utf16z::own(toUtf16(utf8));
}

std::string Utf::fromUtf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u < 0xD800 || u > 0xDFFF) {
            appendUtf8(out, u);
            continue;
        }
        if (u > 0xDBFF || i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
            malformed("invalid utf16 input", i);
        const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
        appendUtf8(out, cp);
        ++i;
    }
    return out;
}

std::string Utf::fromUtf16z(const char16_t* units) {
    if (!units) return {};
    return fromUtf16(std::u16string_view(units));
}

}  // namespace vexa::text::convert
