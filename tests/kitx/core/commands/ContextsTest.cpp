// Contexts and the context manager.
#include <gtest/gtest.h>

#include "kit/kithelper/exceptions.h"
#include "kitx/core/commands/contexts/ContextManager.h"
#include "support/ExceptionMessages.h"

using namespace kitx::core::commands::contexts;
using kit::kithelper::make;
using kitx::core::commands::common::HandleObjectManager;
using kitx::core::commands::common::NotDefinedException;

namespace {

class ManagerLog : public IContextManagerListener {
public:
    void contextManagerChanged(const ContextManagerEvent& e) override {
        events.push_back(e.getChangedValues());
        previous.push_back(e.getPreviouslyActiveContextIds().value_or(std::set<std::string>{}));
    }
    std::vector<int> events;
    std::vector<std::set<std::string>> previous;
};

class ContextLog : public IContextListener {
public:
    void contextChanged(const ContextEvent& e) override { events.push_back(e.getChangedValues()); }
    std::vector<int> events;
};

}  // namespace

TEST(Contexts, DefinitionTextAndUndefinition) {
    auto manager = make<ContextManager>();
    auto window = manager->getContext("window");
    EXPECT_EQ(manager->getContext("window").get(), window.get());
    EXPECT_EQ(kit_test::messageOf<NotDefinedException>([&] { window->getParentId(); }),
              "Cannot get the parent identifier from an undefined context. window");
    window->define("In Windows", std::nullopt, std::nullopt);
    EXPECT_EQ(window->toString(), "Context(window,In Windows,,,true)");

    auto editor = manager->getContext("editor");
    editor->define("Editing", "Typing text", "window");
    auto log = make<ContextLog>();
    editor->addContextListener(log);
    editor->undefine();
    ASSERT_EQ(log->events.size(), 1u);
    EXPECT_EQ(log->events[0],
              ContextEvent::CHANGED_DEFINED | ContextEvent::CHANGED_NAME | ContextEvent::CHANGED_PARENT_ID);
    EXPECT_EQ(manager->getDefinedContextIds(), std::vector<std::string>{"window"});
    // An empty name was set all the same.
    auto unnamed = manager->getContext("unnamed");
    unnamed->define("", std::nullopt, std::nullopt);
    unnamed->addContextListener(log);
    unnamed->undefine();
    EXPECT_EQ(log->events.back(), ContextEvent::CHANGED_DEFINED | ContextEvent::CHANGED_NAME);
    EXPECT_THROW(editor->addContextListener(nullptr), kit::kithelper::NullPointerException);
    EXPECT_EQ(kit_test::messageOf<kit::kithelper::IllegalArgumentException>([] { HandleObjectManager::checkId(""); }),
              "The handle object must not have a zero-length identifier");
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
    EXPECT_EQ(log->events, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(log->previous.back(), (std::set<std::string>{"editor", "window"}));

    manager->getContext("dialog")->define("Dialogs", std::nullopt, std::nullopt);
    EXPECT_EQ(log->events.back(), ContextManagerEvent::CHANGED_CONTEXT_DEFINED);
}
