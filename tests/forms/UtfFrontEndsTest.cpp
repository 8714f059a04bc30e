// The three text conversions at the system's boundary (the toolkit's binding,
// the forms library, the interop library) follow one rule for ill-formed
// input: the two that replace give the same text, one U+FFFD per maximal
// ill-formed subpart, and the interop library, which refuses, refuses exactly
// there. Nothing well-formed around a bad sequence is lost.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "forms/internal/utf.h"
#include "kit/internal/win32/Utf16.h"
#include "kit/kithelper/exceptions.h"
#include "vexa/text/convert/Utf.h"

namespace {

namespace binding = kit::internal::win32::utf16;
namespace forms_utf = forms::internal::utf;
using kit::kithelper::UnicodeException;
using vexa::text::convert::Utf;

constexpr int64_t kAccepted = -1;

// Where the interop library refuses the text, or kAccepted.
template <typename Convert>
int64_t refusedAt(Convert convert) {
    try {
        convert();
        return kAccepted;
    } catch (const UnicodeException& e) {
        return e.index;
    }
}

TEST(UtfFrontEnds, IllFormedUtf8IsReplacedAlikeAndRefusedWhereItIsReplaced) {
    struct Case {
        std::string_view in;
        std::u16string out;
        int64_t refused;
    };
    const Case cases[] = {
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", u"caf\x00E9 \xD83D\xDE00", kAccepted},
        {"a\xEF\xBF\xBD", u"a\xFFFD", kAccepted},  // U+FFFD itself is text
        {"a\xFF"
         "b",
         u"a\xFFFD"
         "b",
         1},
        {"\x80\x80", u"\xFFFD\xFFFD", 0},  // stray continuations
        {"ab\xE2\x82", u"ab\xFFFD", 2},  // cut off by the end: one subpart
        {"\xF0\x9F\x98"
         "x",
         u"\xFFFD"
         "x",
         0},  // cut off by the next character, which is kept
        {"\xE2\x82\xE2\x82\xAC", u"\xFFFD\x20AC", 0},  // a cut-off sequence before a whole one
        {"\xC0\xAF", u"\xFFFD\xFFFD", 0},  // overlong
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD", 0},  // encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD", 0},  // above U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        EXPECT_EQ(binding::fromUtf8<char16_t>(c.in), c.out);
        EXPECT_EQ(forms_utf::toUtf16(c.in), c.out);
        EXPECT_EQ(forms_utf::utf16Length(c.in), c.out.size());
        EXPECT_EQ(refusedAt([&] { Utf::toUtf16(c.in); }), c.refused);
        if (c.refused == kAccepted) {
            EXPECT_EQ(Utf::toUtf16(c.in), c.out);
        }
    }
}

TEST(UtfFrontEnds, UnpairedSurrogatesAreReplacedAlikeAndRefusedWhereTheyAreReplaced) {
    struct Case {
        std::u16string in;
        std::string out;
        int64_t refused;
    };
    const Case cases[] = {
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80", kAccepted},
        {u"x\xD83D", "x\xEF\xBF\xBD", 1},  // high at the very end
        {u"\xDC00"
         "b",
         "\xEF\xBF\xBD"
         "b",
         0},  // lone low
        {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80", 0},  // the second high pairs
    };
    for (const Case& c : cases) {
        EXPECT_EQ(binding::toUtf8(c.in.data(), c.in.size()), c.out);
        EXPECT_EQ(forms_utf::fromUtf16(c.in), c.out);
        EXPECT_EQ(refusedAt([&] { Utf::fromUtf16(c.in); }), c.refused);
        if (c.refused == kAccepted) {
            EXPECT_EQ(Utf::fromUtf16(c.in), c.out);
        }
    }
}

}  // namespace
