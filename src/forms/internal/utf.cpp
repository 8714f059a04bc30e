#include "forms/internal/utf.h"

#include "forms/base/dlib.h"
#include "kit/kithelper/utf.h"

namespace forms::internal::utf {

// One U+FFFD per maximal ill-formed subpart, as the toolkit's binding and
// dlib::decodeUtf8 read it, so a text and its length in units agree
// (utf16Length).
std::u16string toUtf16(std::string_view text) {
    return kit::kithelper::utf::toUtf16<char16_t>(text, kit::kithelper::utf::Malformed::Replace);
}

std::string fromUtf16(std::u16string_view text) {
    return kit::kithelper::utf::toUtf8(text, kit::kithelper::utf::Malformed::Replace);
}

size_t utf16Length(std::string_view text) {
    size_t n = 0, i = 0;
    while (i < text.size()) n += base::dlib::decodeUtf8(text, i) >= 0x10000 ? 2 : 1;
    return n;
}

size_t strlen(const char* s) {
    size_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

size_t wcslen(const char16_t* s) {
    size_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

}  // namespace forms::internal::utf
