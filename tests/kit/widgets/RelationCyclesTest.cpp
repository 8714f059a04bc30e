// Relations of the toolkit that may not form a cycle, tried over every row
// of support/RelationRows.h this layer can try: a control of each container
// class of the layer (RelationContainers.inc) moved under itself, its child
// and its grandchild, a cascade item given its own menu, the menu it sits in
// and a menu above it, a drop-down menu told it opens from its own item or
// one below it, and a control or shell given a pop-up menu or menu bar of a
// shell above or below its own. Each is refused with the row's error before
// anything changes, the object works after, and the move the other way (to
// an ancestor, which is no cycle) is made. An image list, which holds images
// that hold no list, takes the same image twice and both work after.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/ImageList.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/Tree.h"
#include "support/KitErrors.h"
#include "support/RelationTries.h"

#include "RelationContainers.inc"

namespace kit::widgets {
namespace {

using test::WidgetFixture;

// A control of each container class, made in `parent`.
const std::map<std::string, std::function<Ref<Composite>(Composite*)>>& makers() {
    static const std::map<std::string, std::function<Ref<Composite>(Composite*)>> m = {
        {"kit::widgets::Canvas", [](Composite* p) -> Ref<Composite> { return Canvas::create(p, KIT::NONE); }},
        {"kit::widgets::Composite", [](Composite* p) { return Composite::create(p, KIT::NONE); }},
        {"kit::widgets::CoolBar", [](Composite* p) -> Ref<Composite> { return CoolBar::create(p, KIT::NONE); }},
        {"kit::widgets::Table", [](Composite* p) -> Ref<Composite> { return Table::create(p, KIT::NONE); }},
        {"kit::widgets::ToolBar", [](Composite* p) -> Ref<Composite> { return ToolBar::create(p, KIT::NONE); }},
        {"kit::widgets::Tree", [](Composite* p) -> Ref<Composite> { return Tree::create(p, KIT::NONE); }},
    };
    return m;
}
// Container classes a control of which is not moved by setParent.
const std::map<std::string, std::string>& notMoved() {
    static const std::map<std::string, std::string> m = {
        {"kit::widgets::Shell", "a shell's parent is fixed when it is made"},
    };
    return m;
}

// The operations this run tries, as the relation rows name them.
const std::vector<std::string>& tried() {
    static const std::vector<std::string> t = {"Control.setParent(Composite*)", "MenuItem.setMenu(Menu*)",
                                               "Menu.setCascade(MenuItem*)",    "Control.setMenu(Menu*)",
                                               "Decorations.setMenuBar(Menu*)", "ImageList.add(Image*)"};
    return t;
}

TEST(RelationCycles, EveryRowOfThisLayerAndEveryContainerIsTried) {
    EXPECT_EQ(api_calls::untriedRows({"kit/widgets"}, tried()), "");
    for (const std::string& c : relation_listeners::containers)
        EXPECT_TRUE(makers().count(c) + notMoved().count(c) == 1) << c << " has no maker and no reason";
}

// The shell's menu bar with two drop-down menus one below the other:
// bar > file > top > middle > sub > deep.
struct MenuChain {
    Ref<Menu> bar, top, sub;
    Ref<MenuItem> file, middle, deep;
};

struct RelationCyclesTest : WidgetFixture {
    MenuChain menuChain() {
        MenuChain c;
        c.bar = Menu::create(shell.get(), KIT::BAR);
        shell->setMenuBar(c.bar.get());
        c.file = MenuItem::create(c.bar.get(), KIT::CASCADE);
        c.top = Menu::create(c.bar.get());
        c.file->setMenu(c.top.get());
        c.middle = MenuItem::create(c.top.get(), KIT::CASCADE);
        c.sub = Menu::create(c.bar.get());
        c.middle->setMenu(c.sub.get());
        c.deep = MenuItem::create(c.sub.get(), KIT::CASCADE);
        return c;
    }
};

TEST_F(RelationCyclesTest, NoControlIsMovedUnderItselfOrItsDescendants) {
    for (const auto& [name, make] : makers()) {
        SCOPED_TRACE(name);
        Ref<Composite> parent = Composite::create(shell.get(), KIT::NONE);
        Ref<Composite> moving = make(parent.get());
        Ref<Composite> child = Composite::create(moving.get(), KIT::NONE);
        Ref<Composite> grandchild = make(child.get());
        for (Composite* target : {moving.get(), child.get(), grandchild.get()}) {
            EXPECT_EQ(kit_test::errorCode([&] { moving->setParent(target); }), KIT::ERROR_ARGUMENT_NOT_VALID)
                << "moved under "
                << (target == moving.get()  ? "itself"
                    : target == child.get() ? "its child"
                                            : "its grandchild");
            EXPECT_EQ(moving->getParent(), parent.get());
            EXPECT_EQ(GetParent(moving->topHandle()), parent->getHandle());
            ASSERT_EQ(parent->getChildren().size(), 1u);
            EXPECT_EQ(child->getParent(), moving.get());
            EXPECT_EQ(grandchild->getParent(), child.get());
        }
        // It works after, and its grandchild moves to an ancestor.
        moving->setBounds(1, 2, 60, 40);
        EXPECT_EQ(moving->getBounds().width, 60);
        moving->redraw();
        moving->update();
        EXPECT_TRUE(grandchild->setParent(parent.get()));
        EXPECT_EQ(grandchild->getParent(), parent.get());
        EXPECT_EQ(parent->getChildren().size(), 2u);
        parent->dispose();
    }
}

TEST_F(RelationCyclesTest, NoCascadeHoldsItsOwnMenuOrOneAboveIt) {
    const MenuChain chain = menuChain();
    const Ref<Menu>&bar = chain.bar, &top = chain.top, &sub = chain.sub;
    const Ref<MenuItem>&file = chain.file, &middle = chain.middle, &deep = chain.deep;
    const struct {
        const char* name;
        MenuItem* item;
        Menu* menu;
    } cases[] = {
        {"the menu it sits in", middle.get(), top.get()},
        {"the menu it sits in, deeper", deep.get(), sub.get()},
        {"a menu above it", deep.get(), top.get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Menu* before = c.item->getMenu();
        EXPECT_EQ(kit_test::errorCode([&] { c.item->setMenu(c.menu); }), KIT::ERROR_CANNOT_SET_MENU);
        EXPECT_EQ(c.item->getMenu(), before);
        EXPECT_EQ(top->getParentItem(), file.get());
        EXPECT_EQ(sub->getParentItem(), middle.get());
        EXPECT_EQ(GetSubMenu(bar->getHandle(), 0), top->getHandle());
        EXPECT_EQ(GetSubMenu(top->getHandle(), 0), sub->getHandle());
    }
    // A menu below is no cycle: the deep item takes a new one, and the menus
    // still answer.
    Ref<Menu> below = Menu::create(bar.get());
    deep->setMenu(below.get());
    EXPECT_EQ(below->getParentItem(), deep.get());
    EXPECT_EQ(top->getItemCount(), 1);
    EXPECT_EQ(sub->getItemCount(), 1);
}

// The cascade a drop-down menu names is the item that opens it: a menu is
// never told it opens from one of its own items or from an item of a menu it
// opens, and an item elsewhere is taken (it is what the cascade item sets).
TEST_F(RelationCyclesTest, NoMenuNamesItsOwnItemOrOneBelowAsItsCascade) {
    const MenuChain chain = menuChain();
    const Ref<Menu>&bar = chain.bar, &top = chain.top, &sub = chain.sub;
    const Ref<MenuItem>&file = chain.file, &middle = chain.middle, &deep = chain.deep;
    Ref<MenuItem> plain = MenuItem::create(sub.get(), KIT::PUSH);
    const struct {
        const char* name;
        Menu* menu;
        MenuItem* item;
    } cases[] = {
        {"an item of its own", sub.get(), deep.get()},
        {"a plain item of its own", sub.get(), plain.get()},
        {"an item of the menu it opens", top.get(), deep.get()},
        {"an item two menus below", top.get(), plain.get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuItem* before = c.menu->getParentItem();
        EXPECT_EQ(kit_test::errorCode([&] { c.menu->setCascade(c.item); }), KIT::ERROR_CANNOT_SET_MENU);
        ASSERT_EQ(c.menu->getParentItem(), before);
        // Walks up the menus end, and the menus still answer.
        EXPECT_EQ(top->getParentItem(), file.get());
        EXPECT_EQ(sub->getParentMenu(), top.get());
        EXPECT_EQ(top->getParentMenu(), bar.get());
        EXPECT_TRUE(sub->isEnabled());
        EXPECT_FALSE(sub->getVisible());
        EXPECT_EQ(GetSubMenu(top->getHandle(), 0), sub->getHandle());
    }
    // The item of a menu above is no cycle.
    Ref<Menu> spare = Menu::create(bar.get());
    spare->setCascade(middle.get());
    EXPECT_EQ(spare->getParentMenu(), top.get());
    spare->setCascade(nullptr);
    EXPECT_EQ(spare->getParentItem(), nullptr);
    sub->setEnabled(false);
    EXPECT_FALSE(sub->isEnabled());
}

// An image list holds images, and an image holds no list, so the list can
// never reach itself: the same image added twice takes two entries, and the
// list and the image both work after.
TEST_F(RelationCyclesTest, AnImageAddedTwiceToAListTakesTwoEntriesAndBothWork) {
    Ref<graphics::Image> image = graphics::Image::withSize(display.get(), 16, 16);
    auto list = kit::make<ImageList>(KIT::NONE);
    EXPECT_EQ(list->add(image.get()), 0);
    EXPECT_EQ(list->add(image.get()), 1);
    EXPECT_EQ(list->size(), 2);
    EXPECT_EQ(list->indexOf(image.get()), 0);
    EXPECT_EQ(list->get(1).get(), image.get());
    EXPECT_EQ(ImageList_GetImageCount(list->getHandle()), 2);
    EXPECT_EQ(list->getImageSize(), graphics::Point(16, 16));
    list->remove(0);
    EXPECT_EQ(list->size(), 1);
    EXPECT_EQ(list->indexOf(image.get()), 0);
    list->put(0, image.get());
    EXPECT_EQ(list->add(image.get()), 1);
    list->dispose();
    // The image outlives the list, whole.
    ASSERT_FALSE(image->isDisposed());
    EXPECT_EQ(image->getBounds().width, 16);
    Ref<graphics::GC> gc = graphics::GC::create(image.get());
    gc->fillRectangle(0, 0, 16, 16);
    gc->dispose();
    image->dispose();
}

// A pop-up menu or a menu bar belongs to one shell: a control or shell is
// never given one of a shell above or below its own.
TEST_F(RelationCyclesTest, MenusOfAShellAboveOrBelowAreRefused) {
    Ref<Shell> inner = Shell::create(shell.get(), KIT::SHELL_TRIM);
    Ref<Shell> innermost = Shell::create(inner.get(), KIT::SHELL_TRIM);
    Ref<Composite> control = Composite::create(inner.get(), KIT::NONE);
    Ref<Menu> own = Menu::create(inner.get(), KIT::POP_UP);
    Ref<Menu> ownBar = Menu::create(inner.get(), KIT::BAR);
    control->setMenu(own.get());
    inner->setMenuBar(ownBar.get());
    const struct {
        const char* name;
        Shell* shellOf;
    } cases[] = {{"the shell above", shell.get()}, {"the shell below", innermost.get()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Menu> popUp = Menu::create(c.shellOf, KIT::POP_UP);
        Ref<Menu> bar = Menu::create(c.shellOf, KIT::BAR);
        EXPECT_EQ(kit_test::errorCode([&] { control->setMenu(popUp.get()); }), KIT::ERROR_WRONG_PARENT);
        EXPECT_EQ(kit_test::errorCode([&] { inner->setMenuBar(bar.get()); }), KIT::ERROR_WRONG_PARENT);
        EXPECT_EQ(control->getMenu(), own.get());
        EXPECT_EQ(inner->getMenuBar(), ownBar.get());
        EXPECT_EQ(GetMenu(inner->getHandle()), ownBar->getHandle());
        // Its own shell's are still taken.
        control->setMenu(nullptr);
        control->setMenu(own.get());
        EXPECT_EQ(control->getMenu(), own.get());
    }
}

}  // namespace
}  // namespace kit::widgets
