// The strip at the bottom of an application window: a message label (the
// error text and image win over the message until cleared), a progress area
// shown only for operations that last longer than half a second, and a
// cancel button. It reports the progress of those operations through the
// monitor getProgressMonitor hands out (a monitor object of its own: the
// status line is a widget and cannot also be that interface's object).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kit/custom/CLabel.h"
#include "kit/graphics/Cursor.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kitx/core/runtime/IProgressMonitor.h"
#include "kitx/ui/action/ProgressIndicator.h"

namespace kitx::ui::action {

using kit::kithelper::Ref;

class StatusLine : public kit::widgets::Composite {
public:
    static Ref<StatusLine> create(kit::widgets::Composite* parent, int style);

    // Two progress reports this far apart show the progress area.
    static constexpr int DELAY_PROGRESS_MS = 500;
    static constexpr int GAP = 3;

    // The progress monitor operations. A total work of -1 or 0 is unknown:
    // the bar is animated.
    virtual void beginTask(const std::string& name, int totalWork);
    virtual void done();
    virtual void internalWorked(double work);
    virtual bool isCanceled() const { return isCanceled_; }
    virtual void setCanceled(bool canceled);
    virtual void setTaskName(const std::string& name);
    virtual void subTask(const std::string& name);
    virtual void worked(int work) { internalWorked(work); }

    // A monitor that reports to this status line; cancelling it once the
    // line is disposed does nothing.
    virtual Ref<kitx::core::runtime::IProgressMonitor> getProgressMonitor();
    virtual bool isCancelEnabled() const { return cancelEnabled_; }
    virtual void setCancelEnabled(bool enabled);
    virtual void setErrorMessage(const std::optional<std::string>& message);
    virtual void setErrorMessage(kit::graphics::Image* image, const std::optional<std::string>& message);
    virtual void setMessage(const std::optional<std::string>& message);
    virtual void setMessage(kit::graphics::Image* image, const std::optional<std::string>& message);
    void setFont(kit::graphics::Font* font) override;

    // What the label shows: "&" doubled (no mnemonics), only the first line.
    static std::optional<std::string> trim(const std::optional<std::string>& message);

    Ref<kit::custom::CLabel> getMessageLabel() const { return messageLabel_; }
    bool isProgressVisible() const { return progressIsVisible_; }
    bool isCancelButtonVisible() const { return cancelButtonIsVisible_; }

protected:
    StatusLine(kit::widgets::Composite* parent, int style);
    void createWidget() override;

    virtual void handleDispose();
    virtual void hideProgress();
    virtual void showButton();
    virtual void showProgress();
    virtual void startTask(int64_t timestamp, bool animated);
    virtual void updateMessageLabel();

private:
    class StatusLineLayout;
    friend class StatusLineLayout;

    bool progressIsVisible_ = false;
    bool cancelButtonIsVisible_ = false;
    bool cancelEnabled_ = false;
    std::string taskName_;
    bool isCanceled_ = false;
    int64_t startTime_ = 0;
    Ref<kit::graphics::Cursor> stopButtonCursor_;
    std::optional<std::string> messageText_;
    Ref<kit::graphics::Image> messageImage_;
    std::optional<std::string> errorText_;
    Ref<kit::graphics::Image> errorImage_;
    Ref<kit::custom::CLabel> messageLabel_;
    Ref<kit::widgets::Composite> progressBarComposite_;
    Ref<ProgressIndicator> progressBar_;
    Ref<kit::widgets::ToolBar> toolBar_;
    Ref<kit::widgets::ToolItem> cancelButton_;
};

}  // namespace kitx::ui::action
