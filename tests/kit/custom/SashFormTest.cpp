/*
 * Tests SashForm with a horizontal form, 790 by 100, that holds two canvases. Each test sets
 * weights, bounds, orientation or a maximized control, calls layout, then checks the children's
 * bounds, the sashes and the weights the form reports. A drag is simulated by sending a Selection
 * event to the sash, the way the sash itself reports the end of a drag. The form's listener may
 * change the event's doit and x, and the tests read both back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <utility>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/SashForm.h"
#include "kit/custom/SashFormData.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Sash.h"

namespace kit::custom {
namespace {

using graphics::Rectangle;
using kit_test::errorCode;
using widgets::test::expectError;
using widgets::test::WidgetFixture;

// The canvases are created in order, so left is the form's first control and right its second. The
// one sash that layout puts between them appears only after a layout.
struct SashFormTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        form = SashForm::create(shell.get(), KIT::HORIZONTAL);
        left = widgets::Canvas::create(form.get(), 0);
        right = widgets::Canvas::create(form.get(), 0);
        form->setBounds(0, 0, 790, 100);
    }
    // Walks the form's children in order and keeps the sashes. The result is built fresh on each
    // call, so call it again after any layout that may add or remove sashes.
    std::vector<widgets::Sash*> sashes() {
        std::vector<widgets::Sash*> found;
        for (const auto& child : form->getChildren())
            if (auto* sash = dynamic_cast<widgets::Sash*>(child.get())) found.push_back(sash);
        return found;
    }
    // A sash's Selection event as the sash sends it at the end of a drag.
    Ref<widgets::Event> dragTo(widgets::Sash* sash, int x) {
        // Only x is new: y, width and height are the sash's current bounds, so the event describes
        // a move along the horizontal axis alone.
        auto event = make<widgets::Event>();
        Rectangle b = sash->getBounds();
        event->x = x;
        event->y = b.y;
        event->width = b.width;
        event->height = b.height;
        sash->notifyListeners(KIT::Selection, event);
        return event;
    }
    Ref<SashForm> form;
    Ref<widgets::Canvas> left, right;
};

// 790 less the 3-pixel sash leaves 787, and 2/7 of 787 truncates to 224. The sash follows at 224,
// and right starts at 227 with the remaining 563. The weights come back as 2/7 and 5/7 of 1000,
// truncated to 285 and 714.
TEST_F(SashFormTest, WeightsTwoAndFiveSplitTheClientArea) {
    ASSERT_EQ(form->getClientArea().width, 790);
    form->setWeights({2, 5});
    form->layout();
    EXPECT_EQ(left->getBounds(), Rectangle(0, 0, 224, 100));
    ASSERT_EQ(sashes().size(), 1u);
    EXPECT_EQ(sashes()[0]->getBounds().x, 224);
    EXPECT_EQ(right->getBounds(), Rectangle(227, 0, 563, 100));
    EXPECT_EQ(form->getWeights(), (std::vector<int>{285, 714}));
}

// Left becomes 400 wide, and right starts 3 pixels after it, beyond the sash. A later layout must
// reproduce the same width from the rewritten weights, within 1 pixel of rounding.
TEST_F(SashFormTest, ADragRewritesTheWeightsAndALayoutKeepsThem) {
    form->setWeights({2, 5});
    form->layout();
    auto event = dragTo(sashes()[0], 400);
    EXPECT_TRUE(event->doit);
    EXPECT_EQ(left->getBounds().width, 400);
    EXPECT_EQ(right->getBounds().x, 403);
    std::vector<int> dragged = form->getWeights();
    form->layout();
    EXPECT_EQ(form->getWeights(), dragged);
    EXPECT_NEAR(left->getBounds().width, 400, 1);

    int width = left->getBounds().width;
    // A drag to 10 is below the 20-pixel minimum, so the listener clamps x to 20 and refuses the
    // move.
    event = dragTo(sashes()[0], 10);
    EXPECT_FALSE(event->doit);
    EXPECT_EQ(event->x, 20) << "held at the minimum";
    EXPECT_EQ(left->getBounds().width, width) << "a refused drag moves nothing";
    form->layout();
    EXPECT_NEAR(left->getBounds().width, 20, 1) << "but its weights were rewritten";
}

// The sash pointer is taken before right is disposed. The drag then finds only one control and
// must leave left where it was.
TEST_F(SashFormTest, ADragAfterAControlIsDisposedIsIgnored) {
    form->layout();
    widgets::Sash* sash = sashes()[0];
    Rectangle before = left->getBounds();
    right->dispose();
    auto event = dragTo(sash, 300);
    EXPECT_EQ(left->getBounds(), before);
}

// Maximizing parks every other control at (-200, -200) with zero size and hides the sashes.
// Passing nullptr restores the normal layout.
TEST_F(SashFormTest, MaximizingHidesTheOthersAndTheSashes) {
    form->layout();
    form->setMaximizedControl(right.get());
    EXPECT_EQ(right->getBounds(), form->getClientArea());
    EXPECT_EQ(left->getBounds(), Rectangle(-200, -200, 0, 0));
    EXPECT_FALSE(sashes()[0]->getVisible());
    form->setMaximizedControl(nullptr);
    EXPECT_TRUE(sashes()[0]->getVisible());
    EXPECT_GT(left->getBounds().width, 0);

    // A control left out of the layout (invisible) still fills the form when
    // maximized.
    auto hidden = widgets::Canvas::create(form.get(), 0);
    hidden->setVisible(false);
    form->setMaximizedControl(hidden.get());
    EXPECT_EQ(hidden->getBounds(), form->getClientArea());
    EXPECT_EQ(right->getBounds(), Rectangle(-200, -200, 0, 0));
}

// The rejected weights are all zero, a negative value, and a count that does not match the two
// controls. The third control has no layout data, so it gets a default weight. It still counts in
// the weights after being hidden, even though it gets no sash.
TEST_F(SashFormTest, WeightsAndOrientationAreChecked) {
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { form->setWeights({0, 0}); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { form->setWeights({1, -1}); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { form->setWeights({1}); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { form->setOrientation(7); });
    form->setWeights({1, 1});
    auto late = widgets::Canvas::create(form.get(), 0);
    EXPECT_EQ(form->getWeights().back(), 200) << "no data: the default share";
    late->setVisible(false);
    form->layout();
    EXPECT_EQ(sashes().size(), 1u) << "an invisible control takes no sash";
    EXPECT_EQ(form->getWeights().size(), 3u);
    form->setOrientation(KIT::VERTICAL);
    EXPECT_EQ(form->getOrientation(), KIT::VERTICAL);
    // After the switch to vertical, each control spans the form's full width of 790.
    EXPECT_EQ(left->getBounds().width, 790);
}

// A 1-pixel form is narrower than one sash, so layout returns without touching the children.
TEST_F(SashFormTest, ALayoutWithoutRoomDoesNothing) {
    form->setBounds(0, 0, 1, 100);
    left->setBounds(5, 5, 5, 5);
    form->layout();
    EXPECT_EQ(left->getBounds(), Rectangle(5, 5, 5, 5));
}

// A Resize listener of the first control lays the form out again with a
// third control shown: the drag goes on with the form's new sashes.
TEST_F(SashFormTest, AResizeListenerThatAddsASashDuringADragLeavesTheDragWhole) {
    auto third = widgets::Canvas::create(form.get(), 0);
    third->setVisible(false);
    form->layout();
    ASSERT_EQ(sashes().size(), 1u);
    widgets::Sash* dragged = sashes()[0];
    bool relaid = false;
    auto listener = widgets::Listener::dgListener([&](widgets::Event*) {
        // std::exchange makes the listener act only once. Its own layout also resizes left, and
        // without the guard the listener would recurse.
        if (std::exchange(relaid, true)) return;
        third->setVisible(true);
        form->layout();
    });
    left->addListener(KIT::Resize, listener.get());
    auto event = dragTo(dragged, 250);
    EXPECT_TRUE(relaid);
    EXPECT_EQ(sashes().size(), 2u);
    EXPECT_FALSE(dragged->isDisposed());
    EXPECT_EQ(dragged->getBounds().x, 250) << "the dragged sash is where the drag put it";
}

// A form narrower than two minimum lengths and a sash: a drag cannot hold
// both minima, and no control gets a negative length or weight.
TEST_F(SashFormTest, ADragOnAFormNarrowerThanTwoMinimaKeepsEveryWeightPositive) {
    // 15 pixels cannot hold two 20-pixel minima plus a 3-pixel sash. Setting the weights back must
    // not raise an error, which would happen if they were all zero or negative.
    form->setBounds(0, 0, 15, 100);
    form->layout();
    auto event = dragTo(sashes()[0], 2);
    for (const int weight : form->getWeights()) EXPECT_GE(weight, 0);
    EXPECT_EQ(errorCode([&] { form->setWeights(form->getWeights()); }), ErrorCode{});
    form->layout();
    for (widgets::Canvas* control : {left.get(), right.get()}) {
        const Rectangle bounds = control->getBounds();
        EXPECT_GE(bounds.x, 0);
        EXPECT_GE(bounds.width, 0);
        EXPECT_LE(bounds.x + bounds.width, 15);
    }
}

TEST_F(SashFormTest, ExtremeSashWidthsSizeAndLayOutWithoutOverflow) {
    form->setWeights({2, 5});
    // Two sashes' worth of INT_MAX / 2 + 1, or any sum with INT_MAX, exceeds int. Sizes must
    // therefore saturate instead of wrapping negative.
    for (const int width : {INT_MAX / 2 + 1, INT_MAX}) {
        SCOPED_TRACE(width);
        form->setSashWidth(width);
        const graphics::Point size = form->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
        EXPECT_GE(size.x, width) << "the length holds the sash, up to the largest there is";
        EXPECT_GT(size.y, 0);
        form->layout();
        EXPECT_GE(right->getBounds().x, 0);
    }
    form->setOrientation(KIT::VERTICAL);
    // Vertical length saturates at exactly INT_MAX.
    EXPECT_EQ(form->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y, INT_MAX);
    form->layout();
    form->setSashWidth(3);
    form->layout();
    EXPECT_EQ(right->getBounds().y, left->getBounds().height + 3) << "an ordinary width lays out as before";
}

}  // namespace
}  // namespace kit::custom
