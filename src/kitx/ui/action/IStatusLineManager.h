// A contribution manager whose widget is a status line: messages, error
// messages and a progress monitor.
#pragma once

#include <optional>
#include <string>

#include "kitx/core/runtime/IProgressMonitor.h"
#include "kitx/ui/action/IContributionManager.h"

namespace kit::graphics {
class Image;
}

namespace kitx::ui::action {

class IStatusLineManager : public virtual IContributionManager {
public:
    virtual Ref<kitx::core::runtime::IProgressMonitor> getProgressMonitor() = 0;
    virtual bool isCancelEnabled() = 0;
    virtual void setCancelEnabled(bool enabled) = 0;
    virtual void setErrorMessage(const std::optional<std::string>& message) = 0;
    virtual void setErrorMessage(kit::graphics::Image* image, const std::optional<std::string>& message) = 0;
    virtual void setMessage(const std::optional<std::string>& message) = 0;
    virtual void setMessage(kit::graphics::Image* image, const std::optional<std::string>& message) = 0;
};

}  // namespace kitx::ui::action
