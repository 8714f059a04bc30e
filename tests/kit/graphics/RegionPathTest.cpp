// Regions, paths and transforms under Wine: set operations and hit tests,
// path building and its segments, text outlines, matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "GraphicsTestSupport.h"
#include "TestDevice.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Path.h"
#include "kit/graphics/Region.h"
#include "kit/graphics/Transform.h"
#include "support/RelationTries.h"

using namespace kit::graphics;
using kit::KIT;
using kit::make;
using kit::Ref;
using kit::internal::win32::OS;
using testing_support::ScreenDevice;
using Rect = kit::graphics::Rectangle;

namespace {

class RegionPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        OS::initialize();
        device = ScreenDevice::open();
    }
    void TearDown() override { device->dispose(); }
    Ref<ScreenDevice> device;
};

// The operations of this layer that tie two objects, each tried below.
TEST(RelationCycles, EveryRowOfThisLayerIsTried) {
    EXPECT_EQ(api_calls::untriedRows({"kit/graphics"}, {"Region.add(const Rectangle*)", "Region.add(const Region*)"}),
              "");
}

// A union copies the shapes it is given and keeps no reference to them, so
// no region ever holds itself: a region added to itself, or given its own
// bounds, stays the same area, and one added to another can change or go
// without touching it.
TEST_F(RegionPathTest, ARegionAddedToItselfOrItsOwnBoundsKeepsItsArea) {
    Ref<Region> r = Region::create(device.get());
    r->add(0, 0, 10, 10);
    const std::vector<int> triangle{20, 0, 30, 0, 20, 10};
    r->add(&triangle);
    const Rect bounds = r->getBounds();
    r->add(r.get());
    EXPECT_EQ(r->getBounds(), bounds);
    EXPECT_TRUE(r->contains(21, 1));
    EXPECT_FALSE(r->contains(15, 5)) << "adding itself filled the gap between its shapes";
    const Rect own = r->getBounds();
    r->add(&own);
    EXPECT_EQ(r->getBounds(), bounds);
    EXPECT_TRUE(r->contains(15, 5)) << "its bounds, added, cover the gap";

    // Another region added and then changed or disposed leaves it as it was.
    Ref<Region> other = Region::create(device.get());
    other->add(40, 40, 5, 5);
    r->add(other.get());
    r->add(other.get());
    other->add(r.get());
    EXPECT_EQ(r->getBounds(), Rect(0, 0, 45, 45));
    other->subtract(0, 0, 100, 100);
    other->dispose();
    EXPECT_TRUE(r->contains(44, 44));
    r->subtract(r.get());
    EXPECT_TRUE(r->isEmpty()) << "subtracting itself leaves nothing";
    r->add(1, 1, 2, 2);
    EXPECT_EQ(r->getBounds(), Rect(1, 1, 2, 2));
    r->dispose();
}

TEST_F(RegionPathTest, RegionUnionsSubtractsAndContains) {
    Ref<Region> r = Region::create(device.get());
    EXPECT_TRUE(r->isEmpty());
    EXPECT_EQ(r->getBounds(), Rect(0, 0, 0, 0));
    r->add(10, 10, 0, 5);
    EXPECT_TRUE(r->isEmpty());
    EXPECT_KIT_ERROR(r->add(10, 10, -1, 5), KIT::ERROR_ARGUMENT_NOT_VALID);

    r->add(0, 0, 10, 10);
    struct Hit {
        int x, y;
        bool in;
    } hits[] = {{0, 0, true}, {9, 9, true}, {10, 10, false}, {10, 5, false}, {-1, 0, false}};
    for (const auto& h : hits) EXPECT_EQ(r->contains(h.x, h.y), h.in) << h.x << "," << h.y;
    EXPECT_TRUE(r->intersects(9, 9, 5, 5));
    EXPECT_FALSE(r->intersects(10, 10, 5, 5));

    Ref<Region> other = Region::create(device.get());
    other->add(20, 0, 5, 5);
    r->add(other.get());
    EXPECT_EQ(r->getBounds(), Rect(0, 0, 25, 10));
    EXPECT_TRUE(other->contains(20, 0)) << "the argument keeps its area";
    r->subtract(other.get());
    r->subtract(0, 0, 5, 10);
    EXPECT_EQ(r->getBounds(), Rect(5, 0, 5, 10));
    r->intersect(7, 0, 10, 3);
    EXPECT_EQ(r->getBounds(), Rect(7, 0, 3, 3));
    r->translate(5, -5);
    EXPECT_EQ(r->getBounds(), Rect(12, -5, 3, 3));

    Ref<Region> tri = Region::create(device.get());
    std::vector<int> odd{0, 0, 10, 0, 0, 10, 7};
    tri->add(&odd);
    EXPECT_TRUE(tri->contains(1, 1));
    EXPECT_FALSE(tri->contains(8, 8));
    std::vector<int> none;
    tri->subtract(&none);
    EXPECT_TRUE(tri->contains(1, 1));

    EXPECT_FALSE(r->opEquals(tri.get()));
    EXPECT_KIT_ERROR(r->add(static_cast<const Region*>(nullptr)), KIT::ERROR_ARGUMENT_NULL);
    other->dispose();
    EXPECT_KIT_ERROR(r->add(other.get()), KIT::ERROR_ARGUMENT_NOT_VALID);
    tri->dispose();
    EXPECT_EQ(tri->toString(), "Region {*DISPOSED*}");
    EXPECT_KIT_ERROR(tri->contains(0, 0), KIT::ERROR_GRAPHIC_DISPOSED);
    r->dispose();
}

TEST_F(RegionPathTest, PathSegmentsPointsAndBounds) {
    Ref<Path> p = Path::create(device.get());
    std::vector<float> cur(2), bounds(4);
    p->moveTo(0, 0);
    p->lineTo(10, 0);
    p->close();
    Ref<PathData> d = p->getPathData();
    EXPECT_EQ(d->types, (std::vector<int8_t>{1, 2, 5}));
    EXPECT_EQ(d->points, (std::vector<float>{0, 0, 10, 0}));
    p->getCurrentPoint(&cur);
    EXPECT_EQ(cur, (std::vector<float>{0, 0}));

    Ref<Path> q = Path::create(device.get());
    q->moveTo(0, 0);
    q->quadTo(3, 3, 6, 0);
    d = q->getPathData();
    EXPECT_EQ(d->types, (std::vector<int8_t>{1, 4}));
    EXPECT_EQ(d->points, (std::vector<float>{0, 0, 2, 2, 4, 2, 6, 0}));

    // A negative width moves the arc's box; a zero sweep adds nothing.
    Ref<Path> a1 = Path::create(device.get()), a2 = Path::create(device.get());
    a1->addArc(10, 10, -20, 40, 0, 90);
    a2->addArc(-10, 10, 20, 40, 0, 90);
    EXPECT_EQ(a1->getPathData()->points, a2->getPathData()->points);
    const size_t before = a1->getPathData()->points.size();
    a1->addArc(0, 0, 10, 10, 0, 0);
    EXPECT_EQ(a1->getPathData()->points.size(), before);
    // A circular arc from 0 counter-clockwise by 90 degrees ends at the top.
    Ref<Path> circle = Path::create(device.get());
    circle->addArc(0, 0, 20, 20, 0, 90);
    circle->getCurrentPoint(&cur);
    EXPECT_NEAR(cur[0], 10, 0.01);
    EXPECT_NEAR(cur[1], 0, 0.01);
    // An elliptic arc ends where the circle's angle lands once stretched:
    // 45 degrees on a 40 x 20 box is (20 + 20 cos 45, 10 - 10 sin 45), not
    // the point of the ellipse at a geometric 45 degrees (about (28.9, 1.1)).
    Ref<Path> ellipse = Path::create(device.get());
    ellipse->addArc(0, 0, 40, 20, 0, 45);
    ellipse->getCurrentPoint(&cur);
    EXPECT_NEAR(cur[0], 34.14, 0.05);
    EXPECT_NEAR(cur[1], 2.93, 0.05);
    ellipse->dispose();

    p->addRectangle(-5, -5, 30, 20);
    p->getBounds(&bounds);
    EXPECT_EQ(bounds, (std::vector<float>{-5, -5, 30, 20}));
    std::vector<float> three(3);
    EXPECT_KIT_ERROR(p->getBounds(&three), KIT::ERROR_ARGUMENT_NOT_VALID);

    // Text outlines land near where they were placed.
    Ref<Font> font = Font::create(device.get(), "Tahoma", 20, 0);
    Ref<Path> t = Path::create(device.get());
    t->addString("Hi", 100, 50, font.get());
    t->getBounds(&bounds);
    EXPECT_GT(bounds[2], 5);
    EXPECT_GT(bounds[3], 5);
    EXPECT_NEAR(bounds[0], 100, 10);
    EXPECT_GE(bounds[1], 50);

    q->dispose();
    EXPECT_KIT_ERROR(p->addPath(q.get()), KIT::ERROR_ARGUMENT_NOT_VALID);
    for (auto* path : {p.get(), a1.get(), a2.get(), circle.get(), t.get()}) path->dispose();
    font->dispose();
}

// Closing a figure takes the pen back to where that figure began, also when
// no move began it (an arc, a rectangle): the next line starts there, as it
// does on a path replayed from the same segments.
TEST_F(RegionPathTest, ClosingReturnsToTheStartOfTheFigureItCloses) {
    auto check = [&](const std::function<void(Path&)>& build, float startX, float startY) {
        Ref<Path> p = Path::create(device.get());
        build(*p);
        p->close();
        std::vector<float> cur(2);
        p->getCurrentPoint(&cur);
        EXPECT_NEAR(cur[0], startX, 0.01);
        EXPECT_NEAR(cur[1], startY, 0.01);
        Ref<Path> replayed = Path::create(device.get(), *p->getPathData());
        for (Path* path : {p.get(), replayed.get()}) path->lineTo(30, 30);
        std::vector<float> bounds(4), replayedBounds(4);
        p->getBounds(&bounds);
        replayed->getBounds(&replayedBounds);
        EXPECT_EQ(bounds, replayedBounds);
        for (float v : p->getPathData()->points) EXPECT_FALSE(std::isnan(v));
        p->dispose();
        replayed->dispose();
    };
    // A quarter circle from 0 degrees begins at the right middle.
    check([](Path& p) { p.addArc(0, 0, 20, 20, 0, 90); }, 20, 10);
    // A figure after a closed one begins where its own move put it...
    check(
        [](Path& p) {
            p.moveTo(1, 1);
            p.lineTo(5, 1);
            p.close();
            p.addRectangle(10, 12, 4, 4);
        },
        10, 12);
    // ...and a move with nothing drawn after it is where the pen stays.
    check(
        [](Path& p) {
            p.moveTo(1, 1);
            p.lineTo(5, 1);
            p.close();
            p.moveTo(7, 8);
        },
        7, 8);
}

TEST_F(RegionPathTest, PathFromDataRefusesBadTypesAndShortPoints) {
    PathData good;
    good.types = {1, 2, 3, 4, 5};
    good.points = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    Ref<Path> p = Path::create(device.get(), good);
    EXPECT_EQ(p->getPathData()->types, (std::vector<int8_t>{1, 2, 4, 4, 5}));
    p->dispose();

    struct Case {
        std::vector<int8_t> types;
        std::vector<float> points;
    } bad[] = {{{1, 9}, {0, 0}}, {{1, 2}, {0, 0, 1}}, {{4}, {0, 0, 1, 1, 2}}};
    for (const auto& c : bad) {
        PathData data;
        data.types = c.types;
        data.points = c.points;
        EXPECT_KIT_ERROR(Path::create(device.get(), data), KIT::ERROR_ARGUMENT_NOT_VALID);
    }
}

TEST_F(RegionPathTest, PathHitTestsThroughAContext) {
    Ref<Image> image = Image::withSize(device.get(), 50, 50);
    Ref<GC> gc = GC::create(image.get());
    Ref<Path> p = Path::create(device.get());
    p->addRectangle(10, 10, 20, 20);
    EXPECT_TRUE(p->contains(15, 15, gc.get(), false));
    EXPECT_FALSE(p->contains(5, 5, gc.get(), false));
    EXPECT_TRUE(p->contains(10, 20, gc.get(), true));
    EXPECT_FALSE(p->contains(20, 20, gc.get(), true));
    EXPECT_KIT_ERROR(p->contains(0, 0, nullptr, false), KIT::ERROR_ARGUMENT_NULL);
    p->dispose();
    gc->dispose();
    image->dispose();
}

TEST_F(RegionPathTest, TransformsPrependAndInvert) {
    Ref<Transform> t = Transform::create(device.get());
    EXPECT_TRUE(t->isIdentity());
    EXPECT_EQ(t->toString(), "Transform {1.00,0.00,0.00,1.00,0.00,0.00}");
    t->translate(5, 0);
    t->scale(2, 2);
    std::vector<float> pts{1, 1, 3};
    t->transform(&pts);
    EXPECT_EQ(pts, (std::vector<float>{7, 2, 3}));
    t->invert();
    pts = {7, 2};
    t->transform(&pts);
    EXPECT_NEAR(pts[0], 1, 1e-5);
    EXPECT_NEAR(pts[1], 1, 1e-5);
    t->identity();
    t->rotate(90);
    pts = {1, 0};
    t->transform(&pts);
    EXPECT_NEAR(pts[0], 0, 1e-5);
    EXPECT_NEAR(pts[1], 1, 1e-5);
    Ref<Transform> other = Transform::create(device.get(), 1, 0, 0, 1, 3, 4);
    t->identity();
    t->multiply(other.get());
    std::vector<float> e(6);
    t->getElements(&e);
    EXPECT_EQ(e, (std::vector<float>{1, 0, 0, 1, 3, 4}));
    t->setElements(0, 0, 0, 0, 0, 0);
    EXPECT_KIT_ERROR(t->invert(), KIT::ERROR_CANNOT_INVERT_MATRIX);
    other->dispose();
    EXPECT_KIT_ERROR(t->multiply(other.get()), KIT::ERROR_ARGUMENT_NOT_VALID);
    t->dispose();
}

}  // namespace
