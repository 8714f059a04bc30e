/*
 * Shows progress as one of two stacked bars, a determinate one and an animated one, and a stack
 * layout shows at most one of them at a time. beginTask maps an integer total onto PROGRESS_MAX
 * steps and shows the determinate bar. worked adds up the reported work, and the bar only ever
 * moves forward. beginAnimatedTask shows the animated bar and makes worked ignore all work. done
 * hides both bars. The state setters apply to both bars, so the state holds whichever bar is shown
 * later.
 */
#include "kitx/ui/action/ProgressIndicator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/KIT.h"
#include "kit/custom/StackLayout.h"
#include "kit/widgets/ProgressBar.h"

namespace kitx::ui::action {

using kit::KIT;
using kit::widgets::ProgressBar;

namespace {
constexpr int STATE_NORMAL = 0;
constexpr int STATE_ERROR = 1;
constexpr int STATE_PAUSED = 4;
}  // namespace

// Builds in two steps: the constructor cannot reach the createWidget override, so create calls it
// once the object is fully made.
Ref<ProgressIndicator> ProgressIndicator::create(kit::widgets::Composite* parent, int style) {
    Ref<ProgressIndicator> indicator(new ProgressIndicator(parent, style));
    indicator->createWidget();
    return indicator;
}

// The work totals start as NaN, but animated_ starts true, so worked returns early until beginTask
// sets real numbers.
ProgressIndicator::ProgressIndicator(kit::widgets::Composite* parent, int style)
    : Composite(parent, 0),
      // Bars are horizontal unless asked to be vertical.
      barStyle_((style & KIT::VERTICAL) ? style : style | KIT::HORIZONTAL),
      totalWork_(std::numeric_limits<double>::quiet_NaN()),
      sumWorked_(std::numeric_limits<double>::quiet_NaN()) {}

void ProgressIndicator::createWidget() {
    Composite::createWidget();
    determinate_ = ProgressBar::create(this, barStyle_);
    indeterminate_ = ProgressBar::create(this, barStyle_ | KIT::INDETERMINATE);
    stack_ = kit::kithelper::make<kit::custom::StackLayout>();
    setLayout(stack_);
}

kit::widgets::Control* ProgressIndicator::shownBar() const {
    checkWidget();
    // With no top control, a null pointer comes back.
    return dynamic_cast<kit::widgets::Control*>(stack_->topControl.get());
}

void ProgressIndicator::beginAnimatedTask() {
    // done clears the previous task first, so a determinate bar left over from it is reset before
    // the animated one shows.
    done();
    stack_->topControl = indeterminate_;
    layout();
    animated_ = true;
}

void ProgressIndicator::beginTask(int max) {
    done();
    // For example, with max 50, reporting 5 gives a share of 0.1 and moves the bar to step 100 of
    // 1000.
    totalWork_ = max;
    sumWorked_ = 0;
    determinate_->setMinimum(0);
    determinate_->setMaximum(PROGRESS_MAX);
    determinate_->setSelection(0);
    stack_->topControl = determinate_;
    layout();
    // Clearing the flag is what lets worked count work from now on.
    animated_ = false;
}

void ProgressIndicator::done() {
    // The determinate bar is reset only when the last task used it; the first call finds animated_
    // still at its default of true.
    if (!animated_) {
        determinate_->setMinimum(0);
        determinate_->setMaximum(0);
        determinate_->setSelection(0);
    }
    stack_->topControl = nullptr;
    layout();
}

// Sends whatever brings the sum up to the total, for example 50 - 20 = 30. The bar then reaches
// PROGRESS_MAX, and if nothing remains the zero is ignored.
void ProgressIndicator::sendRemainingWork() { worked(totalWork_ - sumWorked_); }

void ProgressIndicator::worked(double work) {
    // Before the rules that ignore work, so a disposed indicator never
    // answers as if it had taken it.
    checkWidget();
    if (work == 0 || animated_) return;
    // For example, with a total of 50 and a sum of 45, adding 10 stores 50. Negative work can
    // lower the sum, but the bar does not follow it down.
    sumWorked_ = std::max(0.0, std::min(totalWork_, sumWorked_ + work));
    // A task of no work (0 / 0) has no proportion: it stays at 0 instead of
    // converting a NaN, which is undefined.
    double share = sumWorked_ / totalWork_;
    // Truncates: with a total of 3 and a sum of 1, the share is 0.333 and the value is 333.
    int value = std::isfinite(share) ? static_cast<int>(share * PROGRESS_MAX) : 0;
    // Only a higher step is applied, which keeps the bar from moving back.
    if (value > determinate_->getSelection()) determinate_->setSelection(value);
}

void ProgressIndicator::setState(int state) {
    determinate_->setState(state);
    indeterminate_->setState(state);
}

void ProgressIndicator::showError() { setState(STATE_ERROR); }
void ProgressIndicator::showPaused() { setState(STATE_PAUSED); }
void ProgressIndicator::showNormal() { setState(STATE_NORMAL); }

}  // namespace kitx::ui::action
