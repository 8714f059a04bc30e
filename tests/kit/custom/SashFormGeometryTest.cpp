/*
 * Tests the sash form's geometry with plain rectangles and no widgets. weightsFor turns a weight
 * list into stored values, split cuts an area into control and sash rectangles along an
 * orientation, and drag moves one sash between two neighbours and reports new rectangles and
 * weights. Each test compares exact numbers, so any change in rounding or in the minimum size
 * shows as a failure. Bad arguments are checked through errorCode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "../layout/FakeHost.h"
#include "kit/custom/SashFormData.h"
#include "kit/custom/SashFormGeometry.h"

namespace kit::custom {
namespace {

using graphics::Rectangle;
using G = SashFormGeometry;
using layout::test::errorCode;

// Weights 2 and 5 are stored as 18725 and 46812, which read back as 285 and 714 thousandths. In
// 790 pixels less one 3-pixel sash, 787 pixels remain: the first control gets 224 and the second
// 563, and 224 + 3 + 563 = 790.
TEST(SashFormGeometry, WeightsTwoAndFiveSplitSevenHundredNinety) {
    std::vector<int64_t> stored = G::weightsFor({2, 5}, 2);
    EXPECT_EQ(stored, (std::vector<int64_t>{18725, 46812}));
    EXPECT_EQ(G::thousandths(stored[0]), 285);
    EXPECT_EQ(G::thousandths(stored[1]), 714);
    G::Split split = G::split(SashOrientation::horizontal, Rectangle(0, 0, 790, 100), stored, 3);
    ASSERT_EQ(split.controls.size(), 2u);
    ASSERT_EQ(split.sashes.size(), 1u);
    EXPECT_EQ(split.controls[0], Rectangle(0, 0, 224, 100));
    EXPECT_EQ(split.sashes[0], Rectangle(224, 0, 3, 100));
    EXPECT_EQ(split.controls[1], Rectangle(227, 0, 563, 100));
    G::Split vertical = G::split(SashOrientation::vertical, Rectangle(0, 0, 100, 790), stored, 3);
    EXPECT_EQ(vertical.controls[1], Rectangle(0, 227, 100, 563));
}

TEST(SashFormGeometry, BadWeightListsAreRejected) {
    struct Case {
        std::vector<int> weights;
        size_t controls;
    };
    // Lists that are rejected: an empty list, weights that are all zero, a negative weight, and
    // fewer weights than controls.
    const Case cases[] = {{{}, 0}, {{0, 0}, 2}, {{1, -1}, 2}, {{1, 2}, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(errorCode([&] { (void)G::weightsFor(c.weights, c.controls); }), KIT::ERROR_ARGUMENT_NOT_VALID);
}

// The 93 pixels less two 3-pixel sashes leave 87, so each control gets 29 and they start at 0, 32
// and 64.
TEST(SashFormGeometry, WeightsThatAreAllZeroShareTheLengthWithoutDividingByZero) {
    G::Split split = G::split(SashOrientation::horizontal, Rectangle(0, 0, 93, 10), {0, 0, 0}, 3);
    EXPECT_EQ(split.controls[0].width, 29);
    EXPECT_EQ(split.controls[1], Rectangle(32, 0, 29, 10));
    EXPECT_EQ(split.controls[2], Rectangle(64, 0, 29, 10));
}

// A drag to 10 leaves the first side 20 wide, refuses the move (doit is false) and weighs both
// sides against the 300-pixel area.
TEST(SashFormGeometry, ADragHoldsEachSideAtTheMinimum) {
    Rectangle area(0, 0, 300, 50), sash(100, 0, 3, 50);
    Rectangle left(0, 0, 100, 50), right(103, 0, 197, 50);
    G::Drag tooFar = G::drag(SashOrientation::horizontal, left, right, sash, area, 10, true);
    EXPECT_EQ(tooFar.first, Rectangle(0, 0, 20, 50));
    EXPECT_EQ(tooFar.second, Rectangle(23, 0, 277, 50));
    EXPECT_EQ(tooFar.position, 20);
    EXPECT_FALSE(tooFar.doit);
    EXPECT_EQ(tooFar.firstWeight, G::weightOf(20, 300));
    EXPECT_EQ(tooFar.secondWeight, G::weightOf(277, 300));

    // A drag to 150 is within range, so it is taken as asked and the second side fills the rest up
    // to 300.
    G::Drag free = G::drag(SashOrientation::horizontal, left, right, sash, area, 150, true);
    EXPECT_TRUE(free.doit);
    EXPECT_FALSE(free.correction);
    EXPECT_EQ(free.first.width, 150);
    EXPECT_EQ(free.second, Rectangle(153, 0, 147, 50));
}

// Asking for 295 would leave the right side too narrow, so it is held at 20 wide and the sash
// stops at 277, since 277 + 3 + 20 = 300.
TEST(SashFormGeometry, DraggingTheSecondSashKeepsTheRightNeighboursFarEdge) {
    Rectangle middle(103, 0, 100, 50), right(206, 0, 94, 50), sash(203, 0, 3, 50);
    G::Drag d = G::drag(SashOrientation::horizontal, middle, right, sash, Rectangle(0, 0, 300, 50), 295, true);
    EXPECT_EQ(d.second.x + d.second.width, 300);
    EXPECT_EQ(d.second.width, 20);
    EXPECT_EQ(d.position, 277);
    EXPECT_FALSE(d.doit);
}

TEST(SashFormGeometry, DragsAndSplitsAtTheLimitsStayInRange) {
    struct Case {
        int areaWidth, position;
    };
    // A form narrower than two minima and the sash, then positions no sash has.
    const Case cases[] = {{15, 2}, {15, 14}, {15, INT_MIN}, {15, INT_MAX}, {300, INT_MIN}, {300, INT_MAX}, {2, 1}};
    // Each case keeps sizes and weights non-negative and the far edge in place. A form narrower
    // than its minima is the one case that may grow past its area, to first.width + 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.areaWidth << ", to " << c.position);
        const int half = c.areaWidth / 2;
        const Rectangle area(0, 0, c.areaWidth, 50), sash(half, 0, 3, 50);
        const G::Drag d = G::drag(SashOrientation::horizontal, Rectangle(0, 0, half, 50),
                                  Rectangle(half + 3, 0, c.areaWidth - half - 3, 50), sash, area, c.position, true);
        EXPECT_GE(d.first.width, 0);
        EXPECT_GE(d.second.width, 0);
        EXPECT_GE(d.firstWeight, 0);
        EXPECT_GE(d.secondWeight, 0);
        EXPECT_EQ(d.second.x + d.second.width, std::max(c.areaWidth, d.first.width + 3)) << "the far edge stays";
        EXPECT_EQ(d.position, d.first.x + d.first.width);
    }
    // Extreme sash widths still yield three controls, and each sash keeps the width it was given.
    for (const int sashWidth : {INT_MAX, INT_MIN}) {
        const G::Split split =
            G::split(SashOrientation::horizontal, Rectangle(0, 0, 790, 10), {100, 100, 100}, sashWidth);
        ASSERT_EQ(split.controls.size(), 3u);
        for (const Rectangle& r : split.sashes) EXPECT_EQ(r.width, sashWidth);
    }
}

// A form with no length cannot weigh its sides, so firstWeight is -1, while the first side still
// follows the drag to 40.
TEST(SashFormGeometry, AFormWithoutLengthKeepsItsWeights) {
    G::Drag d = G::drag(SashOrientation::vertical, Rectangle(0, 0, 0, 30), Rectangle(0, 33, 0, 30),
                        Rectangle(0, 30, 0, 3), Rectangle(0, 0, 0, 0), 40, true);
    EXPECT_EQ(d.firstWeight, -1);
    EXPECT_EQ(d.first.height, 40);
    EXPECT_EQ(SashFormData().toString(), "SashFormData {weight=0}");
}

}  // namespace
}  // namespace kit::custom
