/*
 * Answers key binding questions from the binding manager and reports runs of actions that have a
 * definition id to the command manager. Property listeners are kept per command id, and each is
 * told "text" when the binding manager reports that the active bindings changed for that command.
 * A BindingsHearer relays those reports and is registered only while at least one listener exists;
 * the destructor, or the removal of the last listener, clears its back pointer and unregisters it.
 * Undefined commands seen by isActive are logged once into a shared set, and a DefinedHearer on
 * each such command erases its entry once the command is defined again.
 */
#include "kitx/ui/action/CommandCallback.h"

#include <algorithm>

#include "kit/kithelper/ResourceBundle.h"
#include "kit/widgets/Event.h"
#include "kitx/core/commands/ExecutionException.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/core/runtime/Status.h"
#include "kitx/ui/action/IAction.h"
#include "kitx/ui/bindings/keys/KeySequence.h"
#include "kitx/ui/bindings/keys/KeyStroke.h"
#include "kitx/ui/resource/UIResources.h"
#include "kitx/ui/util/Policy.h"
#include "kitx/ui/util/PropertyChangeEvent.h"

namespace kitx::ui::action {

using kit::kithelper::make;
using kitx::core::commands::Command;
using kitx::core::commands::CommandEvent;
using kitx::core::commands::ParameterizedCommand;
using kitx::core::runtime::Assert;
using kitx::ui::bindings::BindingManagerEvent;
using kitx::ui::bindings::TriggerSequence;
using kitx::ui::bindings::keys::KeySequence;
using kitx::ui::bindings::keys::KeyStroke;
using kitx::ui::util::IPropertyChangeListener;

namespace {

// The modifier bits of an accelerator (Alt, Ctrl, Shift, Command); the rest is the key.
constexpr int MODIFIER_MASK = 0x470000;
// IStatus's error; the name clashes with a macro of the system headers.
constexpr int ERROR_SEVERITY = 4;

// The bundle's undefinedCommand warning, formatted with the command id as its only argument.
std::string undefinedCommandMessage(std::string_view commandId) {
    return kitx::ui::resource::UIResources::formatText(
        ExternalActionManager::messages().getString("undefinedCommand.WarningMessage"), {std::string(commandId)});
}

}  // namespace

// The binding manager holds its listeners by reference: this relays to the
// callback without keeping it alive.
class CommandCallback::BindingsHearer final : public kitx::ui::bindings::IBindingManagerListener {
public:
    explicit BindingsHearer(CommandCallback* owner) : owner_(owner) {}
    void bindingManagerChanged(const BindingManagerEvent& event) override {
        if (owner_) owner_->bindingManagerChanged(event);
    }
    // Raw and unowned; because it is cleared before the hearer is unregistered, a report that
    // still arrives is dropped instead of reaching a destroyed callback.
    CommandCallback* owner_;  // cleared when the callback goes
};

// Watches an undefined command that was reported: once it is defined again,
// a later loss of its definition is reported anew.
class CommandCallback::DefinedHearer final : public kitx::core::commands::ICommandListener {
public:
    DefinedHearer(std::shared_ptr<LoggedIds> logged, std::string id) : logged_(std::move(logged)), id_(std::move(id)) {}
    void commandChanged(const CommandEvent& event) override {
        Command* command = event.getCommand().get();
        // Every change of the command arrives here; only one that leaves it defined clears the
        // entry.
        if (!command->isDefined()) return;
        logged_->erase(id_);
        // The hearer leaves after its first erase, so each report gets exactly one erase; a later
        // isActive on the undefined command logs again and attaches a fresh hearer.
        command->removeCommandListener(Ref<ICommandListener>(this));
    }

private:
    std::shared_ptr<LoggedIds> logged_;  // shared: the command may outlive the callback
    std::string id_;
};

CommandCallback::CommandCallback(Ref<kitx::ui::bindings::BindingManager> bindingManager,
                                 Ref<kitx::core::commands::CommandManager> commandManager,
                                 Ref<ExternalActionManager::IActiveChecker> activeChecker,
                                 Ref<ExternalActionManager::IExecuteApplicable> applicabilityChecker)
    : bindingManager_(std::move(bindingManager)),
      commandManager_(std::move(commandManager)),
      activeChecker_(std::move(activeChecker)),
      applicabilityChecker_(std::move(applicabilityChecker)) {
    // Both managers are required, but either checker may be null.
    Assert::isNotNull(bindingManager_.get());
    Assert::isNotNull(commandManager_.get());
}

CommandCallback::~CommandCallback() {
    // The hearer exists only while listeners are registered, so there may be nothing to
    // unregister.
    if (hearer_) {
        hearer_->owner_ = nullptr;
        bindingManager_->removeBindingManagerListener(hearer_);
    }
}

// The command with no parameterizations, which is the form the binding manager is asked about.
Ref<ParameterizedCommand> CommandCallback::commandOf(std::string_view commandId) {
    return make<ParameterizedCommand>(commandManager_->getCommand(std::string(commandId)),
                                      std::vector<Ref<kitx::core::commands::Parameterization>>{});
}

Ref<kit::kithelper::Integer> CommandCallback::getAccelerator(std::string_view commandId) {
    Ref<TriggerSequence> best = bindingManager_->getBestActiveBindingFor(std::string(commandId));
    if (!best) return nullptr;
    const auto triggers = best->getTriggers();
    // A two-stroke binding such as Ctrl+X Ctrl+S has two triggers and yields null, because a
    // single integer holds only one stroke.
    if (triggers.size() != 1) return nullptr;
    auto* stroke = dynamic_cast<KeyStroke*>(triggers[0].get());
    if (!stroke) return nullptr;
    // The stroke's modifier bits ORed with its key: one integer in the same layout that
    // isAcceleratorInUse splits with MODIFIER_MASK.
    return make<kit::kithelper::Integer>(stroke->getModifiers() | stroke->getKey());
}

std::optional<std::string> CommandCallback::getAcceleratorText(std::string_view commandId) {
    Ref<TriggerSequence> best = bindingManager_->getBestActiveBindingFor(std::string(commandId));
    if (!best) return std::nullopt;
    // Unlike getAccelerator, this gives text for multi-stroke bindings too.
    return best->format();
}

std::vector<Ref<TriggerSequence>> CommandCallback::getActiveBindingsFor(std::string_view commandId) {
    return bindingManager_->getActiveBindingsFor(commandOf(commandId));
}

bool CommandCallback::isAcceleratorInUse(int accelerator) {
    Ref<TriggerSequence> sequence =
        KeySequence::ofStroke(KeyStroke::create(accelerator & MODIFIER_MASK, accelerator & ~MODIFIER_MASK));
    // A partial match means the stroke begins a longer binding, so it counts as in use as well.
    return bindingManager_->isPerfectMatch(sequence) || bindingManager_->isPartialMatch(sequence);
}

bool CommandCallback::isActive(std::string_view commandId) {
    Ref<Command> command = commandManager_->getCommand(std::string(commandId));
    // Reported once, and active that time; once reported it is the checker's.
    if (!command->isDefined() && loggedCommandIds_->insert(std::string(commandId)).second) {
        // The id is recorded and watched even when no log is available.
        if (auto log = kitx::ui::util::Policy::getLog()) {
            log->log(kitx::core::runtime::Status(ERROR_SEVERITY, "kitx.ui", 0, undefinedCommandMessage(commandId),
                                                 make<kit::kithelper::Exception>()));
        }
        command->addCommandListener(make<DefinedHearer>(loggedCommandIds_, std::string(commandId)));
        return true;
    }
    // A null checker counts every command as active.
    return !activeChecker_ || activeChecker_->isActive(commandId);
}

void CommandCallback::addPropertyChangeListener(std::string_view commandId,
                                                const Ref<IPropertyChangeListener>& listener) {
    // A new id gets an empty list. Adding the same listener twice for one id leaves a single
    // entry.
    auto it = listeners_.find(commandId);
    if (it == listeners_.end())
        it = listeners_.emplace(std::string(commandId), std::vector<Ref<IPropertyChangeListener>>{}).first;
    auto& list = it->second;
    if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);  // by identity
    // The first listener for any id starts the relay from the binding manager.
    if (!hearer_) {
        hearer_ = make<BindingsHearer>(this);
        bindingManager_->addBindingManagerListener(hearer_);
    }
}

void CommandCallback::removePropertyChangeListener(std::string_view commandId,
                                                   const Ref<IPropertyChangeListener>& listener) {
    auto it = listeners_.find(commandId);
    // An unknown id or listener is ignored.
    if (it == listeners_.end()) return;
    auto& list = it->second;
    auto found = std::find(list.begin(), list.end(), listener);  // by identity
    if (found == list.end()) return;
    list.erase(found);
    if (!list.empty()) return;
    listeners_.erase(it);
    // When the last listener of all ids leaves, the relay is detached and dropped, so the next add
    // registers a fresh one.
    if (listeners_.empty() && hearer_) {
        hearer_->owner_ = nullptr;
        bindingManager_->removeBindingManagerListener(hearer_);
        hearer_ = nullptr;
    }
}

void CommandCallback::bindingManagerChanged(const BindingManagerEvent& event) {
    if (!event.isActiveBindingsChanged()) return;
    // A listener may let go of the last reference to this callback (replace
    // the process's callback): it lives until every listener was told.
    const auto alive = kit::kithelper::keepAlive(this);
    // The copy keeps the iteration valid when a listener adds or removes listeners during the
    // notification.
    const auto snapshot = listeners_;  // listeners may register or leave while told
    for (const auto& [id, list] : snapshot) {
        if (!event.isActiveBindingsChangedFor(commandOf(id))) continue;
        // One event per command whose active bindings changed, with the binding manager as source
        // and null old and new values, sent to each of that command's listeners.
        const kitx::ui::util::PropertyChangeEvent change(bindingManager_.get(), "text", nullptr, nullptr);
        for (const auto& listener : list) listener->propertyChange(change);
    }
}

std::optional<std::string> CommandCallback::reportedId(IAction* action) {
    auto id = action->getActionDefinitionId();
    if (!id) return std::nullopt;
    // A null applicability checker reports every action that has a definition id.
    if (applicabilityChecker_ && !applicabilityChecker_->isApplicable(action)) return std::nullopt;
    return id;
}

void CommandCallback::notEnabled(IAction* action, const kitx::core::commands::NotEnabledException& exception) {
    if (auto id = reportedId(action)) commandManager_->notifyNotEnabled(*id, exception);
}

void CommandCallback::notDefined(IAction* action, const kitx::core::commands::common::NotDefinedException& exception) {
    if (auto id = reportedId(action)) commandManager_->notifyNotDefined(*id, exception);
}

void CommandCallback::preExecute(IAction* action, kit::widgets::Event* event) {
    auto id = reportedId(action);
    if (!id) return;
    // Carries the command, no parameters and the widget event.
    const kitx::core::commands::ExecutionEvent execution(commandManager_->getCommand(*id), {}, Ref<Object>(event),
                                                         nullptr);
    commandManager_->notifyStarting(*id, execution);
}

void CommandCallback::postExecuteSuccess(IAction* action, const Ref<Object>& returnValue) {
    if (auto id = reportedId(action)) commandManager_->notifySuccess(*id, returnValue);
}

void CommandCallback::postExecuteFailure(IAction* action, const kitx::core::commands::ExecutionException& exception) {
    if (auto id = reportedId(action)) commandManager_->notifyFailure(*id, exception);
}

}  // namespace kitx::ui::action
