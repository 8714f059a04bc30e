/*
 * Tests FillLayout on FakeHost children: how the client area's length is split into cells, how a
 * width hint is handed down less spacing and trim, how the preferred size is built from the
 * largest child, and what happens with no children, with foreign layout data, with cached
 * measurements, at extreme numbers and in the text form. Each test builds a host, adds fixed-size
 * children, sets fields on a fresh FillLayout, then calls layout or computeSize and reads bounds,
 * hints or measured counters back from the fakes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "FakeHost.h"
#include "kit/layout/FillData.h"
#include "kit/layout/FillLayout.h"
#include "kit/layout/GridData.h"

namespace kit::layout::test {
namespace {

// One row of the split table: the orientation, the client length along it, and the expected start
// and length of each of the three cells.
struct SplitCase {
    int type, length;
    std::vector<int> starts, sizes;
};

TEST(FillLayout, LeftoverPixelsGoToTheFirstAndLastCells) {
    // 100 split three ways is 33 with 1 left, which the last cell takes (33, 33, 34); 101 leaves
    // 2, one to the first and one to the last (34, 33, 34), so the starts are 0, 34, 67; a zero
    // length gives empty cells at 0.
    const SplitCase cases[] = {
        {KIT::HORIZONTAL, 100, {0, 33, 66}, {33, 33, 34}},
        {KIT::HORIZONTAL, 101, {0, 34, 67}, {34, 33, 34}},
        {KIT::VERTICAL, 101, {0, 34, 67}, {34, 33, 34}},
        {KIT::HORIZONTAL, 0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        bool horizontal = c.type == KIT::HORIZONTAL;
        // The cross dimension is fixed at 50 so the check below can confirm every cell fills it.
        FakeHost host(horizontal ? c.length : 50, horizontal ? 50 : c.length);
        for (int i = 0; i < 3; ++i) host.add(5, 5);
        FillLayout fill;
        fill.type = c.type;
        fill.layout(host, false);
        for (int i = 0; i < 3; ++i) {
            const auto& b = host.child(i).bounds;
            EXPECT_EQ(horizontal ? b.x : b.y, c.starts[i]) << c.length << " child " << i;
            EXPECT_EQ(horizontal ? b.width : b.height, c.sizes[i]) << c.length << " child " << i;
            EXPECT_EQ(horizontal ? b.height : b.width, 50);
        }
    }
}

TEST(FillLayout, AWidthHintIsSharedAndReducedByTheTrim) {
    FakeHost host;
    // add returns the new child, so trimX can be set on each of the three 10x7 children in place.
    for (int i = 0; i < 3; ++i) host.add(10, 7).trimX = 2;
    FillLayout fill;
    fill.spacing = 3;
    EXPECT_EQ(fill.computeSize(host, 90, -1, false), graphics::Point(90, 7));
    // The hint 90 less two spacings of 3 is 84, a third of that is 28, and less trimX 2 gives the
    // 26 each child is asked for; the answered width is the hint itself.
    EXPECT_EQ(host.child(0).hints.back(), graphics::Point(26, -1));  // (90 - 6) / 3 - 2
}

TEST(FillLayout, SizeIsTheLargestChildRepeated) {
    FakeHost host;
    host.add(10, 7);
    host.add(20, 4);
    FillLayout fill;
    fill.spacing = 1;
    fill.marginWidth = 2;
    // Horizontal: the widest child, 20, twice, plus one spacing and two margins of 2 is 45, and
    // the height is the tallest child, 7; vertical swaps the roles, 20 + 4 wide and 2 * 7 + 1
    // high.
    EXPECT_EQ(fill.computeSize(host, -1, -1, false), graphics::Point(2 * 20 + 1 + 4, 7));
    fill.type = KIT::VERTICAL;
    EXPECT_EQ(fill.computeSize(host, -1, -1, false), graphics::Point(20 + 4, 2 * 7 + 1));
}

TEST(FillLayout, NoChildrenAnswersTheMarginsAndMovesNothing) {
    FakeHost host(100, 100);
    FillLayout fill;
    fill.marginWidth = 3;
    fill.marginHeight = 4;
    // With no children the answer is twice each margin; the layout call that follows only has to
    // return without touching anything.
    EXPECT_EQ(fill.computeSize(host, -1, -1, false), graphics::Point(6, 8));
    fill.layout(host, false);
}

TEST(FillLayout, OtherLayoutDataIsReplacedAndMeasurementsAreCached) {
    FakeHost host;
    auto& child = host.add(10, 10);
    // GridData is not FillData, so computeSize is expected to put a FillData in its place.
    child.data = make<GridData>();
    FillLayout fill;
    fill.computeSize(host, -1, -1, false);
    fill.computeSize(host, -1, -1, false);
    EXPECT_NE(dynamic_cast<FillData*>(child.data.get()), nullptr);
    // The second unflushed computeSize is answered from the cache; the flushed call after it
    // measures again.
    EXPECT_EQ(child.measured, 1);
    fill.computeSize(host, -1, -1, true);
    EXPECT_EQ(child.measured, 2);
}

// Spacings, margins and children at the end of int: sizes stop at the
// largest (or smallest) int, and the cells still follow one another.
TEST(FillLayout, ExtremeSpacingMarginsAndChildSizesStayInRange) {
    // name labels the SCOPED_TRACE; size is the expected answer to the unhinted computeSize.
    struct Case {
        const char* name;
        int type, spacing, margin, childLength;
        graphics::Point size;  // computeSize(-1, -1)
    };
    // A spacing of INT_MAX over three 10-long children would be 30 + 2 * INT_MAX and three 1e9
    // children would be 3e9, so both stop at INT_MAX; margins of INT_MIN drive both sides to
    // INT_MIN.
    const Case cases[] = {
        {"spacing INT_MAX", KIT::HORIZONTAL, INT_MAX, 0, 10, {INT_MAX, 10}},
        {"vertical spacing INT_MAX", KIT::VERTICAL, INT_MAX, 0, 10, {10, INT_MAX}},
        {"three children 1e9 long", KIT::HORIZONTAL, 0, 0, 1'000'000'000, {INT_MAX, 1'000'000'000}},
        {"vertical, three children 1e9 long", KIT::VERTICAL, 0, 0, 1'000'000'000, {1'000'000'000, INT_MAX}},
        {"margins INT_MAX", KIT::HORIZONTAL, 0, INT_MAX, 10, {INT_MAX, INT_MAX}},
        {"margins INT_MIN", KIT::HORIZONTAL, 0, INT_MIN, 10, {INT_MIN, INT_MIN}},
        {"spacing INT_MIN", KIT::HORIZONTAL, INT_MIN, 0, 10, {INT_MIN, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host(100, 50);
        for (int i = 0; i < 3; ++i) host.add(c.childLength, c.childLength);
        FillLayout fill;
        fill.type = c.type;
        fill.spacing = c.spacing;
        fill.marginWidth = fill.marginHeight = c.margin;
        EXPECT_EQ(fill.computeSize(host, -1, -1, true), c.size);
        const bool horizontal = c.type == KIT::HORIZONTAL;
        // A hint along the main axis must come back unchanged, whatever the spacing or margins.
        const graphics::Point hinted = fill.computeSize(host, horizontal ? 90 : -1, horizontal ? -1 : 90, true);
        EXPECT_EQ(horizontal ? hinted.x : hinted.y, 90);
        fill.layout(host, false);
        // The cells are as long as one another but for the division's
        // leftover, and in order where they and the spacing are not negative.
        const auto start = [&](int i) { return horizontal ? host.child(i).bounds.x : host.child(i).bounds.y; };
        const auto length = [&](int i) {
            return horizontal ? host.child(i).bounds.width : host.child(i).bounds.height;
        };
        // Cells 0 and 1 may differ only by the one pixel of leftover; their order is checked only
        // when the spacing and the cell length are not negative.
        EXPECT_LE(std::abs(length(0) - length(1)), 1);
        if (c.spacing >= 0 && length(0) >= 0) {
            EXPECT_LE(start(0), start(1));
            EXPECT_LE(start(1), start(2));
        }
    }
}

TEST(FillLayout, TextForm) {
    FillLayout fill;
    // Fields left at their defaults stay out of the text; spacing shows up once it is set to 2.
    EXPECT_EQ(fill.toString(), "FillLayout {type=KIT.HORIZONTAL}");
    fill.type = KIT::VERTICAL;
    fill.spacing = 2;
    EXPECT_EQ(fill.toString(), "FillLayout {type=KIT.VERTICAL spacing=2}");
}

}  // namespace
}  // namespace kit::layout::test
