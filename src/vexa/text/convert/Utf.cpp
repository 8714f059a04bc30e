#include "vexa/text/convert/Utf.h"

#include "kit/kithelper/exceptions.h"

namespace vexa::text::convert {

namespace {

[[noreturn]] void malformed(const char* what, size_t index) {
    throw kit::kithelper::UnicodeException(what, static_cast<int64_t>(index));
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one code point at s[i]; moves i past it. Rejects overlong forms,
// surrogates, values above U+10FFFF and sequences cut off by the end.
char32_t decodeUtf8(std::string_view s, size_t& i) {
    const size_t start = i;
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t len;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else malformed("invalid utf8 input", start);
    if (s.size() - start < len) malformed("invalid utf8 input", start);
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[start + k]);
        if (!isContinuation(b)) malformed("invalid utf8 input", start);
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        malformed("invalid utf8 input", start);
    i = start + len;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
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
