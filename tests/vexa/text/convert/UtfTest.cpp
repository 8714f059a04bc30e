/*
 * Tests the conversions between UTF-8 and UTF-16 in Utf. Empty input gives a null terminated
 * buffer or an empty string, and toUtf16z adds a zero unit after the text. terminateUtf16 borrows
 * input that already ends in zero and copies anything else. Text round-trips through both the
 * string and the zero-terminated forms. Malformed UTF-8 and lone surrogates raise
 * UnicodeException.
 */
#include <gtest/gtest.h>

#include "kit/kithelper/exceptions.h"
#include "vexa/text/convert/Utf.h"

using kit::kithelper::UnicodeException;
using vexa::text::convert::Utf;

TEST(Utf, EmptyTextIsTheNullText) {
    EXPECT_TRUE(Utf::toUtf16z("").isNull());
    EXPECT_TRUE(Utf::toUtf16("").empty());
    EXPECT_TRUE(Utf::terminateUtf16(u"").isNull());
    // A null pointer counts as empty text and gives an empty string rather than failing.
    EXPECT_EQ(Utf::fromUtf16z(static_cast<const char16_t*>(nullptr)), "");
}

TEST(Utf, OneLetterGivesTheLetterAndAZeroUnit) {
    auto z = Utf::toUtf16z("a");
    ASSERT_FALSE(z.isNull());
    EXPECT_EQ(z.get()[0], u'a');
    EXPECT_EQ(z.get()[1], 0);
}

TEST(Utf, TerminateBorrowsAnAlreadyTerminatedArray) {
    const char16_t units[] = {u'h', u'i', 0};
    // The view's length of 3 includes the trailing zero, so no copy is needed and the result
    // points at units itself.
    auto z = Utf::terminateUtf16(std::u16string_view(units, 3));
    EXPECT_EQ(z.get(), units);
    EXPECT_FALSE(z.ownsStorage());

    // With length 2 the zero lies outside the view, so a terminated copy is made; reading it as a
    // u16string relies on that added zero.
    auto copy = Utf::terminateUtf16(std::u16string_view(units, 2));
    EXPECT_NE(copy.get(), units);
    EXPECT_EQ(std::u16string(copy.get()), u"hi");
}

TEST(Utf, RoundTripsEveryPlane) {
    const std::string texts[] = {"plain", "caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80 smile",
                                 "\xE6\x97\xA5\xE6\x9C\xAC"};
    for (const auto& t : texts) {
        const auto wide = Utf::toUtf16(t);
        EXPECT_EQ(Utf::fromUtf16(wide), t);
        EXPECT_EQ(Utf::fromUtf16z(Utf::toUtf16z(t).get()), t);
    }
    // A four-byte UTF-8 sequence becomes two UTF-16 units, a high surrogate then a low one.
    EXPECT_EQ(Utf::toUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\xD83D\xDE00"));
}

TEST(Utf, FromUtf16zStopsAtTheFirstZero) {
    const char16_t units[] = {u'a', u'b', 0, u'c', 0};
    EXPECT_EQ(Utf::fromUtf16z(units), "ab");
}

TEST(Utf, MalformedInputRaisesWithItsIndex) {
    struct Case {
        std::string text;
        int64_t index;
    };
    // Each index is the byte where the bad sequence starts: in the missing-continuation case the
    // fault shows at byte 1, but 0 is expected.
    const Case cases[] = {
        {"ab\xFF", 2},  // never a lead byte
        {"a\xC3", 1},  // cut off by the end
        {"\xC0\xAF", 0},  // overlong '/'
        {"x\xED\xA0\x80", 1},  // an encoded surrogate
        {"\xE2\x28\xA1", 0},  // a missing continuation byte
        {"\xF4\x90\x80\x80", 0}  // above U+10FFFF
    };
    for (const auto& c : cases) {
        try {
            Utf::toUtf16(c.text);
            ADD_FAILURE() << "accepted malformed text at " << c.index;
        } catch (const UnicodeException& e) {
            EXPECT_EQ(e.index, c.index);
        }
    }
    // A high surrogate with nothing after it must throw, as must a low surrogate with no high one
    // before it.
    EXPECT_THROW(Utf::fromUtf16(std::u16string(1, char16_t(0xD800))), UnicodeException);
    EXPECT_THROW(Utf::fromUtf16(std::u16string(1, char16_t(0xDC00)) + u"a"), UnicodeException);
}
