// Something the user can ask for. The command describes it (name,
// description, category, parameters, return type); a pluggable handler does
// the work. Every execution is reported to the execution listeners.
#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kitx/core/commands/ExecutionException.h"
#include "kitx/core/commands/IHandler.h"
#include "kitx/core/commands/IParameter.h"
#include "kitx/core/commands/ParameterType.h"
#include "kitx/core/commands/common/AbstractBitSetEvent.h"
#include "kitx/core/commands/common/HandleObject.h"

namespace kitx::core::commands {

using common::NamedHandleObject;
using common::NamedHandleObjectWithState;
using common::State;

class Command;
class Category;

// ---- Categories --------------------------------------------------------------

class CategoryEvent : public common::AbstractNamedHandleEvent {
public:
    // A null category raises NullPointerException.
    CategoryEvent(const Ref<Category>& category, bool definedChanged, bool descriptionChanged, bool nameChanged);
    const Ref<Category>& getCategory() const { return category_; }

private:
    Ref<Category> category_;
};

class ICategoryListener : public Object {
public:
    virtual void categoryChanged(const CategoryEvent& event) = 0;
};

// A group of commands, for showing them.
class Category : public NamedHandleObject {
public:
    explicit Category(std::string id) : NamedHandleObject(std::move(id)) {}
    void addCategoryListener(const Ref<ICategoryListener>& l);
    void removeCategoryListener(const Ref<ICategoryListener>& l);
    void define(std::string name, std::optional<std::string> description);
    void undefine() override;
    std::string toString() const override;

private:
    void fire(const CategoryEvent& event);
};

// ---- Command events ------------------------------------------------------------

class CommandEvent : public common::AbstractNamedHandleEvent {
public:
    static constexpr int CHANGED_CATEGORY = 4;
    static constexpr int CHANGED_HANDLED = 8;
    static constexpr int CHANGED_PARAMETERS = 0x10;
    static constexpr int CHANGED_RETURN_TYPE = 0x20;
    static constexpr int CHANGED_HELP_CONTEXT_ID = 0x40;
    static constexpr int CHANGED_ENABLED = 0x80;

    struct Changes {
        bool category = false, defined = false, description = false, handled = false, name = false, parameters = false,
             returnType = false, helpContextId = false, enabled = false;
    };
    // A null command raises NullPointerException.
    CommandEvent(const Ref<Command>& command, const Changes& changes);

    const Ref<Command>& getCommand() const { return command_; }
    bool isCategoryChanged() const { return has(CHANGED_CATEGORY); }
    bool isHandledChanged() const { return has(CHANGED_HANDLED); }
    bool isParametersChanged() const { return has(CHANGED_PARAMETERS); }
    bool isReturnTypeChanged() const { return has(CHANGED_RETURN_TYPE); }
    bool isHelpContextIdChanged() const { return has(CHANGED_HELP_CONTEXT_ID); }
    bool isEnabledChanged() const { return has(CHANGED_ENABLED); }

private:
    Ref<Command> command_;
};

class ICommandListener : public Object {
public:
    virtual void commandChanged(const CommandEvent& event) = 0;
};

// ---- Execution ----------------------------------------------------------------

// One execution: its parameters (id -> value text), what set it off and the
// application's context.
class ExecutionEvent : public Object {
public:
    ExecutionEvent() = default;
    ExecutionEvent(Ref<Command> command, std::map<std::string, std::string> parameters, Ref<Object> trigger,
                   Ref<Object> applicationContext);

    const Ref<Object>& getApplicationContext() const { return applicationContext_; }
    const Ref<Command>& getCommand() const { return command_; }
    const std::map<std::string, std::string>& getParameters() const { return parameters_; }
    const Ref<Object>& getTrigger() const { return trigger_; }
    // Empty text when absent.
    std::string getParameter(const std::string& parameterId) const;
    // The value object through the parameter's type; ExecutionException when
    // that cannot be done.
    Ref<Object> getConvertedParameter(const std::string& parameterId) const;
    std::string toString() const override;

private:
    Ref<Object> applicationContext_;
    Ref<Command> command_;
    std::map<std::string, std::string> parameters_;
    Ref<Object> trigger_;
};

class IExecutionListener : public Object {
public:
    virtual void notHandled(const std::string& commandId, const NotHandledException& exception) = 0;
    virtual void executionFailed(const std::string& commandId, const ExecutionException& exception) = 0;
    virtual void executionSucceeded(const std::string& commandId, const Ref<Object>& returnValue) = 0;
    virtual void executionStarting(const std::string& commandId, const ExecutionEvent& event) = 0;
};

// Also hears of executions refused before the handler was asked.
class IExecutionListenerWithChecks : public IExecutionListener {
public:
    virtual void notDefined(const std::string& commandId, const NotDefinedException& exception) = 0;
    virtual void notEnabled(const std::string& commandId, const NotEnabledException& exception) = 0;
};

// ---- Command --------------------------------------------------------------------

class Command : public NamedHandleObjectWithState {
public:
    // Debug switches: trace each execution step under "COMMANDS", handlers
    // that fail to tell their enablement under "HANDLERS".
    static inline std::atomic<bool> traceExecution{false};
    static inline std::atomic<bool> traceHandlers{false};

    explicit Command(std::string id);
    ~Command() override;

    struct Definition {
        std::string name;
        std::optional<std::string> description;
        Ref<Category> category;
        std::vector<Ref<IParameter>> parameters;
        Ref<ParameterType> returnType;
        std::optional<std::string> helpContextId;
    };
    // Sets the attributes and reports what changed.
    void define(const Definition& definition);
    void undefine() override;

    void addCommandListener(const Ref<ICommandListener>& listener);
    void removeCommandListener(const Ref<ICommandListener>& listener);
    void addExecutionListener(const Ref<IExecutionListener>& listener);
    void removeExecutionListener(const Ref<IExecutionListener>& listener);

    // Replaces the handler; true when it changed. Reports handled and
    // enabled changes.
    bool setHandler(const Ref<IHandler>& handler);
    const Ref<IHandler>& getHandler() const { return handler_; }
    bool isHandled() const;
    // False without handler and when the handler raises.
    bool isEnabled() const;
    void setEnabled(const Ref<Object>& evaluationContext);

    // The handler's result. NotHandledException without a handling handler;
    // the handler's ExecutionException passes through.
    Ref<Object> execute(const ExecutionEvent& event);
    // Also refuses an undefined command (NotDefinedException) and a disabled
    // one (NotEnabledException) before the handler runs.
    Ref<Object> executeChecked(const ExecutionEvent& event);

    // Each raises NotDefinedException while undefined.
    Ref<IParameter> getParameter(const std::string& parameterId) const;
    std::vector<Ref<IParameter>> getParameters() const;
    Ref<ParameterType> getParameterType(const std::string& parameterId) const;
    Ref<Category> getCategory() const;
    Ref<ParameterType> getReturnType() const;
    std::optional<std::string> getHelpContextId() const { return helpContextId_; }

    void addState(const std::string& stateId, const Ref<State>& state) override;
    void removeState(const std::string& stateId) override;

    int opCmp(const Object* other) const override;
    std::string toString() const override;

    // Every command listener hears it, even when an earlier one raises.
    void fireCommandChanged(const CommandEvent& event);

private:
    class HandlerListener;
    template <typename F>
    void eachExecutionListener(F&& f);
    void traceStep(std::string_view step, const std::string& detail) const;
    // Runs the handler and tells the listeners how it went.
    Ref<Object> runHandler(IHandler& handler, const ExecutionEvent& event);

    Ref<Category> category_;
    std::vector<Ref<IExecutionListener>> executionListeners_;
    Ref<IHandler> handler_;
    Ref<HandlerListener> handlerListener_;
    std::optional<std::string> helpContextId_;
    std::vector<Ref<IParameter>> parameters_;
    Ref<ParameterType> returnType_;
};

}  // namespace kitx::core::commands
