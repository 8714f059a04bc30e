#include <gtest/gtest.h>

#include <climits>

#include "kit/custom/TextWriter.h"
#include "support/KitErrors.h"

namespace kit::custom {
namespace {

using kit_test::errorCode;

TEST(TextWriter, WritesThePartOfEachLineInsideTheRange) {
    TextWriter w(3, 6);  // "lo\r\nwor" of "hello\r\nworld"
    w.writeLine("hello", 0);
    w.writeLineDelimiter("\r\n");
    w.writeLine("world", 7);
    w.close();
    EXPECT_EQ(w.toString(), "lo\r\nwo");
    EXPECT_EQ(w.getCharCount(), 6);
    EXPECT_EQ(errorCode([&] { w.writeLine("x", 0); }), KIT::ERROR_IO);
    EXPECT_EQ(errorCode([&] { w.writeLineDelimiter("\n"); }), KIT::ERROR_IO);
    w.insert("!", 99);  // outside the text: nothing
    EXPECT_EQ(w.toString(), "lo\r\nwo");
}

// Offsets at the ends of int: the range and each line are cut where they
// meet, without wrapping around.
TEST(TextWriter, RangesAndLinesAtTheEndsOfInt) {
    TextWriter nearTheEnd(INT_MAX - 2, 10);  // runs to the last offset there is
    EXPECT_EQ(nearTheEnd.getCharCount(), 2);
    nearTheEnd.writeLine("abcdef", INT_MAX - 4);
    nearTheEnd.writeLine("far before", INT_MIN);
    EXPECT_EQ(nearTheEnd.toString(), "cd");

    TextWriter fromBefore(-5, 8);  // a start before the text
    fromBefore.writeLine("xyz", INT_MAX);
    fromBefore.writeLine("abcdef", 0);
    EXPECT_EQ(fromBefore.toString(), "abc");

    TextWriter backwards(-10, INT_MIN);
    EXPECT_EQ(backwards.getCharCount(), INT_MIN + 10);
    backwards.writeLine("abc", INT_MIN);
    EXPECT_EQ(backwards.toString(), "");
}

}  // namespace
}  // namespace kit::custom
