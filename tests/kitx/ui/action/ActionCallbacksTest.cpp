// Application code that menus and tool bars call in the middle of an
// operation misbehaves: an action's menu creator, a menu manager's listeners
// and the external key binding callback throw, answer nothing or a disposed
// menu, or dispose what called them. What they raise reaches the caller as
// their own failure or a toolkit error; the item or manager is left whole and
// works again once the code behaves.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "kit/KIT.h"
#include "kit/KITException.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/ui/action/ActionContributionItem.h"
#include "kitx/ui/action/ExternalActionManager.h"
#include "kitx/ui/action/MenuManager.h"

namespace kitx::ui::action {
namespace {

using kit::KIT;
using kit::kithelper::cast;
using kit::kithelper::make;
using kit::widgets::Menu;
using kit::widgets::MenuItem;
using kit::widgets::ToolBar;
using kit::widgets::test::pump;

class CallbackFailure : public std::runtime_error {
public:
    CallbackFailure() : std::runtime_error("callback failed") {}
};

enum class Misbehaviour { Throws, AnswersNothing, AnswersADisposedMenu, DisposesItsCaller, RemovesItself };

const char* nameOf(Misbehaviour m) {
    switch (m) {
    case Misbehaviour::Throws: return "throws";
    case Misbehaviour::AnswersNothing: return "answers nothing";
    case Misbehaviour::AnswersADisposedMenu: return "answers a disposed menu";
    case Misbehaviour::DisposesItsCaller: return "disposes its caller";
    case Misbehaviour::RemovesItself: return "removes itself";
    }
    return "";
}

// The one callback of a run that misbehaves, on its first call only.
struct Trap {
    std::string where;
    Misbehaviour how = Misbehaviour::Throws;
    std::function<void()> disposeCaller;
    std::function<void()> removeItself;
    int calls = 0;

    // Misbehaves when `callback` is the trapped one; answers how the caller is
    // to answer (the misbehaviours that are answers).
    std::optional<Misbehaviour> at(const std::string& callback) {
        if (callback != where || ++calls > 1) return std::nullopt;
        switch (how) {
        case Misbehaviour::Throws: throw CallbackFailure();
        case Misbehaviour::DisposesItsCaller:
            if (disposeCaller) disposeCaller();
            return std::nullopt;
        case Misbehaviour::RemovesItself:
            if (removeItself) removeItself();
            return std::nullopt;
        default: return how;
        }
    }
};

// Makes a menu of one item for each request; disposes them all when told.
class TrappedCreator : public IMenuCreator {
public:
    explicit TrappedCreator(Trap* t) : trap(t) {}
    void dispose() override {
        ++disposals;
        for (const auto& menu : made)
            if (!menu->isDisposed()) menu->dispose();
        made.clear();
        trap->at("dispose");
    }
    Ref<Menu> getMenuForControl(kit::widgets::Control* parent) override {
        return answer("getMenuForControl", Menu::create(parent));
    }
    Ref<Menu> getMenuForMenu(Menu* parent) override { return answer("getMenuForMenu", Menu::create(parent)); }
    // Takes back the pop-ups it gave, so that no menu loop starts.
    void hidePopUps() {
        for (const auto& menu : made)
            if (!menu->isDisposed() && (menu->getStyle() & KIT::POP_UP)) menu->setVisible(false);
    }
    Trap* trap;
    std::vector<Ref<Menu>> made;
    int requests = 0;
    int disposals = 0;

private:
    Ref<Menu> answer(const char* callback, Ref<Menu> menu) {
        MenuItem::create(menu.get(), KIT::PUSH)->setText("Recent");
        made.push_back(menu);
        ++requests;
        const std::optional<Misbehaviour> answer = trap->at(callback);
        if (answer == Misbehaviour::AnswersNothing) return nullptr;
        if (answer == Misbehaviour::AnswersADisposedMenu) menu->dispose();
        return menu;
    }
};

class TrappedListener : public IMenuListener2 {
public:
    explicit TrappedListener(Trap* t) : trap(t) {}
    void menuAboutToShow(IMenuManager*) override { trap->at("menuAboutToShow"); }
    void menuAboutToHide(IMenuManager*) override { trap->at("menuAboutToHide"); }
    Trap* trap;
};

// Fills a menu that is emptied on each show.
class Filler : public IMenuListener {
public:
    void menuAboutToShow(IMenuManager* manager) override {
        manager->add(test::action("One"));
        manager->add(test::action("Two"));
    }
};

class TrappedBindings : public ExternalActionManager::ICallback {
public:
    explicit TrappedBindings(Trap* t) : trap(t) {}
    void addPropertyChangeListener(std::string_view, const Ref<kitx::ui::util::IPropertyChangeListener>&) override {}
    Ref<kit::kithelper::Integer> getAccelerator(std::string_view) override { return nullptr; }
    std::optional<std::string> getAcceleratorText(std::string_view) override {
        if (trap->at("getAcceleratorText") == Misbehaviour::AnswersNothing) return std::nullopt;
        return std::string("Ctrl+K");
    }
    bool isAcceleratorInUse(int accelerator) override {
        trap->at("isAcceleratorInUse");
        return accelerator == (KIT::ALT | 'F');
    }
    bool isActive(std::string_view) override { return true; }
    void removePropertyChangeListener(std::string_view, const Ref<kitx::ui::util::IPropertyChangeListener>&) override {}
    Trap* trap;
};

struct ActionCallbacks : kit::widgets::test::WidgetFixture {
    // Runs an operation with the trap armed. A failure of the callback, or a
    // toolkit error of the widget it answered or disposed, reaches the caller;
    // nothing else does. Answers whether the operation reached the callback.
    bool runTrapped(Trap& trap, const std::function<void()>& operation, const std::function<void()>& settle) {
        try {
            operation();
            if (settle) settle();
            pump(display.get());  // what the operation left for later (a cascade's menu put back)
        } catch (const CallbackFailure&) {
        } catch (const kit::KITException& e) {
            EXPECT_TRUE(trap.how == Misbehaviour::AnswersADisposedMenu || trap.how == Misbehaviour::DisposesItsCaller)
                << "raised " << e.what();
            EXPECT_EQ(e.code, KIT::ERROR_WIDGET_DISPOSED) << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "raised " << e.what();
        }
        if (settle) settle();
        const int calls = trap.calls;
        trap.where.clear();
        return calls > 0;
    }
    static std::string texts(Menu* menu) {
        std::string s;
        for (const auto& item : menu->getItems()) s += item->getText() + " ";
        return s;
    }
};

const Misbehaviour creatorWays[] = {Misbehaviour::Throws, Misbehaviour::AnswersNothing,
                                    Misbehaviour::AnswersADisposedMenu, Misbehaviour::DisposesItsCaller};

TEST_F(ActionCallbacks, AMisbehavingMenuCreatorLeavesTheDropDownActionWorking) {
    // Where the creator's code runs: its pop-up for the tool item's arrow,
    // its drop-down under a menu's cascade, its dispose when the widget goes.
    enum class Place { Arrow, Cascade, DisposeAfterArrow, DisposeAfterCascade };
    const std::pair<Place, const char*> places[] = {{Place::Arrow, "getMenuForControl"},
                                                    {Place::Cascade, "getMenuForMenu"},
                                                    {Place::DisposeAfterArrow, "dispose"},
                                                    {Place::DisposeAfterCascade, "dispose"}};
    for (const auto& [place, callback] : places)
        for (Misbehaviour how : creatorWays) {
            const bool inMenu = place == Place::Cascade || place == Place::DisposeAfterCascade;
            const bool disposing = place == Place::DisposeAfterArrow || place == Place::DisposeAfterCascade;
            // Its dispose answers nothing: only failing and disposing are misbehaviours there.
            if (disposing && how != Misbehaviour::Throws && how != Misbehaviour::DisposesItsCaller) continue;
            SCOPED_TRACE(testing::Message() << callback << (inMenu ? " in a menu " : " in a tool bar ") << nameOf(how));
            Trap trap;
            auto creator = make<TrappedCreator>(&trap);
            auto action = test::action("&Recent", IAction::STYLE_DROP_DOWN_MENU);
            action->setMenuCreator(creator);
            auto item = make<ActionContributionItem>(Ref<IAction>(action));
            trap.disposeCaller = [&] { item->dispose(); };
            auto bar = ToolBar::create(shell.get(), KIT::FLAT);
            auto menu = Menu::create(shell.get());
            // The arrow of the tool item; the first show of the cascade's drop-down.
            auto pressArrow = [&] {
                auto press = make<kit::widgets::Event>();
                press->detail = KIT::ARROW;
                item->getWidget()->notifyListeners(KIT::Selection, press);
            };
            auto showCascade = [&] {
                Ref<Menu> dropDown(cast<MenuItem>(item->getWidget())->getMenu());
                dropDown->notifyListeners(KIT::Show, nullptr);
                dropDown->notifyListeners(KIT::Hide, nullptr);
            };
            auto fill = [&] {
                if (inMenu)
                    item->fill(menu.get(), -1);
                else
                    item->fill(bar.get(), -1);
            };
            auto useCreator = [&] {
                if (inMenu)
                    showCascade();
                else
                    pressArrow();
            };
            fill();
            if (disposing) {
                useCreator();  // the creator is used, so it is told of the end
                creator->hidePopUps();
                pump(display.get());
            }
            trap.where = callback;
            trap.how = how;
            const bool reached = runTrapped(
                trap,
                [&] {
                    if (disposing)
                        item->getWidget()->dispose();
                    else
                        useCreator();
                },
                [&] { creator->hidePopUps(); });
            ASSERT_TRUE(reached);
            // Whole again: a widget gone is let go of and made anew; the
            // creator answers the arrow and the cascade; a click runs the action.
            if (disposing) {
                EXPECT_EQ(item->getWidget(), nullptr);
                EXPECT_EQ(creator->disposals, 1);
            }
            if (!item->getWidget() || item->getWidget()->isDisposed()) fill();
            ASSERT_NE(item->getWidget(), nullptr);
            const int requests = creator->requests;
            if (inMenu) {
                // Each cascade shows its drop-down once; a new one is made with the next fill.
                item->getWidget()->dispose();
                fill();
                Ref<Menu> dropDown(cast<MenuItem>(item->getWidget())->getMenu());
                ASSERT_NE(dropDown, nullptr);
                dropDown->notifyListeners(KIT::Show, nullptr);
                EXPECT_EQ(texts(dropDown.get()), "Recent ");
            } else {
                const int runs = action->runs;
                pressArrow();
                creator->hidePopUps();
                EXPECT_EQ(action->runs, runs) << "the arrow shows the menu, it does not run the action";
                item->getWidget()->notifyListeners(KIT::Selection, nullptr);
                EXPECT_EQ(action->runs, runs + 1);
            }
            EXPECT_EQ(creator->requests, requests + 1);
            pump(display.get());
            item->dispose();
            menu->dispose();
            bar->dispose();
        }
}

TEST_F(ActionCallbacks, AMisbehavingMenuListenerLeavesTheMenuManagerWorking) {
    const char* const callbacks[] = {"menuAboutToShow", "menuAboutToHide"};
    const Misbehaviour ways[] = {Misbehaviour::Throws, Misbehaviour::DisposesItsCaller, Misbehaviour::RemovesItself};
    for (const char* callback : callbacks)
        for (Misbehaviour how : ways) {
            SCOPED_TRACE(testing::Message() << callback << " " << nameOf(how));
            Trap trap;
            auto manager = make<MenuManager>();
            manager->setRemoveAllWhenShown(true);
            auto trapped = make<TrappedListener>(&trap);
            manager->addMenuListener(trapped);
            manager->addMenuListener(make<Filler>());
            trap.disposeCaller = [&] { manager->dispose(); };
            trap.removeItself = [&] { manager->removeMenuListener(trapped); };
            Ref<Menu> menu = manager->createContextMenu(shell.get());
            trap.where = callback;
            trap.how = how;
            const bool reached = runTrapped(
                trap,
                [&] {
                    menu->notifyListeners(KIT::Show, nullptr);
                    if (!menu->isDisposed()) menu->notifyListeners(KIT::Hide, nullptr);
                },
                nullptr);
            ASSERT_TRUE(reached);
            // Whole again: the next show lists what the listeners add, once.
            if (!manager->menuExist()) menu = manager->createContextMenu(shell.get());
            menu->notifyListeners(KIT::Show, nullptr);
            EXPECT_EQ(texts(menu.get()), "One Two ");
            menu->notifyListeners(KIT::Hide, nullptr);
            manager->dispose();
        }
}

TEST_F(ActionCallbacks, AMisbehavingKeyBindingCallbackLeavesNoHalfMadeCascade) {
    Trap trap;
    ExternalActionManager::getInstance()->setCallback(make<TrappedBindings>(&trap));
    struct Uninstall {
        ~Uninstall() { ExternalActionManager::getInstance()->setCallback(nullptr); }
    } uninstall;
    struct Case {
        const char* callback;
        Misbehaviour how;
        bool fillFirst;  // the operation updates the text of a cascade already there
    };
    const Case cases[] = {
        {"getAcceleratorText", Misbehaviour::Throws, false},
        {"getAcceleratorText", Misbehaviour::AnswersNothing, false},
        {"getAcceleratorText", Misbehaviour::DisposesItsCaller, false},
        {"isAcceleratorInUse", Misbehaviour::Throws, true},
        {"isAcceleratorInUse", Misbehaviour::DisposesItsCaller, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.callback << " " << nameOf(c.how));
        auto top = make<MenuManager>();
        auto files = make<MenuManager>(std::string("&Files"), nullptr, std::string("files"));
        files->setActionDefinitionId(std::string("show.files"));
        files->add(test::action("a"));
        top->add(files);
        trap.calls = 0;
        trap.disposeCaller = [&] { files->dispose(); };
        Ref<Menu> menu = top->createContextMenu(shell.get());
        if (c.fillFirst) top->update(false);
        trap.where = c.callback;
        trap.how = c.how;
        const bool reached = runTrapped(
            trap,
            [&] {
                if (c.fillFirst)
                    files->update(std::optional<std::string>(IAction::TEXT));
                else
                    top->update(false);
            },
            nullptr);
        ASSERT_TRUE(reached);
        // Never a cascade without its text or its menu.
        for (const auto& item : menu->getItems()) {
            EXPECT_NE(item->getText(), "");
            EXPECT_NE(item->getMenu(), nullptr);
        }
        // Whole again: one cascade, with the key text, the menu and its item.
        top->markDirty();
        top->updateAll(false);
        files->update(std::optional<std::string>(IAction::TEXT));
        ASSERT_EQ(menu->getItemCount(), 1);
        EXPECT_EQ(menu->getItem(0)->getText(), "Files\tCtrl+K");
        ASSERT_NE(menu->getItem(0)->getMenu(), nullptr);
        EXPECT_EQ(texts(menu->getItem(0)->getMenu()), "a ");
        top->dispose();
    }
}

}  // namespace
}  // namespace kitx::ui::action
