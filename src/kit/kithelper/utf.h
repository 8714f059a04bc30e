// The one UTF-8 <-> UTF-16 codec. Every layer converts through it: the Win32
// binding, the interop library's strict conversions, the forms library and the
// runtime's own string helpers.
//
// There is one rule for ill-formed input, with two ways to answer it
// (Malformed):
// - Replace: one U+FFFD per maximal ill-formed subpart, as the Unicode
//   standard recommends ("\xE2\x82" is one U+FFFD); the text around it is
//   kept. The Win32 binding, the forms library and the runtime do this.
// - Refuse: stop at the first ill-formed sequence and report its index, the
//   very place Replace would put its first U+FFFD (the interop library, which
//   raises there so a malformed name never reaches the system as something
//   else).
// On the UTF-16 side an unpaired surrogate is one unit and one U+FFFD.
//
// Well-formed means the shortest form of a scalar value: no overlong form, no
// encoded surrogate, nothing above U+10FFFF, nothing cut off by the end.
//
// Header only and inline: it runs on every text that crosses into Win32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/kithelper/strings.h"

namespace kit::kithelper::utf {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr size_t kAllConverted = std::string_view::npos;

enum class Malformed { Replace, Refuse };

// One decoding step: a well-formed code point and its length in units, or
// (ok false, cp kReplacement) the length of the maximal ill-formed subpart,
// always at least one unit.
struct Step {
    char32_t cp;
    uint8_t length;
    bool ok;
};

// Decodes the UTF-8 sequence at s[i]; i < s.size().
constexpr Step decodeUtf8(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) return {b0, 1, true};

    int extra;
    char32_t cp;
    uint8_t lo = 0x80, hi = 0xBF;  // valid range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;  // overlong
        else if (b0 == 0xED)
            hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;  // overlong
        else if (b0 == 0xF4)
            hi = 0x8F;  // above U+10FFFF
    } else {
        return {kReplacement, 1, false};  // continuation byte, C0, C1 or F5..FF as a lead
    }
    uint8_t length = 1;
    for (int k = 0; k < extra; ++k, ++length) {
        if (i + length >= s.size()) return {kReplacement, length, false};
        const uint8_t b = byte(i + length);
        if (b < lo || b > hi) return {kReplacement, length, false};  // b starts the next step
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, length, true};
}

// Decodes the UTF-16 unit or surrogate pair at s[i]; i < s.size().
template <typename Unit>
constexpr Step decodeUtf16(std::basic_string_view<Unit> s, size_t i) {
    static_assert(sizeof(Unit) == 2, "UTF-16 needs 16-bit units");
    const char32_t u = static_cast<uint16_t>(s[i]);
    if (u < 0xD800 || u > 0xDFFF) return {u, 1, true};
    if (u <= 0xDBFF && i + 1 < s.size()) {
        const char32_t low = static_cast<uint16_t>(s[i + 1]);
        if (low >= 0xDC00 && low <= 0xDFFF) return {0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), 2, true};
    }
    return {kReplacement, 1, false};  // unpaired surrogate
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

// Appends the UTF-16 form of `text` to `out`. Gives kAllConverted, or under
// Refuse the byte index of the first ill-formed sequence (what came before it
// is appended).
template <typename Unit>
size_t appendUtf8AsUtf16(std::basic_string<Unit>& out, std::string_view text, Malformed rule) {
    out.reserve(out.size() + text.size());  // never more units than bytes
    for (size_t i = 0; i < text.size();) {
        if (static_cast<uint8_t>(text[i]) < 0x80) {  // most text is ASCII
            out.push_back(static_cast<Unit>(text[i++]));
            continue;
        }
        const Step step = decodeUtf8(text, i);
        if (step.ok) [[likely]] {
            appendUtf16(out, step.cp);
            i += step.length;
            continue;
        }
        if (rule == Malformed::Refuse) return i;
        appendUtf16(out, kReplacement);
        i += step.length;
    }
    return kAllConverted;
}

// Appends the UTF-8 form of the units to `out`. Gives kAllConverted, or under
// Refuse the index of the first unpaired surrogate.
template <typename Unit>
size_t appendUtf16AsUtf8(std::string& out, std::basic_string_view<Unit> units, Malformed rule) {
    out.reserve(out.size() + units.size());
    for (size_t i = 0; i < units.size();) {
        if (static_cast<uint16_t>(units[i]) < 0x80) {
            out.push_back(static_cast<char>(units[i++]));
            continue;
        }
        const Step step = decodeUtf16(units, i);
        if (!step.ok && rule == Malformed::Refuse) return i;
        utils::appendUtf8(out, step.cp);
        i += step.length;
    }
    return kAllConverted;
}

// `text` with each maximal ill-formed subpart replaced by U+FFFD: UTF-8 that
// every decoder reads alike, so none can take the byte after a stray lead
// byte (a quote, a '<') into its sequence.
inline std::string wellFormedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (static_cast<uint8_t>(text[i]) < 0x80) {
            out.push_back(text[i++]);
            continue;
        }
        const Step step = decodeUtf8(text, i);
        if (step.ok)
            out.append(text, i, step.length);
        else
            utils::appendUtf8(out, kReplacement);
        i += step.length;
    }
    return out;
}

// The replacing conversions whole, for callers that never refuse.
template <typename Unit>
std::basic_string<Unit> toUtf16(std::string_view text, Malformed rule) {
    std::basic_string<Unit> out;
    (void)appendUtf8AsUtf16(out, text, rule);
    return out;
}

template <typename Unit>
std::string toUtf8(std::basic_string_view<Unit> units, Malformed rule) {
    std::string out;
    (void)appendUtf16AsUtf8(out, units, rule);
    return out;
}

}  // namespace kit::kithelper::utf
