// A ready-made external action callback over a binding manager and a command
// manager: key binding questions go to the binding manager, runs of actions
// with a definition id are reported to the command manager's listeners.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kitx/core/commands/CommandManager.h"
#include "kitx/ui/action/ExternalActionManager.h"
#include "kitx/ui/bindings/BindingManager.h"

namespace kitx::ui::action {

class CommandCallback : public ExternalActionManager::IBindingManagerCallback,
                        public ExternalActionManager::IExecuteCallback {
public:
    // Both managers are needed ("null argument:"); null checkers answer
    // "active" and "applicable" to everything.
    CommandCallback(Ref<kitx::ui::bindings::BindingManager> bindingManager,
                    Ref<kitx::core::commands::CommandManager> commandManager,
                    Ref<ExternalActionManager::IActiveChecker> activeChecker = nullptr,
                    Ref<ExternalActionManager::IExecuteApplicable> applicabilityChecker = nullptr);
    ~CommandCallback() override;

    // Tells the command's listeners "text" when its active bindings change;
    // the callback listens to the binding manager only while it has listeners.
    void addPropertyChangeListener(std::string_view commandId,
                                   const Ref<kitx::ui::util::IPropertyChangeListener>& listener) override;
    void removePropertyChangeListener(std::string_view commandId,
                                      const Ref<kitx::ui::util::IPropertyChangeListener>& listener) override;
    // The best binding's accelerator when it is a single key stroke, else null.
    Ref<kit::kithelper::Integer> getAccelerator(std::string_view commandId) override;
    std::optional<std::string> getAcceleratorText(std::string_view commandId) override;
    std::vector<Ref<kitx::ui::bindings::TriggerSequence>> getActiveBindingsFor(std::string_view commandId) override;
    // Whether the key stroke is bound or starts a longer binding.
    bool isAcceleratorInUse(int accelerator) override;
    // An undefined command is logged once (until it is defined and lost
    // again) and counts as active when logged; after that, and for a
    // defined command, the active checker answers.
    bool isActive(std::string_view commandId) override;

    void notEnabled(IAction* action, const kitx::core::commands::NotEnabledException& exception) override;
    void notDefined(IAction* action, const kitx::core::commands::common::NotDefinedException& exception) override;
    void preExecute(IAction* action, kit::widgets::Event* event) override;
    void postExecuteSuccess(IAction* action, const Ref<Object>& returnValue) override;
    void postExecuteFailure(IAction* action, const kitx::core::commands::ExecutionException& exception) override;

private:
    class BindingsHearer;
    class DefinedHearer;
    using LoggedIds = std::set<std::string, std::less<>>;

    Ref<kitx::core::commands::ParameterizedCommand> commandOf(std::string_view commandId);
    // The action's definition id when the action is one to report, else nullopt.
    std::optional<std::string> reportedId(IAction* action);
    void bindingManagerChanged(const kitx::ui::bindings::BindingManagerEvent& event);

    Ref<kitx::ui::bindings::BindingManager> bindingManager_;
    Ref<kitx::core::commands::CommandManager> commandManager_;
    Ref<ExternalActionManager::IActiveChecker> activeChecker_;
    Ref<ExternalActionManager::IExecuteApplicable> applicabilityChecker_;
    Ref<BindingsHearer> hearer_;  // registered with the binding manager while listeners exist
    std::shared_ptr<LoggedIds> loggedCommandIds_ = std::make_shared<LoggedIds>();  // reported undefined
    std::map<std::string, std::vector<Ref<kitx::ui::util::IPropertyChangeListener>>, std::less<>> listeners_;
};

}  // namespace kitx::ui::action
