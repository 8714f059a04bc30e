#include "vexa/text/convert/Utf.h"

#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/utf.h"

namespace vexa::text::convert {

namespace utf = kit::kithelper::utf;

namespace {

[[noreturn]] void malformed(const char* what, size_t index) {
    throw kit::kithelper::UnicodeException(what, static_cast<int64_t>(index));
}

}  // namespace

std::u16string Utf::toUtf16(std::string_view utf8) {
    // Refuses overlong forms, surrogates, values above U+10FFFF and sequences
    // cut off by the end.
    std::u16string out;
    if (const size_t bad = utf::appendUtf8AsUtf16(out, utf8, utf::Malformed::Refuse); bad != utf::kAllConverted)
        malformed("invalid utf8 input", bad);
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
    if (const size_t bad = utf::appendUtf16AsUtf8(out, units, utf::Malformed::Refuse); bad != utf::kAllConverted)
        malformed("invalid utf16 input", bad);
    return out;
}

std::string Utf::fromUtf16z(const char16_t* units) {
    if (!units) return {};
    return fromUtf16(std::u16string_view(units));
}

}  // namespace vexa::text::convert
