// Colour and geometry values: the window-free parts, run in both configurations.
#include <gtest/gtest.h>

#include <climits>

#include "forms/drawing/Color.h"
#include "forms/drawing/Geometry.h"

using forms::drawing::Color;
using forms::drawing::Point;
using forms::drawing::Rect;
using forms::drawing::Size;
using forms::drawing::SystemColors;

TEST(ColorValue, FromRgbKeepsTheColourBytesAndIsOpaqueWhateverTheTopByte) {
    for (uint32_t top : {0x00u, 0x01u, 0x80u, 0xFEu}) {
        // fromRgb reads a COLORREF with red in the low byte: 0x336699 gives red 0x99, green 0x66,
        // blue 0x33; the top byte is dropped and alpha set to 0xFF.
        const Color c = Color::fromRgb(top << 24 | 0x336699);
        EXPECT_EQ(c.red(), 0x99) << top;
        EXPECT_EQ(c.green(), 0x66) << top;
        EXPECT_EQ(c.blue(), 0x33) << top;
        EXPECT_EQ(c.alpha(), 0xFF) << top;
        EXPECT_EQ(c.systemIndex, Color::NOT_SYSTEM) << top;
        EXPECT_FALSE(c.isEmpty());
    }
    // All bits set is the value fromRgb maps to the empty colour.
    EXPECT_TRUE(Color::fromRgb(0xFFFFFFFF).isEmpty());
    EXPECT_EQ(Color::fromRgb(0xFFFFFFFF), Color::empty());
    // Black is a colour, not "not set".
    EXPECT_FALSE(Color::fromRgb(0).isEmpty());
}

TEST(ColorValue, EmptyAndSystemColours) {
    EXPECT_TRUE(Color::empty().isEmpty());
    EXPECT_EQ(Color::empty().value, 0u);
    const Color face = SystemColors::buttonFace();
    // A system colour keeps its index and a value with only the alpha byte set.
    EXPECT_EQ(face.value, 0xFF000000u);
    EXPECT_EQ(face.systemIndex, 15);
    EXPECT_TRUE(face.isSystem());
    EXPECT_FALSE(face.isEmpty());
    // A transparent black explicit colour is the empty colour.
    EXPECT_TRUE(Color::fromArgb(0, 0, 0, 0).isEmpty());
}

TEST(RectValue, EdgesContainmentAndEdgeRecords) {
    const Rect r(Point(0, 0), Size(10, 10));
    struct Case {
        int x, y;
        bool inside;
    };
    // contains counts the right and bottom edges: (10, 10) is inside a 10 × 10 rectangle at the
    // origin, (11, 10) is not.
    for (const Case& c : {Case{0, 0, true}, Case{10, 10, true}, Case{5, 10, true}, Case{11, 10, false},
                          Case{10, 11, false}, Case{-1, 0, false}, Case{0, -1, false}}) {
        EXPECT_EQ(r.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(r.contains(Point(c.x, c.y)), c.inside) << c.x << "," << c.y;
    }
    const Rect moved(-5, 7, 20, 3);
    EXPECT_EQ(moved.right(), 15);
    EXPECT_EQ(moved.bottom(), 10);
    EXPECT_EQ(moved.size(), Size(20, 3));
    EXPECT_TRUE(moved.contains(-5, 10));
    EXPECT_FALSE(moved.contains(-6, 8));

    struct Edges {
        int left, top, right, bottom;
    };
    EXPECT_EQ(Rect::fromRECT(Edges{3, 4, 13, 24}), Rect(3, 4, 10, 20));
    // Edges become width and height without reordering, so reversed edges give negative sizes.
    EXPECT_EQ(Rect::fromRECT(Edges{10, 10, 4, 4}), Rect(10, 10, -6, -6));
}

TEST(RectValue, ContainmentNearTheIntegerLimitsDoesNotWrap) {
    // x + width passes INT_MAX: the far edge is still beyond every point to the right.
    const Rect wide(INT_MAX - 5, 0, 10, 1);
    EXPECT_TRUE(wide.contains(INT_MAX, 0));
    EXPECT_FALSE(wide.contains(INT_MAX - 6, 0));
    const Rect low(INT_MIN, INT_MIN, 1, 1);
    // INT_MIN + 1 is the far edge of a 1 × 1 rectangle, inside because that edge counts.
    EXPECT_TRUE(low.contains(INT_MIN, INT_MIN + 1));
    EXPECT_FALSE(low.contains(INT_MAX, INT_MAX));
}
