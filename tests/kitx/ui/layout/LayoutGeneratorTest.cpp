/*
 * Checks that LayoutConstants are dialog units of the dialog font, that generateLayout gives
 * GridData by kind to each child that has none and keeps data a child already has, and that
 * defaultsFor throws for a control class it has no entry for. Unlisted supplies that unknown
 * class.
 */
#include <gtest/gtest.h>

#include "../../../kit/widgets/WidgetTestSupport.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/GC.h"
#include "kit/widgets/Canvas.h"
#include "kitx/ui/resource/UIResources.h"
#include "kitx/ui/layout/GridLayoutFactory.h"
#include "kitx/ui/layout/LayoutConstants.h"
#include "kitx/ui/layout/LayoutGenerator.h"

namespace kitx::ui::layout {
namespace {

using kit::KIT;
using kit::widgets::test::WidgetFixture;

// A control class the generator has no entry for.
class Unlisted : public kit::widgets::Canvas {
public:
    // The constructor is protected, so create builds the object, calls createWidget on it and
    // answers the Ref.
    static Ref<Unlisted> create(kit::widgets::Composite* parent) {
        Ref<Unlisted> c(new Unlisted(parent));
        c->createWidget();
        return c;
    }

protected:
    explicit Unlisted(kit::widgets::Composite* parent) : Canvas(parent, 0) {}
};

struct LayoutGeneratorTest : WidgetFixture {};

TEST_F(LayoutGeneratorTest, ConstantsAreDialogUnitsOfTheFont) {
    const auto& margins = LayoutConstants::getMargins();
    const auto& spacing = LayoutConstants::getSpacing();
    EXPECT_GT(margins.x, spacing.x);
    EXPECT_GT(spacing.y, 0);
    // Widths are in quarters of the average character width and heights in eighths of the font
    // height: margins of 7, spacing of 4 and a minimum button width of 61, with a minimum button
    // height of 0.
    EXPECT_GT(LayoutConstants::getMinButtonSize().x, 8 * spacing.x) << "61 units against 4";
    EXPECT_EQ(LayoutConstants::getMinButtonSize().y, 0);
    // Each call answers the same object.
    EXPECT_EQ(&LayoutConstants::getSpacing(), &spacing) << "the shared point";
    // Exactly the dialog units of the dialog font, divisions cut towards zero.
    auto gc = kit::graphics::GC::create(display.get());
    gc->setFont(kitx::ui::resource::UIResources::getDialogFont().get());
    auto metrics = gc->getFontMetrics();
    gc->dispose();
    int w = metrics->getAverageCharWidth(), h = metrics->getHeight();
    // Adding half the divisor before dividing rounds to the nearest unit: for w = 6 the margin
    // width is (42 + 2) / 4 = 11, and for h = 16 the margin height is (112 + 4) / 8 = 14.
    EXPECT_EQ(margins, kit::graphics::Point((w * 7 + 2) / 4, (h * 7 + 4) / 8));
    EXPECT_EQ(spacing, kit::graphics::Point((w * 4 + 2) / 4, (h * 4 + 4) / 8));
    EXPECT_EQ(LayoutConstants::getMinButtonSize(), kit::graphics::Point((w * 61 + 2) / 4, 0));
    auto layout = GridLayoutFactory::fillDefaults()->create();
    // A layout from fillDefaults has no margin width and takes its spacing from the constants.
    EXPECT_EQ(layout->marginWidth, 0);
    EXPECT_EQ(layout->horizontalSpacing, spacing.x);
    EXPECT_EQ(layout->verticalSpacing, spacing.y);
}

TEST_F(LayoutGeneratorTest, ChildrenWithoutDataGetDefaultsByKind) {
    auto inner = kit::widgets::Composite::create(shell.get(), 0);
    // Inner holds a canvas that grabs vertically, and inner has its own GridLayout, so only
    // inner's data is missing.
    auto grabber = kit::widgets::Canvas::create(inner.get(), 0);
    grabber->setLayoutData(
        GridDataFactory::fillDefaults()->grab(GridData::Grab::none, GridData::Grab::excess)->create());
    inner->setLayout(kit::make<GridLayout>());
    auto canvas = kit::widgets::Canvas::create(shell.get(), KIT::H_SCROLL);
    auto kept = kit::widgets::Canvas::create(shell.get(), 0);
    auto own = GridDataFactory::fillDefaults()->hint(1, 2)->create();
    kept->setLayoutData(own);

    // Gives the shell a two-column GridLayout and default data to each child of the shell that has
    // none.
    GridLayoutFactory::fillDefaults()->numColumns(2)->generateLayout(shell.get());

    ASSERT_NE(dynamic_cast<GridLayout*>(shell->getLayout().get()), nullptr);
    auto innerData = kit::kithelper::cast<GridData>(inner->getLayoutData());
    ASSERT_TRUE(innerData);
    EXPECT_FALSE(innerData->grabExcessHorizontalSpace);
    // Inner grabs vertically because its child does, and not horizontally because its child does
    // not.
    EXPECT_TRUE(innerData->grabExcessVerticalSpace) << "a child grabs vertically";
    auto canvasData = kit::kithelper::cast<GridData>(canvas->getLayoutData());
    ASSERT_TRUE(canvasData);
    // A canvas that scrolls horizontally gets defaultSize.x as its width hint, grabs extra width
    // and fills vertically.
    EXPECT_EQ(canvasData->widthHint, LayoutGenerator::defaultSize.x) << "it scrolls horizontally";
    EXPECT_TRUE(canvasData->grabExcessHorizontalSpace);
    EXPECT_EQ(canvasData->verticalAlignment, KIT::FILL);
    // Data a child already has is kept as the same object.
    EXPECT_EQ(kept->getLayoutData().get(), own.get());
}

TEST_F(LayoutGeneratorTest, AnUnlistedControlClassIsReported) {
    auto odd = Unlisted::create(shell.get());
    try {
        LayoutGenerator::defaultsFor(odd.get());
        ADD_FAILURE() << "expected an exception";
    } catch (const kit::kithelper::Exception& e) {
        // The message must hold the generator's path, written with backslashes, and the class name
        // of the control.
        EXPECT_NE(e.msg.find("kitx\\ui\\layout\\LayoutGenerator:"), std::string::npos) << e.msg;
        EXPECT_NE(e.msg.find(" Control was not found for reflection info: " + odd->className()), std::string::npos)
            << e.msg;
    }
}

}  // namespace
}  // namespace kitx::ui::layout
