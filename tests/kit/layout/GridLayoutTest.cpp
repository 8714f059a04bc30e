/*
 * Tests GridLayout with GridData on FakeHost: how surplus width goes to grabbing columns,
 * shrinking down to minimums, equal-width columns, wrapping children measured at their column
 * width and cached, excluded children, hints, span clamping, columns no child reaches, default and
 * shared data, a zero-sized area and the text forms. bareGrid clears margins and spacing so that
 * expected rectangles can be read straight off the children's sizes.
 */
#include <gtest/gtest.h>

#include <climits>

#include "FakeHost.h"
#include "kit/layout/FillData.h"
#include "kit/layout/GridData.h"
#include "kit/layout/GridLayout.h"

namespace kit::layout::test {
namespace {

using Grab = GridData::Grab;

// The vertical grab defaults to none, since most tests only grab horizontally.
Ref<GridData> data(int h, int v, Grab grabH, Grab grabV = Grab::none) { return make<GridData>(h, v, grabH, grabV); }

// A grid without margins or spacing, so cell edges are easy to read.
Ref<GridLayout> bareGrid(int columns, bool equal = false) {
    auto grid = make<GridLayout>(columns, equal);
    // One chained assignment sets all four margins and spacings to 0.
    grid->marginWidth = grid->marginHeight = grid->horizontalSpacing = grid->verticalSpacing = 0;
    return grid;
}

TEST(GridLayout, GrabbingColumnsShareTheSurplusWithTheRemainderOnTheRight) {
    // The 40 wide area less three 10 wide columns leaves 10; 10 / 3 gives 3 to each column and the
    // 1 left over to the last, hence widths 13, 13, 14.
    FakeHost host(40, 10);
    for (int i = 0; i < 3; ++i) host.add(10, 10).data = data(KIT::FILL, KIT::FILL, Grab::excess);
    bareGrid(3)->layout(host, false);
    EXPECT_EQ(host.child(0).bounds, graphics::Rectangle(0, 0, 13, 10));
    EXPECT_EQ(host.child(1).bounds, graphics::Rectangle(13, 0, 13, 10));
    EXPECT_EQ(host.child(2).bounds, graphics::Rectangle(26, 0, 14, 10));
}

TEST(GridLayout, OneGrabbingColumnTakesTheWholeSurplus) {
    FakeHost host(100, 10);
    // 100 less the 10 and 20 columns leaves 70, all of it for the one grabbing column: 10 + 70 =
    // 80.
    host.add(10, 10).data = data(KIT::FILL, KIT::FILL, Grab::excess);
    host.add(20, 10);
    bareGrid(2)->layout(host, false);
    EXPECT_EQ(host.child(0).bounds.width, 80);
    EXPECT_EQ(host.child(1).bounds, graphics::Rectangle(80, 0, 20, 10));
}

TEST(GridLayout, ShrinkingColumnsStopAtTheirMinimumAndTheLoopEnds) {
    FakeHost host(40, 10);
    auto kept = data(KIT::FILL, KIT::FILL, Grab::excess);
    // The columns want 50 + 10 = 60 in 40; the first may not go below its measured 50, so the
    // whole 20 is taken from the second, which ends at 0.
    kept->minimumWidth = -1;  // the measured width is the least width
    host.add(50, 10).data = kept;
    host.add(10, 10).data = data(KIT::FILL, KIT::FILL, Grab::excess);
    bareGrid(2)->layout(host, false);
    EXPECT_EQ(host.child(0).bounds.width, 50);
    EXPECT_EQ(host.child(1).bounds.width, 0);
}

TEST(GridLayout, EqualWidthColumnsWithAGrabberSplitTheAvailableWidth) {
    FakeHost host(90, 10);
    host.add(10, 10).data = data(KIT::FILL, KIT::FILL, Grab::excess);
    host.add(20, 10);
    host.add(5, 10);
    // 90 split into three equal columns gives 30 each; the grabbing FILL child fills its whole 30
    // and the others start at 30 and 60.
    bareGrid(3, true)->layout(host, false);
    EXPECT_EQ(host.child(0).bounds, graphics::Rectangle(0, 0, 30, 10));
    EXPECT_EQ(host.child(1).bounds.x, 30);
    EXPECT_EQ(host.child(2).bounds.x, 60);
}

TEST(GridLayout, AWrappingChildIsMeasuredAtItsColumnWidthAndCachedAcrossPasses) {
    FakeHost host(50, 100);
    // Unhinted, the wrapping child asks for 100x10; given a width w it asks for 1000 / w in
    // height.
    auto& text = host.add(make<FakeChild>(
        [](int w, int) { return w == KIT::DEFAULT ? graphics::Point(100, 10) : graphics::Point(w, 1000 / w); }));
    text.trimX = 4;
    text.data = data(KIT::FILL, KIT::BEGINNING, Grab::excess);
    auto grid = bareGrid(1);
    grid->layout(host, false);
    ASSERT_EQ(text.hints.size(), 2u);
    // The first measurement is unhinted, the second is at the column's 50 less trimX 4, that is
    // 46, which gives a height of 1000 / 46 = 21.
    EXPECT_EQ(text.hints[1], graphics::Point(46, -1));  // column width less the trim
    EXPECT_EQ(text.bounds, graphics::Rectangle(0, 0, 50, 1000 / 46));
    grid->layout(host, false);
    // An unflushed second pass is served from the cache and leaves the count at 2; the flushed
    // pass that follows measures twice more.
    EXPECT_EQ(text.measured, 2) << "both measurements are served from the cache";
    grid->layout(host, true);
    EXPECT_EQ(text.measured, 4) << "a flushed pass measures again";
}

TEST(GridLayout, NothingToPlaceAnswersTheMargins) {
    FakeHost host(100, 100);
    auto& excluded = host.add(10, 10);
    auto gone = make<GridData>();
    // An excluded child is neither measured nor moved, so the grid has nothing to place.
    gone->exclude = true;
    excluded.data = gone;
    auto grid = make<GridLayout>();
    // The default GridLayout has margins of 5, so an empty grid answers 10x10.
    EXPECT_EQ(grid->computeSize(host, -1, -1, false), graphics::Point(10, 10));
    grid->layout(host, false);
    EXPECT_EQ(excluded.moved, 0);
    EXPECT_EQ(excluded.measured, 0);
    host.add(10, 10);
    // With numColumns at 0 the new child is not measured either, and the answer is still the
    // margins.
    grid->numColumns = 0;
    EXPECT_EQ(grid->computeSize(host, -1, -1, false), graphics::Point(10, 10));
    EXPECT_EQ(host.child(1).measured, 0);
}

TEST(GridLayout, HintsReplaceTheComputedSize) {
    FakeHost host;
    host.add(30, 20);
    // The width comes straight from the hint; the height is the child's 20 plus two margins of 5.
    EXPECT_EQ(make<GridLayout>()->computeSize(host, 200, -1, false), graphics::Point(200, 30));
}

TEST(GridLayout, OversizedAndEmptySpansAreClamped) {
    FakeHost host(100, 100);
    auto wide = make<GridData>();
    // The span of 5 is cut down to the 2 columns and the span of 0 is raised to 1 row, so the FILL
    // child covers both 10 wide columns (20), and the next two children drop to the second row.
    wide->horizontalSpan = 5;
    wide->verticalSpan = 0;
    wide->horizontalAlignment = KIT::FILL;
    host.add(10, 10).data = wide;
    host.add(10, 10);
    host.add(10, 10);
    bareGrid(2)->layout(host, false);
    EXPECT_EQ(host.child(0).bounds, graphics::Rectangle(0, 0, 20, 10));
    EXPECT_EQ(host.child(1).bounds, graphics::Rectangle(0, 10, 10, 10));
    EXPECT_EQ(host.child(2).bounds, graphics::Rectangle(10, 10, 10, 10));
}

// Columns no child reaches are not held by the grid, but still count: with
// their spacing, and with the common width when columns are of equal width.
TEST(GridLayout, ColumnsPastTheChildrenCountWithoutBeingHeld) {
    FakeHost host(100, 100);
    host.add(10, 10);
    host.add(20, 10);
    for (bool equal : {false, true}) {
        auto grid = bareGrid(10, equal);
        grid->horizontalSpacing = 1;
        // Ten columns with two children: unequal columns sum to 10 + 20 plus nine spacings = 39;
        // equal columns take the widest, 20, ten times plus 9 = 209.
        EXPECT_EQ(grid->computeSize(host, -1, -1, false).x, equal ? 10 * 20 + 9 : 10 + 20 + 9) << equal;
        grid->numColumns = INT_MAX / 2;
        // With INT_MAX / 2 columns, equal widths overflow and stop at INT_MAX, while unequal ones
        // add only the INT_MAX / 2 - 1 spacings to the 30.
        EXPECT_EQ(grid->computeSize(host, -1, -1, false).x, equal ? INT_MAX : 10 + 20 + INT_MAX / 2 - 1) << equal;
        grid->layout(host, false);
        // The second child starts after the first column and one spacing: 20 + 1 with equal
        // columns, 10 + 1 without.
        EXPECT_EQ(host.child(1).bounds, graphics::Rectangle(equal ? 21 : 11, 0, 20, 10)) << equal;
    }
}

TEST(GridLayout, AChildWithoutGridDataGetsTheDefaultOne) {
    FakeHost host(100, 100);
    host.add(10, 30);
    auto& other = host.add(10, 10);
    // FillData is not GridData, so the grid is expected to put a default GridData in its place.
    other.data = make<FillData>();
    bareGrid(2)->layout(host, false);
    ASSERT_NE(dynamic_cast<GridData*>(other.data.get()), nullptr);
    EXPECT_EQ(other.bounds, graphics::Rectangle(10, 10, 10, 10)) << "left, centred in the 30 high row";
}

// Children given one and the same GridData are each placed in their own
// cell: the grid finds a cell's control by the cell, not by its data.
TEST(GridLayout, ChildrenSharingOneDataAreEachPlacedInTheirOwnCell) {
    FakeHost host(100, 100);
    auto shared = data(KIT::FILL, KIT::FILL, Grab::none);
    shared->heightHint = -1;
    for (int i = 0; i < 3; ++i) host.add(10, 10).data = shared;
    bareGrid(2)->layout(host, false);
    EXPECT_EQ(host.child(0).bounds, graphics::Rectangle(0, 0, 10, 10));
    EXPECT_EQ(host.child(1).bounds, graphics::Rectangle(10, 0, 10, 10));
    EXPECT_EQ(host.child(2).bounds, graphics::Rectangle(0, 10, 10, 10));
    // A single move for each child shows that no cell was placed twice and none was skipped.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(host.child(i).moved, 1) << i;
}

TEST(GridLayout, AZeroSizedClientAreaIsLaidOutWithoutFault) {
    FakeHost host(0, 0);
    for (int i = 0; i < 3; ++i) host.add(10, 10).data = data(KIT::FILL, KIT::FILL, Grab::excess, Grab::excess);
    make<GridLayout>(3, false)->layout(host, false);
    make<GridLayout>(3, true)->layout(host, false);
    // Each of the two layout calls moves every child once, even in a 0x0 area.
    EXPECT_EQ(host.child(2).moved, 2);
}

TEST(GridLayout, StyleBitsAndTextForms) {
    // The expected texts below show what each of these style values sets.
    GridData both(1808), horizontal(768);
    EXPECT_EQ(both.toString(),
              "GridData {horizontalAlignment=KIT.FILL grabExcessHorizontalSpace=true "
              "verticalAlignment=KIT.FILL grabExcessVerticalSpace=true}");
    EXPECT_EQ(horizontal.toString(),
              "GridData {horizontalAlignment=KIT.FILL grabExcessHorizontalSpace=true "
              "verticalAlignment=GridData.CENTER}");
    EXPECT_EQ(GridData().toString(), "GridData {horizontalAlignment=KIT.BEGINNING verticalAlignment=GridData.CENTER}");
    GridData odd;
    odd.horizontalAlignment = 7;
    // An alignment the text form does not know is printed as Undefined followed by its number.
    EXPECT_EQ(odd.toString(), "GridData {horizontalAlignment=Undefined 7 verticalAlignment=GridData.CENTER}");
    // The default column count stays out of the text, while margins and spacings of 5 are printed.
    EXPECT_EQ(GridLayout().toString(),
              "GridLayout {marginWidth=5 marginHeight=5 horizontalSpacing=5 verticalSpacing=5}");
    EXPECT_EQ(GridLayout(3, true).toString(),
              "GridLayout {numColumns=3 makeColumnsEqualWidth=true marginWidth=5 marginHeight=5 "
              "horizontalSpacing=5 verticalSpacing=5}");
}

}  // namespace
}  // namespace kit::layout::test
