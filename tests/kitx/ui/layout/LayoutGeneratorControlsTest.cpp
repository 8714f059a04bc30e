/*
 * Checks the GridData that LayoutGenerator::defaultsFor gives each kind of control: a check box, a
 * push button, a label, a read-only wrapping text and an editable multi-line text. Each control is
 * made on the fixture's shell, and the defaults are checked through the data their factory
 * creates.
 */
#include <gtest/gtest.h>

#include "../../../kit/widgets/WidgetTestSupport.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Text.h"
#include "kitx/ui/layout/LayoutConstants.h"
#include "kitx/ui/layout/LayoutGenerator.h"

namespace kitx::ui::layout {
namespace {

using kit::KIT;
using kit::widgets::test::WidgetFixture;

struct LayoutGeneratorControlsTest : WidgetFixture {};

TEST_F(LayoutGeneratorControlsTest, ButtonsLabelsAndTextsGetTheirKindsDefaults) {
    auto checkBox = kit::widgets::Button::create(shell.get(), KIT::CHECK);
    // A check box begins at the left, is centred vertically and does not grab extra width.
    auto checkData = LayoutGenerator::defaultsFor(checkBox.get())->create();
    EXPECT_EQ(checkData->horizontalAlignment, KIT::BEGINNING);
    EXPECT_EQ(checkData->verticalAlignment, KIT::CENTER);
    EXPECT_FALSE(checkData->grabExcessHorizontalSpace);

    auto push = kit::widgets::Button::create(shell.get(), KIT::PUSH);
    push->setText("OK");
    auto pushData = LayoutGenerator::defaultsFor(push.get())->create();
    EXPECT_EQ(pushData->horizontalAlignment, KIT::FILL);
    // A push button fills its cell, and its width hint is the larger of its own computed width and
    // the minimum button width, so a short text such as "OK" still gets the minimum.
    EXPECT_EQ(pushData->widthHint, std::max(push->computeSize(-1, -1, true).x, LayoutConstants::getMinButtonSize().x));

    auto label = kit::widgets::Label::create(shell.get(), 0);
    EXPECT_EQ(LayoutGenerator::defaultsFor(label.get())->create()->verticalAlignment, KIT::CENTER);

    auto wrapped = kit::widgets::Text::create(shell.get(), KIT::READ_ONLY | KIT::WRAP | KIT::MULTI);
    auto wrappedData = LayoutGenerator::defaultsFor(wrapped.get())->create();
    // Read-only wrapping text is hinted to wrapSize and grabs extra width.
    EXPECT_EQ(wrappedData->widthHint, LayoutGenerator::wrapSize);
    EXPECT_TRUE(wrappedData->grabExcessHorizontalSpace);

    auto editable = kit::widgets::Text::create(shell.get(), KIT::MULTI);
    auto editableData = LayoutGenerator::defaultsFor(editable.get())->create();
    // Editable multi-line text gets a 150 by 150 hint and grabs extra space in both directions.
    EXPECT_EQ(editableData->widthHint, 150);
    EXPECT_EQ(editableData->heightHint, 150);
    EXPECT_TRUE(editableData->grabExcessHorizontalSpace);
    EXPECT_TRUE(editableData->grabExcessVerticalSpace);
}

}  // namespace
}  // namespace kitx::ui::layout
