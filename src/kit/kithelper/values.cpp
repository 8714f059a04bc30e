/*
 * Parses and formats the texts of the value wrappers, and boxes and unboxes texts. Every integer
 * parser shares readInteger and differs only in what it then rejects: parse keeps the low 32 bits,
 * parseChecked demands digits and range, and Byte::parse ignores trailing text. Real numbers are
 * read with std::from_chars, with the C library rounding values beyond the range, and are written
 * with std::to_chars in its shortest round-trip form.
 */
#include "kit/kithelper/values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "kit/kithelper/strings.h"
#include "kit/kithelper/utils.h"

namespace kit::kithelper {

namespace {

// The result of readInteger. value is already negated and wrapped to 64 bits, so each caller
// decides which of the three flags to reject.
struct ParsedInteger {
    int64_t value = 0;
    bool consumedAll = false;
    bool anyDigit = false;
    bool beyond64Bits = false;  // the magnitude did not fit in 64 bits
};

// The integer reader the parse functions share: blanks, tabs and signs in any
// order (the last sign wins), then an optional radix prefix, then digits
// below the radix, accumulated in 64 bits (wrapping, as the runtime always
// has). Stops at the first other character.
ParsedInteger readInteger(std::string_view s, int radix) {
    size_t i = 0;
    bool negative = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '-')
            negative = true;
        else if (c == '+')
            negative = false;
        else if (c != ' ' && c != '\t')
            break;
    }
    // A prefix is taken only when a character follows the 0, and OR-ing with 0x20 lowercases the
    // letter, so 0X matches as 0x does. A prefix that disagrees with an explicit radix stays in
    // the text: "0x1F" at radix 10 reads 0 and stops at x.
    if (i + 1 < s.size() && s[i] == '0') {
        char p = static_cast<char>(s[i + 1] | 0x20);
        int prefixed = p == 'x' ? 16 : p == 'b' ? 2 : p == 'o' ? 8 : 0;
        if (prefixed && (radix == 0 || radix == prefixed)) {
            radix = prefixed;
            i += 2;
        }
    }
    if (radix == 0) radix = 10;
    uint64_t v = 0;
    bool anyDigit = false;
    bool beyond = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0 || d >= radix) break;  // not a digit at all, whatever the radix
        auto r = static_cast<uint64_t>(radix);
        // Flags a magnitude that the multiply and add below would wrap past 64 bits; v keeps only
        // the wrapped bits.
        if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / r) beyond = true;
        v = v * r + static_cast<uint64_t>(d);
        anyDigit = true;
    }
    // A negative magnitude may reach 2^63 because -2^63 fits. "-9223372036854775808" is in range,
    // while the same digits without the sign are too large.
    bool tooLarge = beyond || v > (negative ? uint64_t{1} << 63 : uint64_t{INT64_MAX});
    // Unsigned negation, so 2^63 becomes the bit pattern of INT64_MIN without signed overflow.
    if (negative) v = 0 - v;
    return {static_cast<int64_t>(v), i == s.size(), anyDigit, tooLarge};
}

// Rejects trailing text but not a text without digits, so "" and "+" give 0. It then keeps the low
// 32 bits: "4294967297" (2^32 + 1) gives 1.
int32_t parseWhole(std::string_view text, int radix) {
    ParsedInteger p = readInteger(text, radix);
    if (!p.consumedAll) throw NumberFormatException("Integer.toLong :: invalid literal");
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(p.value)));
}

template <typename F>
std::string shortest(F v) {
    char buf[64];
    // to_chars without a format writes the shortest text that reads back as the same value, and 64
    // bytes hold the longest such text.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

uint32_t detail::textHash(std::string_view text) { return utils::getHashCode(text); }

// ---- Boolean ----------------------------------------------------------------------

const Ref<Boolean>& Boolean::True() {
    // A function-local static is built once, on the first call, even when first calls run
    // concurrently.
    static const Ref<Boolean> instance = make<Boolean>(true);
    return instance;
}

const Ref<Boolean>& Boolean::False() {
    static const Ref<Boolean> instance = make<Boolean>(false);
    return instance;
}

bool Boolean::opEquals(const Object* other) const {
    auto* b = dynamic_cast<const Boolean*>(other);
    return b && b->value == value;
}

// ---- Numbers -------------------------------------------------------------------------

int8_t Byte::parse(std::string_view text) {
    // consumedAll is ignored, so "100px" gives 100, while "200" and "-129" throw.
    int64_t v = readInteger(text, 0).value;
    if (v < -128 || v > 127) throw NumberFormatException("out of range");
    return static_cast<int8_t>(v);
}

int32_t Integer::parse(std::string_view text) { return parseWhole(text, 0); }

int32_t Integer::parseChecked(std::string_view text) {
    ParsedInteger p = readInteger(text, 0);
    // "" and "-" pass Integer::parse but fail here for want of a digit.
    if (!p.consumedAll || !p.anyDigit) throw NumberFormatException("Integer.toLong :: invalid literal");
    // The value is tested in 64 bits, so "2147483648" overflows while "-2147483648" gives
    // INT32_MIN.
    if (p.beyond64Bits || p.value > INT32_MAX || p.value < INT32_MIN)
        throw NumberFormatException("Integer.toInt :: integer overflow");
    return static_cast<int32_t>(p.value);
}
int32_t Integer::parseWithRadix(std::string_view text, int radix) { return parseWhole(text, radix); }
std::string Integer::format(int32_t v) { return std::to_string(v); }

Ref<Double> Double::fromString(std::string_view) { utils::exitNotImplemented(); }
std::string Double::format(double v) { return shortest(v); }

Ref<Float> Float::fromString(std::string_view) { utils::exitNotImplemented(); }
std::string Float::format(float v) { return shortest(v); }

namespace {
// Decimal notation with sign, fraction and exponent, or inf / nan; the whole
// text must be used.
template <typename F>
F parseReal(std::string_view text) {
    std::string_view s = text;
    bool plus = !s.empty() && s[0] == '+';
    if (plus) s.remove_prefix(1);  // from_chars takes "-" but not "+"
    F v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    bool ok = r.ec == std::errc() || r.ec == std::errc::result_out_of_range;
    // The sign test stops "+-1", and s.empty() rejects both "" and "+". Leading blanks also fail,
    // because from_chars skips none.
    if (!ok || r.ptr != s.data() + s.size() || s.empty() || (plus && !s.empty() && s[0] == '-'))
        throw NumberFormatException("Float.toFloat :: invalid number");
    // When the result is out of range, from_chars leaves v unchanged, so the text is read again.
    // The copy supplies the terminating null that strtof and strtod need, and "1e999" then gives
    // infinity.
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the range: the C library rounds to infinity or to zero (the
        // text is known to be a plain decimal number by now).
        std::string copy(s);
        if constexpr (std::is_same_v<F, float>)
            v = std::strtof(copy.c_str(), nullptr);
        else
            v = std::strtod(copy.c_str(), nullptr);
    }
    return v;
}
}  // namespace

float Float::parse(std::string_view text) { return parseReal<float>(text); }
double Double::parse(std::string_view text) { return parseReal<double>(text); }

int64_t Long::parse(std::string_view) { utils::exitNotImplemented(); }
std::string Long::format(int64_t v) { return std::to_string(v); }

// ---- Boxed texts ------------------------------------------------------------------------

namespace utils {

Ref<BoxedString> boxString(std::string_view text) { return make<BoxedString>(std::string(text)); }

std::string unboxString(const Object* o) {
    auto* b = dynamic_cast<const BoxedString*>(o);
    return b ? b->array : std::string();
}

// The result keeps the input's length and order, with an empty text for each null or non-text
// element.
std::vector<std::string> unboxStrings(const std::vector<Ref<Object>>& objects) {
    std::vector<std::string> out;
    out.reserve(objects.size());
    for (const Ref<Object>& o : objects) out.push_back(unboxString(o.get()));
    return out;
}

}  // namespace utils

}  // namespace kit::kithelper
