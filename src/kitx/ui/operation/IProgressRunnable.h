#pragma once

#include "kitx/core/runtime/IProgressMonitor.h"

namespace kitx::ui::operation {

// A long operation: reports through the monitor and polls it for cancellation.
class IProgressRunnable : public kit::kithelper::Object {
public:
    virtual void run(kitx::core::runtime::IProgressMonitor* monitor) = 0;
};

// Runs long operations (the application window is one).
class IRunnableContext {
public:
    virtual ~IRunnableContext() = default;
    virtual void run(bool fork, bool cancelable, IProgressRunnable* operation) = 0;
};

}  // namespace kitx::ui::operation
