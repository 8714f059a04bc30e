/*
 * Tests the Compatibility helpers: integer cosine and sine scaled by a length, ceiling division
 * clamped to the int range, powers of two, Unicode character classes, case-insensitive comparison
 * with full case folding, and byte file streams. The last test exercises a deflate stream that
 * ends the whole process, so it runs that call in a child process. The function registered in main
 * is what that child runs, and the test checks its exit code and printed text.
 */
#include "kit/internal/Compatibility.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "../kithelper/ChildProcess.h"
#include "kit/kithelper/exceptions.h"
#include "support/KitErrors.h"

using kit::KIT;
using kit::internal::Compatibility;
using kit::kithelper::IllegalArgumentException;
using ql_test::ChildProcess;

namespace {

// Each result is length times cos or sin, truncated toward zero: 45° at length 100 gives 70.71, so
// 70. At -45° the sine is -70.71, which becomes -70, not the floor -71.
TEST(Compatibility, IntegerTrigonometryTruncatesTowardZero) {
    struct Case {
        int angle, length, cos, sin;
    };
    const Case cases[] = {
        {0, 10, 10, 0},    {90, 10, 0, 10},     {90, 100, 0, 100}, {180, 100, -100, 0},  {270, 100, 0, -100},
        {45, 100, 70, 70}, {-45, 100, 70, -70}, {360, 7, 7, 0},    {30, 1000, 866, 499},  // sin 30° * 1000 is
                                                                                          // 499.99...: truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(Compatibility::cos(c.angle, c.length), c.cos);
        EXPECT_EQ(Compatibility::sin(c.angle, c.length), c.sin);
    }
}

TEST(Compatibility, CeilAndPow2) {
    // The quotient is rounded toward positive infinity: 7/2 = 3.5 gives 4, and -7/2 = -3.5 gives
    // -3.
    EXPECT_EQ(Compatibility::ceil(7, 2), 4);
    EXPECT_EQ(Compatibility::ceil(-7, 2), -3);
    EXPECT_EQ(Compatibility::ceil(8, 2), 4);
    EXPECT_EQ(Compatibility::ceil(1, 3), 1);
    EXPECT_THROW(Compatibility::ceil(1, 0), IllegalArgumentException);
    // Quotients beyond an int are clamped, not wrapped: -2^31 / -1 is 2^31.
    EXPECT_EQ(Compatibility::ceil(INT32_MIN, -1), INT32_MAX);
    EXPECT_EQ(Compatibility::ceil(INT32_MIN, 1), INT32_MIN);
    // INT32_MAX / -1 is -INT32_MAX, which fits in an int, so no clamping applies here, unlike
    // INT32_MIN / -1 above.
    EXPECT_EQ(Compatibility::ceil(INT32_MAX, -1), -INT32_MAX);

    EXPECT_EQ(Compatibility::pow2(0), 1);
    EXPECT_EQ(Compatibility::pow2(1), 2);
    EXPECT_EQ(Compatibility::pow2(30), 1073741824);
    // Only exponents 0 to 30 fit a positive int. Both 31 and negative exponents raise an
    // index-out-of-bounds error code.
    for (int bad : {31, -1, 64})
        EXPECT_EQ(kit_test::errorCode([&] { Compatibility::pow2(bad); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS) << bad;
}

// A letter is any Unicode letter category. Letter-or-digit adds only decimal digits (Nd), so
// U+2160 counts as neither. Whitespace takes separators and controls such as 28–31, but not the
// no-break spaces or U+FEFF.
TEST(Compatibility, CharacterClasses) {
    struct Case {
        char32_t c;
        bool letter, letterOrDigit, space;
    };
    const Case cases[] = {
        {U'a', true, true, false},        {U'Z', true, true, false},
        {U'5', false, true, false},       {U'_', false, false, false},
        {U'\u00E9', true, true, false},   {U'\u05D0', true, true, false},
        {U'\u0661', false, true, false},  // Arabic-Indic digit one
        {U'\u4E2D', true, true, false},   {U'\U0001D400', true, true, false},
        {U'\u2160', false, false, false},  // Roman numeral: Nl, not Nd
        {U' ', false, false, true},       {U'\t', false, false, true},
        {U'\r', false, false, true},      {28, false, false, true},
        {31, false, false, true},         {U'\u2028', false, false, true},
        {U'\u2029', false, false, true},  {U'\u3000', false, false, true},
        {U'\u2003', false, false, true},  {U'\u00A0', false, false, false},
        {U'\u202F', false, false, false}, {U'\uFEFF', false, false, false},
        {0, false, false, false},         {0x110000, false, false, false},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print the code point as a number rather than a char32_t.
        SCOPED_TRACE(static_cast<uint32_t>(c.c));
        EXPECT_EQ(Compatibility::isLetter(c.c), c.letter);
        EXPECT_EQ(Compatibility::isLetterOrDigit(c.c), c.letterOrDigit);
        EXPECT_EQ(Compatibility::isWhitespace(c.c), c.space);
    }
}

TEST(Compatibility, EqualsIgnoreCaseFoldsUnicode) {
    EXPECT_TRUE(Compatibility::equalsIgnoreCase("Hello", "hELLO"));
    EXPECT_TRUE(Compatibility::equalsIgnoreCase("\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"));  // ÉTÉ / été
    // Folding ß to "ss" makes strings of different lengths compare equal.
    EXPECT_TRUE(Compatibility::equalsIgnoreCase("STRASSE",
                                                "stra\xC3\x9F"
                                                "e"));  // ß folds to ss
    EXPECT_TRUE(Compatibility::equalsIgnoreCase("", ""));
    EXPECT_FALSE(Compatibility::equalsIgnoreCase("abc", "abd"));
    EXPECT_FALSE(Compatibility::equalsIgnoreCase("abc", "ab"));
    Compatibility::interrupt();  // does nothing, must not fail
}

TEST(Compatibility, FileStreamsWriteAndReadBack) {
    const std::string name = "compat-stream.bin";
    {
        auto out = Compatibility::newFileOutputStream(name);
        const uint8_t bytes[] = {1, 2, 0xFF};
        out->writeArray(bytes);
        out->close();
    }
    auto in = Compatibility::newFileInputStream(name);
    EXPECT_EQ(in->read(), 1);
    EXPECT_EQ(in->read(), 2);
    // Byte 0xFF reads back as 255, so it stays distinct from the -1 that marks the end.
    EXPECT_EQ(in->read(), 0xFF);
    EXPECT_EQ(in->read(), -1);
    in->close();
    // Removing the file keeps later runs from reading stale bytes.
    std::remove(name.c_str());
    EXPECT_THROW(Compatibility::newFileInputStream("no-such-file-here.bin"), kit::kithelper::IOException);
}

TEST(Compatibility, DeflateStreamStopsTheProcess) {
    ql_test::ChildResult r = ChildProcess::run("deflate");
    EXPECT_EQ(r.exitCode, 1);
    // Both streams are joined because either may carry the message.
    const std::string printed = r.out + r.err;
    EXPECT_NE(printed.find("implementation missing in file kit\\internal\\Compatibility line "), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("exiting ..."), std::string::npos) << printed;
}

}  // namespace

int main(int argc, char** argv) {
    return ChildProcess::main(argc, argv, {{"deflate", [] {
                                                Compatibility::newDeflateStream();
                                                // This line is only reached if the call returns,
                                                // which gives exit code 0 and fails the test's
                                                // expectation of 1.
                                                return 0;
                                            }}});
}
