#include "kit/internal/win32/Utf16.h"

#include <gtest/gtest.h>

using namespace kit::internal::win32;

namespace {

std::u16string wide(std::string_view s) { return utf16::fromUtf8<char16_t>(s); }
std::string narrow(const std::u16string& s) { return utf16::toUtf8(s.data(), s.size()); }

TEST(Utf16, WellFormedTextRoundTrips) {
    const char* texts[] = {
        "", "plain", "caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80!", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"};
    for (const char* t : texts) EXPECT_EQ(narrow(wide(t)), t) << t;
    EXPECT_EQ(wide(std::string_view("a\0b", 3)), std::u16string(u"a\0b", 3));
    EXPECT_EQ(narrow(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(wide("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");  // surrogate pair
    EXPECT_EQ(wide("\xE2\x82\xAC"), u"\x20AC");
}

TEST(Utf16, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string_view in;
        std::u16string out;
    };
    const Case cases[] = {
        {"\xFF", u"\xFFFD"},
        {"a\xFF"
         "b",
         u"a\xFFFD"
         "b"},
        {"\x80\x80", u"\xFFFD\xFFFD"},  // stray continuations
        {"\xC3", u"\xFFFD"},  // truncated at the end
        {"\xC3"
         "A",
         u"\xFFFD"
         "A"},  // next byte kept
        {"\xE2\x82", u"\xFFFD"},  // maximal subpart: one U+FFFD
        {"\xE2\x82"
         "x",
         u"\xFFFD"
         "x"},
        {"\xC0\xAF", u"\xFFFD\xFFFD"},  // overlong '/'
        {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},  // overlong
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},  // encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // above U+10FFFF
        {"\xF5\x80", u"\xFFFD\xFFFD"},
        {"\xF0\x9F\x98", u"\xFFFD"},
        {"ok\xF0\x9F\x98\x80\xC3\xA9\xFE", u"ok\xD83D\xDE00\x00E9\xFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        EXPECT_EQ(wide(c.in), c.out);
    }
}

TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    const Case cases[] = {
        {u"\xD800", "\xEF\xBF\xBD"},
        {u"a\xDC00"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},  // the second high pairs
        {u"x\xD83D", "x\xEF\xBF\xBD"},  // high at the very end
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // reversed pair
    };
    for (const Case& c : cases) EXPECT_EQ(narrow(c.in), c.out);
}

// A text cut to a fixed field keeps whole characters: never the first half
// of a surrogate pair without the second.
TEST(Utf16, FittingLengthNeverSplitsASurrogatePair) {
    struct Case {
        std::u16string_view units;
        size_t limit, length;
    };
    const Case cases[] = {
        {u"abc", 5, 3},  // shorter than the field: whole
        {u"abc", 3, 3},
        {u"abcd", 3, 3},
        {u"ab\xD83D\xDE00", 3, 2},  // the cut would fall inside the pair
        {u"ab\xD83D\xDE00", 4, 4},
        {u"ab\xD83D\xDE00z", 4, 4},
        {u"\xD83D\xDE00", 1, 0},
        {u"abc", 0, 0},
        {u"a\xDE00\xD83D", 2, 2},  // a low half first is no pair start
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf16::fittingLength(c.units, c.limit), c.length) << c.units.size() << " units, limit " << c.limit;
}

TEST(Utf16, AsciiTest) {
    EXPECT_TRUE(utf16::isAscii(""));
    EXPECT_TRUE(utf16::isAscii("abc\x7F"));
    EXPECT_FALSE(utf16::isAscii("ab\x80"));
}

}  // namespace
