/*
 * Gives the portable helpers their bodies: degree-based trigonometry, checked integer maths, file
 * streams, and Unicode character classes looked up in sorted code-point range tables.
 */
#include "kit/internal/Compatibility.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/KIT.h"
#include "kit/kithelper/FileInputStream.h"
#include "kit/kithelper/FileOutputStream.h"
#include "kit/kithelper/Saturating.h"
#include "kit/kithelper/strings.h"
#include "kit/kithelper/utils.h"

namespace kit::internal {

namespace {

struct CodePointRange {
    char32_t lo, hi;
};

#include "kit/internal/CharClasses.inc"

template <size_t N>
bool inRanges(const CodePointRange (&table)[N], char32_t c) {
    // Binary search for the first range that starts after c; only the range before it can hold c,
    // so each table must be sorted by lo and free of overlaps. With ranges {10,20} and {30,40}, c
    // = 25 lands before {30,40}, and since 25 > 20 the answer is false.
    auto it = std::upper_bound(std::begin(table), std::end(table), c,
                               [](char32_t v, const CodePointRange& r) { return v < r.lo; });
    return it != std::begin(table) && c <= std::prev(it)->hi;
}

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

}  // namespace

// The product is truncated toward zero: cos(60) with length 100 gives 50, but sin(30) times 100 is
// 49.999999999999993 in double and gives 49.
int Compatibility::cos(int angle, int length) { return static_cast<int>(std::cos(angle * kRadiansPerDegree) * length); }

int Compatibility::sin(int angle, int length) { return static_cast<int>(std::sin(angle * kRadiansPerDegree) * length); }

// For p = -7 and q = 2 the quotient is -3.5, which rounds up to -3.
int Compatibility::ceil(int p, int q) {
    // Dividing by zero would give an infinity that no int can hold.
    if (q == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    // Only -2^31 / -1 leaves the int range; it is clamped, not wrapped.
    return kithelper::clampToInt(static_cast<int64_t>(std::ceil(static_cast<double>(p) / q)));
}

int Compatibility::pow2(int n) {
    if (n < 0 || n > 30) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    // 30 is the upper limit because 1 << 31 does not fit in a signed int.
    return 1 << n;
}

void Compatibility::newDeflateStream() {
    // Passes this file and line, so the stop reports where it was reached.
    kithelper::utils::exitNotImplemented("kit\\internal\\Compatibility", __LINE__);
}

Ref<kithelper::InputStream> Compatibility::newFileInputStream(const std::string& name) {
    return make<kithelper::FileInputStream>(name);
}

Ref<kithelper::OutputStream> Compatibility::newFileOutputStream(const std::string& name) {
    return make<kithelper::FileOutputStream>(name);
}

bool Compatibility::isLetter(char32_t c) { return inRanges(kLetters, c); }

bool Compatibility::isLetterOrDigit(char32_t c) { return isLetter(c) || inRanges(kDigits, c); }

bool Compatibility::isWhitespace(char32_t c) {
    if ((c >= 9 && c <= 13) || (c >= 28 && c <= 31)) return true;
    // Checked before the table lookup, so these characters are never whitespace, whatever the
    // table holds.
    if (c == 0xA0 || c == 0x202F || c == 0xFEFF) return false;
    return inRanges(kSpaces, c);
}

bool Compatibility::equalsIgnoreCase(std::string_view a, std::string_view b) {
    return kithelper::utils::equalsIgnoreCase(a, b);
}

}  // namespace kit::internal
