#include "forms/base/dlib.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace forms::base::dlib {

uint32_t textHash(std::string_view text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

int compareBytes(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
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
    if (i >= s.size()) return 0xFFFD;
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) { ++i; return b; }
    int extra;
    char32_t c, min;
    if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1F; min = 0x80; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0F; min = 0x800; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07; min = 0x10000; }
    else { ++i; return 0xFFFD; }
    if (i + extra >= s.size()) { ++i; return 0xFFFD; }  // truncated
    for (int k = 1; k <= extra; ++k) {
        auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        c = (c << 6) | (t & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) { ++i; return 0xFFFD; }
    i += extra + 1;
    return c;
}

}  // namespace forms::base::dlib
