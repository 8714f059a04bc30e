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
// serves wchar_t on Windows and char16_t in the window-free tests. They are
// the runtime's one codec (kit/kithelper/utf.h) with the replacing rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/kithelper/utf.h"

namespace kit::internal::win32::utf16 {

template <typename Unit>
std::basic_string<Unit> fromUtf8(std::string_view text) {
    return kithelper::utf::toUtf16<Unit>(text, kithelper::utf::Malformed::Replace);
}

template <typename Unit>
std::string toUtf8(const Unit* units, size_t count) {
    return kithelper::utf::toUtf8(std::basic_string_view<Unit>(units, count), kithelper::utf::Malformed::Replace);
}

// The length of the longest start of `units` that is at most `limit` units
// long and does not end between the two halves of a surrogate pair: where a
// fixed field of a Win32 record takes a text cut to its size.
template <typename Unit>
size_t fittingLength(std::basic_string_view<Unit> units, size_t limit) {
    static_assert(sizeof(Unit) == 2, "UTF-16 needs 16-bit units");
    if (units.size() <= limit) return units.size();
    const auto last = limit == 0 ? 0u : static_cast<uint16_t>(units[limit - 1]);
    return last >= 0xD800 && last <= 0xDBFF ? limit - 1 : limit;
}

inline bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<uint8_t>(c) >= 0x80) return false;
    return true;
}

}  // namespace kit::internal::win32::utf16
