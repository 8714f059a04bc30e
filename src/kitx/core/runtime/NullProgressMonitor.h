#pragma once

#include <atomic>

#include "kitx/core/runtime/IProgressMonitor.h"

namespace kitx::core::runtime {

// Ignores every report; only the cancel flag is kept. The flag is atomic
// because the user-interface thread sets it while a worker polls it.
class NullProgressMonitor : public IProgressMonitor {
public:
    void beginTask(const std::string&, int) override {}
    void done() override {}
    void internalWorked(double) override {}
    bool isCanceled() override { return canceled_.load(); }
    void setCanceled(bool value) override { canceled_.store(value); }
    void setTaskName(const std::string&) override {}
    void subTask(const std::string&) override {}
    void worked(int) override {}

private:
    std::atomic<bool> canceled_{false};
};

}  // namespace kitx::core::runtime
