// A process-wide hook through which menus and actions ask an outside command
// system about key bindings. It only holds a callback; without one (the
// usual case) every question takes its no-callback branch.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/kithelper/values.h"
#include "kitx/ui/util/PropertyChangeEvent.h"
#include "kit/widgets/Event.h"

namespace kit::kithelper {
class ResourceBundle;
}
namespace kitx::core::commands {
class ExecutionException;
class NotEnabledException;
}  // namespace kitx::core::commands
namespace kitx::core::commands::common {
class NotDefinedException;
}
namespace kitx::ui::bindings {
class TriggerSequence;
}

namespace kitx::ui::action {

class IAction;

using kit::kithelper::Object;
using kit::kithelper::Ref;

class ExternalActionManager : public Object {
public:
    class ICallback : public virtual Object {
    public:
        virtual void addPropertyChangeListener(std::string_view commandId,
                                               const Ref<kitx::ui::util::IPropertyChangeListener>& listener) = 0;
        virtual Ref<kit::kithelper::Integer> getAccelerator(std::string_view commandId) = 0;
        virtual std::optional<std::string> getAcceleratorText(std::string_view commandId) = 0;
        virtual bool isAcceleratorInUse(int accelerator) = 0;
        virtual bool isActive(std::string_view commandId) = 0;
        virtual void removePropertyChangeListener(std::string_view commandId,
                                                  const Ref<kitx::ui::util::IPropertyChangeListener>& listener) = 0;
    };

    // A callback that can also list every active binding of a command.
    class IBindingManagerCallback : public ICallback {
    public:
        virtual std::vector<Ref<kitx::ui::bindings::TriggerSequence>> getActiveBindingsFor(
            std::string_view commandId) = 0;
    };
    class IActiveChecker : public virtual Object {
    public:
        virtual bool isActive(std::string_view commandId) = 0;
    };
    class IExecuteApplicable : public virtual Object {
    public:
        virtual bool isApplicable(IAction* action) = 0;
    };
    // Hears of the runs of actions that stand for commands.
    class IExecuteCallback : public virtual Object {
    public:
        virtual void notEnabled(IAction* action, const kitx::core::commands::NotEnabledException& exception) = 0;
        virtual void notDefined(IAction* action,
                                const kitx::core::commands::common::NotDefinedException& exception) = 0;
        virtual void preExecute(IAction* action, kit::widgets::Event* event) = 0;
        virtual void postExecuteSuccess(IAction* action, const Ref<Object>& returnValue) = 0;
        virtual void postExecuteFailure(IAction* action, const kitx::core::commands::ExecutionException& exception) = 0;
    };

    // The one instance, made on first call.
    static Ref<ExternalActionManager> getInstance();

    virtual Ref<ICallback> getCallback() const;
    // Null removes the callback.
    virtual void setCallback(Ref<ICallback> callback);

    // The module's message texts ("undefinedCommand.WarningMessage").
    static const kit::kithelper::ResourceBundle& messages();

private:
    Ref<ICallback> callback_;
};

}  // namespace kitx::ui::action
