#pragma once

#include <string>

#include "kit/kithelper/Object.h"
#include "kitx/core/runtime/IStatus.h"

namespace kitx::core::runtime {

// The channel through which a long operation reports its progress and learns
// that it was cancelled.
class IProgressMonitor : public kit::kithelper::Object {
public:
    // Total work of a task whose amount is not known.
    static constexpr int UNKNOWN = -1;

    virtual void beginTask(const std::string& name, int totalWork) = 0;
    virtual void done() = 0;
    virtual void internalWorked(double work) = 0;
    virtual bool isCanceled() = 0;
    virtual void setCanceled(bool value) = 0;
    virtual void setTaskName(const std::string& name) = 0;
    virtual void subTask(const std::string& name) = 0;
    virtual void worked(int work) = 0;
};

// A monitor that can also show that the operation waits for something else.
class IProgressMonitorWithBlocking : public IProgressMonitor {
public:
    virtual void setBlocked(const Ref<IStatus>& reason) = 0;
    virtual void clearBlocked() = 0;
};

}  // namespace kitx::core::runtime
