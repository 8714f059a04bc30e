/*
 * Byte-level text helpers behind StringObject's hash and order, plus ASCII lower-casing and a
 * bounded UTF-8 step.
 */
#include "forms/base/dlib.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "kit/kithelper/utf.h"

namespace forms::base::dlib {

uint32_t textHash(std::string_view text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

int compareBytes(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    // memcmp is skipped for an empty common prefix, where a view's data may be null. E.g. "ab"
    // against "abc" matches on 2 bytes and returns -1.
    if (n) {
        const int c = std::memcmp(a.data(), b.data(), n);
        if (c) return c;
    }
    // The difference of the lengths, held within int for texts of any size.
    const auto d = static_cast<long long>(a.size()) - static_cast<long long>(b.size());
    return static_cast<int>(std::clamp<long long>(d, INT_MIN, INT_MAX));
}

std::string objectText(const kit::Object* o) { return o ? o->toString() : std::string(); }

char32_t lowerAscii(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
    return c;
}

char32_t decodeUtf8(std::string_view s, size_t& i) {
    // At or past the end, the replacement character comes back and the index stays where it is.
    if (i >= s.size()) return kit::kithelper::utf::kReplacement;
    const kit::kithelper::utf::Step step = kit::kithelper::utf::decodeUtf8(s, i);
    i += step.length;
    return step.cp;
}

}  // namespace forms::base::dlib
