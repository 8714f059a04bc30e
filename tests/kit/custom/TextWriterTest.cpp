#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kit::custom
