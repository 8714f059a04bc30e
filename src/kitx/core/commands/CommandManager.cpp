/*
 * Keeps one Command, Category and ParameterType per identifier, creates each on its first request
 * and hears it through a hearer that holds the manager only weakly. When a registered object's
 * defined state flips, the matching private handler updates the defined bookkeeping and sends a
 * CommandManagerEvent to the manager's own listeners. Execution reports go the other way: once the
 * first execution listener is added, a single Relay is attached to every command and passes each
 * report on. Both delivery paths copy the listener list first, so a listener may add or remove
 * listeners while being told.
 */
#include "kitx/core/commands/CommandManager.h"

#include <algorithm>

#include "kit/kithelper/exceptions.h"

namespace kitx::core::commands {

using kit::kithelper::NullPointerException;

namespace {

// Adds or removes an identifier; true when the list changed.
bool setMember(std::vector<std::string>& ids, const std::string& id, bool member) {
    // The requested state is compared with the current one, so adding an identifier already
    // present or removing one that is absent leaves the list alone and returns false, and no
    // identifier appears twice. Example: with ids {"a"}, setMember(ids, "a", true) returns false,
    // while setMember(ids, "b", true) gives {"a","b"} and true.
    auto it = std::find(ids.begin(), ids.end(), id);
    if (member == (it != ids.end())) return false;
    if (member)
        ids.push_back(id);
    else
        ids.erase(it);
    return true;
}

}  // namespace

// An identifier is kept only when its changed flag is set, so isCommandChanged() and
// isCategoryChanged() equal those flags, and a defined bit is set only for an addition. Example:
// (m, "save", true, true, nullopt, false, false) stores "save" and sets changedValues_ to 2;
// isCommandDefined() is true and isCategoryChanged() is false.
CommandManagerEvent::CommandManagerEvent(CommandManager* manager, std::optional<std::string> commandId,
                                         bool commandIdAdded, bool commandIdChanged,
                                         std::optional<std::string> categoryId, bool categoryIdAdded,
                                         bool categoryIdChanged)
    : manager_(manager) {
    if (!manager) throw NullPointerException("An event must refer to its command manager");
    if (commandIdChanged && !commandId)
        throw NullPointerException(
            "If the list of defined commands changed, then the added/removed command must be mentioned");
    if (categoryIdChanged && !categoryId)
        throw NullPointerException(
            "If the list of defined categories changed, then the added/removed category must be mentioned");
    if (commandIdChanged) commandId_ = std::move(commandId);
    if (categoryIdChanged) categoryId_ = std::move(categoryId);
    if (categoryIdChanged && categoryIdAdded) changedValues_ |= CHANGED_CATEGORY_DEFINED;
    if (commandIdChanged && commandIdAdded) changedValues_ |= CHANGED_COMMAND_DEFINED;
}

// The same rules apply to a parameter type. The identifier is stored only when changed is true,
// and CHANGED_PARAMETER_TYPE_DEFINED is set only when the type was also added.
CommandManagerEvent::CommandManagerEvent(CommandManager* manager, std::optional<std::string> parameterTypeId,
                                         bool added, bool changed)
    : manager_(manager) {
    if (!manager) throw NullPointerException("An event must refer to its command manager");
    if (changed && !parameterTypeId)
        throw NullPointerException(
            "If the list of defined command parameter types changed, then the added/removed parameter type must be "
            "mentioned");
    if (changed) parameterTypeId_ = std::move(parameterTypeId);
    if (changed && added) changedValues_ |= CHANGED_PARAMETER_TYPE_DEFINED;
}

// Passes each execution on to the manager's execution listeners.
class CommandManager::Relay : public IExecutionListenerWithChecks {
public:
    explicit Relay(CommandManager* manager) : manager_(manager) {}
    void notHandled(const std::string& id, const NotHandledException& e) override {
        each([&](IExecutionListener& l) { l.notHandled(id, e); });
    }
    void executionFailed(const std::string& id, const ExecutionException& e) override {
        each([&](IExecutionListener& l) { l.executionFailed(id, e); });
    }
    void executionSucceeded(const std::string& id, const Ref<Object>& value) override {
        each([&](IExecutionListener& l) { l.executionSucceeded(id, value); });
    }
    void executionStarting(const std::string& id, const ExecutionEvent& event) override {
        each([&](IExecutionListener& l) { l.executionStarting(id, event); });
    }
    // Only listeners that also implement IExecutionListenerWithChecks hear that a command was not
    // defined or not enabled; plain IExecutionListener ones are skipped here and in notEnabled.
    void notDefined(const std::string& id, const NotDefinedException& e) override {
        each([&](IExecutionListener& l) {
            if (auto* c = dynamic_cast<IExecutionListenerWithChecks*>(&l)) c->notDefined(id, e);
        });
    }
    void notEnabled(const std::string& id, const NotEnabledException& e) override {
        each([&](IExecutionListener& l) {
            if (auto* c = dynamic_cast<IExecutionListenerWithChecks*>(&l)) c->notEnabled(id, e);
        });
    }

private:
    template <typename F>
    void each(F&& f) {
        // The relay holds its manager weakly, so it goes quiet once the manager is destroyed, even
        // if commands still hold the relay.
        Ref<CommandManager> manager = manager_.lock();
        if (!manager) return;
        const auto listeners = manager->executionListeners_;  // a listener may change the list
        for (const auto& l : listeners) f(*l);
    }
    WeakRef<CommandManager> manager_;
};

// Hear the registered objects. They watch the manager weakly: the objects
// may outlive it.
class CommandManager::CommandHearer : public ICommandListener {
public:
    // Each hearer kind is created once per manager, on the first lookup of that kind, and then
    // shared by every object of that kind; a change that arrives after the manager is gone is
    // dropped.
    explicit CommandHearer(CommandManager* m) : manager_(m) {}
    void commandChanged(const CommandEvent& e) override {
        if (Ref<CommandManager> m = manager_.lock()) m->commandChanged(e);
    }
    WeakRef<CommandManager> manager_;
};

class CommandManager::CategoryHearer : public ICategoryListener {
public:
    explicit CategoryHearer(CommandManager* m) : manager_(m) {}
    void categoryChanged(const CategoryEvent& e) override {
        if (Ref<CommandManager> m = manager_.lock()) m->categoryChanged(e);
    }
    WeakRef<CommandManager> manager_;
};

class CommandManager::ParameterTypeHearer : public IParameterTypeListener {
public:
    explicit ParameterTypeHearer(CommandManager* m) : manager_(m) {}
    void parameterTypeChanged(const ParameterTypeEvent& e) override {
        if (Ref<CommandManager> m = manager_.lock()) m->parameterTypeChanged(e);
    }
    WeakRef<CommandManager> manager_;
};

// Hearers and the relay start empty and are made only when first needed.
CommandManager::CommandManager() = default;
CommandManager::~CommandManager() = default;

Ref<Command> CommandManager::getCommand(const std::string& commandId) {
    checkId(commandId);
    // handleObjectsById_ belongs to the base manager and stores handle objects, hence the cast
    // back to Command. A new command gets the relay only if an execution listener was added
    // before; commands made earlier receive it in addExecutionListener.
    if (auto it = handleObjectsById_.find(commandId); it != handleObjectsById_.end())
        return Ref<Command>(static_cast<Command*>(it->second.get()));
    if (!commandHearer_) commandHearer_ = Ref<CommandHearer>(new CommandHearer(this));
    auto command = kit::make<Command>(commandId);
    handleObjectsById_.emplace(commandId, command);
    command->addCommandListener(commandHearer_);
    if (executionListener_) command->addExecutionListener(executionListener_);
    return command;
}

Ref<Category> CommandManager::getCategory(const std::string& categoryId) {
    checkId(categoryId);
    if (auto it = categoriesById_.find(categoryId); it != categoriesById_.end()) return it->second;
    if (!categoryHearer_) categoryHearer_ = Ref<CategoryHearer>(new CategoryHearer(this));
    auto category = kit::make<Category>(categoryId);
    categoriesById_.emplace(categoryId, category);
    category->addCategoryListener(categoryHearer_);
    return category;
}

Ref<ParameterType> CommandManager::getParameterType(const std::string& parameterTypeId) {
    checkId(parameterTypeId);
    if (auto it = parameterTypesById_.find(parameterTypeId); it != parameterTypesById_.end()) return it->second;
    if (!parameterTypeHearer_) parameterTypeHearer_ = Ref<ParameterTypeHearer>(new ParameterTypeHearer(this));
    auto type = kit::make<ParameterType>(parameterTypeId);
    parameterTypesById_.emplace(parameterTypeId, type);
    type->addListener(parameterTypeHearer_);
    return type;
}

std::vector<std::string> CommandManager::getDefinedCommandIds() const {
    std::vector<std::string> ids;
    // Built from the base manager's defined handle objects, in that container's order, rather than
    // from a list of strings kept here.
    for (const auto& c : definedHandleObjects_) ids.push_back(c->getId());
    return ids;
}

std::vector<std::string> CommandManager::getDefinedCategoryIds() const { return definedCategoryIds_; }
std::vector<std::string> CommandManager::getDefinedParameterTypeIds() const { return definedParameterTypeIds_; }

void CommandManager::addExecutionListener(const Ref<IExecutionListener>& listener) {
    if (!listener) throw NullPointerException("Cannot add a null execution listener");
    // Adding the same listener twice is ignored. The relay is created on the first add and
    // attached to every command already registered; later commands get it in getCommand.
    if (std::find(executionListeners_.begin(), executionListeners_.end(), listener) != executionListeners_.end())
        return;
    executionListeners_.push_back(listener);
    if (!executionListener_) {
        executionListener_ = Ref<Relay>(new Relay(this));
        for (const auto& [id, command] : handleObjectsById_)
            static_cast<Command*>(command.get())->addExecutionListener(executionListener_);
    }
}

void CommandManager::removeExecutionListener(const Ref<IExecutionListener>& listener) {
    if (!listener) throw NullPointerException("Cannot remove a null execution listener");
    // The relay stays attached to the commands after the last listener is removed; it then
    // iterates an empty list.
    std::erase(executionListeners_, listener);
}

// Each notify method does nothing until an execution listener has been added, because the relay
// exists only from then on.
void CommandManager::notifyNotEnabled(const std::string& id, const NotEnabledException& e) {
    if (executionListener_) executionListener_->notEnabled(id, e);
}
void CommandManager::notifyNotDefined(const std::string& id, const NotDefinedException& e) {
    if (executionListener_) executionListener_->notDefined(id, e);
}
void CommandManager::notifyStarting(const std::string& id, const ExecutionEvent& event) {
    if (executionListener_) executionListener_->executionStarting(id, event);
}
void CommandManager::notifySuccess(const std::string& id, const Ref<Object>& value) {
    if (executionListener_) executionListener_->executionSucceeded(id, value);
}
void CommandManager::notifyFailure(const std::string& id, const ExecutionException& e) {
    if (executionListener_) executionListener_->executionFailed(id, e);
}

void CommandManager::commandChanged(const CommandEvent& event) {
    // Only changes of the defined state reach manager listeners. The command's current state
    // decides both the bookkeeping and whether the event reports an addition or a removal.
    if (!event.isDefinedChanged()) return;
    const Ref<Command>& command = event.getCommand();
    const bool defined = command->isDefined();
    setDefined(command, defined);
    // The event is built only when someone listens. Example: command "save" becoming defined gives
    // an event with commandId "save", isCommandDefined() true and no category.
    if (hasListeners())
        fireCommandManagerChanged(CommandManagerEvent(this, command->getId(), defined, /*commandIdChanged=*/true,
                                                      std::nullopt, /*categoryIdAdded=*/false,
                                                      /*categoryIdChanged=*/false));
}

void CommandManager::categoryChanged(const CategoryEvent& event) {
    if (!event.isDefinedChanged()) return;
    const Ref<Category>& category = event.getCategory();
    const bool defined = category->isDefined();
    // The event fires whatever setMember returns.
    setMember(definedCategoryIds_, category->getId(), defined);
    if (hasListeners())
        fireCommandManagerChanged(CommandManagerEvent(this, std::nullopt, /*commandIdAdded=*/false,
                                                      /*commandIdChanged=*/false, category->getId(), defined,
                                                      /*categoryIdChanged=*/true));
}

void CommandManager::parameterTypeChanged(const ParameterTypeEvent& event) {
    if (!event.isDefinedChanged()) return;
    const Ref<ParameterType>& type = event.getParameterType();
    const bool defined = type->isDefined();
    setMember(definedParameterTypeIds_, type->getId(), defined);
    // Unlike the command and category paths, this path builds and fires the event even with no
    // listeners. The event marks the type as added when it is now defined.
    fireCommandManagerChanged(CommandManagerEvent(this, type->getId(), defined, true));
}

void CommandManager::fireCommandManagerChanged(const CommandManagerEvent& event) {
    const auto alive = keepAlive(this);  // listeners may drop the last other reference
    const auto listeners = getListeners();  // a snapshot: listeners may change the list
    for (const auto& l : *listeners) static_cast<ICommandManagerListener*>(l.get())->commandManagerChanged(event);
}

}  // namespace kitx::core::commands
