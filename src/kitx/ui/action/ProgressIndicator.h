// Shows a task's progress as a determinate bar (known amount of work) or an
// animated one (open amount), two native bars stacked on each other.
#pragma once

#include "kit/widgets/Composite.h"

namespace kit::widgets {
class ProgressBar;
}
namespace kit::custom {
class StackLayout;
}

namespace kitx::ui::action {

using kit::kithelper::Ref;

class ProgressIndicator : public kit::widgets::Composite {
public:
    // The determinate bar runs over this many steps.
    static constexpr int PROGRESS_MAX = 1000;

    static Ref<ProgressIndicator> create(kit::widgets::Composite* parent, int style = 0);

    virtual void beginAnimatedTask();
    virtual void beginTask(int max);
    virtual void done();
    virtual void sendRemainingWork();
    // Adds work, kept between 0 and the total; the bar never moves back.
    virtual void worked(double work);
    virtual void showError();
    virtual void showPaused();
    virtual void showNormal();

    kit::widgets::ProgressBar* determinateBar() const {
        checkWidget();
        return determinate_.get();
    }
    kit::widgets::ProgressBar* indeterminateBar() const {
        checkWidget();
        return indeterminate_.get();
    }
    // The bar shown, or null.
    kit::widgets::Control* shownBar() const;

protected:
    ProgressIndicator(kit::widgets::Composite* parent, int style);
    void createWidget() override;

private:
    void setState(int state);

    int barStyle_;
    bool animated_ = true;
    Ref<kit::custom::StackLayout> stack_;
    Ref<kit::widgets::ProgressBar> determinate_;
    Ref<kit::widgets::ProgressBar> indeterminate_;
    double totalWork_;
    double sumWorked_;
};

}  // namespace kitx::ui::action
