// Makes the status line of a window, forwards messages and errors to it,
// adds its items' controls to it, and hands out a progress monitor over it.
// Until the status line exists, messages have nowhere to go and are lost.
#pragma once

#include "kitx/ui/action/ContributionManager.h"
#include "kitx/ui/action/IStatusLineManager.h"
#include "kitx/ui/action/StatusLine.h"

namespace kitx::ui::action {

class StatusLineManager : public ContributionManager, public virtual IStatusLineManager {
public:
    static constexpr std::string_view BEGIN_GROUP = "BEGIN_GROUP";
    static constexpr std::string_view MIDDLE_GROUP = "MIDDLE_GROUP";
    static constexpr std::string_view END_GROUP = "END_GROUP";

    // Holds the three group markers, in that order.
    StatusLineManager();
    ~StatusLineManager() override;

    virtual Ref<StatusLine> createControl(kit::widgets::Composite* parent, int style = 0);
    virtual void dispose();
    virtual Ref<StatusLine> getControl() const { return statusLine_; }
    // A monitor that forwards to the status line as it is now.
    Ref<kitx::core::runtime::IProgressMonitor> getProgressMonitor() override;
    bool isCancelEnabled() override;
    void setCancelEnabled(bool enabled) override;
    void setErrorMessage(const std::optional<std::string>& message) override;
    void setErrorMessage(kit::graphics::Image* image, const std::optional<std::string>& message) override;
    void setMessage(const std::optional<std::string>& message) override;
    void setMessage(kit::graphics::Image* image, const std::optional<std::string>& message) override;
    // Rebuilds the items' controls when dirty (or forced).
    void update(bool force) override;

protected:
    // The status line seen as a progress monitor; null while there is none.
    virtual Ref<kitx::core::runtime::IProgressMonitor> getProgressMonitorDelegate() const;

private:
    bool statusLineExist() const { return statusLine_ && !statusLine_->isDisposed(); }

    Ref<StatusLine> statusLine_;
};

}  // namespace kitx::ui::action
