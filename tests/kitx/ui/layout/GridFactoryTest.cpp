/*
 * Checks that GridDataFactory and GridLayoutFactory build the same objects as code that sets each
 * field by hand, comparing them field by field through their text forms. Further tests check that
 * create gives a new object each time and leaves the factory's data untouched, and that align
 * throws IllegalArgumentException for values its direction does not know. The last test traces
 * extendedMargins at the int limits, where the margins it works out are kept within int.
 */
#include <gtest/gtest.h>

#include <climits>

#include "kit/KIT.h"
#include "kit/kithelper/exceptions.h"
#include "kitx/ui/layout/GridDataFactory.h"
#include "kitx/ui/layout/GridLayoutFactory.h"

namespace kitx::ui::layout {
namespace {

using kit::KIT;
using Grab = GridData::Grab;

// Every public field, cache included, so "equal" means equal in full.
std::string allFields(const GridData& d) {
    // Compares as one string, so a failing EXPECT_EQ prints both sides in full.
    return d.toString() + " " + std::to_string(d.minimumWidth) + " " + std::to_string(d.minimumHeight) + " " +
           std::to_string(d.cacheWidth) + " " + std::to_string(d.defaultWidth) + " " + std::to_string(d.currentWidth);
}

TEST(GridDataFactory, BuildsTheSameDataAsHandWrittenCode) {
    // The arguments are horizontal and vertical alignment, horizontal and vertical grab, then a
    // span of 2 columns and 3 rows, the same values the factory chain below sets.
    GridData byHand(KIT::FILL, KIT::CENTER, Grab::excess, Grab::none, 2, 3);
    byHand.widthHint = 40;
    byHand.heightHint = 12;
    byHand.horizontalIndent = 4;
    byHand.verticalIndent = 1;
    byHand.minimumWidth = 7;
    byHand.minimumHeight = 8;
    byHand.exclude = true;
    // Each call answers the factory itself, so the calls chain and create comes last; their order
    // differs from the hand-written assignments, and the result must still match.
    auto made = GridDataFactory::fillDefaults()
                    ->span(2, 3)
                    ->hint(40, 12)
                    ->align(KIT::FILL, KIT::CENTER)
                    ->indent(4, 1)
                    ->grab(Grab::excess, Grab::none)
                    ->minSize(7, 8)
                    ->exclude(true)
                    ->create();
    EXPECT_EQ(allFields(*made), allFields(byHand));

    // fillDefaults is expected to give FILL in both directions, no grab and minimum sizes of 1.
    GridData defaults(KIT::FILL, KIT::FILL, Grab::none, Grab::none);
    defaults.minimumWidth = defaults.minimumHeight = 1;
    EXPECT_EQ(allFields(*GridDataFactory::fillDefaults()->create()), allFields(defaults));
}

TEST(GridDataFactory, CreateHandsOutIndependentCopies) {
    auto factory = GridDataFactory::fillDefaults();
    // Two creates give two distinct objects with equal fields; changing one afterwards must not
    // reach the factory's own data, whose widthHint stays -1.
    auto a = factory->create(), b = factory->create();
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(allFields(*a), allFields(*b));
    a->widthHint = 99;
    EXPECT_EQ(factory->data->widthHint, -1);
    // copy gives a factory whose changes do not reach the original's data either.
    auto copy = factory->copy();
    copy->hint(5, 5);
    EXPECT_EQ(factory->data->widthHint, -1);
}

TEST(GridDataFactory, AlignRejectsValuesItsDirectionDoesNotKnow) {
    struct Case {
        int h, v;
        bool accepted;
    };
    // 5 is no alignment at all, TOP is no horizontal value and RIGHT no vertical one, so those
    // three are rejected; END as horizontal with GridData::END as vertical is accepted.
    const Case cases[] = {
        {5, 1, false},
        {KIT::FILL, KIT::BOTTOM, true},
        {KIT::RIGHT, KIT::TOP, true},
        {KIT::TOP, KIT::FILL, false},
        {KIT::FILL, KIT::RIGHT, false},
        {KIT::END, GridData::END, true},
    };
    for (const Case& c : cases) {
        auto factory = GridDataFactory::fillDefaults();
        bool threw = false;
        try {
            factory->align(c.h, c.v);
        } catch (const kit::kithelper::IllegalArgumentException& e) {
            threw = true;
            EXPECT_EQ(e.msg, "");
        }
        EXPECT_EQ(threw, !c.accepted) << c.h << ", " << c.v;
        if (threw) {
            // A rejected call leaves the horizontal alignment at fillDefaults' FILL.
            EXPECT_EQ(factory->data->horizontalAlignment, KIT::FILL) << "a rejected call changes nothing";
        }
    }
}

TEST(GridLayoutFactory, BuildsTheSameLayoutAsHandWrittenCode) {
    // Three columns of equal width.
    GridLayout byHand(3, true);
    byHand.horizontalSpacing = 6;
    byHand.verticalSpacing = 2;
    byHand.marginWidth = 1;
    byHand.marginHeight = 0;
    byHand.marginLeft = 2;
    byHand.marginTop = 3;
    byHand.marginRight = 3;
    byHand.marginBottom = 4;
    auto made = kit::make<GridLayoutFactory>(kit::make<GridLayout>())
                    ->numColumns(3)
                    ->equalWidth(true)
                    ->spacing(6, 2)
                    ->margins(1, 0)
                    ->extendedMargins(kit::graphics::Rectangle(-2, -3, 5, 7))
                    ->create();
    EXPECT_EQ(made->toString(), byHand.toString());
}

TEST(GridLayoutFactory, ExtendedMarginsOfAnExtremeTrimStayAtTheIntLimits) {
    auto factory = kit::make<GridLayoutFactory>(kit::make<GridLayout>());
    auto layout = factory->extendedMargins(kit::graphics::Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX))->create();
    // -INT_MIN does not fit in an int, and the margin stops at INT_MAX; right is INT_MAX + INT_MIN
    // = -1.
    EXPECT_EQ(layout->marginLeft, INT_MAX);
    EXPECT_EQ(layout->marginTop, INT_MAX);
    EXPECT_EQ(layout->marginRight, -1);
    EXPECT_EQ(layout->marginBottom, -1);
    layout = factory->extendedMargins(kit::graphics::Rectangle(INT_MAX, 5, INT_MAX, INT_MAX))->create();
    EXPECT_EQ(layout->marginLeft, -INT_MAX);
    EXPECT_EQ(layout->marginTop, -5);
    // INT_MAX + INT_MAX and INT_MAX + 5 both stop at INT_MAX.
    EXPECT_EQ(layout->marginRight, INT_MAX);
    EXPECT_EQ(layout->marginBottom, INT_MAX);
}

}  // namespace
}  // namespace kitx::ui::layout
