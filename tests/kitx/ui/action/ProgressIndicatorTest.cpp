/*
 * Checks the progress indicator's two bars: a determinate bar that only moves forward and is
 * emptied by done, and an indeterminate bar shown while an animated task runs.
 */
#include <gtest/gtest.h>

#include "../../../kit/widgets/WidgetTestSupport.h"
#include "kit/widgets/ProgressBar.h"
#include "kitx/ui/action/ProgressIndicator.h"

namespace kitx::ui::action {
namespace {

using kit::KIT;
using kit::widgets::test::WidgetFixture;

struct ProgressIndicatorTest : WidgetFixture {};

TEST_F(ProgressIndicatorTest, DeterminateWorkFillsTheBarAndNeverMovesItBack) {
    auto indicator = ProgressIndicator::create(shell.get());
    auto* bar = indicator->determinateBar();
    indicator->worked(10);
    EXPECT_EQ(indicator->shownBar(), nullptr) << "before any task nothing moves";
    indicator->beginTask(100);
    EXPECT_EQ(indicator->shownBar(), bar);
    EXPECT_EQ(bar->getMaximum(), ProgressIndicator::PROGRESS_MAX);
    indicator->worked(33);
    // 33 of a task of 100 shows as 330, so the bar's full range of 1000 stands for the whole task.
    EXPECT_EQ(bar->getSelection(), 330);
    // 33 - 50 would be -17, so the work done drops to 0 while the bar holds at 330; the next 40
    // then shows 400.
    indicator->worked(-50);
    EXPECT_EQ(bar->getSelection(), 330) << "the bar never moves back";
    indicator->worked(40);
    EXPECT_EQ(bar->getSelection(), 400) << "the work done was clamped to 0, not carried below it";
    indicator->worked(500);
    EXPECT_EQ(bar->getSelection(), 1000) << "clamped to the total";
    // A new task starts while the bar is full, and sending the rest of its work leaves the bar at
    // 1000.
    indicator->beginTask(10);
    indicator->worked(4);
    indicator->sendRemainingWork();
    EXPECT_EQ(bar->getSelection(), 1000);
    indicator->done();
    EXPECT_EQ(indicator->shownBar(), nullptr);
    EXPECT_EQ(bar->getSelection(), 0) << "done empties the bar";
    // A task of no work has no proportion to show.
    indicator->beginTask(0);
    indicator->worked(1);
    indicator->sendRemainingWork();
    EXPECT_EQ(bar->getSelection(), 0);
}

TEST_F(ProgressIndicatorTest, AnimatedWorkShowsTheIndeterminateBar) {
    auto indicator = ProgressIndicator::create(shell.get());
    indicator->beginTask(100);
    indicator->worked(50);
    // An animated task begun over a running one ends that one, which is why the determinate bar
    // reads 0 after done.
    indicator->beginAnimatedTask();
    EXPECT_EQ(indicator->shownBar(), indicator->indeterminateBar());
    EXPECT_NE(indicator->indeterminateBar()->getStyle() & KIT::INDETERMINATE, 0);
    indicator->worked(10);
    indicator->done();
    EXPECT_EQ(indicator->shownBar(), nullptr);
    EXPECT_EQ(indicator->determinateBar()->getSelection(), 0) << "the earlier task was ended";
    // Ending an animated task leaves the determinate bar's range alone.
    indicator->beginAnimatedTask();
    indicator->determinateBar()->setMaximum(70);
    indicator->done();
    EXPECT_EQ(indicator->determinateBar()->getMaximum(), 70);
    // A style given at creation reaches the bars: vertical ones carry no horizontal bit.
    auto vertical = ProgressIndicator::create(shell.get(), KIT::VERTICAL);
    EXPECT_NE(vertical->determinateBar()->getStyle() & KIT::VERTICAL, 0);
    EXPECT_EQ(vertical->indeterminateBar()->getStyle() & KIT::HORIZONTAL, 0);
    EXPECT_NE(indicator->determinateBar()->getStyle() & KIT::HORIZONTAL, 0);
}

}  // namespace
}  // namespace kitx::ui::action
