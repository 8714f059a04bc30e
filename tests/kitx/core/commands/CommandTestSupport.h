// Handlers, parameters and listeners that record what they are told.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kit/kithelper/values.h"
#include "kitx/core/commands/Command.h"
#include "kitx/core/runtime/OperationCanceledException.h"
#include "kitx/core/commands/CommandManager.h"
#include "kitx/core/commands/ParameterizedCommand.h"

namespace commands_test {

using namespace kitx::core::commands;
using kit::kithelper::make;

// The handler's answers come from its public flags. It counts runs, keeps the last context passed
// to setEnabled and holds its listeners, so change() can tell them of a change as a real handler
// would.
class TestHandler : public IHandler2 {
public:
    void addHandlerListener(const Ref<IHandlerListener>& l) override { listeners.push_back(l); }
    void removeHandlerListener(const Ref<IHandlerListener>& l) override { std::erase(listeners, l); }
    // The run is counted before the failure is raised, so runs tells a handler that ran and failed
    // from one that was never reached. A success boxes "done " plus the event's "file" parameter,
    // for example "done a.txt".
    Ref<Object> execute(const ExecutionEvent& event) override {
        ++runs;
        if (fail) throw ExecutionException("handler failed");
        return kit::kithelper::utils::boxString("done " + event.getParameter("file"));
    }
    // With enablementRaises set it raises instead of answering, which is how the tests reach a
    // command's handling of a handler that cannot tell whether it is enabled.
    bool isEnabled() const override {
        if (enablementRaises) throw kit::kithelper::IllegalStateException("cannot tell");
        return enabled;
    }
    bool isHandled() const override { return handled; }
    void setEnabled(const Ref<Object>& context) override { lastContext = context; }

    void change(bool enabledChanged, bool handledChanged) {
        // This loops over a copy of the listener list, so a listener that adds or removes
        // listeners while it is being told does not disturb the loop.
        for (const auto& l : std::vector(listeners)) l->handlerChanged({this, enabledChanged, handledChanged});
    }

    bool enabled = true, handled = true, fail = false, enablementRaises = false;
    int runs = 0;
    Ref<Object> lastContext;
    std::vector<Ref<IHandlerListener>> listeners;
};

// This holds a fixed map from display name to value, returned as it was given.
class Values : public IParameterValues {
public:
    explicit Values(std::map<std::string, std::string> v) : values(std::move(v)) {}
    std::map<std::string, std::string> getParameterValues() const override { return values; }
    std::map<std::string, std::string> values;
};

// The parameter's id, name, optional flag and type are plain fields a test can set. Its values
// come from a Values made from the map passed in.
class TestParameter : public IParameter, public ITypedParameter {
public:
    TestParameter(std::string id, std::string name, std::map<std::string, std::string> values, bool optional = false)
        : id(std::move(id)), name(std::move(name)), values(make<Values>(std::move(values))), optional(optional) {}
    std::string getId() const override { return id; }
    std::string getName() const override { return name; }
    // With valuesRaise set, asking for the values raises. Tests use this to check what a
    // parameterized command shows when a parameter's values cannot be read.
    Ref<IParameterValues> getValueProvider() const override {
        if (valuesRaise) throw ParameterValuesException("no values");
        return values;
    }
    bool isOptional() const override { return optional; }
    Ref<ParameterType> getParameterType() const override { return type; }
    std::string toString() const override { return "Parameter " + id; }

    std::string id, name;
    Ref<Values> values;
    bool optional;
    bool valuesRaise = false;
    Ref<ParameterType> type;
};

// Every call as one line.
class ExecutionLog : public IExecutionListenerWithChecks {
public:
    // Each line starts with the kind of call and the command id, then the exception's message or
    // the unboxed result. Tests compare whole sequences of these lines.
    void notHandled(const std::string& id, const NotHandledException& e) override {
        add("notHandled " + id + ": " + e.msg);
    }
    void executionFailed(const std::string& id, const ExecutionException& e) override {
        add("failed " + id + ": " + e.msg);
    }
    void executionSucceeded(const std::string& id, const Ref<Object>& v) override {
        add("succeeded " + id + ": " + kit::kithelper::utils::unboxString(v));
    }
    void executionStarting(const std::string& id, const ExecutionEvent&) override { add("starting " + id); }
    void notDefined(const std::string& id, const NotDefinedException& e) override {
        add("notDefined " + id + ": " + e.msg);
    }
    void notEnabled(const std::string& id, const NotEnabledException& e) override {
        add("notEnabled " + id + ": " + e.msg);
    }
    void add(std::string line) { lines.push_back(std::move(line)); }
    std::vector<std::string> lines;
};

// This records the changed-values bits of each event. The event is recorded before anything is
// raised, so a listener that raises still shows what it heard. cancel is checked before raise, so
// with both set it raises the cancellation.
class CommandLog : public ICommandListener {
public:
    void commandChanged(const CommandEvent& event) override {
        events.push_back(event.getChangedValues());
        if (cancel) throw kitx::core::runtime::OperationCanceledException();
        if (raise) throw kit::kithelper::IllegalStateException("listener failed");
    }
    std::vector<int> events;
    bool raise = false;
    bool cancel = false;  // raises a cancellation instead
};

// This fills only the name and the parameters of the definition; every other field keeps its
// default.
inline Command::Definition defined(std::string name, std::vector<Ref<IParameter>> parameters = {}) {
    Command::Definition d;
    d.name = std::move(name);
    d.parameters = std::move(parameters);
    return d;
}

}  // namespace commands_test
