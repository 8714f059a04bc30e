// UTF-8 <-> UTF-16, the conversion at every Win32 call.
//
// Text inside the system is UTF-8; the wide entry points take UTF-16. Neither
// direction ever fails: a malformed sequence (a stray continuation byte, a
// truncated or overlong sequence, an encoded surrogate, a value above
// U+10FFFF, or an unpaired surrogate on the UTF-16 side) becomes one U+FFFD
// per maximal ill-formed subpart, as the Unicode standard recommends, and the
// rest of the text survives.
//
// The routines are templates over the 16-bit unit type so that the same code
// serves wchar_t on Windows and char16_t in the window-free tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kit::internal::win32::utf16 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point of UTF-8 starting at s[i]; advances i past what it
// consumed (always at least one byte). Ill-formed input gives kReplacement
// and consumes only the maximal ill-formed subpart.
inline char32_t decodeUtf8(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(i++);
    if (b0 < 0x80) return b0;

    int extra;
    char32_t cp;
    uint8_t lo = 0x80, hi = 0xBF;  // valid range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1; cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2; cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;        // overlong
        else if (b0 == 0xED) hi = 0x9F;   // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3; cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;        // overlong
        else if (b0 == 0xF4) hi = 0x8F;   // above U+10FFFF
    } else {
        return kReplacement;  // continuation byte, C0, C1 or F5..FF as a lead
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size()) return kReplacement;
        const uint8_t b = byte(i);
        if (b < lo || b > hi) return kReplacement;  // leave b for the next round
        lo = 0x80; hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

template <typename Unit>
void appendUtf16(std::basic_string<Unit>& out, char32_t cp) {
    static_assert(sizeof(Unit) == 2, "UTF-16 needs 16-bit units");
    if (cp < 0x10000) {
        out.push_back(static_cast<Unit>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<Unit>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<Unit>(0xDC00 + (cp & 0x3FF)));
    }
}

inline void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

template <typename Unit>
std::basic_string<Unit> fromUtf8(std::string_view text) {
    std::basic_string<Unit> out;
    out.reserve(text.size());  // never more units than bytes
    for (size_t i = 0; i < text.size();) appendUtf16(out, decodeUtf8(text, i));
    return out;
}

template <typename Unit>
std::string toUtf8(const Unit* units, size_t count) {
    static_assert(sizeof(Unit) == 2, "UTF-16 needs 16-bit units");
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char32_t u = static_cast<uint16_t>(units[i]);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            const char32_t low = static_cast<uint16_t>(units[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = kReplacement;  // unpaired surrogate
        appendUtf8(out, u);
    }
    return out;
}

inline bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<uint8_t>(c) >= 0x80) return false;
    return true;
}

}  // namespace kit::internal::win32::utf16
