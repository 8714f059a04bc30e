// Bindings, schemes and the binding manager's resolution.
#include <gtest/gtest.h>

#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/utils.h"
#include "kitx/core/internal/commands/util/Tracing.h"
#include "kitx/ui/bindings/BindingManager.h"
#include "kitx/ui/util/Policy.h"

using namespace kitx::ui::bindings;
using keys::KeySequence;
using kit::kithelper::make;
using kitx::core::commands::Command;
using kitx::core::commands::Parameterization;
using kitx::core::commands::common::NotDefinedException;
using kitx::core::runtime::IStatus;

namespace {

// Records the changed-values mask of each event the manager sends, in order, so a test can compare
// the whole series in one expectation.
class EventLog : public IBindingManagerListener {
public:
    void bindingManagerChanged(const BindingManagerEvent& e) override { events.push_back(e.getChangedValues()); }
    std::vector<int> events;
};

// Each test starts from this tree: contexts editor and console both under window, scheme emacs
// under default, commands save, cut and paste defined, and default active. No context is active
// until a test adds one.
struct BindingManagerTest : ::testing::Test {
    Ref<kitx::core::commands::CommandManager> commands = make<kitx::core::commands::CommandManager>();
    Ref<ContextManager> contexts = make<ContextManager>();
    Ref<BindingManager> manager = BindingManager::create(contexts, commands);
    std::vector<Ref<IStatus>> logged;

    BindingManagerTest() {
        // Statuses the manager reports go into logged instead of the framework log, so tests can
        // count conflicts and errors; a manager made with create and given no such log reports
        // elsewhere.
        manager->setLog([this](const Ref<IStatus>& s) { logged.push_back(s); });
        contexts->getContext("window")->define("Window", std::nullopt, std::nullopt);
        for (const char* child : {"editor", "console"})
            contexts->getContext(child)->define(child, std::nullopt, "window");
        manager->getScheme("default")->define("Default", std::nullopt, std::nullopt);
        manager->getScheme("emacs")->define("Emacs", std::nullopt, "default");
        for (const char* id : {"save", "cut", "paste"}) {
            Command::Definition d;
            d.name = id;
            commands->getCommand(id)->define(d);
        }
        // Bindings only resolve against an active scheme; later tests switch to emacs or undefine
        // it.
        manager->setActiveScheme(manager->getScheme("default"));
    }

    Ref<ParameterizedCommand> command(const std::string& id) {
        // A command with an empty parameter list; two calls for the same id compare equal, which
        // lets a fresh one serve as a key into getActiveBindingsByCommand.
        return make<ParameterizedCommand>(commands->getCommand(id), std::vector<Ref<Parameterization>>{});
    }
    Ref<Binding> bind(const char* keys, const char* commandId, Binding::Where where) {
        // A null commandId makes a binding with no command, the form the deletion tests use as a
        // marker.
        return make<KeyBinding>(KeySequence::parse(keys), commandId ? command(commandId) : nullptr, std::move(where));
    }
    Ref<Binding> bind(const char* keys, const char* commandId, const char* context, const char* scheme = "default") {
        // Shorthand for a binding with no locale, platform or type given; the text of such a
        // binding ends in system, so that is its type.
        return bind(keys, commandId, Binding::Where{.schemeId = scheme, .contextId = context});
    }
    std::string commandFor(const char* keys) {
        // getActiveBindings maps each sequence to its winning binding and makes the manager
        // resolve, so each call reflects the current contexts, scheme, locale and platform.
        auto active = manager->getActiveBindings();
        auto it = active.find(KeySequence::parse(keys));
        // A dash stands for no active binding, whether nothing matched or a conflict left the keys
        // unbound.
        return it == active.end() ? "-" : it->second->getParameterizedCommand()->getId();
    }
};

}  // namespace

TEST_F(BindingManagerTest, TheDeeperContextWinsAndUnrelatedOnesConflict) {
    // Each key is bound twice: CTRL+S in a parent and its child context, CTRL+V in two sibling
    // contexts.
    manager->setBindings({bind("CTRL+S", "save", "window"), bind("CTRL+S", "cut", "editor"),
                          bind("CTRL+V", "paste", "editor"), bind("CTRL+V", "cut", "console")});
    contexts->addActiveContext("editor");
    // editor is active and lies under window, so both CTRL+S bindings apply and the one in editor,
    // a level deeper, wins.
    EXPECT_EQ(commandFor("CTRL+S"), "cut");
    EXPECT_EQ(commandFor("CTRL+V"), "paste");  // console is not active
    // Contexts count with their parents.
    contexts->setActiveContextIds({"window"});
    EXPECT_EQ(commandFor("CTRL+S"), "save");

    contexts->setActiveContextIds({"editor", "console"});
    // editor and console are siblings at the same depth, so neither CTRL+V binding wins and the
    // keys stay unbound.
    EXPECT_EQ(commandFor("CTRL+V"), "-");
    EXPECT_EQ(manager->getConflicts().size(), 1u);
    // One multi-status per computation, one warning child per conflict.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0]->isMultiStatus());
    EXPECT_EQ(logged[0]->getSeverity(), IStatus::WARNING);
    EXPECT_EQ(logged[0]->getMessage(),
              "Keybinding conflicts occurred.  They may interfere with normal accelerator operation.");
    ASSERT_EQ(logged[0]->getChildren().size(), 1u);
    const std::string conflict = logged[0]->getChildren()[0]->getMessage();
    // rfind starting at 0 can only match at the beginning, so this checks that the message opens
    // with the keys of the conflict.
    EXPECT_EQ(conflict.rfind("A conflict occurred for CTRL+V:\n", 0), 0u) << conflict;
    EXPECT_NE(conflict.find("paste"), std::string::npos) << "each binding on its line";
    EXPECT_NE(conflict.find("cut"), std::string::npos);
    // Each conflict is reported once, even when computed again.
    contexts->setActiveContextIds({"editor"});
    manager->setBindings(manager->getBindings());
    contexts->setActiveContextIds({"editor", "console"});
    EXPECT_EQ(logged.size(), 1u);
}

// Without a log of its own the manager writes to the framework's log, the one
// installed at the time.
TEST_F(BindingManagerTest, ConflictsGoToTheFrameworkLogByDefault) {
    struct Capture : kitx::ui::util::ILogger {
        void log(const IStatus& status) override { messages.push_back(status.getMessage()); }
        std::vector<std::string> messages;
    };
    auto capture = make<Capture>();
    // The installed logger is kept so it can be put back once the capture is done.
    const Ref<kitx::ui::util::ILogger> saved = kitx::ui::util::Policy::getLog();
    kitx::ui::util::Policy::setLog(capture);
    // This manager gets no setLog call, so its reports take the default path.
    auto plain = BindingManager::create(contexts, commands);
    plain->getScheme("default")->define("Default", std::nullopt, std::nullopt);
    plain->setActiveScheme(plain->getScheme("default"));
    plain->setBindings({bind("CTRL+V", "paste", "editor"), bind("CTRL+V", "cut", "console")});
    contexts->setActiveContextIds({"editor", "console"});
    // Asking for the active bindings forces the resolution that finds the conflict and reports it.
    plain->getActiveBindings();
    // Put back before checking, so later tests log where they did before.
    kitx::ui::util::Policy::setLog(saved);
    // The capture records only getMessage of the status it receives, so only the top-level message
    // shows; the conflict details sit in its children.
    EXPECT_EQ(capture->messages,
              std::vector<std::string>{
                  "Keybinding conflicts occurred.  They may interfere with normal accelerator operation."});
}

TEST_F(BindingManagerTest, TheMoreSpecificSchemeWinsAndInactiveSchemesDoNotCount) {
    manager->setBindings({bind("CTRL+S", "save", "window", "default"), bind("CTRL+S", "cut", "window", "emacs"),
                          bind("CTRL+K", "cut", "window", "emacs")});
    contexts->addActiveContext("window");
    // With default active, bindings of emacs do not apply at all: CTRL+S stays save and CTRL+K is
    // unbound.
    EXPECT_EQ(commandFor("CTRL+S"), "save");
    EXPECT_EQ(commandFor("CTRL+K"), "-");
    manager->setActiveScheme(manager->getScheme("emacs"));
    // With emacs active, its binding overrides the one of its parent default on the same keys and
    // context, and nothing is logged as a conflict.
    EXPECT_EQ(commandFor("CTRL+S"), "cut");
    EXPECT_EQ(commandFor("CTRL+K"), "cut");
    EXPECT_TRUE(logged.empty());
}

TEST_F(BindingManagerTest, LocaleAndPlatformSelectBindings) {
    manager->setBindings({bind("CTRL+S", "save", {.schemeId = "default", .contextId = "window", .locale = "de"}),
                          bind("CTRL+P", "paste", {.schemeId = "default", .contextId = "window", .platform = "gtk"}),
                          bind("CTRL+X", "cut", {.schemeId = "default", .contextId = "window", .platform = "win32"})});
    contexts->addActiveContext("window");
    // Platform win32 drops the gtk binding and keeps the win32 one.
    manager->setPlatform("win32");
    // The locale is not yet set, so the binding made for de does not apply.
    EXPECT_EQ(commandFor("CTRL+S"), "-");
    EXPECT_EQ(commandFor("CTRL+P"), "-");
    EXPECT_EQ(commandFor("CTRL+X"), "cut");
    manager->setLocale("de_CH");
    // de_CH takes in the binding made for de.
    EXPECT_EQ(commandFor("CTRL+S"), "save");
}

TEST_F(BindingManagerTest, DeletionMarkersRemoveOnlySystemBindingsOfOtherLocales) {
    using Type = Binding::Type;
    auto fr = bind("CTRL+S", "save", {.schemeId = "default", .contextId = "window", .locale = "fr"});
    auto de = bind("CTRL+S", "save", {.schemeId = "default", .contextId = "window", .locale = "de"});
    auto user =
        bind("CTRL+S", "save", {.schemeId = "default", .contextId = "window", .locale = "fr", .type = Type::User});
    auto marker =
        bind("CTRL+S", nullptr, {.schemeId = "default", .contextId = "window", .locale = "de", .type = Type::User});
    // All four share keys, scheme and context; the marker has no command. Of the other three it
    // removes only the fr system binding: a binding of its own locale or of user type is kept.
    EXPECT_TRUE(marker->deletes(*fr));
    EXPECT_FALSE(marker->deletes(*de));
    EXPECT_FALSE(marker->deletes(*user));

    manager->setLocale("de");
    contexts->addActiveContext("window");
    // A user marker with no command on the same keys removes the system save binding, so nothing
    // is left on CTRL+S.
    manager->setBindings({bind("CTRL+S", "save", "window"),
                          bind("CTRL+S", nullptr, {.schemeId = "default", .contextId = "window", .type = Type::User})});
    EXPECT_EQ(commandFor("CTRL+S"), "-");  // the system binding is gone
    // The reverse pairing: a system marker does not remove a user binding.
    manager->setBindings({bind("CTRL+S", "save", {.schemeId = "default", .contextId = "window", .type = Type::User}),
                          bind("CTRL+S", nullptr, "window")});
    EXPECT_EQ(commandFor("CTRL+S"), "save");  // a user binding stays
}

TEST_F(BindingManagerTest, MatchesPrefixesAndTheBestSequenceOfACommand) {
    manager->setBindings({bind("CTRL+X CTRL+S", "save", "window"), bind("ALT+S", "cut", "window"),
                          bind("CTRL+S", "cut", "window"), bind("CTRL+SHIFT+S", "cut", "window")});
    contexts->addActiveContext("window");
    // CTRL+X starts a bound sequence without being bound itself, so it is a partial but not a
    // perfect match; the full sequence is the opposite, since nothing longer starts with it.
    EXPECT_TRUE(manager->isPartialMatch(KeySequence::parse("CTRL+X")));
    EXPECT_FALSE(manager->isPerfectMatch(KeySequence::parse("CTRL+X")));
    EXPECT_TRUE(manager->isPerfectMatch(KeySequence::parse("CTRL+X CTRL+S")));
    EXPECT_FALSE(manager->isPartialMatch(KeySequence::parse("CTRL+X CTRL+S")));
    // The empty sequence is a prefix of each bound sequence, so it is always a partial match while
    // any binding is active.
    EXPECT_TRUE(manager->isPartialMatch(KeySequence::empty()));
    const auto table = manager->getPrefixTable();
    EXPECT_EQ(table.size(), 6u);  // four bindings, CTRL+X and the empty sequence
    // A bound sequence that nothing longer extends maps to null rather than to an empty set.
    EXPECT_EQ(table.at(KeySequence::parse("CTRL+X CTRL+S")), nullptr);
    ASSERT_TRUE(table.at(KeySequence::parse("CTRL+X")));
    EXPECT_EQ(table.at(KeySequence::parse("CTRL+X"))->size(), 1u);
    // Every bound sequence extends the empty one, so it maps to all four bindings.
    EXPECT_EQ(table.at(KeySequence::empty())->size(), 4u);
    // Bindings grouped by command: ALT+S, CTRL+S and CTRL+SHIFT+S all run cut.
    EXPECT_EQ(manager->getActiveBindingsByCommand().at(command("cut")).size(), 3u);
    EXPECT_EQ(manager->getActiveBindingsFor("cut").size(), 3u);
    EXPECT_EQ(manager->getBestActiveBindingFor("cut")->toString(), "CTRL+S");  // weight 1+2 against 1+8 and 1+6
    EXPECT_EQ(manager->getBestActiveBindingFor("paste"), nullptr);
    // ALT+S weighs 9, the 1+8 it is charged when the best binding is chosen.
    EXPECT_EQ(BindingManager::countStrokes(KeySequence::parse("ALT+S")->getTriggers()), 9);
}

TEST_F(BindingManagerTest, EachChangeIsToldOnce) {
    auto log = make<EventLog>();
    manager->addBindingManagerListener(log);
    manager->setBindings({bind("CTRL+S", "save", "window")});
    contexts->addActiveContext("window");
    manager->setActiveScheme(manager->getScheme("emacs"));
    manager->setActiveScheme(manager->getScheme("emacs"));  // no change
    // setBindings sends one event, activating window another, and switching to emacs a single
    // event carrying both flags; setting emacs again sends nothing.
    EXPECT_EQ(
        log->events,
        (std::vector<int>{BindingManagerEvent::CHANGED_ACTIVE_BINDINGS, BindingManagerEvent::CHANGED_ACTIVE_BINDINGS,
                          BindingManagerEvent::CHANGED_ACTIVE_BINDINGS | BindingManagerEvent::CHANGED_ACTIVE_SCHEME}));

    class ForSave : public IBindingManagerListener {
    public:
        explicit ForSave(Ref<ParameterizedCommand> c) : command(std::move(c)) {}
        void bindingManagerChanged(const BindingManagerEvent& e) override {
            // isActiveBindingsChangedFor tells a listener whether a change touched the bindings of
            // its own command.
            changed.push_back(e.isActiveBindingsChangedFor(command));
        }
        Ref<ParameterizedCommand> command;
        std::vector<bool> changed;
    };
    auto forSave = make<ForSave>(command("save"));
    manager->addBindingManagerListener(forSave);
    // Dropping window removes the save binding, and adding editor brings it back through its
    // parent window, so both events concern save.
    contexts->removeActiveContext("window");
    contexts->addActiveContext("editor");  // still under window: the same bindings
    EXPECT_EQ(forSave->changed, (std::vector<bool>{true, true}));
    // Adding console changes no binding of save, so the last answer is false.
    contexts->addActiveContext("console");
    EXPECT_FALSE(forSave->changed.back());

    // An active scheme that goes away takes its solution with it.
    log->events.clear();
    // Undefining the scheme that is active clears the active scheme as well.
    manager->getScheme("emacs")->undefine();
    EXPECT_EQ(manager->getActiveScheme(), nullptr);
    // First the cleared solution, then the scheme change.
    EXPECT_EQ(log->events, (std::vector<int>{BindingManagerEvent::CHANGED_ACTIVE_BINDINGS,
                                             BindingManagerEvent::CHANGED_ACTIVE_SCHEME}));
    // With no active scheme nothing resolves, and every derived map is empty.
    EXPECT_EQ(commandFor("CTRL+S"), "-");
    EXPECT_TRUE(manager->getActiveBindingsByCommand().empty());
    EXPECT_TRUE(manager->getPrefixTable().empty());
}

TEST_F(BindingManagerTest, CyclesInParentsAreRefused) {
    manager->getScheme("a")->define("A", std::nullopt, "b");
    manager->getScheme("b")->define("B", std::nullopt, "a");
    // a and b name each other as parents, so activating a throws and default stays active.
    EXPECT_THROW(manager->setActiveScheme(manager->getScheme("a")), kit::kithelper::IllegalArgumentException);
    EXPECT_EQ(manager->getActiveScheme()->getId(), "default");

    contexts->getContext("x")->define("X", std::nullopt, "y");
    contexts->getContext("y")->define("Y", std::nullopt, "x");
    // x and y form a cycle of contexts: the binding in x is dropped while the one in window still
    // resolves.
    manager->setBindings({bind("CTRL+S", "save", "x"), bind("CTRL+C", "cut", "window")});
    contexts->setActiveContextIds({"x", "window"});
    EXPECT_EQ(commandFor("CTRL+S"), "-");
    EXPECT_EQ(commandFor("CTRL+C"), "cut");
    ASSERT_EQ(logged.size(), 1u);  // "x" once; "y" is not active
    EXPECT_EQ(logged[0]->getSeverity(), IStatus::ERROR);
    // A new resolution does not report the same cycle again.
    contexts->addActiveContext("editor");
    EXPECT_EQ(logged.size(), 1u);
}

TEST_F(BindingManagerTest, DialogAndWindowContextsNeedTheirOwnContextActive) {
    contexts->getContext(BindingManager::DIALOG_CONTEXT)->define("Dialogs", std::nullopt, std::nullopt);
    contexts->getContext("find")->define("Find", std::nullopt, BindingManager::DIALOG_CONTEXT);
    contexts->getContext("ghost")->define("Ghost", std::nullopt, "nowhere");  // an undefined parent
    manager->setBindings({bind("CTRL+F", "cut", "find"), bind("CTRL+G", "cut", "ghost")});
    // find sits under DIALOG_CONTEXT, which is not active, and the parent of ghost is undefined;
    // only the undefined parent is reported.
    contexts->setActiveContextIds({"find", "ghost"});
    EXPECT_EQ(commandFor("CTRL+F"), "-");
    EXPECT_EQ(commandFor("CTRL+G"), "-");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]->getMessage(), "Undefined context while filtering dialog/window contexts");
    contexts->addActiveContext(BindingManager::DIALOG_CONTEXT);
    // Once DIALOG_CONTEXT itself is active, bindings of contexts under it apply.
    EXPECT_EQ(commandFor("CTRL+F"), "cut");
}

TEST_F(BindingManagerTest, BindingsAndSchemesAsValues) {
    auto system = bind("CTRL+S", "save", "window");
    auto user = bind("CTRL+S", "save", {.schemeId = "default", .contextId = "window", .type = Binding::Type::User});
    // The type takes part in equality: same keys, command, scheme and context, but a user type
    // makes the two unequal.
    EXPECT_FALSE(system->opEquals(user.get()));
    EXPECT_TRUE(system->opEquals(bind("CTRL+S", "save", "window").get()));
    // Equal bindings built separately give the same hash.
    EXPECT_EQ(system->toHash(), bind("CTRL+S", "save", "window")->toHash());
    const std::string text = system->toString();
    // The text ends with the context, an empty field for each unset value, then the type.
    EXPECT_EQ(text.substr(text.size() - 16), "window,,,system)");
    // Reading a property of a scheme that was never defined throws NotDefinedException.
    EXPECT_THROW(manager->getScheme("undefined")->getParentId(), NotDefinedException);
    // The description passed as nullopt prints as an empty field.
    EXPECT_EQ(manager->getScheme("emacs")->toString(), "Scheme(emacs,Emacs,,default,true)");
    EXPECT_THROW(make<CachedBindingSet>(CachedBindingSet::ContextTree{}, std::vector<std::string>{},
                                        std::vector<std::string>{""}, std::vector<std::string>{}),
                 kit::kithelper::NullPointerException);
}

TEST_F(BindingManagerTest, SwitchingBackReusesTheEarlierSolution) {
    kit::kithelper::StringPrinter lines;
    // Trace lines go to lines while traceBindings is on; both are reset before checking so other
    // tests do not trace.
    kitx::core::internal::commands::util::Tracing::setPrinter(&lines);
    BindingManager::traceBindings = true;
    manager->setBindings({bind("CTRL+S", "save", "window"), bind("CTRL+S", "cut", "editor")});
    contexts->setActiveContextIds({"window"});
    contexts->setActiveContextIds({"editor"});
    contexts->setActiveContextIds({"window"});
    BindingManager::traceBindings = false;
    kitx::core::internal::commands::util::Tracing::setPrinter(nullptr);
    std::vector<std::string> cache;
    for (const auto& l : lines.lines)
        if (l.find("Cache") != std::string::npos) cache.push_back(l);
    // Four resolutions: the first three states are each new, and the return to window alone reuses
    // the solution computed for it earlier.
    EXPECT_EQ(cache, (std::vector<std::string>{"BINDINGS >>> Cache miss", "BINDINGS >>> Cache miss",
                                               "BINDINGS >>> Cache miss", "BINDINGS >>> Cache hit"}));
    // The reused solution still resolves CTRL+S to save.
    EXPECT_EQ(commandFor("CTRL+S"), "save");
}
