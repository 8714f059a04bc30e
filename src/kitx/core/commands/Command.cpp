/*
 * Implements categories, the change and execution events, and commands whose work is done by a
 * replaceable handler. define, undefine and setHandler work out which attributes differ, clear the
 * cached toString text and fire an event carrying those differences to the command or category
 * listeners. Execution goes through execute or executeChecked: each tells the execution listeners
 * when it starts and why it was refused, and runHandler calls the handler and reports how it
 * ended. A HandlerListener attached to the current handler passes the handler's enabled and
 * handled changes on as command events.
 */
#include "kitx/core/commands/Command.h"

#include <algorithm>

#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/utils.h"
#include "kitx/core/internal/commands/util/Tracing.h"
#include "kitx/core/internal/commands/util/Util.h"
#include "kitx/core/runtime/ISafeRunnable.h"
#include "kitx/core/runtime/SafeRunner.h"

namespace kitx::core::commands {

using kit::kithelper::NullPointerException;
using kitx::core::internal::commands::util::Tracing;
using kitx::core::internal::commands::util::Util;

namespace {

// One listener's notice, run by the safe runner: its failure is printed
// there and goes no further, so the other listeners still hear of the change.
class CommandChangedNotice final : public kitx::core::runtime::ISafeRunnable {
public:
    // The listener is held as a raw pointer and the event by reference; both outlive run because
    // fireCommandChanged runs each notice before it moves on.
    CommandChangedNotice(ICommandListener* listener, const CommandEvent& event) : listener_(listener), event_(event) {}
    void run() override { listener_->commandChanged(event_); }
    void handleException(const kit::kithelper::Exception&) override {}

private:
    ICommandListener* listener_;
    const CommandEvent& event_;
};

// Gives empty text for an absent description in the toString output.
std::string orEmpty(const std::optional<std::string>& text) { return text.value_or(""); }

}  // namespace

// ---- Categories --------------------------------------------------------------

CategoryEvent::CategoryEvent(const Ref<Category>& category, bool definedChanged, bool descriptionChanged,
                             bool nameChanged)
    : AbstractNamedHandleEvent(definedChanged, nameChanged, descriptionChanged, 0), category_(category) {
    if (!category_) throw NullPointerException();
}

void Category::addCategoryListener(const Ref<ICategoryListener>& l) {
    if (!l) throw NullPointerException("Category listener cannot be null");
    addListener(l);
}

void Category::removeCategoryListener(const Ref<ICategoryListener>& l) {
    if (!l) throw NullPointerException("Category listener cannot be null");
    removeListener(l);
}

void Category::define(std::string name, std::optional<std::string> description) {
    // Each flag compares the old value with the new one before assignment, so defining again with
    // the same name and description fires an event with both of those flags false.
    const bool definedChanged = !defined_;
    const bool nameChanged = name_ != name, descriptionChanged = description_ != description;
    defined_ = true;
    name_ = std::move(name);
    description_ = std::move(description);
    // Clearing the cache makes the next toString rebuild it from the new values.
    string_.clear();
    fire(CategoryEvent(Ref<Category>(this), definedChanged, descriptionChanged, nameChanged));
}

void Category::undefine() {
    // The flags mark what undefine takes away: the name counts as changed only when it was
    // nonempty, the description only when one was present.
    const bool definedChanged = defined_, nameChanged = !name_.empty(), descriptionChanged = description_.has_value();
    defined_ = false;
    name_.clear();
    description_.reset();
    string_.clear();
    fire(CategoryEvent(Ref<Category>(this), definedChanged, descriptionChanged, nameChanged));
}

std::string Category::toString() const {
    // The text is cached in string_, and empty means not yet built. This is unambiguous because
    // built text always begins with "Category(". Example: id "edit", name "Edit", no description,
    // defined gives "Category(edit,Edit,,true)".
    if (string_.empty())
        string_ = "Category(" + getId() + "," + name_ + "," + orEmpty(description_) + "," +
                  (defined_ ? "true" : "false") + ")";
    return string_;
}

void Category::fire(const CategoryEvent& event) {
    const auto alive = keepAlive(this);  // listeners may drop the last other reference
    const auto listeners = getListeners();  // a snapshot: listeners may change the list
    // No safe runner wraps these calls, so a listener that throws ends the loop and later
    // listeners are not told.
    for (const auto& l : *listeners) static_cast<ICategoryListener*>(l.get())->categoryChanged(event);
}

// ---- Events ------------------------------------------------------------------

CommandEvent::CommandEvent(const Ref<Command>& command, const Changes& c)
    : AbstractNamedHandleEvent(c.defined, c.name, c.description,
                               flag(c.category, CHANGED_CATEGORY) | flag(c.handled, CHANGED_HANDLED) |
                                   flag(c.parameters, CHANGED_PARAMETERS) | flag(c.returnType, CHANGED_RETURN_TYPE) |
                                   flag(c.helpContextId, CHANGED_HELP_CONTEXT_ID) | flag(c.enabled, CHANGED_ENABLED)),
      command_(command) {
    // The base receives the Changes fields as ORed bits. A change of category and enablement alone
    // gives 0x04 | 0x80 = 0x84, which isCategoryChanged and isEnabledChanged then read back.
    if (!command_) throw NullPointerException();
}

ExecutionEvent::ExecutionEvent(Ref<Command> command, std::map<std::string, std::string> parameters, Ref<Object> trigger,
                               Ref<Object> applicationContext)
    : applicationContext_(std::move(applicationContext)),
      command_(std::move(command)),
      parameters_(std::move(parameters)),
      trigger_(std::move(trigger)) {}

std::string ExecutionEvent::getParameter(const std::string& parameterId) const {
    auto it = parameters_.find(parameterId);
    // A missing id gives empty text, the same as a parameter that is present with an empty value.
    return it == parameters_.end() ? std::string() : it->second;
}

// The checks run in order: the command, its parameter type, the type's converter, then the
// conversion. Each failure becomes an ExecutionException, and the undefined-command and conversion
// failures carry the original exception as cause.
Ref<Object> ExecutionEvent::getConvertedParameter(const std::string& parameterId) const {
    if (!command_) throw ExecutionException("No command is associated with this execution event");
    Ref<ParameterType> type;
    try {
        // While the command is undefined, getParameter throws NotDefinedException through here; an
        // unknown id yields null instead, and the next check refuses it.
        type = command_->getParameterType(parameterId);
    } catch (const NotDefinedException& e) {
        throw ExecutionException("Command is not defined", e.clone());
    }
    if (!type) throw ExecutionException("Command does not have a parameter type for the given parameter");
    Ref<AbstractParameterValueConverter> converter = type->getValueConverter();
    if (!converter) throw ExecutionException("Command does not have a value converter");
    try {
        // An id absent from the map is converted from empty text rather than refused.
        return converter->convertToObject(getParameter(parameterId));
    } catch (const ParameterValueConversionException& e) {
        throw ExecutionException("The parameter string could not be converted to an object", e.clone());
    }
}

std::string ExecutionEvent::toString() const {
    std::string parameters;
    // std::map iterates in key order, so the parameters b=2 and a=1 print as "{a,1}{b,2}".
    for (const auto& [key, value] : parameters_) parameters += "{" + key + "," + value + "}";
    return "ExecutionEvent(" + (command_ ? command_->toString() : "null") + "," + parameters + "," +
           (trigger_ ? trigger_->toString() : "null") + ")";
}

// ---- Command -------------------------------------------------------------------

// Turns the handler's changes into the command's. Watches the command weakly:
// the handler may outlive it.
class Command::HandlerListener : public IHandlerListener {
public:
    explicit HandlerListener(Command* command) : command_(command) {}
    // Only the enabled and handled changes are passed on; every other flag in the command event
    // stays false.
    void handlerChanged(const HandlerEvent& event) override {
        Ref<Command> command = command_.lock();
        // The command is gone, so there is nothing to notify.
        if (!command) return;
        CommandEvent::Changes changes;
        changes.enabled = event.enabledChanged;
        changes.handled = event.handledChanged;
        command->fireCommandChanged(CommandEvent(command, changes));
    }

private:
    WeakRef<Command> command_;
};

Command::Command(std::string id) : NamedHandleObjectWithState(std::move(id)) {}

Command::~Command() {
    // Detaches the listener so the handler no longer notifies it once the command is destroyed.
    if (handler_ && handlerListener_) handler_->removeHandlerListener(handlerListener_);
}

void Command::define(const Definition& d) {
    // Enablement is read before the attributes change and compared after, so the event marks
    // enabled only if the answer actually differs.
    const bool wasEnabled = isEnabled();
    CommandEvent::Changes changes;
    // On a first define every flag compares against the empty state: for example, name "Copy" with
    // no description sets defined and name but not description.
    changes.defined = !defined_;
    changes.name = name_ != d.name;
    changes.description = description_ != d.description;
    changes.category = category_ != d.category;
    changes.parameters = !Util::equalsArrays(parameters_, d.parameters);
    changes.returnType = returnType_ != d.returnType;
    changes.helpContextId = helpContextId_ != d.helpContextId;
    defined_ = true;
    name_ = d.name;
    description_ = d.description;
    category_ = d.category;
    parameters_ = d.parameters;
    returnType_ = d.returnType;
    helpContextId_ = d.helpContextId;
    string_.clear();
    changes.enabled = wasEnabled != isEnabled();
    fireCommandChanged(CommandEvent(Ref<Command>(this), changes));
}

void Command::undefine() {
    const bool wasEnabled = isEnabled();
    string_.clear();
    CommandEvent::Changes changes;
    // Each flag reports what undefine removes: category only when a category was set, parameters
    // only when the list was nonempty, enabled only when the command was enabled beforehand.
    changes.defined = defined_;
    changes.name = !name_.empty();
    changes.description = description_.has_value();
    changes.category = static_cast<bool>(category_);
    changes.parameters = !parameters_.empty();
    changes.returnType = static_cast<bool>(returnType_);
    changes.enabled = wasEnabled;
    defined_ = false;
    name_.clear();
    description_.reset();
    category_ = nullptr;
    parameters_.clear();
    returnType_ = nullptr;
    // removeState here is Command's override, so each state is also removed from a handler that
    // keeps states. Disposal happens only after both have let go of the state.
    for (const std::string& id : getStateIds()) {
        Ref<State> state = getState(id);
        removeState(id);
        if (state) state->dispose();
    }
    fireCommandChanged(CommandEvent(Ref<Command>(this), changes));
}

void Command::addCommandListener(const Ref<ICommandListener>& listener) {
    if (!listener) throw NullPointerException("Cannot add a null command listener");
    addListener(listener);
}

void Command::removeCommandListener(const Ref<ICommandListener>& listener) {
    if (!listener) throw NullPointerException("Cannot remove a null command listener");
    removeListener(listener);
}

void Command::addExecutionListener(const Ref<IExecutionListener>& listener) {
    if (!listener) throw NullPointerException("Cannot add a null execution listener");
    // A listener that is already present is not added again, so each listener hears each notice
    // once.
    if (std::find(executionListeners_.begin(), executionListeners_.end(), listener) == executionListeners_.end())
        executionListeners_.push_back(listener);
}

void Command::removeExecutionListener(const Ref<IExecutionListener>& listener) {
    if (!listener) throw NullPointerException("Cannot remove a null execution listener");
    // Removing a listener that is not present does nothing.
    std::erase(executionListeners_, listener);
}

bool Command::setHandler(const Ref<IHandler>& handler) {
    // Setting the current handler again returns false and fires nothing.
    if (handler == handler_) return false;
    const bool wasHandled = isHandled(), wasEnabled = isEnabled();
    // The old handler stops reporting to this command before the new one is attached.
    if (handler_ && handlerListener_) handler_->removeHandlerListener(handlerListener_);
    handler_ = handler;
    if (handler_) {
        // One HandlerListener is created on first need and reused for every later handler.
        if (!handlerListener_) handlerListener_ = Ref<HandlerListener>(new HandlerListener(this));
        handler_->addHandlerListener(handlerListener_);
    }
    string_.clear();
    CommandEvent::Changes changes;
    changes.handled = wasHandled != isHandled();
    changes.enabled = wasEnabled != isEnabled();
    // Every real change of handler fires an event, even when both flags are false, for example
    // when one enabled handler replaces another.
    fireCommandChanged(CommandEvent(Ref<Command>(this), changes));
    return true;
}

bool Command::isHandled() const { return handler_ && handler_->isHandled(); }

bool Command::isEnabled() const {
    if (!handler_) return false;
    try {
        return handler_->isEnabled();
    } catch (const std::exception& e) {
        if (traceHandlers) {
            Tracing::printTrace("HANDLERS",
                                "Handler " + handler_->toString() + " for " + getId() + " threw unexpected exception");
            // Only toolkit exceptions get a printed stack trace; other std::exception types get
            // the trace line alone.
            if (const auto* k = dynamic_cast<const kit::kithelper::Exception*>(&e))
                kit::kithelper::utils::printStackTrace(k);
        }
        return false;  // a handler that cannot say counts as disabled
    }
}

void Command::setEnabled(const Ref<Object>& evaluationContext) {
    // Only handlers that implement IHandler2 receive the context; other handlers are left as they
    // are.
    if (auto* h = dynamic_cast<IHandler2*>(handler_.get())) h->setEnabled(evaluationContext);
}

template <typename F>
void Command::eachExecutionListener(F&& f) {
    // Because of the copy, a listener removed during a notice still hears that notice, and one
    // added during it first hears the next.
    const auto listeners = executionListeners_;  // listeners may add or remove others
    for (const auto& l : listeners) f(*l);
}

void Command::traceStep(std::string_view step, const std::string& detail) const {
    // The line reads "execute >>> step: id=<id>; detail".
    if (traceExecution)
        Tracing::printTrace("COMMANDS", "execute >>> " + std::string(step) + ": id=" + getId() + "; " + detail);
}

Ref<Object> Command::runHandler(IHandler& handler, const ExecutionEvent& event) {
    try {
        // Only an ExecutionException is reported as a failure and rethrown; any other exception
        // type leaves without a listener notice.
        Ref<Object> value = handler.execute(event);
        traceStep("success", "returnValue=" + (value ? value->toString() : std::string("null")));
        eachExecutionListener([&](IExecutionListener& l) { l.executionSucceeded(getId(), value); });
        return value;
    } catch (const ExecutionException& e) {
        traceStep("failure", "exception=" + e.toString());
        eachExecutionListener([&](IExecutionListener& l) { l.executionFailed(getId(), e); });
        throw;
    }
}

Ref<Object> Command::execute(const ExecutionEvent& event) {
    const auto alive = keepAlive(this);  // listeners and the handler may drop the last other reference
    traceStep("starting", "event=" + event.toString());
    eachExecutionListener([&](IExecutionListener& l) { l.executionStarting(getId(), event); });
    // Taken into a local before the check, so a setHandler call made by a listener cannot change
    // which handler runs.
    const Ref<IHandler> handler = handler_;
    if (handler && handler->isHandled()) return runHandler(*handler, event);
    // A missing handler and a handler that reports itself unhandled both end here.
    NotHandledException e("There is no handler to execute. " + getId());
    traceStep("not handled", "exception=" + e.toString());
    eachExecutionListener([&](IExecutionListener& l) { l.notHandled(getId(), e); });
    throw e;
}

Ref<Object> Command::executeChecked(const ExecutionEvent& event) {
    const auto alive = keepAlive(this);  // listeners and the handler may drop the last other reference
    traceStep("starting", "event=" + event.toString());
    eachExecutionListener([&](IExecutionListener& l) { l.executionStarting(getId(), event); });
    if (!defined_) {
        NotDefinedException e("Trying to execute a command that is not defined. " + getId());
        traceStep("not defined", "exception=" + e.toString());
        eachExecutionListener([&](IExecutionListener& l) {
            // notDefined reaches only listeners that also implement IExecutionListenerWithChecks;
            // the others heard executionStarting and hear nothing more.
            if (auto* checks = dynamic_cast<IExecutionListenerWithChecks*>(&l)) checks->notDefined(getId(), e);
        });
        throw e;
    }
    const Ref<IHandler> handler = handler_;
    if (handler && handler->isHandled()) {
        // The context goes to the handler first, so an IHandler2 can update its enablement before
        // isEnabled asks.
        setEnabled(event.getApplicationContext());
        if (!isEnabled()) {
            NotEnabledException e("Trying to execute the disabled command " + getId());
            traceStep("not enabled", "exception=" + e.toString());
            eachExecutionListener([&](IExecutionListener& l) {
                if (auto* checks = dynamic_cast<IExecutionListenerWithChecks*>(&l)) checks->notEnabled(getId(), e);
            });
            throw e;
        }
        return runHandler(*handler, event);
    }
    NotHandledException e("There is no handler to execute for command " + getId());
    traceStep("not handled", "exception=" + e.toString());
    eachExecutionListener([&](IExecutionListener& l) { l.notHandled(getId(), e); });
    throw e;
}

Ref<IParameter> Command::getParameter(const std::string& parameterId) const {
    if (!defined_) throw NotDefinedException("Cannot get a parameter from an undefined command. " + getId());
    // Null entries are skipped and the first parameter with a matching id wins; an unknown id
    // gives null.
    for (const auto& p : parameters_)
        if (p && p->getId() == parameterId) return p;
    return nullptr;
}

std::vector<Ref<IParameter>> Command::getParameters() const {
    if (!defined_) throw NotDefinedException("Cannot get the parameters from an undefined command. " + getId());
    return parameters_;
}

Ref<ParameterType> Command::getParameterType(const std::string& parameterId) const {
    Ref<IParameter> p = getParameter(parameterId);
    // A dynamic_cast of a null pointer yields null, so unknown ids and untyped parameters both
    // give null.
    if (auto* typed = dynamic_cast<ITypedParameter*>(p.get())) return typed->getParameterType();
    return nullptr;
}

Ref<Category> Command::getCategory() const {
    if (!defined_) throw NotDefinedException("Cannot get the category from an undefined command. " + getId());
    return category_;
}

Ref<ParameterType> Command::getReturnType() const {
    if (!defined_) throw NotDefinedException("Cannot get the return type of an undefined command. " + getId());
    return returnType_;
}

void Command::addState(const std::string& stateId, const Ref<State>& state) {
    NamedHandleObjectWithState::addState(stateId, state);
    // The state is added to the command first, then mirrored to a handler that keeps states.
    if (auto* h = dynamic_cast<common::IObjectWithState*>(handler_.get())) h->addState(stateId, state);
}

void Command::removeState(const std::string& stateId) {
    // Removal runs in the reverse order: the handler first, then the command.
    if (auto* h = dynamic_cast<common::IObjectWithState*>(handler_.get())) h->removeState(stateId);
    NamedHandleObjectWithState::removeState(stateId);
}

int Command::opCmp(const Object* other) const {
    const auto* o = dynamic_cast<const Command*>(other);
    if (!o) return NamedHandleObjectWithState::opCmp(other);
    // The first field that differs decides, in this order; when all are equal, the parameter
    // comparison gives the result.
    if (int c = Util::compareObjects(category_.get(), o->category_.get())) return c;
    if (int c = Util::compareBooleans(defined_, o->defined_)) return c;
    if (int c = Util::compareTexts(description_, o->description_)) return c;
    if (int c = Util::compareObjects(handler_.get(), o->handler_.get())) return c;
    if (int c = Util::compareTexts(getId(), o->getId())) return c;
    if (int c = Util::compareTexts(name_, o->name_)) return c;
    return Util::compareArrays(parameters_, o->parameters_);
}

std::string Command::toString() const {
    if (string_.empty()) {
        // Appended piece by piece: GCC 12 at -O2 and above warns falsely
        // (-Wrestrict) about chains of std::string operator+ here.
        std::string parameters;
        // Example: one parameter p1 followed by a null entry gives "{<p1 text>}{null}".
        for (const auto& p : parameters_) parameters.append("{").append(p ? p->toString() : "null").append("}");
        std::string text = "Command(";
        text.append(getId()).append(",").append(name_).append(",\n\t\t").append(orEmpty(description_));
        text.append(",\n\t\t").append(category_ ? category_->toString() : "");
        text.append(",\n\t\t").append(handler_ ? handler_->toString() : "");
        text.append(",\n\t\t").append(parameters).append(",").append(returnType_ ? returnType_->toString() : "");
        text.append(",").append(defined_ ? "true" : "false").append(")");
        string_ = std::move(text);
    }
    return string_;
}

void Command::fireCommandChanged(const CommandEvent& event) {
    const auto alive = keepAlive(this);  // listeners may drop the last other reference
    const auto listeners = getListeners();  // a snapshot: listeners may change the list
    for (const auto& l : *listeners) {
        // Each listener runs in its own notice, so a listener that throws is stopped there and the
        // loop goes on to the next.
        auto notice = kit::kithelper::make<CommandChangedNotice>(static_cast<ICommandListener*>(l.get()), event);
        kitx::core::runtime::SafeRunner::run(notice.get());
    }
}

}  // namespace kitx::core::commands
