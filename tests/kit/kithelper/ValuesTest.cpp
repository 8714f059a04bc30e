/*
 * Tests the kit value types: text-to-number parsing for Integer, Byte and Float, number
 * formatting, equality and hashes of the boxed value and array wrappers, and conversions that are
 * not implemented. Parse failures are checked through the message of the NumberFormatException
 * that numberFormatMessage catches. Conversions that end the process run in a child by scenario
 * name through ChildProcess::run, and main registers their bodies.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "ChildProcess.h"
#include "kit/kithelper/utils.h"

using namespace kit::kithelper;
using ql_test::ChildProcess;

namespace {

// Runs f and returns the NumberFormatException message, or <no exception> if f returns normally;
// other exception types pass through to the test.
template <typename F>
std::string numberFormatMessage(F f) {
    try {
        f();
    } catch (const NumberFormatException& e) {
        return e.msg;
    }
    return "<no exception>";
}

}  // namespace

TEST(IntegerParse, ReadsWholeTexts) {
    // Integer::parse skips leading whitespace and takes several signs, the last one counting, so
    // "\t+ - 7" gives -7 and "- + 7" gives 7. It also reads a 0x, 0b or 0o prefix. Results wrap to
    // 32 bits: 4294967297 is 2^32 + 1 and gives 1, and 2147483648 gives INT32_MIN.
    struct Case {
        const char* text;
        int radix;  // -1: Integer.parse
        int32_t want;
    } cases[] = {
        {" -42", -1, -42}, {"\t+ - 7", -1, -7},
        {"- + 7", -1, 7},  {"0x10", -1, 16},
        {"0X1f", -1, 31},  {"0b101", -1, 5},
        {"0o17", -1, 15},  {"4294967297", -1, 1},
        {"", -1, 0},       {"ff", 16, 255},
        {"0x1f", 16, 31},  {"0b1", 16, 0xb1},
        {"777", 8, 511},   {"2147483648", -1, INT32_MIN},
    };
    for (const Case& c : cases) {
        // With radix 16 a 0x prefix is still accepted, but 0b1 is read as the hex digits 0, b, 1,
        // giving 0xb1.
        int32_t got = c.radix < 0 ? Integer::parse(c.text) : Integer::parseWithRadix(c.text, c.radix);
        EXPECT_EQ(got, c.want) << "'" << c.text << "' radix " << c.radix;
    }
}

TEST(IntegerParse, RejectsTextLeftOver) {
    // Trailing characters, a bad digit after a prefix, or a decimal point are refused with the
    // literal message.
    for (const char* text : {"42 ", "12abc", "0x", "0xg", "1.5", "--", "- "}) {
        std::string m = numberFormatMessage([&] { Integer::parse(text); });
        if (std::string(text) == "0x" || std::string(text) == "--" || std::string(text) == "- ") {
            // Nothing left over: a prefix or signs alone read as 0.
            EXPECT_EQ(m, "<no exception>") << text;
        } else {
            EXPECT_EQ(m, "Integer.toLong :: invalid literal") << text;
        }
    }
    // 9 is not an octal digit, so 19 in radix 8 is refused.
    EXPECT_EQ(numberFormatMessage([] { Integer::parseWithRadix("19", 8); }), "Integer.toLong :: invalid literal");
}

// Digits are 0-9, a-f and A-F, each below the radix: any other character
// ends the number whatever the radix, so a text made of it is refused.
TEST(IntegerParse, OnlyDigitsBelowTheRadixAreRead) {
    struct Case {
        const char* text;
        int radix;
    };
    // Letters past f are never digits, even at radix 100. A radix of 1 or below accepts no digit,
    // so 5 at radix -1 and 1 at radix 1 are refused.
    for (const Case& c : std::initializer_list<Case>{
             {"g", 100}, {"g", 99}, {"g", 17}, {"1g", 1000}, {"~", INT_MAX}, {"5", -1}, {"5", INT_MIN}, {"1", 1}})
        EXPECT_EQ(numberFormatMessage([&] { Integer::parseWithRadix(c.text, c.radix); }),
                  "Integer.toLong :: invalid literal")
            << "'" << c.text << "' radix " << c.radix;
    // A radix above 16 reads the sixteen digits it has at their own value.
    EXPECT_EQ(Integer::parseWithRadix("ff", 100), 15 * 100 + 15);
    // 10 in radix 36 is 1 × 36 + 0.
    EXPECT_EQ(Integer::parseWithRadix("10", 36), 36);
    // 0 is below radix 1, so it is the one digit that radix reads.
    EXPECT_EQ(Integer::parseWithRadix("0", 1), 0);
}

TEST(ByteParse, ReadsTheLeadingNumberWithinRange) {
    EXPECT_EQ(Byte::parse("127"), 127);
    EXPECT_EQ(Byte::parse("-128"), -128);
    // Byte::parse reads only the leading number: the rest of 12abc is ignored and abc gives 0,
    // unlike Integer::parse.
    EXPECT_EQ(Byte::parse("12abc"), 12);
    EXPECT_EQ(Byte::parse("0x7f"), 127);
    EXPECT_EQ(Byte::parse("abc"), 0);
    EXPECT_EQ(numberFormatMessage([] { Byte::parse("128"); }), "out of range");
    EXPECT_EQ(numberFormatMessage([] { Byte::parse("-129"); }), "out of range");
    // The value is range-checked instead of wrapped, so 4294967297 is refused, not read as 1 as
    // Integer::parse does.
    EXPECT_EQ(numberFormatMessage([] { Byte::parse("4294967297"); }), "out of range");
}

TEST(FloatParse, ReadsDecimalNumbersAndWords) {
    EXPECT_EQ(Float::parse("1.5"), 1.5f);
    EXPECT_EQ(Float::parse("-2.5e2"), -250.0f);
    EXPECT_EQ(Float::parse("+3"), 3.0f);
    EXPECT_TRUE(std::isinf(Float::parse("inf")));
    EXPECT_TRUE(std::isnan(Float::parse("nan")));
    // Past the float range the result is infinity, not an exception.
    EXPECT_TRUE(std::isinf(Float::parse("1e60")));
    // Float::parse is stricter than Integer::parse: it refuses empty text, leading whitespace, two
    // signs, trailing characters and a bare exponent.
    for (const char* bad : {"", "1.5x", " 1", "+-1", "abc", "1e"})
        EXPECT_EQ(numberFormatMessage([&] { Float::parse(bad); }), "Float.toFloat :: invalid number") << bad;
}

TEST(Formats, IntegerFloatDoubleLong) {
    EXPECT_EQ(Integer::format(-17), "-17");
    EXPECT_EQ(make<Integer>(2147483647)->toString(), "2147483647");
    EXPECT_EQ(Float::format(0.1f), "0.1");
    EXPECT_EQ(Float::format(-2.5f), "-2.5");
    EXPECT_EQ(Double::format(0.1), "0.1");
    // The one int64_t value whose magnitude does not fit in int64_t still prints in full.
    EXPECT_EQ(Long::format(INT64_MIN), "-9223372036854775808");
    // The formats read back through the parser.
    EXPECT_EQ(Float::parse(Float::format(3.14159f)), 3.14159f);
}

TEST(ValueWrappers, EqualityGoesByValueAndType) {
    Ref<Integer> one = make<Integer>(1);
    EXPECT_TRUE(one->opEquals(make<Integer>(1).get()));
    // Equality accepts any wrapper of the same value type. Integer and a plain
    // ValueWrapperT<int32_t> compare equal; Integer and Long do not, in either direction.
    EXPECT_TRUE(one->opEquals(make<ValueWrapperT<int32_t>>(1).get()));  // same value type
    EXPECT_FALSE(one->opEquals(make<Long>(1).get()));
    EXPECT_FALSE(make<Long>(1)->opEquals(one.get()));
    EXPECT_FALSE(one->opEquals(nullptr));
    EXPECT_TRUE(one->equalsRaw(1));

    Ref<Double> nan = make<Double>(std::numeric_limits<double>::quiet_NaN());
    // NaN is unequal to itself even as the same object, so comparison goes by the value, not by
    // identity.
    EXPECT_FALSE(nan->opEquals(nan.get()));
    EXPECT_TRUE(make<Double>(0.5)->opEquals(make<Double>(0.5).get()));

    EXPECT_TRUE(Boolean::True()->opEquals(make<Boolean>(true).get()));
    // For bool the rule is stricter: only a Boolean equals a Boolean.
    EXPECT_FALSE(Boolean::True()->opEquals(make<ValueWrapperT<bool>>(true).get()));  // only a Boolean
    // valueOf returns the shared False instance.
    EXPECT_EQ(Boolean::valueOf(false).get(), Boolean::False().get());
    EXPECT_TRUE(Boolean::False()->equalsValue(false));
    // toString gives the class name, not true or false.
    EXPECT_EQ(Boolean::True()->toString(), "kit.kithelper.Boolean");
}

TEST(ValueWrappers, Hashes) {
    // Integer and Byte hash as their value sign-extended to 32 bits, so -1 becomes 0xFFFFFFFF.
    EXPECT_EQ(make<Integer>(-5)->toHash(), static_cast<uint32_t>(-5));
    EXPECT_EQ(make<Byte>(int8_t(-1))->toHash(), 0xFFFFFFFFu);
    EXPECT_EQ(Boolean::True()->toHash(), 1u);
    // The expected 3 equals the high half 1 XOR the low half 2 of 0x100000002.
    EXPECT_EQ(make<Long>(0x100000002LL)->toHash(), 3u);
    // 0x3F800000 is the IEEE bit pattern of 1.0f. For the double 1.0 the pattern is
    // 0x3FF0000000000000, whose halves XOR to 0x3FF00000.
    EXPECT_EQ(make<Float>(1.0f)->toHash(), 0x3F800000u);
    EXPECT_EQ(make<Double>(1.0)->toHash(), 0x3FF00000u);

    // Equal wrappers hash alike, zero of either sign included.
    EXPECT_TRUE(make<Double>(-0.0)->opEquals(make<Double>(0.0).get()));
    // -0.0 and 0.0 have different bit patterns, yet their hashes must match because they compare
    // equal.
    EXPECT_EQ(make<Double>(-0.0)->toHash(), make<Double>(0.0)->toHash());
    EXPECT_TRUE(make<Float>(-0.0f)->opEquals(make<Float>(0.0f).get()));
    EXPECT_EQ(make<Float>(-0.0f)->toHash(), make<Float>(0.0f)->toHash());
}

TEST(ValueWrappers, IntegerConversions) {
    Ref<Integer> i = make<Integer>(0x12345FF);
    // Narrowing keeps the low bits: 0xFF as int8_t is -1, and 0x45FF fits in 16 bits.
    EXPECT_EQ(i->byteValue(), -1);
    EXPECT_EQ(i->shortValue(), 0x45FF);
    EXPECT_EQ(make<Integer>(-3)->longValue(), -3);
    EXPECT_EQ(make<Integer>(7)->doubleValue(), 7.0);
}

TEST(BoxedTexts, EqualByBytesAndHashAlike) {
    Ref<BoxedString> a = utils::boxString("h\xC3\xA9");
    Ref<BoxedString> b = utils::boxString("h\xC3\xA9");
    EXPECT_TRUE(a->opEquals(b.get()));
    // The hash depends only on the bytes, so two equal texts boxed separately hash alike.
    EXPECT_EQ(a->toHash(), b->toHash());
    EXPECT_EQ(utils::boxString("ab")->toHash(), 1165u);
    EXPECT_FALSE(a->opEquals(utils::boxString("h").get()));
    EXPECT_EQ(utils::unboxString(a.get()), "h\xC3\xA9");
    EXPECT_EQ(utils::boxString({})->array, "");

    auto bytes = make<ArrayWrapperT<int8_t>>(std::vector<int8_t>{104, 105});
    // unboxString gives an empty string for anything that is not a BoxedString, a byte array and
    // null included.
    EXPECT_EQ(utils::unboxString(bytes.get()), "");
    EXPECT_EQ(utils::unboxString(nullptr), "");
    // unboxStrings maps each element the same way, one result per input.
    EXPECT_EQ(utils::unboxStrings({a, nullptr, make<Integer>(3)}), (std::vector<std::string>{"h\xC3\xA9", "", ""}));
}

TEST(ArrayWrappers, ObjectArraysCompareElementsByTheirEquality) {
    using Objects = ArrayWrapperT<Ref<Object>>;
    auto x = make<Objects>(std::vector<Ref<Object>>{make<Integer>(1), nullptr});
    auto y = make<Objects>(std::vector<Ref<Object>>{make<Integer>(1), nullptr});
    auto z = make<Objects>(std::vector<Ref<Object>>{make<Integer>(2), nullptr});
    // Elements compare by their own opEquals, so distinct Integer objects of value 1 match, and
    // null matches null.
    EXPECT_TRUE(x->opEquals(y.get()));
    EXPECT_EQ(x->toHash(), 1u);
    EXPECT_FALSE(x->opEquals(z.get()));

    auto b1 = make<ArrayWrapperT<int8_t>>(std::vector<int8_t>{1, 2, 3});
    auto b2 = make<ArrayWrapperT<int8_t>>(std::vector<int8_t>{1, 2, 3});
    EXPECT_TRUE(b1->opEquals(b2.get()));
    EXPECT_EQ(b1->toHash(), b2->toHash());
    // The byte-array hash depends on element order.
    EXPECT_NE(b1->toHash(), make<ArrayWrapperT<int8_t>>(std::vector<int8_t>{3, 2, 1})->toHash());
}

TEST(Stops, TextToNumberConversionsEndTheProcess) {
    for (const char* scenario : {"double", "float", "long"}) {
        ql_test::ChildResult r = ChildProcess::run(scenario);
        // Each scenario calls a conversion that ends the process with the not-implemented report
        // and exit code 1.
        EXPECT_EQ(r.exitCode, 1) << scenario;
        EXPECT_NE(r.err.find("implementation missing in file"), std::string::npos) << scenario;
        EXPECT_NE(r.err.find("exiting ...\r\n"), std::string::npos) << scenario;
    }
}

int main(int argc, char** argv) {
    // Each scenario body stops inside the conversion, so none of them returns normally.
    return ChildProcess::main(argc, argv,
                              {{"double", []() -> int { Double::fromString("1"); }},
                               {"float", []() -> int { Float::fromString("1"); }},
                               {"long", [] { return static_cast<int>(Long::parse("1")); }}});
}
