// The registry of commands, categories and parameter types by identifier.
// It makes a command on first request, hears every object it registered and
// tells its own listeners when something became defined or undefined.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kitx/core/commands/Command.h"

namespace kitx::core::commands {

class CommandManager;

class CommandManagerEvent : public Object {
public:
    static constexpr int CHANGED_CATEGORY_DEFINED = 1;
    static constexpr int CHANGED_COMMAND_DEFINED = 2;
    static constexpr int CHANGED_PARAMETER_TYPE_DEFINED = 4;

    // A change of the defined commands or categories must name the one that
    // changed (NullPointerException otherwise).
    CommandManagerEvent(CommandManager* manager, std::optional<std::string> commandId, bool commandIdAdded,
                        bool commandIdChanged, std::optional<std::string> categoryId, bool categoryIdAdded,
                        bool categoryIdChanged);
    CommandManagerEvent(CommandManager* manager, std::optional<std::string> parameterTypeId, bool added, bool changed);

    CommandManager* getCommandManager() const { return manager_; }  // non-owning: lives during delivery
    const std::optional<std::string>& getCommandId() const { return commandId_; }
    const std::optional<std::string>& getCategoryId() const { return categoryId_; }
    const std::optional<std::string>& getParameterTypeId() const { return parameterTypeId_; }
    bool isCommandDefined() const { return (changedValues_ & CHANGED_COMMAND_DEFINED) != 0; }
    bool isCategoryDefined() const { return (changedValues_ & CHANGED_CATEGORY_DEFINED) != 0; }
    bool isParameterTypeDefined() const { return (changedValues_ & CHANGED_PARAMETER_TYPE_DEFINED) != 0; }
    bool isCommandChanged() const { return commandId_.has_value(); }
    bool isCategoryChanged() const { return categoryId_.has_value(); }
    bool isParameterTypeChanged() const { return parameterTypeId_.has_value(); }

private:
    std::optional<std::string> categoryId_;
    int changedValues_ = 0;
    std::optional<std::string> commandId_;
    std::optional<std::string> parameterTypeId_;
    CommandManager* manager_;
};

class ICommandManagerListener : public Object {
public:
    virtual void commandManagerChanged(const CommandManagerEvent& event) = 0;
};

class CommandManager : public common::HandleObjectManager {
public:
    CommandManager();
    ~CommandManager() override;

    void addCommandManagerListener(const Ref<ICommandManagerListener>& l) { addListener(l); }
    void removeCommandManagerListener(const Ref<ICommandManagerListener>& l) { removeListener(l); }

    // The registered command, or a new undefined one. An empty identifier
    // raises IllegalArgumentException.
    Ref<Command> getCommand(const std::string& commandId);
    Ref<Category> getCategory(const std::string& categoryId);
    Ref<ParameterType> getParameterType(const std::string& parameterTypeId);

    std::vector<std::string> getDefinedCommandIds() const;
    std::vector<std::string> getDefinedCategoryIds() const;
    std::vector<std::string> getDefinedParameterTypeIds() const;

    // Listeners that hear every execution of every command of this manager.
    void addExecutionListener(const Ref<IExecutionListener>& listener);
    void removeExecutionListener(const Ref<IExecutionListener>& listener);

    // For code that runs other actions as commands: passed to the execution
    // listeners when there are any.
    void notifyNotEnabled(const std::string& commandId, const NotEnabledException& exception);
    void notifyNotDefined(const std::string& commandId, const NotDefinedException& exception);
    void notifyStarting(const std::string& commandId, const ExecutionEvent& event);
    void notifySuccess(const std::string& commandId, const Ref<Object>& value);
    void notifyFailure(const std::string& commandId, const ExecutionException& exception);

    void fireCommandManagerChanged(const CommandManagerEvent& event);

private:
    class Relay;
    class CommandHearer;
    class CategoryHearer;
    class ParameterTypeHearer;

    void commandChanged(const CommandEvent& event);
    void categoryChanged(const CategoryEvent& event);
    void parameterTypeChanged(const ParameterTypeEvent& event);

    std::map<std::string, Ref<Category>> categoriesById_;
    std::vector<std::string> definedCategoryIds_;
    std::vector<std::string> definedParameterTypeIds_;
    Ref<Relay> executionListener_;
    std::vector<Ref<IExecutionListener>> executionListeners_;
    std::map<std::string, Ref<ParameterType>> parameterTypesById_;
    Ref<CommandHearer> commandHearer_;
    Ref<CategoryHearer> categoryHearer_;
    Ref<ParameterTypeHearer> parameterTypeHearer_;
};

}  // namespace kitx::core::commands
