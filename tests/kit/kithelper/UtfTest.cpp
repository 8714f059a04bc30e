#include "kit/kithelper/utf.h"

#include <gtest/gtest.h>

namespace utf = kit::kithelper::utf;
using utf::Malformed;

namespace {

constexpr size_t kAll = utf::kAllConverted;

std::u16string toUtf16(std::string_view in, Malformed rule, size_t& refusedAt) {
    std::u16string out;
    refusedAt = utf::appendUtf8AsUtf16(out, in, rule);
    return out;
}

// The same edge cases replaced and refused: the refusal falls where the first
// U+FFFD goes, and a well-formed U+FFFD is text, not a failure.
TEST(Utf, Utf8EdgeCasesUnderEachRule) {
    struct Case {
        std::string_view in;
        std::u16string replaced;
        size_t refusedAt;
    };
    const Case cases[] = {
        {"a\xEF\xBF\xBD", u"a\xFFFD", kAll},  // U+FFFD itself
        {"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", u"\xD83D\xDE00\xDBFF\xDFFF", kAll},
        {"\x80", u"\xFFFD", 0},  // stray continuation
        {"a\xC0\xAF", u"a\xFFFD\xFFFD", 1},  // overlong, two bytes
        {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD", 0},  // overlong, three bytes
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD", 0},  // encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD", 0},  // above U+10FFFF
        {"ab\xE2\x82", u"ab\xFFFD", 2},  // truncated at the end
        {"\xF0\x9F\x98"
         "x",
         u"\xFFFD"
         "x",
         0},  // cut off by the next character
        {"\xC3\xA9\xFF", u"\x00E9\xFFFD", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        size_t at = 0;
        EXPECT_EQ(toUtf16(c.in, Malformed::Replace, at), c.replaced);
        EXPECT_EQ(at, kAll);
        toUtf16(c.in, Malformed::Refuse, at);
        EXPECT_EQ(at, c.refusedAt);
        // Repaired in UTF-8, the text reads as its replacing conversion does.
        EXPECT_EQ(utf::wellFormedUtf8(c.in), utf::toUtf8(std::u16string_view(c.replaced), Malformed::Refuse));
    }
}

TEST(Utf, Utf16EdgeCasesUnderEachRule) {
    struct Case {
        std::u16string in;
        std::string replaced;
        size_t refusedAt;
    };
    const Case cases[] = {
        {u"a\xFFFD", "a\xEF\xBF\xBD", kAll},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80", kAll},
        {u"x\xD83D", "x\xEF\xBF\xBD", 1},  // high at the very end
        {u"\xDC00"
         "b",
         "\xEF\xBF\xBD"
         "b",
         0},  // lone low
        {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80", 0},  // the second high pairs
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD", 0},  // reversed pair
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf::toUtf8(std::u16string_view(c.in), Malformed::Replace), c.replaced);
        std::string out;
        EXPECT_EQ(utf::appendUtf16AsUtf8(out, std::u16string_view(c.in), Malformed::Refuse), c.refusedAt);
    }
}

}  // namespace
