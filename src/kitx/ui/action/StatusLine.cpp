/*
 * Builds the status line from a message label, a tool bar holding only a cancel button, and a
 * composite holding a progress indicator, all placed by a layout of its own. beginTask records a
 * start time and schedules startTask after DELAY_PROGRESS_MS. That delayed call shows the progress
 * area only if the start time is still the same. internalWorked shows the area itself once more
 * than the delay has passed. done resets the start time, fills and resets the bar, clears the
 * message and hides the area. A wrapper monitor forwards the progress calls to the line.
 */
#include "kitx/ui/action/StatusLine.h"

#include <algorithm>
#include <cstdint>

#include "kit/KIT.h"
#include "kit/custom/CLabel.h"
#include "kit/graphics/Cursor.h"
#include "kit/graphics/Image.h"
#include "kit/kithelper/Runnable.h"
#include "kit/kithelper/System.h"
#include "kit/layout/GridData.h"
#include "kit/layout/GridLayout.h"
#include "kit/layout/IntRange.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Layout.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kitx/ui/action/ActionImages.h"
#include "kitx/ui/action/ProgressIndicator.h"
#include "kitx/ui/action/StatusLineLayoutData.h"
#include "kitx/ui/resource/ImageDescriptor.h"
#include "kitx/ui/resource/UIColors.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::action {

namespace {

using kit::KIT;
using kit::graphics::Point;
using kit::kithelper::cast;
using kit::kithelper::make;
using kit::kithelper::WeakRef;
using kit::layout::clampToInt;
using kit::widgets::Composite;
using kit::widgets::Control;
using kit::widgets::Event;
using kit::widgets::Listener;

// A function-local static: the descriptor is made on the first call and shared by every status
// line, and each line creates its own image from it.
const Ref<kitx::ui::resource::ImageDescriptor>& stopImage() {
    static const Ref<kitx::ui::resource::ImageDescriptor> descriptor =
        kitx::ui::resource::ImageDescriptor::createFromFileData(ActionImages::stopGif());
    return descriptor;
}

// Guards calls on parts that may be null, or disposed already, while the line is being torn down.
bool live(const kit::widgets::Widget* w) { return w && !w->isDisposed(); }

// Cursor style 0: the arrow, over the cancel button while work runs.
constexpr int ARROW_CURSOR = 0;

// Reports to the status line it was made for; being blocked shows nothing.
class StatusLineProgressMonitor : public kitx::core::runtime::IProgressMonitorWithBlocking {
public:
    explicit StatusLineProgressMonitor(Ref<StatusLine> line) : line_(std::move(line)) {}
    void beginTask(const std::string& name, int totalWork) override { line_->beginTask(name, totalWork); }
    void done() override { line_->done(); }
    void internalWorked(double work) override { line_->internalWorked(work); }
    bool isCanceled() override { return line_->isCanceled(); }
    void setCanceled(bool canceled) override {
        // Only cancelling checks for disposal; every other call is forwarded as is.
        if (!line_->isDisposed()) line_->setCanceled(canceled);
    }
    void setTaskName(const std::string& name) override { line_->setTaskName(name); }
    void subTask(const std::string& name) override { line_->subTask(name); }
    void worked(int work) override { line_->worked(work); }
    // Blocking is not shown, so both blocking calls do nothing.
    void setBlocked(const Ref<kitx::core::runtime::IStatus>&) override {}
    void clearBlocked() override {}

private:
    Ref<StatusLine> line_;
};

}  // namespace

Ref<kitx::core::runtime::IProgressMonitor> StatusLine::getProgressMonitor() {
    // Each call returns a new monitor object that holds a Ref to this line.
    return make<StatusLineProgressMonitor>(Ref<StatusLine>(this));
}

// Message label first and widest (at least a third of the width), then the
// other children at their preferred widths; the hidden progress area and
// cancel button are placed outside the visible area.
class StatusLine::StatusLineLayout : public kit::widgets::Layout {
public:
    explicit StatusLineLayout(StatusLine* line) : line_(line) {}

    Point computeSize(Composite* composite, int wHint, int hHint, bool flushCache) override {
        // A size is computed only when a hint is missing, and then neither hint is used. The width
        // is the sum of the non-hidden children plus one GAP between each pair, for example 100 +
        // 20 + 3 = 123.
        if (wHint != KIT::DEFAULT && hHint != KIT::DEFAULT) return Point(wHint, hHint);
        // In 64 bits: children as wide as int allows add up past it.
        int64_t totalWidth = 0, counted = 0;
        int maxHeight = 0;
        for (const Ref<Control>& child : composite->getChildren()) {
            const StatusLineLayoutData& data = dataOf(child.get());
            Point e = child->computeSize(data.widthHint, data.heightHint, flushCache);
            // Hidden children still count toward the height, so the strip keeps its height when
            // progress appears or goes away.
            maxHeight = std::max(maxHeight, e.y);
            if (hidden(child.get())) continue;
            totalWidth += e.x;
            ++counted;
        }
        totalWidth += GAP * (counted - 1);
        // Nothing measurable: a strip four times as wide as it is high.
        if (totalWidth <= 0) totalWidth = 4 * int64_t{maxHeight};
        return Point(clampToInt(totalWidth), maxHeight);
    }

    void layout(Composite* composite, bool flushCache) override {
        // Puts the message label first, then the tool bar, then the progress area, and the width
        // pass below treats index 0 as the message.
        line_->messageLabel_->moveAbove(nullptr);
        line_->toolBar_->moveBelow(line_->messageLabel_.get());
        line_->progressBarComposite_->moveBelow(line_->toolBar_.get());

        kit::graphics::Rectangle rect = composite->getClientArea();
        std::vector<Ref<Control>> children = composite->getChildren();
        if (children.empty()) return;
        // Widths and positions in 64 bits: a few children as wide as int
        // allows add up past it before the message's third takes them back.
        std::vector<int64_t> widths(children.size(), 0);
        const int h = rect.height;
        // Starting at -GAP means n visible children add only n - 1 gaps.
        int64_t totalWidth = -GAP;
        for (size_t i = 0; i < children.size(); ++i) {
            if (hidden(children[i].get())) continue;
            const StatusLineLayoutData& data = dataOf(children[i].get());
            // The width hint comes from the layout data, but the height is always the client
            // height.
            widths[i] = children[i]->computeSize(data.widthHint, h, flushCache).x;
            totalWidth += widths[i] + GAP;
        }
        // The message takes all the width that is left over. For example, with a width of 300 and
        // preferred widths of 80, 100 and 50, the total is 236 and the message gets 80 + 64 = 144.
        widths[0] += rect.width - totalWidth;
        // The message keeps a third of the width; the last children give way first.
        const int64_t minimum = rect.width / 3;
        if (widths[0] < minimum) {
            int64_t shortfall = minimum - widths[0];
            widths[0] = minimum;
            // Works from the last child backward, and each child taken from also frees its gap.
            // For example, with a width of 300 and preferred widths of 10, 150 and 100, the
            // message needs 100 and is 56 short, so the last child shrinks to 44 and 100 + 3 + 150
            // + 3 + 44 = 300.
            for (size_t i = children.size(); i-- > 0 && shortfall > 0;) {
                int64_t taken = std::min(widths[i], shortfall);
                widths[i] -= taken;
                shortfall -= taken + GAP;
            }
        }
        int64_t x = rect.x;
        for (size_t i = 0; i < children.size(); ++i) {
            // A width that went negative is placed as 0.
            const int w = clampToInt(std::max<int64_t>(0, widths[i]));
            if (hidden(children[i].get())) {
                // A hidden child is moved one client width to the right of its slot, outside the
                // visible area, and it keeps its width.
                children[i]->setBounds(clampToInt(x + rect.width), rect.y, w, h);
                continue;
            }
            children[i]->setBounds(clampToInt(x), rect.y, w, h);
            // A child with zero width takes no gap, so the next child starts where it would have.
            if (w > 0) x += w + GAP;
        }
    }

private:
    // Hidden means the progress area while progress is not shown, or the tool bar while the cancel
    // button is not shown.
    bool hidden(Control* child) const {
        return (child == line_->progressBarComposite_.get() && !line_->progressIsVisible_) ||
               (child == line_->toolBar_.get() && !line_->cancelButtonIsVisible_);
    }
    const StatusLineLayoutData& dataOf(Control* child) const {
        auto data = cast<StatusLineLayoutData>(child->getLayoutData());
        // Children without status line data get the default, whose -1 hints mean no hint.
        return data ? *data : *defaultData_;
    }

    StatusLine* line_;  // non-owning: the status line holds its layout
    Ref<StatusLineLayoutData> defaultData_ = make<StatusLineLayoutData>();
};

StatusLine::StatusLine(Composite* parent, int style) : Composite(parent, style) {}

Ref<StatusLine> StatusLine::create(Composite* parent, int style) {
    Ref<StatusLine> line(new StatusLine(parent, style));
    line->createWidget();
    return line;
}

void StatusLine::createWidget() {
    Composite::createWidget();
    StatusLine* self = this;  // the listeners live in this widget's own tables
    // On dispose, the stop cursor and the progress indicator are released.
    addListener(KIT::Dispose, Listener::dgListener([self](Event*) { self->handleDispose(); }).get());
    setLayout(make<StatusLineLayout>(this));
    messageLabel_ = kit::custom::CLabel::create(this, KIT::NONE);
    toolBar_ = kit::widgets::ToolBar::create(this, KIT::FLAT);
    cancelButton_ = kit::widgets::ToolItem::create(toolBar_.get(), KIT::PUSH);
    // Each line has its own image, which is disposed when the cancel button is disposed.
    Ref<kit::graphics::Image> stop = stopImage()->createImage();
    cancelButton_->setImage(stop);
    cancelButton_->setToolTipText(kitx::ui::resource::UIResources::getString("Cancel_Current_Operation"));
    // Pressing cancel marks the line canceled, which also disables the button until
    // setCanceled(false) is called.
    cancelButton_->addListener(KIT::Selection, Listener::dgListener([self](Event*) { self->setCanceled(true); }).get());
    cancelButton_->addListener(KIT::Dispose, Listener::dgListener([stop](Event*) {
                                                 if (stop && !stop->isDisposed()) stop->dispose();
                                             }).get());
    progressBarComposite_ = Composite::create(this, KIT::NONE);
    auto grid = make<kit::layout::GridLayout>();
    // Zero margins and spacing, together with the grab flags, let the indicator fill the whole
    // progress area.
    grid->marginWidth = grid->marginHeight = 0;
    grid->horizontalSpacing = grid->verticalSpacing = 0;
    progressBarComposite_->setLayout(grid);
    progressBar_ = ProgressIndicator::create(progressBarComposite_.get());
    progressBar_->setLayoutData(
        make<kit::layout::GridData>(kit::layout::GridData::GRAB_HORIZONTAL | kit::layout::GridData::GRAB_VERTICAL));
    stopButtonCursor_ = kit::graphics::Cursor::create(getDisplay(), ARROW_CURSOR);
}

// A missing message stays missing. The text stops at the first CR or LF, and each ampersand is
// doubled, so "a&b", a newline, then "c" becomes "a&&b".
std::optional<std::string> StatusLine::trim(const std::optional<std::string>& message) {
    if (!message) return std::nullopt;
    std::string text;
    for (char c : *message) {
        // One line only; "&" shows itself instead of marking a mnemonic.
        if (c == '\r' || c == '\n') break;
        text += c;
        if (c == '&') text += '&';
    }
    return text;
}

void StatusLine::setMessage(const std::optional<std::string>& message) { setMessage(nullptr, message); }

void StatusLine::setMessage(kit::graphics::Image* image, const std::optional<std::string>& message) {
    messageText_ = trim(message);
    messageImage_ = Ref<kit::graphics::Image>(image);
    updateMessageLabel();
}

void StatusLine::setErrorMessage(const std::optional<std::string>& message) { setErrorMessage(nullptr, message); }

void StatusLine::setErrorMessage(kit::graphics::Image* image, const std::optional<std::string>& message) {
    errorText_ = trim(message);
    errorImage_ = Ref<kit::graphics::Image>(image);
    updateMessageLabel();
}

void StatusLine::updateMessageLabel() {
    if (!live(messageLabel_.get())) return;
    kit::widgets::Display* display = getDisplay();
    // The error wins if it has non-empty text or an image. Setting the error to missing or empty
    // text with no image brings the normal message back.
    if ((errorText_ && !errorText_->empty()) || errorImage_) {
        // The shared registry declares no error colour by default: the label then
        // keeps its own foreground until an application declares one.
        messageLabel_->setForeground(kitx::ui::resource::UIColors::getErrorColor(display).get());
        messageLabel_->setText(errorText_.value_or(""));
        messageLabel_->setImage(errorImage_.get());
    } else {
        messageLabel_->setForeground(display->getSystemColor(KIT::COLOR_WIDGET_FOREGROUND).get());
        messageLabel_->setText(messageText_.value_or(""));
        messageLabel_->setImage(messageImage_.get());
    }
}

void StatusLine::setFont(kit::graphics::Font* font) {
    Composite::setFont(font);
    // Each child gets the font too, including the controls that contribution items made.
    for (const Ref<Control>& child : getChildren()) child->setFont(font);
}

void StatusLine::setCanceled(bool canceled) {
    isCanceled_ = canceled;
    if (live(cancelButton_.get())) cancelButton_->setEnabled(!canceled);
}

void StatusLine::setCancelEnabled(bool enabled) {
    cancelEnabled_ = enabled;
    // Enabling cancel while progress is shown but the button is hidden shows the button at once.
    // Disabling it does not hide a visible button but only disables it.
    if (progressIsVisible_ && !cancelButtonIsVisible_ && enabled) {
        showButton();
        layout();
    }
    if (live(cancelButton_.get())) cancelButton_->setEnabled(enabled);
}

void StatusLine::setTaskName(const std::string& name) { taskName_ = name; }

void StatusLine::subTask(const std::string& name) {
    // With no task name, the sub-task text is shown alone; otherwise both go through the
    // "Set_SubTask" resource format.
    std::string text =
        taskName_.empty() ? name : kitx::ui::resource::UIResources::format("Set_SubTask", {taskName_, name});
    setMessage(text);
}

void StatusLine::beginTask(const std::string& name, int totalWork) {
    const int64_t timestamp = kit::kithelper::System::getTimeMillis();
    startTime_ = timestamp;
    const bool animated = totalWork == -1 || totalWork == 0;  // the amount of work is unknown
    // Once the indicator is gone, only the start time is recorded, and the message is left
    // unchanged.
    if (!progressBar_) return;
    // A weak reference keeps the timer from holding the line, and the runnable checks that the
    // line still exists and is not disposed.
    WeakRef<Object> weak(static_cast<const Object*>(static_cast<Composite*>(this)));
    getDisplay()->timerExec(DELAY_PROGRESS_MS, kit::kithelper::Runnable::fromDelegate([weak, timestamp, animated] {
                                auto self = cast<StatusLine>(weak.lock());
                                if (self && !self->isDisposed()) self->startTask(timestamp, animated);
                            }));
    // The determinate bar starts counting at once while still hidden. An animated bar starts only
    // in startTask, when the area appears.
    if (!animated) progressBar_->beginTask(totalWork);
    taskName_ = name;
    setMessage(taskName_);
}

void StatusLine::startTask(int64_t timestamp, bool animated) {
    // A newer task, or done, changed the start time: this delayed start is stale.
    if (progressIsVisible_ || startTime_ != timestamp) return;
    showProgress();
    if (animated && live(progressBar_.get())) progressBar_->beginAnimatedTask();
}

void StatusLine::internalWorked(double work) {
    // For example, with a task started at 1000 ms, work reported at 1600 ms is 600 ms later, past
    // the 500 ms delay, so progress is shown.
    if (!progressIsVisible_ && kit::kithelper::System::getTimeMillis() - startTime_ > DELAY_PROGRESS_MS) showProgress();
    if (progressBar_) progressBar_->worked(work);
}

void StatusLine::done() {
    // A start time of 0 makes any pending startTask stale.
    startTime_ = 0;
    if (progressBar_) {
        // The remaining work is sent before the reset, so the bar reaches its end before it is
        // cleared.
        progressBar_->sendRemainingWork();
        progressBar_->done();
    }
    // Only the normal message is cleared; an error message stays.
    setMessage(std::nullopt);
    hideProgress();
}

void StatusLine::showProgress() {
    if (progressIsVisible_ || isDisposed()) return;
    progressIsVisible_ = true;
    // The button appears only if cancel is enabled now; a later setCancelEnabled(true) shows it
    // then.
    if (cancelEnabled_) showButton();
    if (live(progressBarComposite_.get())) progressBarComposite_->setVisible(true);
    layout();
}

void StatusLine::showButton() {
    if (!live(toolBar_.get())) return;
    toolBar_->setVisible(true);
    toolBar_->setEnabled(true);
    toolBar_->setCursor(stopButtonCursor_.get());
    cancelButtonIsVisible_ = true;
}

void StatusLine::hideProgress() {
    if (!progressIsVisible_ || isDisposed()) return;
    progressIsVisible_ = false;
    // Hiding turns cancel off again, so each task must enable it anew.
    cancelEnabled_ = false;
    cancelButtonIsVisible_ = false;
    if (live(toolBar_.get())) toolBar_->setVisible(false);
    if (live(progressBarComposite_.get())) progressBarComposite_->setVisible(false);
    layout();
}

void StatusLine::handleDispose() {
    // The cursor and the indicator are dropped after disposal, so a second call finds nothing to
    // dispose.
    if (stopButtonCursor_) {
        stopButtonCursor_->dispose();
        stopButtonCursor_ = nullptr;
    }
    if (progressBar_) {
        if (!progressBar_->isDisposed()) progressBar_->dispose();
        progressBar_ = nullptr;
    }
}

}  // namespace kitx::ui::action
