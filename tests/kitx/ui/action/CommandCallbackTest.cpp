// The external action callback over a binding manager and a command manager.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "kitx/core/commands/ExecutionException.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/core/runtime/IStatus.h"
#include "ActionTestSupport.h"
#include "kit/widgets/Event.h"
#include "kitx/ui/action/CommandCallback.h"
#include "kitx/ui/bindings/keys/KeySequence.h"
#include "kitx/ui/bindings/keys/KeyStroke.h"
#include "kitx/ui/util/Policy.h"
#include "kitx/ui/util/PropertyChangeEvent.h"

namespace kitx::ui::action {
namespace {

using kit::kithelper::make;
using kitx::core::commands::Command;
using kitx::core::commands::CommandManager;
using kitx::core::commands::Parameterization;
using kitx::core::commands::ParameterizedCommand;
using kitx::ui::bindings::Binding;
using kitx::ui::bindings::BindingManager;
using kitx::ui::bindings::KeyBinding;
using kitx::ui::bindings::keys::KeySequence;
using kitx::ui::bindings::keys::KeyStroke;

// Logger installed through Policy by the fixture, so reports of undefined commands can be counted
// and read by message.
struct Logged final : kitx::ui::util::ILogger {
    std::vector<std::string> messages;
    void log(const kitx::core::runtime::IStatus& status) override { messages.push_back(status.getMessage()); }
};

// Keeps only the property name of each event.
struct Texts final : kitx::ui::util::IPropertyChangeListener {
    std::vector<std::string> heard;
    void propertyChange(const kitx::ui::util::PropertyChangeEvent& e) override { heard.push_back(e.getProperty()); }
};

// Turns each execution callback into "kind id", so the order and set of calls that reached the
// command manager compare as one vector; "starting" also notes whether the event had a trigger.
struct Executions final : kitx::core::commands::IExecutionListenerWithChecks {
    std::vector<std::string> heard;
    void notHandled(const std::string& id, const kitx::core::commands::NotHandledException&) override {
        heard.push_back("notHandled " + id);
    }
    void executionFailed(const std::string& id, const kitx::core::commands::ExecutionException&) override {
        heard.push_back("failed " + id);
    }
    void executionSucceeded(const std::string& id, const Ref<Object>&) override { heard.push_back("succeeded " + id); }
    void executionStarting(const std::string& id, const kitx::core::commands::ExecutionEvent& e) override {
        heard.push_back("starting " + id + (e.getTrigger() ? " with its event" : ""));
    }
    void notDefined(const std::string& id, const kitx::core::commands::NotDefinedException&) override {
        heard.push_back("notDefined " + id);
    }
    void notEnabled(const std::string& id, const kitx::core::commands::NotEnabledException&) override {
        heard.push_back("notEnabled " + id);
    }
};

// Checker that answers "inactive" for every id, used to see when the callback consults it.
struct Inactive final : ExternalActionManager::IActiveChecker {
    bool isActive(std::string_view) override { return false; }
};
// Applies only to actions whose text is "Save", so actions with that same text can separate the
// definition-id condition from this one.
struct OnlyNamed final : ExternalActionManager::IExecuteApplicable {
    bool isApplicable(IAction* action) override { return action->getText() == "Save"; }
};

// Each test gets fresh command, context and binding managers.
struct CommandCallbackTest : ::testing::Test {
    Ref<CommandManager> commands = make<CommandManager>();
    Ref<kitx::core::commands::contexts::ContextManager> contexts =
        make<kitx::core::commands::contexts::ContextManager>();
    Ref<BindingManager> bindings = BindingManager::create(contexts, commands);
    Ref<Logged> log = make<Logged>();
    // The current Policy log is saved when the fixture is made and restored in the destructor, so
    // this test's logger does not stay installed for later tests.
    Ref<kitx::ui::util::ILogger> previousLog = kitx::ui::util::Policy::getLog();

    // Defines and activates the "window" context, defines the "default" scheme and makes it
    // active, and defines "save" and "cut", so that every binding made by bind() is in the active
    // scheme and context.
    CommandCallbackTest() {
        kitx::ui::util::Policy::setLog(log);
        contexts->getContext("window")->define("Window", std::nullopt, std::nullopt);
        contexts->addActiveContext("window");
        bindings->getScheme("default")->define("Default", std::nullopt, std::nullopt);
        bindings->setActiveScheme(bindings->getScheme("default"));
        for (const char* id : {"save", "cut"}) {
            Command::Definition d;
            d.name = id;
            commands->getCommand(id)->define(d);
        }
    }
    ~CommandCallbackTest() override { kitx::ui::util::Policy::setLog(previousLog); }

    // Makes a key binding without parameters for the command with this id; the keys may hold
    // several strokes separated by a space, as in "CTRL+X CTRL+C".
    Ref<Binding> bind(const char* keys, const char* id) {
        auto command = make<ParameterizedCommand>(commands->getCommand(id), std::vector<Ref<Parameterization>>{});
        return make<KeyBinding>(KeySequence::parse(keys), command,
                                Binding::Where{.schemeId = "default", .contextId = "window"});
    }
    // Combines one stroke into the int form the callback compares, its modifier bits ORed with its
    // key; for example, "CTRL+S" gives CTRL's bit together with S.
    static int accelerator(const char* stroke) {
        auto parsed = KeyStroke::parse(stroke);
        return parsed->getModifiers() | parsed->getKey();
    }
};

TEST_F(CommandCallbackTest, AnswersKeyQuestionsFromTheActiveBindings) {
    bindings->setBindings({bind("CTRL+S", "save"), bind("CTRL+X CTRL+C", "cut")});
    auto callback = make<CommandCallback>(bindings, commands);
    // A single-stroke binding yields both an accelerator int and a formatted text.
    ASSERT_TRUE(callback->getAccelerator("save"));
    EXPECT_EQ(callback->getAccelerator("save")->intValue(), accelerator("CTRL+S"));
    EXPECT_EQ(callback->getAcceleratorText("save"), KeySequence::parse("CTRL+S")->format());
    // A two-stroke binding yields only text, and an unbound id yields neither.
    EXPECT_EQ(callback->getAccelerator("cut"), nullptr) << "two strokes have no accelerator";
    EXPECT_TRUE(callback->getAcceleratorText("cut").has_value());
    EXPECT_EQ(callback->getAccelerator("unbound"), nullptr);
    EXPECT_EQ(callback->getAcceleratorText("unbound"), std::nullopt);
    EXPECT_EQ(callback->getActiveBindingsFor("save").size(), 1u);

    // A stroke counts as in use when it is a whole binding, or the first stroke of a longer one,
    // as CTRL+X is of "CTRL+X CTRL+C". CTRL+C, which comes only second, does not count.
    EXPECT_TRUE(callback->isAcceleratorInUse(accelerator("CTRL+S")));
    EXPECT_TRUE(callback->isAcceleratorInUse(accelerator("CTRL+X"))) << "starts a longer binding";
    EXPECT_FALSE(callback->isAcceleratorInUse(accelerator("CTRL+C")));
}

TEST_F(CommandCallbackTest, AnUndefinedCommandIsReportedOncePerLossOfItsDefinition) {
    auto callback = make<CommandCallback>(bindings, commands);
    // With no checker, an undefined command answers active every time, but it is logged only once.
    EXPECT_TRUE(callback->isActive("missing"));
    EXPECT_TRUE(callback->isActive("missing"));
    ASSERT_EQ(log->messages.size(), 1u);
    EXPECT_EQ(log->messages[0], "The command (\"missing\") is undefined");

    Command::Definition d;
    d.name = "Missing";
    // Defining the command and then undefining it makes it lost again, so the next question logs a
    // second time.
    commands->getCommand("missing")->define(d);
    commands->getCommand("missing")->undefine();
    EXPECT_TRUE(callback->isActive("missing"));
    EXPECT_EQ(log->messages.size(), 2u) << "lost again after being defined: reported again";

    EXPECT_TRUE(callback->isActive("save"));
    // With the Inactive checker, a defined command takes the checker's false, while an undefined
    // one answers true when it is first asked.
    auto checked = make<CommandCallback>(bindings, commands, make<Inactive>());
    EXPECT_FALSE(checked->isActive("save")) << "a defined command asks the checker";
    EXPECT_TRUE(checked->isActive("other.missing")) << "an undefined one counts as active";
}

// The first question about an undefined command reports it and answers
// "active"; later ones, reported already, are the checker's to answer.
TEST_F(CommandCallbackTest, AReportedUndefinedCommandIsLeftToTheChecker) {
    // The two callbacks ask about different ids, so each of them adds its own single log message,
    // bringing the total from 1 to 2.
    auto checked = make<CommandCallback>(bindings, commands, make<Inactive>());
    EXPECT_TRUE(checked->isActive("gone"));
    EXPECT_FALSE(checked->isActive("gone"));
    EXPECT_EQ(log->messages.size(), 1u);
    auto unchecked = make<CommandCallback>(bindings, commands);
    EXPECT_TRUE(unchecked->isActive("gone.too"));
    EXPECT_TRUE(unchecked->isActive("gone.too"));
    EXPECT_EQ(log->messages.size(), 2u);
}

TEST_F(CommandCallbackTest, AcceleratorsAtTheIntegerLimitsAreNotInUse) {
    bindings->setBindings({bind("CTRL+S", "save")});
    auto callback = make<CommandCallback>(bindings, commands);
    // Zero, negative values, both int extremes and one more large value must all answer "not in
    // use" without failing, while the real CTRL+S still does.
    for (int accelerator : {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0x470000}) {
        SCOPED_TRACE(accelerator);
        EXPECT_FALSE(callback->isAcceleratorInUse(accelerator));
    }
    EXPECT_TRUE(callback->isAcceleratorInUse(accelerator("CTRL+S")));
}

TEST_F(CommandCallbackTest, NoManagerIsRefusedWhenMade) {
    using kitx::core::runtime::AssertionFailedException;
    // The constructor asserts that each manager is non-null, failing with
    // AssertionFailedException.
    EXPECT_THROW(make<CommandCallback>(nullptr, commands), AssertionFailedException);
    EXPECT_THROW(make<CommandCallback>(bindings, nullptr), AssertionFailedException);
}

// Listeners are registered per command id and hear a "text" event when that command's binding
// changes.
TEST_F(CommandCallbackTest, ListenersHearWhenTheirCommandsBindingsChange) {
    bindings->setBindings({bind("CTRL+S", "save"), bind("CTRL+X", "cut")});
    auto callback = make<CommandCallback>(bindings, commands);
    auto first = make<Texts>(), second = make<Texts>(), other = make<Texts>();
    callback->addPropertyChangeListener("save", first);
    callback->addPropertyChangeListener("save", second);
    // Registering the same listener twice under one id still yields one event per change, as the
    // expected single-entry vector shows.
    callback->addPropertyChangeListener("save", second);  // a second registration is no second listener
    callback->addPropertyChangeListener("cut", other);

    // Only save's binding changes here, so cut's listener hears nothing.
    bindings->setBindings({bind("CTRL+T", "save"), bind("CTRL+X", "cut")});
    EXPECT_EQ(first->heard, std::vector<std::string>{"text"});
    EXPECT_EQ(second->heard, std::vector<std::string>{"text"});
    EXPECT_TRUE(other->heard.empty()) << "cut kept its binding";

    callback->removePropertyChangeListener("save", first);
    callback->removePropertyChangeListener("cut", other);
    // This call also drops cut's binding, but cut's listener was already removed; save's remaining
    // listener hears its second event.
    bindings->setBindings({bind("CTRL+U", "save")});
    EXPECT_EQ(first->heard.size(), 1u);
    EXPECT_EQ(second->heard.size(), 2u) << "the one left still hears";
    EXPECT_TRUE(other->heard.empty());

    callback->removePropertyChangeListener("save", second);
    // With no listener left for "save", later changes reach no one.
    bindings->setBindings({bind("CTRL+V", "save")});
    EXPECT_EQ(second->heard.size(), 2u);
}

// A callback whose end is seen, installed as the process's only holder.
class Watched final : public CommandCallback {
public:
    // Sets the flag through the pointer when destroyed; the flag is a test local declared before
    // the Uninstall guard, so it is still alive whenever the guard removes the callback.
    Watched(Ref<BindingManager> b, Ref<CommandManager> c, bool* gone) : CommandCallback(b, c), gone_(gone) {}
    ~Watched() override { *gone_ = true; }

private:
    bool* gone_;
};

// Hears a change; the first one it hears may run some code of the listener's.
struct Reacting final : kitx::ui::util::IPropertyChangeListener {
    std::function<void()> onChange;
    void propertyChange(const kitx::ui::util::PropertyChangeEvent&) override {
        // std::exchange clears onChange before calling it, so that code runs at most once, even if
        // the listener is told again while it runs.
        if (onChange) std::exchange(onChange, nullptr)();
    }
};

// Once the local Ref is cleared, the ExternalActionManager holds the callback alone, and a
// listener for "cut" uninstalls it during notification. The listener for "save", told afterwards,
// must still find it alive; the callback is destroyed only after telling ends.
TEST_F(CommandCallbackTest, AListenerThatLetsGoOfTheCallbackLetsItFinishTellingTheOthers) {
    bindings->setBindings({bind("CTRL+S", "save"), bind("CTRL+X", "cut")});
    bool gone = false;
    struct Uninstall {
        // Clears the process-wide callback when the test leaves scope, so none installed here
        // stays for other tests.
        ~Uninstall() { ExternalActionManager::getInstance()->setCallback(nullptr); }
    } uninstall;
    ExternalActionManager::getInstance()->setCallback(make<Watched>(bindings, commands, &gone));
    // Read back from the manager, so listeners are added to the installed instance.
    auto callback = ExternalActionManager::getInstance()->getCallback();
    // "cut" is told before "save": it replaces the process's callback.
    auto replacing = make<Reacting>(), later = make<Reacting>();
    replacing->onChange = [] { ExternalActionManager::getInstance()->setCallback(nullptr); };
    bool goneWhenToldLater = true;
    later->onChange = [&] { goneWhenToldLater = gone; };
    callback->addPropertyChangeListener("cut", replacing);
    callback->addPropertyChangeListener("save", later);
    // Dropping the local Ref leaves the manager as the only holder.
    callback = nullptr;

    // Both bindings change in one call, so both listeners are told in one round.
    bindings->setBindings({bind("CTRL+T", "save"), bind("CTRL+Y", "cut")});
    EXPECT_FALSE(goneWhenToldLater) << "told by a callback already gone";
    EXPECT_TRUE(gone) << "let go of once done";
}

// Only an action that has a definition id and is applicable reaches the command manager's
// listeners: "plain" lacks the id and "other" fails OnlyNamed. The five calls arrive in order for
// "save" alone.
TEST_F(CommandCallbackTest, RunsOfActionsWithADefinitionIdReachTheCommandManager) {
    auto executions = make<Executions>();
    commands->addExecutionListener(executions);
    auto callback = make<CommandCallback>(bindings, commands, nullptr, make<OnlyNamed>());
    auto save = make<Action>("Save");
    save->setActionDefinitionId("save");
    auto plain = make<Action>("Save");  // no definition id
    auto other = make<Action>("Other");  // not applicable
    other->setActionDefinitionId("cut");

    // The event given to preExecute is passed on as the trigger, which is why "starting" reports
    // "with its event".
    auto event = make<kit::widgets::Event>();
    for (IAction* action :
         {static_cast<IAction*>(save.get()), static_cast<IAction*>(plain.get()), static_cast<IAction*>(other.get())}) {
        callback->preExecute(action, event.get());
        callback->postExecuteSuccess(action, nullptr);
        callback->postExecuteFailure(action, kitx::core::commands::ExecutionException("failed"));
        callback->notEnabled(action, kitx::core::commands::NotEnabledException("off"));
        callback->notDefined(action, kitx::core::commands::NotDefinedException("gone"));
    }
    EXPECT_EQ(executions->heard, (std::vector<std::string>{"starting save with its event", "succeeded save",
                                                           "failed save", "notEnabled save", "notDefined save"}));
}

// Checkers whose code fails on its first call: the failure reaches the
// caller, and the callback answers the next question as it should.
TEST_F(CommandCallbackTest, ACheckerThatFailsLeavesTheCallbackAnswering) {
    // Each instance throws on its own first call only and answers normally afterwards, so the
    // active and applicable checks each fail exactly once.
    struct Failing final : ExternalActionManager::IActiveChecker, ExternalActionManager::IExecuteApplicable {
        int calls = 0;
        void failFirst() {
            if (++calls == 1) throw std::runtime_error("checker failed");
        }
        bool isActive(std::string_view) override {
            failFirst();
            return false;
        }
        bool isApplicable(IAction*) override {
            failFirst();
            return true;
        }
    };
    auto executions = make<Executions>();
    commands->addExecutionListener(executions);
    auto active = make<Failing>(), applicable = make<Failing>();
    auto callback = make<CommandCallback>(bindings, commands, active, applicable);
    // The first question carries the checker's exception out, and the second returns the checker's
    // false.
    EXPECT_THROW(callback->isActive("save"), std::runtime_error);
    EXPECT_FALSE(callback->isActive("save")) << "the checker's answer";
    auto save = make<Action>("Save");
    save->setActionDefinitionId("save");
    // The failed applicability check stops postExecuteSuccess before any listener is told; the
    // next call passes and reports success.
    EXPECT_THROW(callback->postExecuteSuccess(save.get(), nullptr), std::runtime_error);
    EXPECT_TRUE(executions->heard.empty());
    callback->postExecuteSuccess(save.get(), nullptr);
    EXPECT_EQ(executions->heard, std::vector<std::string>{"succeeded save"});
}

}  // namespace
}  // namespace kitx::ui::action
