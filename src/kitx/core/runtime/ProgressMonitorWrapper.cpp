/*
 * Checks the wrapped monitor in the constructor. The two blocking reports reach the wrapped
 * monitor only when it implements IProgressMonitorWithBlocking, and are dropped otherwise.
 */
#include "kitx/core/runtime/ProgressMonitorWrapper.h"

#include "kitx/core/runtime/Assert.h"

namespace kitx::core::runtime {

ProgressMonitorWrapper::ProgressMonitorWrapper(Ref<IProgressMonitor> monitor) : monitor_(std::move(monitor)) {
    Assert::isNotNull(monitor_.get());
}

void ProgressMonitorWrapper::clearBlocked() {
    if (auto* blocking = dynamic_cast<IProgressMonitorWithBlocking*>(monitor_.get())) blocking->clearBlocked();
}

void ProgressMonitorWrapper::setBlocked(const Ref<IStatus>& reason) {
    if (auto* blocking = dynamic_cast<IProgressMonitorWithBlocking*>(monitor_.get())) blocking->setBlocked(reason);
}

}  // namespace kitx::core::runtime
