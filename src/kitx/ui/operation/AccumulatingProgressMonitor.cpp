#include "kitx/ui/operation/AccumulatingProgressMonitor.h"

#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Display.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/operation/IDialogBlockedHandler.h"

namespace kitx::ui::operation {

using kitx::core::runtime::Assert;
using kitx::core::runtime::IProgressMonitor;

// One pending batch: summed work and the latest sub task.
class AccumulatingProgressMonitor::Collector : public kit::kithelper::Runnable {
public:
    Collector(AccumulatingProgressMonitor* owner, std::optional<std::string> subTask, double work)
        : owner_(owner), subTask_(std::move(subTask)), worked_(work) {}
    void run() override;
    // Both under the owner's lock.
    void worked(double work) { worked_ += work; }
    void subTask(std::string name) { subTask_ = std::move(name); }

    Ref<AccumulatingProgressMonitor> owner_;
    std::optional<std::string> subTask_;  // guarded by the owner's lock
    double worked_;  // guarded by the owner's lock
};

void AccumulatingProgressMonitor::Collector::run() {
    std::optional<std::string> subTask;
    double worked;
    {
        std::lock_guard<std::mutex> guard(owner_->lock_);
        if (owner_->collector_.get() == this) owner_->collector_ = nullptr;  // later reports start a new batch
        subTask = subTask_;
        worked = worked_;
    }
    auto wrapped = owner_->getWrappedProgressMonitor();
    if (subTask) wrapped->subTask(*subTask);
    if (worked > 0) wrapped->internalWorked(worked);
}

AccumulatingProgressMonitor::AccumulatingProgressMonitor(Ref<IProgressMonitor> monitor, kit::widgets::Display* display)
    : ProgressMonitorWrapper(std::move(monitor)), display_(display) {
    Assert::isNotNull(display);
}

void AccumulatingProgressMonitor::post(std::function<void()> action) {
    display_->asyncExec(kit::kithelper::Runnable::fromDelegate(std::move(action)));
}

void AccumulatingProgressMonitor::beginTask(const std::string& name, int totalWork) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        collector_ = nullptr;
    }
    const auto alive = keepAlive(this);  // the worker may drop the monitor before the UI thread runs this
    post([alive, name, totalWork] {
        alive->currentTask_ = name;
        alive->getWrappedProgressMonitor()->beginTask(name, totalWork);
    });
}

void AccumulatingProgressMonitor::done() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        collector_ = nullptr;
    }
    const auto alive = keepAlive(this);  // the worker may drop the monitor before the UI thread runs this
    post([alive] { alive->getWrappedProgressMonitor()->done(); });
}

void AccumulatingProgressMonitor::setTaskName(const std::string& name) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        collector_ = nullptr;
    }
    const auto alive = keepAlive(this);  // the worker may drop the monitor before the UI thread runs this
    post([alive, name] {
        alive->currentTask_ = name;
        alive->getWrappedProgressMonitor()->setTaskName(name);
    });
}

void AccumulatingProgressMonitor::internalWorked(double work) {
    std::lock_guard<std::mutex> guard(lock_);
    if (collector_) {
        collector_->worked(work);
        return;
    }
    queueBatch(kit::kithelper::make<Collector>(this, std::nullopt, work));
}

void AccumulatingProgressMonitor::subTask(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    if (collector_) {
        collector_->subTask(name);
        return;
    }
    queueBatch(kit::kithelper::make<Collector>(this, name, 0.0));
}

void AccumulatingProgressMonitor::queueBatch(Ref<Collector> batch) {
    // Kept only once queued: a batch the display refused (it is gone) would
    // swallow every later report and hold this monitor for good.
    display_->asyncExec(batch);
    collector_ = std::move(batch);
}

void AccumulatingProgressMonitor::worked(int work) { internalWorked(work); }

void AccumulatingProgressMonitor::setBlocked(const Ref<kitx::core::runtime::IStatus>& reason) {
    auto wrapped = getWrappedProgressMonitor();
    auto* blocking = dynamic_cast<kitx::core::runtime::IProgressMonitorWithBlocking*>(wrapped.get());
    if (!blocking) return;
    const auto alive = keepAlive(this);  // the worker may drop the monitor before the UI thread runs this
    post([alive, wrapped, blocking, reason] {
        blocking->setBlocked(reason);
        processBlockedHandler().showBlocked(wrapped.get(), reason, alive->currentTask_);
    });
}

void AccumulatingProgressMonitor::clearBlocked() {
    auto wrapped = getWrappedProgressMonitor();
    auto* blocking = dynamic_cast<kitx::core::runtime::IProgressMonitorWithBlocking*>(wrapped.get());
    if (!blocking) return;
    post([wrapped, blocking] {
        blocking->clearBlocked();
        processBlockedHandler().clearBlocked();
    });
}

}  // namespace kitx::ui::operation
