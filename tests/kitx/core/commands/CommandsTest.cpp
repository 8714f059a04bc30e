// Handle objects, commands and their execution, parameterized commands and
// the command manager.
#include <gtest/gtest.h>

#include "CommandTestSupport.h"
#include "kit/kithelper/exceptions.h"
#include "kitx/core/commands/contexts/Context.h"
#include "kitx/core/internal/commands/util/Tracing.h"
#include "support/ExceptionMessages.h"

using namespace commands_test;
using common::NotDefinedException;
using common::State;
using kit::kithelper::IllegalArgumentException;
using kit::kithelper::NullPointerException;
using kit_test::messageOf;

namespace {

// Each test gets a fresh manager. "file.save" is taken from that manager and stays undefined until
// a test defines it. The log listens from construction on, so every execution path ends up in
// log->lines.
struct CommandsTest : ::testing::Test {
    Ref<CommandManager> manager = make<CommandManager>();
    Ref<Command> save = manager->getCommand("file.save");
    Ref<TestHandler> handler = make<TestHandler>();
    Ref<ExecutionLog> log = make<ExecutionLog>();
    CommandsTest() { save->addExecutionListener(log); }
};

// This counts dispose calls, so a test can check that undefining disposes each state exactly once.
class DisposeCounter : public State {
public:
    void dispose() override { ++disposed; }
    int disposed = 0;
};

// This records each old value a state reports, unboxed to text.
class Recorder : public common::IStateListener {
public:
    void handleStateChange(State&, const Ref<Object>& old) override {
        olds.push_back(kit::kithelper::utils::unboxString(old));
    }
    std::vector<std::string> olds;
};

}  // namespace

// The result "done a.txt" is the handler's format applied to the event's "file" parameter. The
// listener hears the start before the outcome.
TEST_F(CommandsTest, AHandledCommandExecutesAndListenersSeeEachStep) {
    save->define(defined("Save"));
    save->setHandler(handler);
    auto event = ExecutionEvent(save, {{"file", "a.txt"}}, nullptr, nullptr);
    EXPECT_EQ(kit::kithelper::utils::unboxString(save->executeChecked(event)), "done a.txt");
    EXPECT_EQ(log->lines, (std::vector<std::string>{"starting file.save", "succeeded file.save: done a.txt"}));

    // With fail set, the handler's ExecutionException passes out of execute, and the log shows it
    // as a failure that carries the handler's message.
    handler->fail = true;
    log->lines.clear();
    EXPECT_THROW(save->execute(event), ExecutionException);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"starting file.save", "failed file.save: handler failed"}));
}

TEST_F(CommandsTest, RefusedExecutionsRaiseTheirOwnExceptionAfterTellingListeners) {
    ExecutionEvent event;
    // Undefined: refused before the handler is looked at.
    save->setHandler(handler);
    // The handler is set but the command is undefined: definition is checked first, and runs
    // staying 0 shows the handler never ran.
    EXPECT_THROW(save->executeChecked(event), NotDefinedException);
    EXPECT_EQ(log->lines.back(), "notDefined file.save: Trying to execute a command that is not defined. file.save");
    EXPECT_EQ(handler->runs, 0);

    save->define(defined("Save"));
    handler->enabled = false;
    // Once the command is defined, a disabled handler gives NotEnabledException, with the command
    // id at the end of the message.
    EXPECT_THROW(save->executeChecked(event), NotEnabledException);
    EXPECT_EQ(log->lines.back(), "notEnabled file.save: Trying to execute the disabled command file.save");

    // A handler that cannot tell counts as disabled.
    handler->enabled = true;
    // A raising isEnabled makes isEnabled() on the command answer false, and the executeChecked
    // that follows refuses with NotEnabledException.
    handler->enablementRaises = true;
    EXPECT_FALSE(save->isEnabled());
    EXPECT_THROW(save->executeChecked(event), NotEnabledException);

    // A handler that is set but not handled gives the message "for command", while no handler at
    // all gives the shorter message seen after setHandler(nullptr).
    handler->handled = false;
    EXPECT_THROW(save->executeChecked(event), NotHandledException);
    EXPECT_EQ(log->lines.back(), "notHandled file.save: There is no handler to execute for command file.save");
    save->setHandler(nullptr);
    EXPECT_THROW(save->execute(event), NotHandledException);
    EXPECT_EQ(log->lines.back(), "notHandled file.save: There is no handler to execute. file.save");
    // For execute() the listeners still hear "starting" before the refusal is reported.
    EXPECT_EQ(log->lines[log->lines.size() - 2], "starting file.save");
    EXPECT_EQ(handler->runs, 0);
}

// The event's application context is handed to the handler's setEnabled; the check compares
// pointers, so it must be the same object.
TEST_F(CommandsTest, TheApplicationContextReachesTheHandlerBeforeEnablement) {
    save->define(defined("Save"));
    save->setHandler(handler);
    auto context = kit::kithelper::utils::boxString("context");
    save->executeChecked(ExecutionEvent(save, {}, nullptr, context));
    EXPECT_EQ(handler->lastContext.get(), context.get());
}

// The first listener raises on every change. Its failure is printed to stderr, and the second
// listener is still told.
TEST_F(CommandsTest, ChangesReachEveryListenerOnceEvenWhenOneRaises) {
    auto first = make<CommandLog>(), second = make<CommandLog>();
    first->raise = true;
    save->addCommandListener(first);
    save->addCommandListener(second);
    testing::internal::CaptureStderr();
    save->setHandler(handler);  // handled and enabled both change
    EXPECT_NE(testing::internal::GetCapturedStderr().find("listener failed"), std::string::npos)
        << "the failure is printed";
    ASSERT_EQ(second->events.size(), 1u);
    // Setting a handler that is both handled and enabled reports both bits in a single event.
    EXPECT_EQ(second->events[0], CommandEvent::CHANGED_HANDLED | CommandEvent::CHANGED_ENABLED);
    handler->change(true, false);
    EXPECT_EQ(second->events.back(), CommandEvent::CHANGED_ENABLED);
    // The raising listener recorded each event before it raised, so both listeners have the same
    // count.
    EXPECT_EQ(first->events.size(), second->events.size());
    EXPECT_THROW(save->addCommandListener(nullptr), NullPointerException);

    // A listener that cancels is not a failure worth printing; the others still hear.
    first->raise = false;
    // A cancellation from a listener prints nothing, and the other listener still receives the
    // event.
    first->cancel = true;
    testing::internal::CaptureStderr();
    const size_t heard = second->events.size();
    handler->change(true, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(second->events.size(), heard + 1);
    EXPECT_EQ(second->events.back(), CommandEvent::CHANGED_ENABLED);
    first->cancel = false;

    // Undefining reports the attributes that were set, and removes and
    // disposes of every state.
    save->define(defined("Save"));
    // The state is added only so that undefine can be checked to remove it and dispose of it.
    auto state = make<DisposeCounter>();
    save->addState("toggle", state);
    second->events.clear();
    save->undefine();
    ASSERT_EQ(second->events.size(), 1u);
    // Undefining sends one event that joins the defined, name and enabled bits.
    EXPECT_EQ(second->events[0],
              CommandEvent::CHANGED_DEFINED | CommandEvent::CHANGED_NAME | CommandEvent::CHANGED_ENABLED);
    EXPECT_TRUE(save->getStateIds().empty());
    EXPECT_EQ(state->disposed, 1);
}

// Equality goes by class and id: a Context with the same id is not equal to the command, while a
// Command with another name is equal and hashes the same.
TEST_F(CommandsTest, HandleObjectsCompareByClassAndIdentifier) {
    auto context = make<kitx::core::commands::contexts::Context>("file.save");
    EXPECT_FALSE(save->opEquals(context.get()));
    auto other = make<Command>("file.save");
    other->define(defined("Other name"));
    EXPECT_TRUE(save->opEquals(other.get()));
    EXPECT_EQ(save->toHash(), other->toHash());
    const kitx::core::commands::common::IIdentifiable& byId = *context;
    EXPECT_EQ(byId.getId(), "file.save");
    // The hash is the hash of the class name times 89, plus the hash of the id.
    EXPECT_EQ(save->toHash(),
              kit::kithelper::utils::getHashCode("kitx.core.commands.common.HandleObject.HandleObject") * 89 +
                  kit::kithelper::utils::getHashCode("file.save"));
    // An undefined command prints its id and empty fields, with false at the end.
    EXPECT_EQ(save->toString(), "Command(file.save,,\n\t\t,\n\t\t,\n\t\t,\n\t\t,,false)");
    EXPECT_EQ(messageOf<NotDefinedException>([&] { save->getName(); }),
              "Cannot get the name from an undefined object. file.save");
    EXPECT_EQ(messageOf<NotDefinedException>([&] { save->getDescription(); }),
              "Cannot get a description from an undefined object. file.save");
    // A name change and a description change set the same bit.
    auto changed = [&](bool name, bool description) {
        // This helper builds a context event whose name and description flags come from the
        // arguments.
        return kitx::core::commands::contexts::ContextEvent(context, false, name, description, false);
    };
    // Both flags map to the value 2, so a description change also answers true to isNameChanged.
    EXPECT_EQ(changed(true, false).getChangedValues(), 2);
    EXPECT_EQ(changed(false, true).getChangedValues(), 2);
    EXPECT_TRUE(changed(false, true).isNameChanged());
    // An event with no context is rejected with NullPointerException.
    EXPECT_THROW(kitx::core::commands::contexts::ContextEvent(nullptr, true, false, false, false),
                 NullPointerException);
}

TEST_F(CommandsTest, StatesNameTheCommandAndTellTheirListeners) {
    save->define(defined("Save"));
    auto name = make<State>();
    // The NAME state has no value yet, so the defined name "Save" stays in force.
    save->addState(common::NamedHandleObjectWithState::NAME, name);
    EXPECT_EQ(save->getName(), "Save");  // a null value does not replace it
    auto recorder = make<Recorder>();
    name->addListener(recorder);
    name->setValue(kit::kithelper::utils::boxString("Save All"));
    // The second call passes an equal value, so the recorder still holds only one old value: ""
    // from the state's empty start.
    name->setValue(kit::kithelper::utils::boxString("Save All"));  // equal: nobody hears it
    EXPECT_EQ(recorder->olds, (std::vector<std::string>{""}));
    EXPECT_EQ(kit::kithelper::utils::unboxString(name->getValue()), "Save All");
    EXPECT_EQ(save->getName(), "Save All") << "a state with a value names the command";
    name->setValue(kit::kithelper::utils::boxString("Save Every"));
    // Each change records the value it replaced, so after "Save Every" the list reads "", then
    // "Save All".
    EXPECT_EQ(recorder->olds, (std::vector<std::string>{"", "Save All"}));
    auto description = make<State>();
    description->setValue(kit::kithelper::utils::boxString("Writes it"));
    // The DESCRIPTION state already holds a value when it is added, so it overrides the
    // description at once.
    save->addState(common::NamedHandleObjectWithState::DESCRIPTION, description);
    EXPECT_EQ(save->getDescription(), "Writes it");
    save->removeState(common::NamedHandleObjectWithState::DESCRIPTION);
    save->removeState(common::NamedHandleObjectWithState::NAME);
    EXPECT_TRUE(save->getStateIds().empty());
    EXPECT_THROW(save->addState("x", nullptr), NullPointerException);
}

// The command declares file and mode; stray is not among its parameters.
TEST_F(CommandsTest, ParameterizedCommandsOrderNameAndCompareTheirValues) {
    auto file = make<TestParameter>("file", "File", std::map<std::string, std::string>{{"a.txt", "/tmp/a.txt"}});
    auto mode = make<TestParameter>("mode", "Mode", std::map<std::string, std::string>{{"Fast", "fast"}});
    auto stray = make<TestParameter>("stray", "Stray", std::map<std::string, std::string>{});
    auto open = manager->getCommand("file.open");
    open->define(defined("Open", {file, mode}));

    auto pc = make<ParameterizedCommand>(
        open,
        std::vector<Ref<Parameterization>>{make<Parameterization>(mode, "fast"), make<Parameterization>(stray, "x"),
                                           make<Parameterization>(file, "/tmp/a.txt")});
    // Command order; the stray one leaves a null place at the end.
    ASSERT_EQ(pc->getParameterizations().size(), 3u);
    // The parameterizations are put in the command's order, file then mode, whatever order they
    // were given in. The one for stray takes no place, which leaves a null at the end.
    EXPECT_EQ(pc->getParameterizations()[0]->getParameter()->getId(), "file");
    EXPECT_EQ(pc->getParameterizations()[1]->getParameter()->getId(), "mode");
    EXPECT_FALSE(pc->getParameterizations()[2]);
    // The name shows the parameter's name and the display key whose value matches: "/tmp/a.txt" is
    // shown as "a.txt".
    EXPECT_EQ(pc->getName(), "Open (File: a.txt, Mode: Fast)");
    EXPECT_EQ(pc->toString(), "ParameterizedCommand(" + open->toString() +
                                  ",[Parameterization(file,/tmp/a.txt), Parameterization(mode,fast), null])");

    auto one = make<ParameterizedCommand>(open, std::vector{make<Parameterization>(file, "/tmp/a.txt")});
    EXPECT_EQ(one->getName(), "Open (File: a.txt)");
    // When the value provider raises, the display text is left empty: "File: ".
    file->valuesRaise = true;
    EXPECT_EQ(make<ParameterizedCommand>(open, std::vector{make<Parameterization>(file, "/tmp/a.txt")})->getName(),
              "Open (File: )");

    auto again = make<ParameterizedCommand>(open, std::vector{make<Parameterization>(file, "/tmp/a.txt")});
    // Commands built separately with equal values compare equal and hash the same; a different
    // value makes them unequal.
    EXPECT_TRUE(one->opEquals(again.get()));
    EXPECT_EQ(one->toHash(), again->toHash());
    EXPECT_FALSE(one->opEquals(make<ParameterizedCommand>(open, std::vector{make<Parameterization>(file, "b")}).get()));
    // Undefined commands sort first.
    EXPECT_LT(make<ParameterizedCommand>(save, std::vector<Ref<Parameterization>>{})->opCmp(one.get()), 0);
    // A parameterization without a parameter is rejected with NullPointerException.
    EXPECT_THROW(make<Parameterization>(nullptr, "x"), NullPointerException);
}

TEST_F(CommandsTest, ValueMapsAndCombinations) {
    // The file parameter is optional, and its values are "A" to "1" and "B" to "2".
    auto file = make<TestParameter>("file", "File", std::map<std::string, std::string>{{"A", "1"}, {"B", "2"}}, true);
    auto open = manager->getCommand("file.open");
    open->define(defined("Open", {file}));
    // The Integer 1 matches the value "1", so the name shows its key "A".
    auto pc = ParameterizedCommand::fromValueMap(open, {{"file", make<kit::kithelper::Integer>(1)}});
    ASSERT_TRUE(pc);
    EXPECT_EQ(pc->getName(), "Open (File: A)");
    // A text value is taken as its own text.
    pc = ParameterizedCommand::fromValueMap(open, {{"file", kit::kithelper::utils::boxString("2")}});
    ASSERT_TRUE(pc);
    EXPECT_EQ(*pc->getParameterizations()[0]->getValue(), "2");
    EXPECT_EQ(pc->getName(), "Open (File: B)");
    // An unknown parameter id gives no command, and so does a command that is not defined.
    EXPECT_FALSE(ParameterizedCommand::fromValueMap(open, {{"nope", nullptr}}));
    EXPECT_FALSE(ParameterizedCommand::fromValueMap(save, {{"file", nullptr}}));  // undefined

    // Being optional, file gives three choices: none first, then "1" and "2" in the map's key
    // order, A before B.
    auto combos = ParameterizedCommand::combineParameterValues(0, {file});
    ASSERT_EQ(combos.size(), 3u);
    EXPECT_FALSE(combos[0][0]);
    EXPECT_EQ(*combos[1][0]->getValue(), "1");
    EXPECT_EQ(*combos[2][0]->getValue(), "2");

    auto mode = make<TestParameter>("mode", "Mode", std::map<std::string, std::string>{{"Fast", "fast"}});
    // File gives 3 choices and mode gives 1 (mode is not optional), so there are 3 × 1 = 3 lists,
    // each with a place for both parameters.
    auto two = ParameterizedCommand::combineParameterValues(0, {file, mode});
    EXPECT_EQ(two.size(), 3u);  // three choices of file, one of mode
    for (const auto& list : two) EXPECT_EQ(list.size(), 2u);
}

// Two parameters with several values each: every suffix of the later
// parameters in its order, and for each every choice of the first in its
// order (none first when it is optional).
TEST_F(CommandsTest, CombinationsOfTwoParametersComeInTheirOrder) {
    auto file = make<TestParameter>("file", "File", std::map<std::string, std::string>{{"A", "1"}, {"B", "2"}}, true);
    auto describe = [](const std::vector<std::vector<Ref<Parameterization>>>& lists) {
        std::vector<std::string> out;
        for (const auto& list : lists) {
            std::string text;
            for (const auto& p : list) text += (text.empty() ? "" : ",") + (p ? *p->getValue() : std::string("-"));
            out.push_back(text);
        }
        return out;
    };
    auto mode = make<TestParameter>("mode", "Mode", std::map<std::string, std::string>{{"Fast", "f"}, {"Slow", "s"}});
    // With 3 file choices and 2 mode choices there are 6 lists. The first parameter's choices
    // cycle fastest, and mode, which is not optional, never shows "-".
    EXPECT_EQ(describe(ParameterizedCommand::combineParameterValues(0, {file, mode})),
              (std::vector<std::string>{"-,f", "1,f", "2,f", "-,s", "1,s", "2,s"}));
    EXPECT_EQ(describe(ParameterizedCommand::combineParameterValues(0, {mode, file})),
              (std::vector<std::string>{"f,-", "s,-", "f,1", "s,1", "f,2", "s,2"}));
}

TEST_F(CommandsTest, ConvertedParametersNeedACommandATypeAndAConverter) {
    // The converter raises on empty text and otherwise parses the text into an Integer.
    class IntConverter : public AbstractParameterValueConverter {
    public:
        Ref<Object> convertToObject(const std::string& text) const override {
            if (text.empty()) throw ParameterValueConversionException("empty");
            return make<kit::kithelper::Integer>(kit::kithelper::Integer::parse(text));
        }
        std::string convertToString(const Ref<Object>& value) const override { return value->toString(); }
    };
    auto count = make<TestParameter>("count", "Count", std::map<std::string, std::string>{});
    auto open = manager->getCommand("file.open");
    open->define(defined("Open", {count}));

    // An event with no command cannot convert anything.
    EXPECT_EQ(messageOf<ExecutionException>([] { ExecutionEvent().getConvertedParameter("count"); }),
              "No command is associated with this execution event");
    // The command is defined, but the parameter has no type yet, so the conversion raises
    // ExecutionException.
    EXPECT_THROW(ExecutionEvent(open, {{"count", "3"}}, nullptr, nullptr).getConvertedParameter("count"),
                 ExecutionException);  // no type
    count->type = manager->getParameterType("int");
    // The type is defined for ValueWrapper with the converter, so "3" becomes an Integer that
    // prints as "3".
    count->type->define<kit::kithelper::ValueWrapper>(make<IntConverter>());
    auto value = ExecutionEvent(open, {{"count", "3"}}, nullptr, nullptr).getConvertedParameter("count");
    EXPECT_EQ(value->toString(), "3");
    // A value whose base class is the type's is compatible.
    EXPECT_TRUE(count->type->isCompatible(value.get()));
    EXPECT_FALSE(count->type->isCompatible(open.get()));
    try {
        // With no "count" entry the conversion fails, and the ExecutionException carries the
        // converter's exception as its cause.
        ExecutionEvent(open, {}, nullptr, nullptr).getConvertedParameter("count");
        ADD_FAILURE();
    } catch (const ExecutionException& e) {
        EXPECT_EQ(e.msg, "The parameter string could not be converted to an object");
        EXPECT_TRUE(dynamic_cast<ParameterValueConversionException*>(e.getCause().get()));
    }
    // Asking an undefined type about compatibility raises NotDefinedException.
    EXPECT_THROW(manager->getParameterType("undefined")->isCompatible(value.get()), NotDefinedException);
}

TEST(CommandManager, RegistersOnceAndReportsDefinitions) {
    class ManagerLog : public ICommandManagerListener {
    public:
        void commandManagerChanged(const CommandManagerEvent& e) override {
            lines.push_back(e.getCommandId().value_or("-") + (e.isCommandDefined() ? " defined" : " undefined"));
        }
        std::vector<std::string> lines;
    };
    auto manager = make<CommandManager>();
    auto a = manager->getCommand("a");
    // Asking for the same id again returns the same object, and an empty id is rejected.
    EXPECT_EQ(manager->getCommand("a").get(), a.get());
    EXPECT_THROW(manager->getCommand(""), IllegalArgumentException);

    a->define(defined("A"));  // no listeners: nothing to tell
    EXPECT_EQ(manager->getDefinedCommandIds(), std::vector<std::string>{"a"});
    auto log = make<ManagerLog>();
    manager->addCommandManagerListener(log);
    a->undefine();
    a->define(defined("A"));
    a->define(defined("A again"));  // already defined: the defined set does not change
    // Only the undefine and the first redefine are reported. The listener was added after the
    // first define, and redefining a defined command does not change the defined set.
    EXPECT_EQ(log->lines, (std::vector<std::string>{"a undefined", "a defined"}));

    // Categories (bit 1) and parameter types (bit 4) join and leave their own sets.
    class Bits : public ICommandManagerListener {
    public:
        void commandManagerChanged(const CommandManagerEvent& e) override {
            // The flags are packed as 1, 2 and 4 so they can be compared with the manager event's
            // constants.
            seen.push_back((e.isCategoryDefined() ? 1 : 0) | (e.isCommandDefined() ? 2 : 0) |
                           (e.isParameterTypeDefined() ? 4 : 0));
            ids.push_back(e.getCategoryId().value_or("") + "/" + e.getParameterTypeId().value_or(""));
        }
        std::vector<int> seen;
        std::vector<std::string> ids;
    };
    auto bits = make<Bits>();
    manager->addCommandManagerListener(bits);
    auto category = manager->getCategory("cat");
    EXPECT_EQ(manager->getCategory("cat").get(), category.get());
    category->define("Files", std::nullopt);
    EXPECT_EQ(manager->getDefinedCategoryIds(), std::vector<std::string>{"cat"});
    category->undefine();
    EXPECT_TRUE(manager->getDefinedCategoryIds().empty());
    manager->getParameterType("int")->define<kit::kithelper::ValueWrapper>(nullptr);
    EXPECT_EQ(manager->getDefinedParameterTypeIds(), std::vector<std::string>{"int"});
    manager->getParameterType("int")->undefine();
    // Defining the category gives its bit and undefining it gives 0; the parameter type goes the
    // same way with bit 4. The command bit stays clear in all four events.
    EXPECT_EQ(bits->seen, (std::vector<int>{CommandManagerEvent::CHANGED_CATEGORY_DEFINED, 0,
                                            CommandManagerEvent::CHANGED_PARAMETER_TYPE_DEFINED, 0}));
    // Each event carries its category id or its parameter type id, never both.
    EXPECT_EQ(bits->ids, (std::vector<std::string>{"cat/", "cat/", "/int", "/int"}));
    manager->removeCommandManagerListener(bits);

    auto relayed = make<ExecutionLog>();
    manager->addExecutionListener(relayed);
    // The manager's listener relays the executions of every command, including those made after it
    // was added.
    auto b = manager->getCommand("b");  // made after the relay: it relays too
    // a is defined but has no handler, so it reports notHandled; b was never defined, so it
    // reports notDefined.
    EXPECT_THROW(a->execute(ExecutionEvent()), NotHandledException);
    EXPECT_THROW(b->executeChecked(ExecutionEvent()), NotDefinedException);
    EXPECT_EQ(relayed->lines,
              (std::vector<std::string>{"starting a", "notHandled a: There is no handler to execute. a", "starting b",
                                        "notDefined b: Trying to execute a command that is not defined. b"}));
    // A manager event needs a manager. It also needs a command id when it says a command's
    // definition changed.
    EXPECT_THROW(CommandManagerEvent(nullptr, std::nullopt, false, false, std::nullopt, false, false),
                 NullPointerException);
    EXPECT_THROW(CommandManagerEvent(manager.get(), std::nullopt, false, true, std::nullopt, false, false),
                 NullPointerException);
}

TEST_F(CommandsTest, TraceSwitchesWriteEachStep) {
    kit::kithelper::StringPrinter lines;
    using kitx::core::internal::commands::util::Tracing;
    // The printer and both switches are shared across tests, so they are reset before any
    // assertion can end the test early.
    Tracing::setPrinter(&lines);
    Command::traceExecution = true;
    Command::traceHandlers = true;
    save->define(defined("Save"));
    save->setHandler(handler);
    handler->enablementRaises = true;
    EXPECT_THROW(save->executeChecked(ExecutionEvent()), NotEnabledException);
    Command::traceExecution = false;
    Command::traceHandlers = false;
    Tracing::setPrinter(nullptr);
    ASSERT_GE(lines.lines.size(), 3u);
    // The first line is the start of the execution, followed by a handler line, and the last line
    // is the refusal that carries the NotEnabledException message.
    EXPECT_EQ(lines.lines[0].rfind("COMMANDS >>> execute >>> starting: id=file.save; event=ExecutionEvent(", 0), 0u);
    EXPECT_EQ(lines.lines[1].rfind("HANDLERS >>> Handler ", 0), 0u);
    EXPECT_EQ(lines.lines.back(),
              "COMMANDS >>> execute >>> not enabled: id=file.save; exception=Trying to execute the disabled command "
              "file.save");
}
