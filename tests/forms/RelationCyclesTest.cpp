// Relations of the forms library that may not form a cycle, tried over every
// row of support/RelationRows.h this layer names: a control of each control
// class of the layer (LifetimeClasses.inc) put under itself, its child and its
// grandchild through setParent and through the collection's add, with and
// without windows; a form owned by itself, by a form it owns, and round a
// ring of three; a menu item added or inserted into itself or below itself,
// alone and in a range. Each is refused with a FormsException before
// anything changes, and the objects work after.
#include "FormsTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "forms/base/FormsException.h"
#include "forms/button/Button.h"
#include "forms/control/ContainerControl.h"
#include "forms/label/Label.h"
#include "forms/menu/MainMenu.h"
#include "forms/menu/Menu.h"
#include "forms/textbox/TextBox.h"
#include "support/RelationTries.h"

#include "LifetimeClasses.inc"

using namespace forms;
using control::Control;

namespace {

std::string refusalOf(const std::function<void()>& change) {
    try {
        change();
    } catch (const base::FormsException& e) {
        return e.what();
    }
    return "accepted";
}

template <class T>
std::function<kit::Ref<Control>()> maker() {
    return [] { return kit::Ref<Control>(kit::make<T>()); };
}

// A control of each child control class of the layer.
const std::map<std::string, std::function<kit::Ref<Control>()>>& makers() {
    static const std::map<std::string, std::function<kit::Ref<Control>()>> m = {
        {"forms::button::Button", maker<button::Button>()},
        {"forms::button::ButtonBase", maker<button::ButtonBase>()},
        {"forms::button::CheckBox", maker<button::CheckBox>()},
        {"forms::button::RadioButton", maker<button::RadioButton>()},
        {"forms::control::ContainerControl", maker<control::ContainerControl>()},
        {"forms::control::Control", maker<Control>()},
        {"forms::label::Label", maker<label::Label>()},
        {"forms::textbox::TextBox", maker<textbox::TextBox>()},
        {"forms::textbox::TextBoxBase", maker<textbox::TextBoxBase>()},
    };
    return m;
}
// The layer's other classes, and why a run over child controls skips them.
const std::map<std::string, std::string>& others() {
    static const std::map<std::string, std::string> m = {
        {"forms::application::ErrForm", "a form: tried through setOwner"},
        {"forms::form::Form", "a top-level control: tried through setOwner"},
        {"forms::form::MdiClient", "made by its form's createMdiClient, never moved"},
        {"forms::menu::ContextMenu", "a menu: tried through its items"},
        {"forms::menu::MainMenu", "a menu: tried through its items"},
        {"forms::menu::MenuItem", "tried through MenuItemCollection"},
    };
    return m;
}
bool isControlClass(const std::string& name) { return makers().count(name) || others().count(name); }

const std::vector<std::string>& tried() {
    static const std::vector<std::string> t = {
        "Form.setOwner(Form*)",
        "Control.setParent(Control*)",
        "ControlCollection.add(Control*)",
        "MenuItemCollection.add(Ref<MenuItem>)",
        "MenuItemCollection.add(const vector<Ref<MenuItem>>&)",
        "MenuItemCollection.insert(size_t, Ref<MenuItem>)",
        "Form.setMenu(Ref<MainMenu>)",
    };
    return t;
}

TEST(RelationCycles, EveryRowOfThisLayerAndEveryControlClassIsTried) {
    EXPECT_EQ(api_calls::untriedRows({"forms"}, tried()), "");
    // A class of the layer whose name says it is a control, a form or a menu
    // needs a maker or a reason.
    for (const std::string& c : lifetime_classes::forms) {
        const bool looksLikeOne = c.find("::button::") != std::string::npos ||
                                  c.find("::control::") != std::string::npos ||
                                  c.find("::form::") != std::string::npos || c.find("::label::") != std::string::npos ||
                                  c.find("::menu::") != std::string::npos ||
                                  c.find("::textbox::") != std::string::npos || c.find("Form") != std::string::npos;
        EXPECT_TRUE(!looksLikeOne || isControlClass(c)) << c << " has no maker and no reason";
    }
}

class RelationCyclesTest : public formstest::FormsTest {};

TEST_F(RelationCyclesTest, NoControlGoesUnderItselfOrItsDescendants) {
    using Put = std::function<void(Control & into, Control & moving)>;
    const std::pair<const char*, Put> puts[] = {
        {"setParent", [](Control& into, Control& moving) { moving.setParent(&into); }},
        {"controls().add", [](Control& into, Control& moving) { into.controls().add(&moving); }},
    };
    for (const auto& [name, make] : makers()) {
        for (const auto& [how, put] : puts) {
            for (const bool windows : {false, true}) {
                SCOPED_TRACE(name + " through " + how + (windows ? ", with windows" : ", without windows"));
                auto f = shownForm();
                kit::Ref<Control> a = make(), b = kit::make<Control>(), c = make();
                f->controls().add(a.get());
                a->controls().add(b.get());
                b->controls().add(c.get());
                if (windows) f->show();
                for (Control* into : {a.get(), b.get(), c.get()}) {
                    EXPECT_EQ(refusalOf([&] { put(*into, *a); }), "Circular control reference");
                    EXPECT_EQ(a->parent(), f.get());
                    EXPECT_EQ(b->parent(), a.get());
                    EXPECT_EQ(c->parent(), b.get());
                    EXPECT_EQ(f->controls().length(), 1u);
                    EXPECT_EQ(a->controls().length(), 1u);
                    EXPECT_EQ(b->controls().length(), 1u);
                    EXPECT_EQ(c->controls().length(), 0u);
                }
                if (windows) {
                    EXPECT_EQ(GetParent(a->handle()), f->handle());
                    EXPECT_EQ(GetParent(c->handle()), b->handle());
                }
                // It works after, and its grandchild moves up to an ancestor.
                a->setBounds(1, 2, 60, 40);
                EXPECT_EQ(a->bounds().width, 60);
                put(*f, *c);
                EXPECT_EQ(c->parent(), f.get());
                EXPECT_EQ(f->controls().length(), 2u);
                f->dispose();
            }
        }
    }
}

TEST_F(RelationCyclesTest, NoFormIsOwnedRoundARing) {
    for (const bool windows : {false, true}) {
        SCOPED_TRACE(windows ? "with windows" : "without windows");
        auto a = makeForm(), b = makeForm(), c = makeForm();
        b->setOwner(a.get());
        c->setOwner(b.get());
        if (windows) c->createHandle();
        const struct {
            const char* name;
            form::Form* owned;
            form::Form* owner;
        } cases[] = {
            {"itself", a.get(), a.get()},
            {"a form it owns", a.get(), b.get()},
            {"a form its owned form owns", a.get(), c.get()},
            {"its own owned form, one down", b.get(), c.get()},
            {"itself, in the middle", b.get(), b.get()},
        };
        for (const auto& k : cases) {
            SCOPED_TRACE(k.name);
            EXPECT_EQ(refusalOf([&] { k.owned->setOwner(k.owner); }), "Circular control reference");
            EXPECT_EQ(a->owner(), nullptr);
            EXPECT_EQ(b->owner(), a.get());
            EXPECT_EQ(c->owner(), b.get());
            EXPECT_EQ(a->ownedForms(), (std::vector<form::Form*>{b.get()}));
            EXPECT_EQ(b->ownedForms(), (std::vector<form::Form*>{c.get()}));
        }
        // The forms still make their windows in order and are shown.
        c->show();
        ASSERT_TRUE(a->handle() && b->handle() && c->handle());
        EXPECT_EQ(GetWindow(c->handle(), GW_OWNER), b->handle());
        EXPECT_EQ(GetWindow(b->handle(), GW_OWNER), a->handle());
        for (auto* f : {a.get(), b.get(), c.get()}) f->dispose();
    }
}

TEST_F(RelationCyclesTest, NoMenuItemGoesIntoItselfOrBelowItself) {
    using Put = std::function<void(menu::Menu & into, const kit::Ref<menu::MenuItem>& item)>;
    const std::pair<const char*, Put> puts[] = {
        {"add", [](menu::Menu& into, const kit::Ref<menu::MenuItem>& item) { into.items.add(item); }},
        {"insert at 0", [](menu::Menu& into, const kit::Ref<menu::MenuItem>& item) { into.items.insert(0, item); }},
        {"add of a range",
         [](menu::Menu& into, const kit::Ref<menu::MenuItem>& item) {
             into.items.add(std::vector<kit::Ref<menu::MenuItem>>{item});
         }},
    };
    for (const auto& [how, put] : puts) {
        SCOPED_TRACE(how);
        auto bar = kit::make<menu::MainMenu>();
        kit::Ref<menu::MenuItem> top = bar->items.add("top");
        kit::Ref<menu::MenuItem> middle = top->items.add("middle");
        kit::Ref<menu::MenuItem> deep = middle->items.add("deep");
        for (menu::MenuItem* into : {top.get(), middle.get(), deep.get()}) {
            EXPECT_EQ(refusalOf([&] { put(*into, top); }), "Invalid menu item");
            EXPECT_EQ(top->parent(), bar.get());
            EXPECT_EQ(middle->parent(), top.get());
            EXPECT_EQ(deep->parent(), middle.get());
            EXPECT_EQ(bar->items.count(), 1u);
            EXPECT_EQ(top->items.count(), 1u);
            EXPECT_EQ(middle->items.count(), 1u);
            EXPECT_EQ(deep->items.count(), 0u);
        }
        // An item moves up to an ancestor, and the menus still take items.
        put(*bar, deep);
        EXPECT_EQ(deep->parent(), bar.get());
        EXPECT_EQ(bar->items.count(), 2u);
        EXPECT_EQ(middle->items.count(), 0u);
        middle->items.add("new");
        EXPECT_EQ(middle->items.count(), 1u);
    }
}

// A main menu holds items, never a form, so a form's menu bar forms no
// cycle: the same bar given again, or given to the form's owner and to a form
// it owns, is taken by the last form; the bar redraws that form's window, and
// the forms that held it before let go of nothing they no longer hold.
TEST_F(RelationCyclesTest, AMainMenuGivenToAFormItsOwnerAndAFormItOwnsServesTheLast) {
    auto owner = shownForm(), middle = shownForm(), owned = shownForm();
    middle->setOwner(owner.get());
    owned->setOwner(middle.get());
    owned->show();
    ASSERT_TRUE(owner->handle() && middle->handle() && owned->handle());
    auto bar = kit::make<menu::MainMenu>();
    bar->items.add("file");
    middle->setMenu(bar);
    middle->setMenu(bar);
    EXPECT_EQ(bar->ownerWindow(), middle->handle());
    EXPECT_EQ(GetMenu(middle->handle()), bar->handle);
    const struct {
        const char* name;
        form::Form* taker;
        form::Form* before;
    } cases[] = {{"its owner", owner.get(), middle.get()}, {"a form it owns", owned.get(), owner.get()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.taker->setMenu(bar);
        EXPECT_EQ(bar->ownerWindow(), c.taker->handle());
        EXPECT_EQ(GetMenu(c.taker->handle()), bar->handle);
        // The form that had it before lets go of its own bar only.
        c.before->setMenu(nullptr);
        EXPECT_EQ(bar->ownerWindow(), c.taker->handle()) << "a form let go of a bar another form holds";
        EXPECT_EQ(GetMenu(c.before->handle()), nullptr);
    }
    // A form that closes after another took its bar leaves the bar to that
    // form (the form it owns closes with it).
    middle->setMenu(bar);
    owner->setMenu(bar);
    middle->dispose();
    EXPECT_EQ(bar->ownerWindow(), owner->handle()) << "a closed form let go of a bar another form holds";
    ASSERT_TRUE(IsMenu(bar->handle));
    bar->items.add("edit");
    EXPECT_EQ(GetMenuItemCount(bar->handle), 2);
    EXPECT_EQ(GetMenu(owner->handle()), bar->handle);
    owner->setMenu(nullptr);
    EXPECT_EQ(bar->ownerWindow(), nullptr);
    EXPECT_EQ(GetMenu(owner->handle()), nullptr);
    // The last form that shows it closes: the bar redraws no window, and
    // lives on.
    owner->setMenu(bar);
    owner->dispose();
    EXPECT_EQ(bar->ownerWindow(), nullptr);
    EXPECT_TRUE(IsMenu(bar->handle));
}

}  // namespace
