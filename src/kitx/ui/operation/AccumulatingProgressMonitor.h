// Carries progress reports from a worker thread to a monitor that lives on
// the user-interface thread. Work and sub-task reports made while a batch
// waits in the display's queue join that batch, so a burst costs one queued
// runnable; beginning, ending or renaming a task closes the batch, keeping
// the order of events. Cancellation goes straight to the wrapped monitor.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "kitx/core/runtime/ProgressMonitorWrapper.h"

namespace kit::widgets {
class Display;
}

namespace kitx::ui::operation {

using kit::kithelper::Ref;

class AccumulatingProgressMonitor : public kitx::core::runtime::ProgressMonitorWrapper {
public:
    // Null arguments raise AssertionFailedException.
    AccumulatingProgressMonitor(Ref<kitx::core::runtime::IProgressMonitor> monitor, kit::widgets::Display* display);

    void beginTask(const std::string& name, int totalWork) override;
    void done() override;
    void setTaskName(const std::string& name) override;
    void internalWorked(double work) override;
    void subTask(const std::string& name) override;
    void worked(int work) override;
    void setBlocked(const Ref<kitx::core::runtime::IStatus>& reason) override;
    void clearBlocked() override;

private:
    class Collector;
    void post(std::function<void()> action);
    // Queues a new batch and makes it the pending one; lock_ held.
    void queueBatch(Ref<Collector> batch);

    Ref<kit::widgets::Display> display_;
    std::mutex lock_;
    Ref<Collector> collector_;  // guarded by lock_
    std::string currentTask_;  // user-interface thread only
};

}  // namespace kitx::ui::operation
