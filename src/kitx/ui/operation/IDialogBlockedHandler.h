// Told when a running operation waits for another one and when it may go on,
// so that a dialog can say what blocks it. The framework's own handler does
// nothing: no part of the program shows a blocked state. It lives beside the
// operations that report to it; the dialogs hand it out
// (Dialog::getBlockedHandler).
#pragma once

#include <string>

#include "kitx/core/runtime/IProgressMonitor.h"
#include "kitx/core/runtime/IStatus.h"

namespace kit::widgets {
class Shell;
}

namespace kitx::ui::operation {

class IDialogBlockedHandler {
public:
    virtual ~IDialogBlockedHandler() = default;
    virtual void clearBlocked() = 0;
    virtual void showBlocked(kit::widgets::Shell* parentShell, kitx::core::runtime::IProgressMonitor* blocked,
                             const kit::kithelper::Ref<kitx::core::runtime::IStatus>& reason,
                             const std::string& taskName) = 0;
    virtual void showBlocked(kitx::core::runtime::IProgressMonitor* blocked,
                             const kit::kithelper::Ref<kitx::core::runtime::IStatus>& reason,
                             const std::string& taskName) = 0;
};

// The process-wide handler (Dialog::getBlockedHandler). Defined here, in the
// header, so that it needs no library of its own.
inline IDialogBlockedHandler& processBlockedHandler() {
    class Silent final : public IDialogBlockedHandler {
    public:
        void clearBlocked() override {}
        void showBlocked(kit::widgets::Shell*, kitx::core::runtime::IProgressMonitor*,
                         const kit::kithelper::Ref<kitx::core::runtime::IStatus>&, const std::string&) override {}
        void showBlocked(kitx::core::runtime::IProgressMonitor*,
                         const kit::kithelper::Ref<kitx::core::runtime::IStatus>&, const std::string&) override {}
    };
    static Silent handler;  // made once, thread-safe
    return handler;
}

}  // namespace kitx::ui::operation
