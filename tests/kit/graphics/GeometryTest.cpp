#include <gtest/gtest.h>

#include <climits>

#include "support/KitErrors.h"
#include "kit/graphics/Rectangle.h"

using kit::KIT;
using kit::graphics::Point;
using kit::graphics::Rectangle;

TEST(Geometry, PointValue) {
    Point p(3, 5), q(3, 5), r(5, 3);
    EXPECT_TRUE(p.opEquals(&q));
    EXPECT_FALSE(p.opEquals(&r));
    EXPECT_FALSE(p.opEquals(nullptr));
    EXPECT_EQ(p.toHash(), 3u ^ 5u);
    EXPECT_EQ(p.toString(), "Point {3, 5}");
}

TEST(Geometry, Containment) {
    Rectangle r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(0, 0));
    EXPECT_TRUE(r.contains(9, 9));
    EXPECT_FALSE(r.contains(10, 5));
    EXPECT_FALSE(r.contains(5, 10));
    EXPECT_FALSE(r.contains(-1, 5));
    EXPECT_FALSE(Rectangle(0, 0, 0, 10).contains(0, 0));
    EXPECT_TRUE(r.containsPoint(Point(4, 4)));

    // The point and rectangle forms go through the overridable tests.
    struct Everything : Rectangle {
        using Rectangle::Rectangle;
        bool contains(int, int) const override { return true; }
        bool intersects(int, int, int, int) const override { return true; }
    };
    Everything all(0, 0, 0, 0);
    const Rectangle& base = all;
    EXPECT_TRUE(base.containsPoint(Point(50, 50)));
    EXPECT_TRUE(base.intersectsRectangle(Rectangle(50, 50, 1, 1)));
}

TEST(Geometry, Overlap) {
    Rectangle r(0, 0, 10, 10);
    EXPECT_FALSE(r.intersects(10, 0, 5, 5));  // touching edge
    EXPECT_TRUE(r.intersects(5, 5, 0, 0));  // empty area strictly inside
    Rectangle empty(3, 3, 0, 0);
    EXPECT_TRUE(empty.intersectsRectangle(&empty));
    EXPECT_TRUE(r.intersectsRectangle(Rectangle(9, 9, 5, 5)));
}

// Containment compares differences from the left and top edges, overlap
// compares sums, wrapping at the ends of int: near them the two forms give
// different answers, and each test must give its own.
TEST(Geometry, ContainmentTakesDifferencesAndOverlapTakesWrappingSums) {
    // The right edge x + width wraps past INT_MAX; px - x does not.
    const Rectangle nearEnd(INT_MAX - 5, INT_MAX - 5, 10, 10);
    EXPECT_TRUE(nearEnd.contains(INT_MAX, INT_MAX));
    EXPECT_TRUE(nearEnd.containsPoint(Point(INT_MAX - 5, INT_MAX - 1)));
    EXPECT_FALSE(nearEnd.contains(INT_MAX - 6, INT_MAX));

    // The receiver's right and bottom edges wrap to near INT_MIN, so
    // nothing lies left of them.
    EXPECT_FALSE(nearEnd.intersects(INT_MAX - 2, INT_MAX - 2, 1, 1));
    EXPECT_FALSE(nearEnd.intersectsRectangle(Rectangle(INT_MAX - 2, 0, 1, INT_MAX)));
    // The area's own right edge wraps to a negative number, left of x.
    const Rectangle origin(0, 0, 10, 10);
    EXPECT_FALSE(origin.intersects(5, 5, INT_MAX, 1));
    EXPECT_FALSE(origin.intersects(5, 5, 1, INT_MAX));
    EXPECT_TRUE(origin.intersects(-5, -5, INT_MAX, INT_MAX));
}

TEST(Geometry, IntersectionAndUnion) {
    Rectangle r(0, 0, 10, 10);
    EXPECT_EQ(r.computeIntersection(Rectangle(20, 5, 10, 10)), Rectangle(0, 5, 0, 5));
    EXPECT_EQ(r.computeIntersection(Rectangle(10, 0, 5, 5)), Rectangle(10, 0, 0, 5));
    EXPECT_EQ(r.computeIntersection(Rectangle(5, 5, 10, 10)), Rectangle(5, 5, 5, 5));
    EXPECT_EQ(r.computeIntersection(&r), r);
    Rectangle s = r;
    s.intersectWith(Rectangle(2, 3, 4, 20));
    EXPECT_EQ(s, Rectangle(2, 3, 4, 7));
    s.intersectWith(&s);
    EXPECT_EQ(s, Rectangle(2, 3, 4, 7));

    EXPECT_EQ(r.computeUnion(Rectangle(100, 100, 0, 0)), Rectangle(0, 0, 100, 100));
    Rectangle g(5, 5, 1, 1);
    g.growToInclude(Rectangle(0, 8, 2, 4));
    EXPECT_EQ(g, Rectangle(0, 5, 6, 7));
    g.growToInclude(&g);
    EXPECT_EQ(g, Rectangle(0, 5, 6, 7));
}

TEST(Geometry, RectangleValueAndNulls) {
    Rectangle a(1, 2, 3, 4), b(1, 2, 3, 4);
    Point p(1, 2);
    EXPECT_TRUE(a.opEquals(&b));
    EXPECT_EQ(a.toHash(), b.toHash());
    EXPECT_FALSE(a.opEquals(&p));
    EXPECT_FALSE(a.opEquals(nullptr));
    EXPECT_EQ(a.toString(), "Rectangle {1, 2, 3, 4}");
    EXPECT_KIT_ERROR(a.growToInclude(nullptr), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_KIT_ERROR(a.containsPoint(nullptr), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_KIT_ERROR(a.intersectWith(nullptr), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_KIT_ERROR(a.computeIntersection(nullptr), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_KIT_ERROR(a.intersectsRectangle(nullptr), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_KIT_ERROR(a.computeUnion(nullptr), KIT::ERROR_ARGUMENT_NULL);
}
