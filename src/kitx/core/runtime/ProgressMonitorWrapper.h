#pragma once

#include "kitx/core/runtime/IProgressMonitor.h"

namespace kitx::core::runtime {

// Forwards every report to the wrapped monitor; subclasses change some.
class ProgressMonitorWrapper : public IProgressMonitorWithBlocking {
public:
    void beginTask(const std::string& name, int totalWork) override { monitor_->beginTask(name, totalWork); }
    // Forwarded only to a monitor that supports blocking.
    void clearBlocked() override;
    void done() override { monitor_->done(); }
    virtual Ref<IProgressMonitor> getWrappedProgressMonitor() const { return monitor_; }
    void internalWorked(double work) override { monitor_->internalWorked(work); }
    bool isCanceled() override { return monitor_->isCanceled(); }
    void setBlocked(const Ref<IStatus>& reason) override;
    void setCanceled(bool value) override { monitor_->setCanceled(value); }
    void setTaskName(const std::string& name) override { monitor_->setTaskName(name); }
    void subTask(const std::string& name) override { monitor_->subTask(name); }
    void worked(int work) override { monitor_->worked(work); }

protected:
    // A null monitor raises AssertionFailedException.
    explicit ProgressMonitorWrapper(Ref<IProgressMonitor> monitor);

private:
    Ref<IProgressMonitor> monitor_;
};

}  // namespace kitx::core::runtime
