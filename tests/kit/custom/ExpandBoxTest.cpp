/*
 * Checks ExpandBox::forHeight against worked indent, size and midpoint values for several row
 * heights, zero included.
 */
#include <gtest/gtest.h>

#include "kit/custom/ExpandBox.h"

namespace kit::custom {
namespace {

TEST(ExpandBox, WorkedValues) {
    struct Case {
        int height, indent, size, midpoint;
    };
    // Heights 5 and 0 both give size 10 and midpoint 5.
    const Case cases[] = {{16, 3, 10, 8}, {27, 6, 16, 14}, {5, 0, 10, 5}, {0, 0, 10, 5}, {20, 5, 10, 10}};
    for (const Case& c : cases) {
        ExpandBox box = ExpandBox::forHeight(c.height);
        EXPECT_EQ(box.indent, c.indent) << c.height;
        EXPECT_EQ(box.size, c.size) << c.height;
        EXPECT_EQ(box.midpoint, c.midpoint) << c.height;
    }
}

}  // namespace
}  // namespace kit::custom
