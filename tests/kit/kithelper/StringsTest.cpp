/*
 * Checks the utils helpers that work on UTF-8 text held in std::string: decoding the first code
 * point, stepping by code points over byte offsets, case mapping, searches, slices, splitting,
 * hashing, trimming, integer formatting and conversion to UTF-16. Every index is a byte index into
 * the UTF-8 text, not a code point count. The Diagnostics fixture points the diagnostic printer at
 * its own StringPrinter, so the CodePoints and Offsets tests can count the lines a call reports.
 * Other errors surface as UnicodeException or IndexOutOfBoundsException.
 */
#include <gtest/gtest.h>

#include "kit/kithelper/utils.h"

using namespace kit::kithelper;
namespace u = kit::kithelper::utils;

namespace {

// "aé€😀": 1 + 2 + 3 + 4 bytes.
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

// Captures the diagnostic lines for the duration of a test.
class Diagnostics : public ::testing::Test {
protected:
    // SetUp installs the printer before each test body and TearDown clears it, so no later test
    // writes into the lines of a fixture that is already gone.
    void SetUp() override { u::setDiagnosticPrinter(&lines); }
    void TearDown() override { u::setDiagnosticPrinter(nullptr); }
    StringPrinter lines;
};

using CodePoints = Diagnostics;
using Offsets = Diagnostics;

}  // namespace

TEST_F(CodePoints, FirstCodePointAndLength) {
    struct Case {
        std::string text;
        uint32_t cp;
        int length;
    } cases[] = {
        {"a", 'a', 1},
        {"\xC3\xA9x", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
    };
    for (const Case& c : cases) {
        int len = -1;
        EXPECT_EQ(u::getFirstCodePointAndLength(c.text, len), c.cp);
        EXPECT_EQ(len, c.length);
        EXPECT_EQ(u::getFirstCodePoint(c.text), c.cp);
    }
    // Valid input reports nothing, so no lines are captured.
    EXPECT_TRUE(lines.lines.empty());
}

TEST_F(CodePoints, EmptyOrCutOffTextGivesFFFFWithOneDiagnosticLine) {
    int len = -1;
    // Empty text gives 0xFFFF and a length of 0 rather than throwing, along with one diagnostic
    // line that names the length.
    EXPECT_EQ(u::getFirstCodePointAndLength("", len), 0xFFFFu);
    EXPECT_EQ(len, 0);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(lines.lines[0].rfind("kithelper.utils ", 0), 0u);
    EXPECT_NE(lines.lines[0].find(": str.length=0 str="), std::string::npos);

    // A sequence cut off by the end is not read past the text.
    EXPECT_EQ(u::getFirstCodePointAndLength("\xE2\x82", len), 0xFFFFu);
    EXPECT_EQ(len, 0);
    // Lines accumulate across calls within one test, so the second report is at index 1, and it
    // lists the two bytes in hex.
    ASSERT_EQ(lines.lines.size(), 2u);
    EXPECT_NE(lines.lines[1].find("str.length=2 str=E2 82"), std::string::npos);
}

TEST_F(CodePoints, InvalidLeadByteThrows) {
    int len;
    try {
        // A byte that cannot start a sequence throws, unlike the empty and cut-off cases, which
        // return 0xFFFF.
        u::getFirstCodePointAndLength("\xF8zz", len);
        FAIL();
    } catch (const UnicodeException& e) {
        EXPECT_EQ(e.msg, "Unicode.toString32 : invalid utf8 input");
    }
}

TEST_F(CodePoints, Wide) {
    int len;
    EXPECT_EQ(u::getFirstCodePointWide(u"A", len), 'A');
    EXPECT_EQ(len, 1);
    EXPECT_EQ(u::getFirstCodePointWide(u"\U0001F600", len), 0x1F600u);
    EXPECT_EQ(len, 2);
    // A high surrogate without a low one after it stands for itself.
    EXPECT_EQ(u::getFirstCodePointWide(std::u16string{0xD83D, 'x'}, len), 0xD83Du);
    EXPECT_EQ(len, 1);
    // A low surrogate in first place throws.
    EXPECT_THROW(u::getFirstCodePointWide(std::u16string{0xDC00, 'x'}, len), UnicodeException);
    EXPECT_EQ(u::getFirstCodePointWide(u"", len), 0xFFFFu);
    EXPECT_EQ(len, 0);
    // Only the empty input reported anything, so there is exactly one line.
    EXPECT_EQ(lines.lines.size(), 1u);
}

TEST(Strings, EncodeCodePoint) {
    EXPECT_EQ(u::encodeCodePoint('a'), "a");
    EXPECT_EQ(u::encodeCodePoint(0xE9), "\xC3\xA9");
    EXPECT_EQ(u::encodeCodePoint(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(u::encodeCodePoint(0x1F600), "\xF0\x9F\x98\x80");
    // 0x110000 is one past the largest code point.
    EXPECT_THROW(u::encodeCodePoint(0x110000), UnicodeException);
}

TEST(Strings, CodePointOffset) {
    EXPECT_EQ(u::getCodePointOffset("\xF0\x9F\x98\x80", 1), 4);
    EXPECT_EQ(u::getCodePointOffset("\xC3\xA9", 1), 2);
    // Three code points of kMixed take 1 + 2 + 3 = 6 bytes, and a count of 0 or less gives offset
    // 0.
    EXPECT_EQ(u::getCodePointOffset(kMixed, 3), 6);
    EXPECT_EQ(u::getCodePointOffset(kMixed, 0), 0);
    EXPECT_EQ(u::getCodePointOffset(kMixed, -2), 0);
    // A count beyond the text is the caller's fault, caught here.
    EXPECT_THROW(u::getCodePointOffset(kMixed, 5), IndexOutOfBoundsException);
    // The only character is cut off by the end, so even one code point runs past the text.
    EXPECT_THROW(u::getCodePointOffset("\xE2\x82", 1), IndexOutOfBoundsException);
}

TEST_F(Offsets, ForwardAndBack) {
    struct Case {
        int index, count, want;
    } cases[] = {
        {0, 0, 0},   {0, 1, 1},  {0, 2, 3},  {0, 4, 10},  {1, 2, 6},   {10, -1, 6},
        {10, -4, 0}, {6, -2, 1}, {3, -1, 1}, {5, -10, 4}, {0, -1, -1},  // past the start: index - 1
    };
    // Traced on kMixed, whose characters start at bytes 0, 1, 3 and 6 in a text of length 10: from
    // 0, two steps pass 1 + 2 bytes and reach 3; from 10, one step back lands at 6; from 5, ten
    // steps back run past the start and return 5 - 1 = 4.
    for (const Case& c : cases) {
        EXPECT_EQ(u::offsetByCodePoints(kMixed, c.index, c.count), c.want) << c.index << " " << c.count;
    }
    // The 5 equals offsetByCodePoints(kMixed, 1, 2), which is 6, minus the start 1.
    EXPECT_EQ(u::getCodePointDistance(kMixed, 1, 2), 5);
    EXPECT_TRUE(lines.lines.empty());
    EXPECT_EQ(u::offsetByCodePoints("abc", 2, 1), 3);  // last byte of a text ending in a one-byte character
}

TEST_F(Offsets, ForwardOverBadInputReportsAndThrows) {
    struct Case {
        std::string text;
        int index, count;
        int64_t failAt;
    } cases[] = {
        {"abc", 3, 1, 3},  // at the end
        {"ab", 0, 3, 2},  // steps left at the end
        {"a\x80z", 0, 2, 1},  // stray continuation byte
        {"\xC3z", 0, 1, 0},  // lead without its continuation
        {"\xE2\x82", 0, 1, 0},  // cut off by the end
        {kMixed, 9, 1, 9},
    };
    for (const Case& c : cases) {
        // Lines are cleared for each case, so each case must report exactly one line, and after
        // the loop lines[0] holds the last case's report, which lists all ten bytes of kMixed.
        lines.lines.clear();
        try {
            u::offsetByCodePoints(c.text, c.index, c.count);
            ADD_FAILURE() << "no exception for index " << c.index;
        } catch (const UnicodeException& e) {
            EXPECT_EQ(e.msg, "invalid utf8 input");
            // e.index is the byte where decoding failed: 1 for the stray continuation byte, and 0
            // for a lead byte whose continuation is missing.
            EXPECT_EQ(e.index, c.failAt);
        }
        ASSERT_EQ(lines.lines.size(), 1u);
        EXPECT_EQ(lines.lines[0].rfind("invalid utf8 characters:  ", 0), 0u);
    }
    EXPECT_EQ(lines.lines[0], "invalid utf8 characters:  61 C3 A9 E2 82 AC F0 9F 98 80");
}

TEST(Strings, OffsetsCheckTheStartIndex) {
    // The start index must lie within 0 to the length, so 4 on a three-byte text and -1 both
    // throw.
    EXPECT_THROW(u::offsetByCodePoints("abc", 4, -1), IndexOutOfBoundsException);
    EXPECT_THROW(u::offsetByCodePoints("abc", -1, 1), IndexOutOfBoundsException);
}

TEST(Strings, CaseOfCharacters) {
    struct Case {
        uint32_t cp, lower, upper;
    } cases[] = {
        {'A', 'a', 'A'},       {'z', 'z', 'Z'},       {0xC9, 0xE9, 0xC9},          {0xE9, 0xE9, 0xC9},
        {0x3A3, 0x3C3, 0x3A3}, {0x416, 0x436, 0x416}, {0xDF, 0xDF, 0xDF},  // sharp s has no single upper case
        {0x130, 'i', 0x130},   {'1', '1', '1'},       {0x1F600, 0x1F600, 0x1F600},
    };
    for (const Case& c : cases) {
        // Each call maps one code point to one code point, and characters without case, such as
        // the digit and the emoji, come back unchanged.
        EXPECT_EQ(u::toLowerCaseChar(c.cp), c.lower) << std::hex << c.cp;
        EXPECT_EQ(u::toUpperCaseChar(c.cp), c.upper) << std::hex << c.cp;
    }
    int len;
    EXPECT_EQ(u::getFirstCodePointLower("\xC3\x89t\xC3\xA9"), 0xE9u);
    // len gives the byte length of the original character, here 2.
    EXPECT_EQ(u::getFirstCodePointLowerAndLength("\xD0\x96", len), 0x436u);
    EXPECT_EQ(len, 2);
}

TEST(Strings, CaseOfTexts) {
    EXPECT_EQ(u::toLowerCase("H\xC3\x89LLO \xD0\x96"), "h\xC3\xA9llo \xD0\xB6");
    EXPECT_EQ(u::toUpperCase("stra\xC3\x9F"
                             "e"),
              "STRASSE");  // the length changes
    // In kMixed only 'a' and the two-byte letter change, while the euro sign and the emoji keep
    // their bytes.
    EXPECT_EQ(u::toUpperCase(kMixed), "A\xC3\x89\xE2\x82\xAC\xF0\x9F\x98\x80");
    // Bytes that are not UTF-8 pass unchanged.
    EXPECT_EQ(u::toUpperCase("a\xFF"
                             "b\xC3"),
              "A\xFF"
              "B\xC3");
    // The comparison holds even where upper-casing changes the length.
    EXPECT_TRUE(
        u::equalsIgnoreCase("Stra\xC3\x9F"
                            "e",
                            "STRASSE"));
    EXPECT_TRUE(u::equalsIgnoreCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));
    EXPECT_FALSE(u::equalsIgnoreCase("abc", "abd"));
    EXPECT_TRUE(u::equalsIgnoreCase("", ""));
}

TEST(Strings, Searches) {
    const std::string t = "abcabc";
    EXPECT_EQ(u::indexOfChar(t, 'c'), 2);
    EXPECT_EQ(u::indexOfChar(t, 'x'), -1);
    EXPECT_EQ(u::indexOfCharFrom(t, 'a', 1), 3);
    EXPECT_EQ(u::indexOfCharFrom(t, 'a', 6), -1);
    EXPECT_EQ(u::indexOfCharFrom(t, 'a', -1), -1);
    EXPECT_EQ(u::indexOf(t, "ca"), 2);
    // An empty needle gives -1, even inside an empty text.
    EXPECT_EQ(u::indexOf(t, ""), -1);
    EXPECT_EQ(u::indexOf("", ""), -1);
    EXPECT_EQ(u::indexOfFrom(t, "bc", 2), 4);
    EXPECT_EQ(u::indexOfFrom(t, "bc", 5), -1);
    EXPECT_EQ(u::indexOfFrom(t, "bc", 99), -1);
    EXPECT_EQ(u::lastIndexOfChar(t, 'a'), 3);
    // From is an exclusive upper limit, so the 'a' at 3 is skipped and the one at 0 is found; 99
    // and -1 both search the whole text.
    EXPECT_EQ(u::lastIndexOfCharFrom(t, 'a', 3), 0);  // not at the limit itself
    EXPECT_EQ(u::lastIndexOfCharFrom(t, 'c', 99), 5);
    EXPECT_EQ(u::lastIndexOfCharFrom(t, 'c', -1), 5);
    EXPECT_EQ(u::lastIndexOfCharFrom(t, 'a', 0), -1);
    EXPECT_TRUE(u::endsWith(t, "bc"));
    EXPECT_FALSE(u::endsWith("c", "bc"));
    EXPECT_TRUE(u::equals("", ""));
    EXPECT_FALSE(u::equals("a", "ab"));
}

TEST(Strings, SlicesCheckTheirIndexes) {
    // Begin is inclusive and end exclusive, so bytes 1 and 2 of kMixed are its two-byte character,
    // and substringFrom at the length gives empty text.
    EXPECT_EQ(u::substring(kMixed, 1, 3), "\xC3\xA9");
    EXPECT_EQ(u::substringFrom(kMixed, 6), "\xF0\x9F\x98\x80");
    EXPECT_EQ(u::substringFrom(kMixed, 10), "");
    EXPECT_EQ(u::getCharAt(kMixed, 1), '\xC3');
    EXPECT_THROW(u::substring("abc", 2, 1), IndexOutOfBoundsException);
    EXPECT_THROW(u::substring("abc", -1, 1), IndexOutOfBoundsException);
    EXPECT_THROW(u::substring("abc", 0, 4), IndexOutOfBoundsException);
    EXPECT_THROW(u::substringFrom("abc", 4), IndexOutOfBoundsException);
    EXPECT_THROW(u::getCharAt("abc", 3), IndexOutOfBoundsException);
    EXPECT_THROW(u::getCharAt("abc", -1), IndexOutOfBoundsException);

    std::vector<char> dest(5, '.');
    // Copies source bytes 1 up to 4, which are "ell", into dest starting at position 2, filling
    // positions 2 to 4 of five.
    u::copyChars("hello", 1, 4, dest, 2);
    EXPECT_EQ(std::string(dest.begin(), dest.end()), "..ell");
    // Starting at 3 would need positions 3 to 5, one past dest, and a source end of 6 is past
    // "hello".
    EXPECT_THROW(u::copyChars("hello", 1, 4, dest, 3), IndexOutOfBoundsException);
    EXPECT_THROW(u::copyChars("hello", 3, 6, dest, 0), IndexOutOfBoundsException);
    EXPECT_THROW(u::copyChars("hello", 0, 1, dest, -1), IndexOutOfBoundsException);
}

TEST(Strings, HashTrimFormat) {
    EXPECT_EQ(u::getHashCode("ab"), 1165u);
    EXPECT_EQ(u::getHashCode(""), 0u);
    // All six ASCII white-space characters are trimmed.
    EXPECT_EQ(u::trim(" \t\n\v\f\r"), "");
    EXPECT_EQ(u::trim("  a b \r\n"), "a b");
    EXPECT_EQ(u::trim("\xC2\xA0x"), "\xC2\xA0x");  // only ASCII white space
    // -1 is shown as its unsigned 32-bit value: ffffffff in base 16 and 37777777777 in base 8.
    EXPECT_EQ(u::formatInteger(-1, false, 16), "ffffffff");
    EXPECT_EQ(u::formatInteger(-1, true, 8), "37777777777");
    EXPECT_EQ(u::formatInteger(-1, false, 2), "4294967295");
    EXPECT_EQ(u::formatInteger(255, false, 10), "255");
    EXPECT_EQ(u::formatInteger(0, false, 16), "0");
}

TEST(Strings, SplitAtAnyDelimiter) {
    using V = std::vector<std::string>;
    EXPECT_EQ(u::split("left\tcentre\tright", "\t"), (V{"left", "centre", "right"}));
    // Each character of the second argument is a delimiter on its own, and adjacent delimiters
    // produce an empty field.
    EXPECT_EQ(u::split("a,b;;c", ",;"), (V{"a", "b", "", "c"}));
    // Leading and trailing delimiters give empty first and last fields, an empty delimiter set
    // returns the whole text, and empty text gives no fields.
    EXPECT_EQ(u::split("\ta\t", "\t"), (V{"", "a", ""}));
    EXPECT_EQ(u::split("abc", ""), (V{"abc"}));
    EXPECT_EQ(u::split("", ","), V{});
}

TEST(Strings, WideStrings) {
    // The emoji becomes a surrogate pair, so the result has five UTF-16 units for four code
    // points.
    EXPECT_EQ(u::toWideString(kMixed), u"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(u::toWideString(""), u"");
    EXPECT_THROW(u::toWideString("a\xF8"), UnicodeException);
    // A sequence cut off by the end throws here, whereas getFirstCodePointAndLength returns
    // 0xFFFF.
    EXPECT_THROW(u::toWideString("a\xE2\x82"), UnicodeException);
    EXPECT_THROW(u::toWideString("\xF7\xBF\xBF\xBF"), UnicodeException);  // beyond U+10FFFF
}
