// Contexts and the context manager.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/kithelper/exceptions.h"
#include "kitx/core/commands/contexts/ContextManager.h"
#include "support/ExceptionMessages.h"

using namespace kitx::core::commands::contexts;
using kit::kithelper::make;
using kitx::core::commands::common::HandleObjectManager;
using kitx::core::commands::common::NotDefinedException;

namespace {

// Records one entry per notification in two parallel vectors: the changed-values bit mask, and the
// previously active ids, with an empty set when the event has none.
class ManagerLog : public IContextManagerListener {
public:
    void contextManagerChanged(const ContextManagerEvent& e) override {
        events.push_back(e.getChangedValues());
        previous.push_back(e.getPreviouslyActiveContextIds().value_or(std::set<std::string>{}));
    }
    std::vector<int> events;
    std::vector<std::set<std::string>> previous;
};

// Keeps only each context event's changed-values mask, in order of arrival.
class ContextLog : public IContextListener {
public:
    void contextChanged(const ContextEvent& e) override { events.push_back(e.getChangedValues()); }
    std::vector<int> events;
};

}  // namespace

TEST(Contexts, DefinitionTextAndUndefinition) {
    auto manager = make<ContextManager>();
    // getContext returns the same object for a repeated id, even before the context is defined.
    auto window = manager->getContext("window");
    EXPECT_EQ(manager->getContext("window").get(), window.get());
    // An undefined context refuses to report its parent and puts the context id at the end of the
    // message.
    EXPECT_EQ(kit_test::messageOf<NotDefinedException>([&] { window->getParentId(); }),
              "Cannot get the parent identifier from an undefined context. window");
    window->define("In Windows", std::nullopt, std::nullopt);
    // The two optional values left out print as empty fields between the name and the defined
    // flag.
    EXPECT_EQ(window->toString(), "Context(window,In Windows,,,true)");

    auto editor = manager->getContext("editor");
    editor->define("Editing", "Typing text", "window");
    auto log = make<ContextLog>();
    editor->addContextListener(log);
    // Undefining sends one event whose mask combines the bits of the values it cleared, here
    // defined, name and parent id.
    editor->undefine();
    ASSERT_EQ(log->events.size(), 1u);
    EXPECT_EQ(log->events[0],
              ContextEvent::CHANGED_DEFINED | ContextEvent::CHANGED_NAME | ContextEvent::CHANGED_PARENT_ID);
    // Once undefined, editor drops out of the defined ids, and only window remains.
    EXPECT_EQ(manager->getDefinedContextIds(), std::vector<std::string>{"window"});
    // An empty name was set all the same.
    auto unnamed = manager->getContext("unnamed");
    unnamed->define("", std::nullopt, std::nullopt);
    unnamed->addContextListener(log);
    unnamed->undefine();
    // Defined without a parent, so the undefine event carries no parent-id bit.
    EXPECT_EQ(log->events.back(), ContextEvent::CHANGED_DEFINED | ContextEvent::CHANGED_NAME);
    // A null listener is refused with NullPointerException.
    EXPECT_THROW(editor->addContextListener(nullptr), kit::kithelper::NullPointerException);
    // Identifiers are checked for zero length before any handle object uses them.
    EXPECT_EQ(kit_test::messageOf<kit::kithelper::IllegalArgumentException>([] { HandleObjectManager::checkId(""); }),
              "The handle object must not have a zero-length identifier");
}

// Contexts order by identifier, then name, parent identifier, description
// (a missing text first), then undefined before defined; each pair is
// compared both ways, through both operations.
TEST(Contexts, CompareToOrdersByEachFieldInTurn) {
    struct Side {
        const char* id;
        std::optional<std::string> name, description, parent;  // no name: undefined
    };
    struct Case {
        const char* what;
        Side less, more;
    };
    const Case cases[] = {
        {"identifier first", {"a", "z", "z", "z"}, {"b", "a", "a", "a"}},
        {"then the name", {"c", "a", "z", "z"}, {"c", "b", "a", "a"}},
        {"then the parent, none first", {"c", "n", "z", std::nullopt}, {"c", "n", "a", "p"}},
        {"then the parent", {"c", "n", "z", "p"}, {"c", "n", "a", "q"}},
        {"then the description", {"c", "n", "d", "p"}, {"c", "n", "e", "p"}},
        {"then undefined before defined",
         {"c", std::nullopt, std::nullopt, std::nullopt},
         {"c", "", std::nullopt, std::nullopt}},
    };
    // Each side gets its own new manager, so two sides with the same id are still separate
    // objects.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto made = [](const Side& side) {
            auto context = make<ContextManager>()->getContext(side.id);
            if (side.name) context->define(*side.name, side.description, side.parent);
            return context;
        };
        auto less = made(c.less), more = made(c.more);
        EXPECT_LT(less->opCmp(more.get()), 0);
        EXPECT_GT(more->opCmp(less.get()), 0);
        // compareWith must agree in sign with opCmp.
        EXPECT_LT(less->compareWith(more.get()), 0);
        // The fields are rebuilt in a separate context, a distinct object, so a zero here comes
        // from the fields and not from identity.
        EXPECT_EQ(less->opCmp(made(c.less).get()), 0) << "equal fields compare equal";
    }
}

TEST(Contexts, ActivationIsToldOnceWithThePreviousSet) {
    auto manager = make<ContextManager>();
    auto log = make<ManagerLog>();
    manager->addContextManagerListener(log);
    manager->addActiveContext("window");
    manager->addActiveContext("window");  // no change: nobody told
    manager->addActiveContext("editor");
    auto active = manager->getActiveContextIds();
    manager->removeActiveContext("window");
    EXPECT_EQ(active, (std::set<std::string>{"editor", "window"}));  // a copy, not a live view
    // Three events: adding window, adding editor and removing window. The repeated add of window
    // sends none, and each event carries mask 1.
    EXPECT_EQ(log->events, (std::vector<int>{1, 1, 1}));
    // The removal's previous set is the one in place just before window went, with both ids.
    EXPECT_EQ(log->previous.back(), (std::set<std::string>{"editor", "window"}));

    // Defining a context through the manager's own getContext also tells the manager's listeners,
    // with CHANGED_CONTEXT_DEFINED as the mask.
    manager->getContext("dialog")->define("Dialogs", std::nullopt, std::nullopt);
    EXPECT_EQ(log->events.back(), ContextManagerEvent::CHANGED_CONTEXT_DEFINED);
}
