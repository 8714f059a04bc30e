// Tool bar and cool bar managers over real tool bars and cool bars: actions
// shown as tool items and buttons, reconciliation of tool items, bands made
// for tool bar managers, and the band sizes that tool bar items keep.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <ole2.h>
#include <commctrl.h>
#include <oleacc.h>

#include "kit/KIT.h"
#include "kit/accessibility/Accessible.h"
#include "kit/graphics/GC.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/ControlTestSupport.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/CoolItem.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/ToolItem.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "ActionTestSupport.h"
#include "kitx/ui/action/Action.h"
#include "kitx/ui/action/ActionContributionItem.h"
#include "kitx/ui/action/CoolBarManager.h"
#include "kitx/ui/action/IToolBarContributionItem.h"
#include "kitx/ui/action/Separator.h"
#include "kitx/ui/action/ToolBarContributionItem.h"
#include "kitx/ui/action/ToolBarManager.h"

namespace kitx::ui::action {
namespace {

using kit::KIT;
using kit::kithelper::cast;
using kit::kithelper::make;
using kit::widgets::Button;
using kit::widgets::CoolBar;
using kit::widgets::CoolItem;
using kit::widgets::ToolBar;
using kit::widgets::ToolItem;
using kit::widgets::test::deliver;
using kit::widgets::test::pump;

using test::action;
using test::CountingAction;

// Makes `count` tool items each time it fills, and says it is rebuilt on every update.
class DynamicItem : public ContributionItem {
public:
    explicit DynamicItem(int count) : count_(count) {}
    using ContributionItem::fill;
    void fill(ToolBar* bar, int index) override {
        for (int i = 0; i < count_; ++i) ToolItem::createAt(bar, KIT::PUSH, index + i)->setText("dyn");
        ++fills;
    }
    bool isDynamic() override { return dynamic; }
    bool dynamic = true;
    int fills = 0;

private:
    int count_;
};

struct ToolBarManagerTest : kit::widgets::test::WidgetFixture {
    std::vector<Ref<IContributionItem>> dataOf(ToolBar* bar) {
        std::vector<Ref<IContributionItem>> out;
        for (const auto& item : bar->getItems()) out.push_back(cast<IContributionItem>(item->getData()));
        return out;
    }
};

TEST_F(ToolBarManagerTest, ActionsBecomeToolItemsThatFollowThem) {
    auto manager = make<ToolBarManager>(KIT::FLAT);
    auto open = action("&Open\tCtrl+O");
    auto wrap = action("&Wrap", IAction::STYLE_CHECK_BOX);
    auto pictured = action("&Print@Ctrl+P");
    pictured->setImageDescriptor(ImageDescriptor::getMissingImageDescriptor());
    manager->add(open);
    manager->add(wrap);
    manager->add(pictured);
    Ref<ToolBar> bar = manager->createControl(shell.get());
    ASSERT_EQ(bar->getItemCount(), 3);
    ToolItem* openItem = bar->getItem(0);
    EXPECT_EQ(openItem->getText(), "Open");  // no accelerator, no mnemonic
    EXPECT_EQ(openItem->getToolTipText(), "");  // no tool tip repeats the text
    ToolItem* printItem = bar->getItem(2);
    EXPECT_EQ(printItem->getText(), "");  // an image and no forced text: no text
    EXPECT_EQ(printItem->getToolTipText(), "&Print@Ctrl+P");  // the whole text, untrimmed
    EXPECT_TRUE(printItem->getImage());
    EXPECT_TRUE(bar->getItem(1)->getStyle() & KIT::CHECK);

    open->setEnabled(false);
    EXPECT_FALSE(openItem->getEnabled());
    openItem->click(false);
    deliver(display.get());
    EXPECT_EQ(open->runs, 0);
    open->setEnabled(true);
    openItem->click(false);
    deliver(display.get());
    EXPECT_EQ(open->runs, 1);

    wrap->setChecked(true);
    EXPECT_TRUE(bar->getItem(1)->getSelection());
    bar->getItem(1)->click(false);
    deliver(display.get());
    EXPECT_FALSE(wrap->isChecked());

    auto contribution = cast<ActionContributionItem>(manager->getItems()[0]);
    contribution->setMode(ActionContributionItem::FORCE_TEXT_MODE);
    open->setImageDescriptor(ImageDescriptor::getMissingImageDescriptor());
    EXPECT_EQ(openItem->getText(), "Open");  // forced text stays beside the image
}

// What an accessibility client hears as the name of a native child id.
std::optional<std::string> accessibleName(ToolBar* bar, long nativeChild, HRESULT* code = nullptr) {
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = nativeChild;
    BSTR name = nullptr;
    HRESULT hr = bar->getAccessible()->accessibleFace()->get_accName(child, &name);
    if (code) *code = hr;
    if (hr != S_OK || !name) return std::nullopt;
    std::wstring wide(name, SysStringLen(name));
    SysFreeString(name);
    return std::string(wide.begin(), wide.end());  // the texts here are ASCII
}

TEST_F(ToolBarManagerTest, ScreenReadersNameToolItemsByTheirToolTips) {
    OleInitialize(nullptr);
    auto manager = make<ToolBarManager>(KIT::FLAT);
    auto plain = action("&Open");
    auto pictured = action("&Print@Ctrl+P");
    pictured->setImageDescriptor(ImageDescriptor::getMissingImageDescriptor());
    manager->add(plain);
    manager->add(pictured);
    Ref<ToolBar> bar = manager->createControl(shell.get());
    shell->open();
    pump(display.get());
    ASSERT_EQ(bar->getItemCount(), 2);

    // Native child ids count from 1; the image-only item is the second.
    EXPECT_EQ(accessibleName(bar.get(), 2), "&Print@Ctrl+P");
    EXPECT_NE(accessibleName(bar.get(), 1), "&Print@Ctrl+P");  // no tool tip: the usual answer
    EXPECT_NE(accessibleName(bar.get(), CHILDID_SELF), "&Print@Ctrl+P");  // the bar itself is not an item
    HRESULT outside = S_OK;
    accessibleName(bar.get(), 9, &outside);  // the range error stops at the client's call
    EXPECT_TRUE(FAILED(outside));

    manager->dispose();
    OleUninitialize();
}

TEST_F(ToolBarManagerTest, ToolTipNamesReachScreenReadersInWholeLetters) {
    OleInitialize(nullptr);
    auto manager = make<ToolBarManager>();
    auto pictured = action("Print");
    pictured->setToolTipText(std::string("Dr\u00fccken \u0424 \U0001F600"));
    pictured->setImageDescriptor(ImageDescriptor::getMissingImageDescriptor());
    manager->add(pictured);
    Ref<ToolBar> bar = manager->createControl(shell.get());
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = 1;
    BSTR name = nullptr;
    ASSERT_EQ(bar->getAccessible()->accessibleFace()->get_accName(child, &name), S_OK);
    ASSERT_TRUE(name);
    EXPECT_EQ(std::wstring(name, SysStringLen(name)), L"Dr\u00fccken \u0424 \U0001F600");
    SysFreeString(name);
    manager->dispose();
    OleUninitialize();
}

TEST_F(ToolBarManagerTest, ItemWithoutTextOrImageShowsTheMissingPicture) {
    auto manager = make<ToolBarManager>();
    manager->add(make<CountingAction>());
    Ref<ToolBar> bar = manager->createControl(shell.get());
    ASSERT_EQ(bar->getItemCount(), 1);
    EXPECT_TRUE(bar->getItem(0)->getImage());
}

TEST_F(ToolBarManagerTest, ReconcilesToolItemsWithTheVisibleItems) {
    auto manager = make<ToolBarManager>();
    auto a = action("A"), b = action("B");
    manager->add(a);
    manager->add(make<Separator>());
    manager->add(make<Separator>());
    manager->add(b);
    manager->add(make<Separator>());
    Ref<ToolBar> bar = manager->createControl(shell.get());
    ASSERT_EQ(bar->getItemCount(), 3);  // A, one separator, B
    EXPECT_TRUE(bar->getItem(1)->getStyle() & KIT::SEPARATOR);
    auto kept = dataOf(bar.get());
    EXPECT_EQ(kept[1], manager->getItems()[2]);  // of consecutive separators the last one stays

    Ref<ToolItem> first(bar->getItem(0)), separator(bar->getItem(1));
    manager->update(false);  // clean: nothing made, nothing disposed
    EXPECT_EQ(bar->getItem(0), first.get());

    // Separator items that trade places keep the separator tool items.
    auto s1 = make<Separator>(), s2 = make<Separator>();
    auto reordered = make<ToolBarManager>();
    reordered->add(action("x"));
    reordered->add(s1);
    reordered->add(action("y"));
    reordered->add(s2);
    reordered->add(action("z"));
    Ref<ToolBar> other = reordered->createControl(shell.get());
    Ref<ToolItem> firstSeparator(other->getItem(1)), secondSeparator(other->getItem(3));
    reordered->remove(s1);
    reordered->remove(s2);
    reordered->insert(1, s2);
    reordered->insert(3, s1);
    reordered->update(false);
    ASSERT_EQ(other->getItemCount(), 5);
    EXPECT_EQ(other->getItem(1), firstSeparator.get());
    EXPECT_EQ(other->getItem(3), secondSeparator.get());
    EXPECT_EQ(cast<IContributionItem>(firstSeparator->getData()), Ref<IContributionItem>(s2));

    // An invisible item between two separators: they collapse into one.
    auto hidden = action("Hidden");
    manager->insert(2, Ref<IContributionItem>(make<ActionContributionItem>(Ref<IAction>(hidden))));
    manager->insert(3, Ref<IContributionItem>(make<Separator>()));
    manager->getItems()[2]->setVisible(false);
    manager->markDirty();
    manager->update(false);
    EXPECT_EQ(bar->getItemCount(), 3);

    // A dynamic item is made again on every update; the others stay.
    auto dynamicItem = make<DynamicItem>(2);
    manager->add(dynamicItem);
    manager->update(false);
    ASSERT_EQ(bar->getItemCount(), 6);  // A, separator, B, separator, dyn, dyn
    manager->update(true);
    EXPECT_EQ(dynamicItem->fills, 2);
    EXPECT_EQ(bar->getItemCount(), 6);
    EXPECT_EQ(bar->getItem(0), first.get());
}

// An item taken out and put back ahead of the others stays on the bar, in
// its new place.
TEST_F(ToolBarManagerTest, AnItemMovedAheadOfAnotherStaysOnTheBar) {
    auto manager = make<ToolBarManager>();
    manager->add(action("A"));
    manager->add(action("B"));
    manager->add(action("C"));
    Ref<ToolBar> bar = manager->createControl(shell.get());
    // To the end (A B C -> B C A), then one place ahead (B C A -> C B A).
    for (size_t from : {0u, 1u}) {
        SCOPED_TRACE(from);
        Ref<IContributionItem> moved = manager->getItems()[from];
        manager->remove(moved);
        if (from == 0)
            manager->add(moved);
        else
            manager->insert(0, moved);
        manager->update(false);
        ASSERT_EQ(bar->getItemCount(), 3);
        EXPECT_EQ(dataOf(bar.get()), manager->getItems());
        manager->update(false);  // clean now: the next update keeps it so
        EXPECT_EQ(dataOf(bar.get()), manager->getItems());
    }
}

// Fills one separator tool item that holds a button.
class ControlItem : public ContributionItem {
public:
    using ContributionItem::fill;
    void fill(ToolBar* bar, int index) override {
        auto item = ToolItem::createAt(bar, KIT::SEPARATOR, index);
        button = Button::create(bar, KIT::PUSH);
        item->setControl(button.get());
    }
    Ref<Button> button;
};

TEST_F(ToolBarManagerTest, RemovingAnItemDisposesTheControlItsToolItemHeld) {
    auto manager = make<ToolBarManager>();
    auto holder = make<ControlItem>();
    manager->add(action("A"));
    manager->add(holder);
    Ref<ToolBar> bar = manager->createControl(shell.get());
    ASSERT_EQ(bar->getItemCount(), 2);
    ASSERT_TRUE(holder->button);
    manager->remove(holder);
    manager->update(false);
    EXPECT_EQ(bar->getItemCount(), 1);
    EXPECT_TRUE(holder->button->isDisposed());
    manager->dispose();
    EXPECT_TRUE(bar->isDisposed());
    EXPECT_FALSE(manager->createControl(nullptr));
}

TEST_F(ToolBarManagerTest, ActionsBecomeButtonsInAComposite) {
    auto open = action("&Open@Ctrl+O");
    open->setToolTipText(std::string("Opens a file"));
    auto wrap = action("&Wrap", IAction::STYLE_CHECK_BOX);
    auto openItem = make<ActionContributionItem>(Ref<IAction>(open));
    auto wrapItem = make<ActionContributionItem>(Ref<IAction>(wrap));
    openItem->fill(shell.get());
    openItem->fill(shell.get());  // a second fill makes nothing
    wrapItem->fill(shell.get());
    auto button = cast<Button>(openItem->getWidget());
    ASSERT_TRUE(button);
    button->setBounds(0, 0, 80, 30);  // a native click lands inside the button
    EXPECT_EQ(shell->getChildren().size(), 2u);
    EXPECT_EQ(button->getText(), "&Open");  // the mnemonic stays, the accelerator goes
    EXPECT_EQ(button->getToolTipText(), "Opens a file");
    EXPECT_TRUE(cast<Button>(wrapItem->getWidget())->getStyle() & KIT::TOGGLE);
    button->click();
    deliver(display.get());
    EXPECT_EQ(open->runs, 1);
    wrap->setChecked(true);
    EXPECT_TRUE(cast<Button>(wrapItem->getWidget())->getSelection());
    button->dispose();
    EXPECT_FALSE(openItem->getWidget());
}

TEST_F(ToolBarManagerTest, TruncatesTextsAtWholeCharacters) {
    auto manager = make<ToolBarManager>();
    auto pictured = action("P");
    pictured->setImageDescriptor(ImageDescriptor::getMissingImageDescriptor());  // 6 pixels wide
    auto plain = action("Q");
    manager->add(pictured);
    manager->add(plain);
    Ref<ToolBar> bar = manager->createControl(shell.get());
    auto item = cast<ActionContributionItem>(manager->getItems()[0]);
    EXPECT_FALSE(item->truncateTextToFit(std::nullopt, bar->getItem(0)));
    // Four times the image's width, 24 pixels, holds a few characters and "...".
    const std::string e = "\xC3\xA9";
    std::string long_text;
    for (int i = 0; i < 8; ++i) long_text += e;
    auto cut = item->truncateTextToFit(long_text, bar->getItem(0));
    ASSERT_TRUE(cut);
    ASSERT_TRUE(cut->size() > 3 && cut->ends_with("...")) << *cut;
    const std::string kept = cut->substr(0, cut->size() - 3);
    EXPECT_LT(kept.size(), long_text.size());
    EXPECT_TRUE(long_text.starts_with(kept));
    EXPECT_EQ(kept.size() % e.size(), 0u) << "never half of the two bytes of an é";
    // The most that fits: one character more would not.
    Ref<kit::graphics::GC> gc = kit::graphics::GC::create(bar.get());
    EXPECT_LT(gc->textExtent(*cut).x, 24);
    EXPECT_GE(gc->textExtent(kept + e + "...").x, 24);
    gc->dispose();
    // A tool item without an image has nothing to measure by: the text stays.
    EXPECT_EQ(item->truncateTextToFit(long_text, bar->getItem(1)), long_text);
}

TEST_F(ToolBarManagerTest, CoolBarShowsOneBandPerToolBarManager) {
    auto coolBarManager = make<CoolBarManager>();
    auto edit = make<ToolBarManager>(KIT::FLAT);
    auto cut = action("Cu&t"), paste = action("&Paste");
    edit->add(cut);
    edit->add(paste);
    coolBarManager->add(Ref<IToolBarManager>(edit));
    Ref<CoolBar> coolBar = coolBarManager->createControl(shell.get());
    coolBar->setBounds(0, 0, 380, 40);
    ASSERT_EQ(coolBar->getItemCount(), 1);
    EXPECT_FALSE(coolBar->getLocked());
    EXPECT_FALSE(coolBarManager->isDirty());
    auto band = coolBar->getItem(0);
    ASSERT_EQ(band->getControl(), edit->getControl().get());
    EXPECT_EQ(edit->getControl()->getItemCount(), 2);
    EXPECT_EQ(edit->getControl()->getItem(1)->getText(), "Paste");
    paste->setEnabled(false);
    EXPECT_FALSE(edit->getControl()->getItem(1)->getEnabled());

    auto view = make<ToolBarManager>();
    view->add(action("&Zoom"));
    coolBarManager->add(Ref<IToolBarManager>(view));
    coolBarManager->update(false);
    ASSERT_EQ(coolBar->getItemCount(), 2);
    EXPECT_EQ(coolBar->getItem(1)->getControl(), view->getControl().get());

    coolBarManager->setLayoutLocked(true);
    EXPECT_TRUE(coolBarManager->isLayoutLocked());
    coolBarManager->remove(coolBarManager->getItems()[0]);
    coolBarManager->update(false);
    ASSERT_EQ(coolBar->getItemCount(), 1);
    EXPECT_EQ(coolBar->getItem(0)->getControl(), view->getControl().get());
    EXPECT_TRUE(coolBar->getLocked());  // locked again after the update
}

TEST_F(ToolBarManagerTest, ToolBarBorrowsTheCoolBarsMenuWhileAskedFor) {
    auto coolBar = CoolBar::create(shell.get(), KIT::NONE);
    auto popUp = kit::widgets::Menu::create(coolBar.get());
    coolBar->setMenu(popUp.get());
    auto toolBarManager = make<ToolBarManager>();
    toolBarManager->add(action("&One"));
    auto item = make<ToolBarContributionItem>(Ref<IToolBarManager>(toolBarManager));
    item->fill(coolBar.get(), -1);
    Ref<ToolBar> bar = toolBarManager->getControl();
    EXPECT_EQ(bar->getMenu(), nullptr);
    bar->notifyListeners(KIT::MenuDetect, nullptr);
    EXPECT_EQ(bar->getMenu(), popUp.get());
    popUp->notifyListeners(KIT::Hide, nullptr);
    EXPECT_EQ(bar->getMenu(), nullptr);
    EXPECT_TRUE(popUp->getListeners(KIT::Hide).empty());  // the borrowing listener withdrew
}

TEST_F(ToolBarManagerTest, CoolBarManagerBookkeeping) {
    auto manager = make<CoolBarManager>();
    manager->setLayoutLocked(true);  // no cool bar yet: nothing happens
    EXPECT_FALSE(manager->isLayoutLocked());
    auto a = make<ToolBarContributionItem>(Ref<IToolBarManager>(make<ToolBarManager>()), std::string("a"));
    manager->add(Ref<IContributionItem>(a));
    manager->add(Ref<IContributionItem>(
        make<ToolBarContributionItem>(Ref<IToolBarManager>(make<ToolBarManager>()), std::string("a"))));
    manager->add(Ref<IContributionItem>(
        make<ToolBarContributionItem>(Ref<IToolBarManager>(make<ToolBarManager>()), std::string("A"))));
    EXPECT_EQ(manager->getSize(), 2);  // the second "a" is refused, "A" is another id
    auto b = make<ToolBarContributionItem>(Ref<IToolBarManager>(make<ToolBarManager>()), std::string("b"));
    manager->add(Ref<IContributionItem>(b));
    manager->remove(Ref<IContributionItem>(a));
    auto a2 = make<ToolBarContributionItem>(Ref<IToolBarManager>(make<ToolBarManager>()), std::string("a"));
    manager->add(Ref<IContributionItem>(a2));
    manager->restoreCreationOrder();  // a2 takes the place a had
    ASSERT_EQ(manager->getSize(), 3);
    EXPECT_EQ(manager->getItems()[0], Ref<IContributionItem>(a2));
    EXPECT_EQ(manager->getItems()[2], Ref<IContributionItem>(b));

    Ref<CoolBar> coolBar = manager->createControl(shell.get());
    EXPECT_EQ(coolBar->getItemCount(), 0);  // empty tool bars get no band
    auto foreign = CoolItem::create(coolBar.get(), KIT::NONE);
    manager->update(true);
    EXPECT_TRUE(foreign->isDisposed());  // bands of no item go
    EXPECT_THROW(manager->add(Ref<IToolBarManager>()), kitx::core::runtime::AssertionFailedException);
}

// What a cool bar manager holds for a tool bar manager answers through the
// tool bar item's own interface.
TEST_F(ToolBarManagerTest, BandsAnswerThroughTheToolBarItemInterface) {
    auto manager = make<CoolBarManager>();
    auto toolBarManager = make<ToolBarManager>();
    manager->add(Ref<IToolBarManager>(toolBarManager));
    ASSERT_EQ(manager->getSize(), 1);
    Ref<IToolBarContributionItem> band = cast<IToolBarContributionItem>(manager->getItems()[0]);
    ASSERT_TRUE(band);
    band->setSavedWidth(120);
    band->setSavedHeight(30);
    band->setMinimumVisibleItems(2);
    band->setHasChevron(false);
    EXPECT_EQ(band->getSavedWidth(), 120);
    EXPECT_EQ(band->getSavedHeight(), 30);
    EXPECT_EQ(band->getMinimumVisibleItems(), 2);
    EXPECT_FALSE(band->hasChevron());
    EXPECT_EQ(band->getToolBarManager(), Ref<IToolBarManager>(toolBarManager));
    EXPECT_EQ(band->getParent(), Ref<IContributionManager>(manager));
}

TEST_F(ToolBarManagerTest, ToolBarItemMakesItsBandOnceTheToolBarHasItems) {
    auto coolBar = CoolBar::create(shell.get(), KIT::NONE);
    coolBar->setBounds(0, 0, 380, 40);
    auto toolBarManager = make<ToolBarManager>();
    auto item = make<ToolBarContributionItem>(Ref<IToolBarManager>(toolBarManager));
    item->fill(coolBar.get(), -1);
    ASSERT_TRUE(toolBarManager->getControl());  // the tool bar is made
    EXPECT_EQ(coolBar->getItemCount(), 0);  // but no band
    Ref<ToolBar> bar = toolBarManager->getControl();

    toolBarManager->add(action("&One"));
    toolBarManager->add(action("&Two"));
    item->setMinimumVisibleItems(2);
    item->fill(coolBar.get(), -1);
    ASSERT_EQ(coolBar->getItemCount(), 1);
    EXPECT_EQ(toolBarManager->getControl(), bar);  // the existing bar, brought up to date
    EXPECT_EQ(bar->getItemCount(), 2);
    EXPECT_EQ(coolBar->getItem(0)->getMinimumSize().x, 2 * bar->getItem(0)->getWidth());
    EXPECT_EQ(coolBar->getItem(0)->getMinimumSize().y, bar->computeSizeFresh(KIT::DEFAULT, KIT::DEFAULT).y);
    item->fill(coolBar.get(), -1);  // a second fill does nothing
    EXPECT_EQ(coolBar->getItemCount(), 1);

    item->saveWidgetState();  // the only band is the last of its row
    EXPECT_EQ(item->getSavedWidth(), coolBar->getItem(0)->getPreferredSize().x);

    auto onlySeparators = make<ToolBarContributionItem>();
    onlySeparators->getToolBarManager()->add(Ref<IContributionItem>(make<Separator>()));
    EXPECT_TRUE(onlySeparators->isVisible());
    onlySeparators->setVisible(false);
    EXPECT_FALSE(onlySeparators->isVisible());

    item->dispose();
    EXPECT_EQ(item->getSavedWidth(), -1);
    EXPECT_FALSE(item->isVisible());
    EXPECT_FALSE(item->getToolBarManager());
    EXPECT_EQ(coolBar->getItemCount(), 0);
}

TEST_F(ToolBarManagerTest, ChevronShowsTheToolItemsThatDoNotFit) {
    shell->open();
    auto coolBar = CoolBar::create(shell.get(), KIT::NONE);
    coolBar->setBounds(0, 0, 90, 40);  // too narrow for the tool bar
    auto toolBarManager = make<ToolBarManager>();
    const char* texts[] = {"&One", "&Two", "T&hree", "&Four", "Fi&ve"};
    for (const char* text : texts) toolBarManager->add(action(text));
    toolBarManager->insert(4, Ref<IContributionItem>(make<Separator>()));
    auto item = make<ToolBarContributionItem>(Ref<IToolBarManager>(toolBarManager));
    item->fill(coolBar.get(), -1);
    Ref<CoolItem> band = item->getCoolItem();
    ASSERT_TRUE(band);
    pump(display.get());
    Ref<ToolBar> bar = toolBarManager->getControl();
    kit::graphics::Rectangle bounds = bar->getBounds();
    bar->setBounds(bounds.x, bounds.y, bar->getItem(1)->getBounds().x + 2, bounds.height);  // the band was shrunk
    bounds = bar->getBounds();
    // What the menu should show: the hidden tool items, separators collapsed as menus do.
    std::vector<std::string> expected;
    for (const auto& toolItem : bar->getItems()) {
        kit::graphics::Rectangle b = toolItem->getBounds();
        if (b.x + b.width <= bounds.width && b.y + b.height <= bounds.height) continue;
        auto actionItem = cast<ActionContributionItem>(toolItem->getData());
        if (actionItem)
            expected.push_back(*actionItem->getAction()->getText());
        else if (!expected.empty() && expected.back() != "-")
            expected.push_back("-");
    }
    if (!expected.empty() && expected.back() == "-") expected.pop_back();
    ASSERT_FALSE(expected.empty());

    std::vector<std::string> seen;
    kit::widgets::Shell* window = shell.get();
    // The menu's modal loop runs timers; this one reads the menu and closes it.
    display->timerExec(300, kit::kithelper::Runnable::fromDelegate([&seen, window] {
                           if (kit::widgets::Menu* menu = window->activeMenu)
                               for (const auto& mi : menu->getItems())
                                   seen.push_back((mi->getStyle() & KIT::SEPARATOR) ? std::string("-") : mi->getText());
                           EndMenu();
                       }));
    auto press = make<kit::widgets::Event>();
    press->detail = KIT::ARROW;
    press->x = 10;
    press->y = 10;
    band->notifyListeners(KIT::Selection, press);
    pump(display.get());
    EXPECT_EQ(seen, expected);
}

// Follows the redraw switch a bar's window is given.
LRESULT CALLBACK followRedraw(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR drawing) {
    if (msg == WM_SETREDRAW) *reinterpret_cast<bool*>(drawing) = wp != 0;
    return DefSubclassProc(hwnd, msg, wp, lp);
}

// Fills one push tool item and notes whether the bar was drawing meanwhile.
class DrawWatchingItem : public ContributionItem {
public:
    explicit DrawWatchingItem(const bool* barDraws) : barDraws_(barDraws) {}
    using ContributionItem::fill;
    void fill(ToolBar* bar, int index) override {
        ToolItem::createAt(bar, KIT::PUSH, index)->setText("w");
        drawing.push_back(*barDraws_);
    }
    std::vector<bool> drawing;

private:
    const bool* barDraws_;
};

TEST_F(ToolBarManagerTest, ManyNewToolItemsOrFewerWantedThanKeptAreMadeWithRedrawOff) {
    bool barDraws = true, otherDraws = true;
    auto manager = make<ToolBarManager>();
    manager->add(action("A"));
    Ref<ToolBar> bar = manager->createControl(shell.get());
    ASSERT_TRUE(SetWindowSubclass(bar->getHandle(), followRedraw, 1, reinterpret_cast<DWORD_PTR>(&barDraws)));

    auto one = make<DrawWatchingItem>(&barDraws);
    manager->add(one);
    manager->update(false);
    EXPECT_EQ(one->drawing, std::vector<bool>{true});  // one new item: drawn as it comes

    std::vector<Ref<DrawWatchingItem>> four;
    for (int i = 0; i < 4; ++i) {
        four.push_back(make<DrawWatchingItem>(&barDraws));
        manager->add(four.back());
    }
    manager->update(false);
    for (const auto& item : four) EXPECT_EQ(item->drawing, std::vector<bool>{false});
    EXPECT_TRUE(barDraws) << "drawing again after the update";

    // An item that made two tool items stays, another goes, nothing comes:
    // fewer wanted entries than kept tool items also counts as many.
    auto twoItems = make<DynamicItem>(2);
    twoItems->dynamic = false;
    auto shrinking = make<ToolBarManager>();
    shrinking->add(twoItems);
    shrinking->add(action("Gone"));
    Ref<ToolBar> other = shrinking->createControl(shell.get());
    ASSERT_EQ(other->getItemCount(), 3);
    ASSERT_TRUE(SetWindowSubclass(other->getHandle(), followRedraw, 1, reinterpret_cast<DWORD_PTR>(&otherDraws)));
    std::optional<bool> drawingWhileRemoved;
    auto watch = kit::widgets::Listener::dgListener([&](kit::widgets::Event*) { drawingWhileRemoved = otherDraws; });
    other->getItem(2)->addListener(KIT::Dispose, watch.get());
    shrinking->remove(shrinking->getItems()[1]);
    shrinking->update(false);
    ASSERT_TRUE(drawingWhileRemoved.has_value());
    EXPECT_FALSE(*drawingWhileRemoved);
    EXPECT_TRUE(otherDraws);
    RemoveWindowSubclass(bar->getHandle(), followRedraw, 1);
    RemoveWindowSubclass(other->getHandle(), followRedraw, 1);
}

TEST_F(ToolBarManagerTest, AToolBarDisposedFromOutsideIsMadeAgainWithEveryItem) {
    auto manager = make<ToolBarManager>();
    manager->add(action("A"));
    manager->add(make<Separator>());
    manager->add(action("B"));
    Ref<ToolBar> first = manager->createControl(shell.get());
    ASSERT_EQ(first->getItemCount(), 3);
    first->dispose();
    manager->update(true);  // no live bar: nothing to do
    Ref<ToolBar> second = manager->createControl(shell.get());
    ASSERT_TRUE(second);
    ASSERT_NE(second.get(), first.get());
    ASSERT_EQ(second->getItemCount(), 3);
    EXPECT_EQ(second->getItem(0)->getText(), "A");
    EXPECT_EQ(second->getItem(2)->getText(), "B");
    EXPECT_EQ(dataOf(second.get()), manager->getItems());
    EXPECT_EQ(manager->createControl(shell.get()), second) << "a live bar is returned as it is";
}

TEST_F(ToolBarManagerTest, TheContextMenuFollowsItsManager) {
    auto menus = make<MenuManager>();
    auto manager = make<ToolBarManager>();
    manager->setContextMenuManager(menus);  // no bar yet: only kept
    EXPECT_FALSE(menus->getMenu());
    Ref<ToolBar> bar = manager->createControl(shell.get());
    ASSERT_TRUE(bar->getMenu());
    EXPECT_EQ(bar->getMenu(), menus->getMenu().get());

    // A menu disposed from outside is made again for the bar.
    menus->getMenu()->dispose();
    manager->setContextMenuManager(menus);
    ASSERT_TRUE(bar->getMenu());
    EXPECT_FALSE(bar->getMenu()->isDisposed());

    manager->setContextMenuManager(nullptr);
    EXPECT_EQ(bar->getMenu(), nullptr);
    manager->setContextMenuManager(menus);
    Ref<kit::widgets::Menu> menu(bar->getMenu());
    manager->dispose();
    EXPECT_FALSE(manager->getContextMenuManager());
    EXPECT_TRUE(menu->isDisposed());
    EXPECT_FALSE(manager->getControl());
}

TEST_F(ToolBarManagerTest, AChangedToolBarResizesTheBandHoldingIt) {
    auto coolBar = CoolBar::create(shell.get(), KIT::NONE);
    coolBar->setBounds(0, 0, 900, 60);
    auto manager = make<ToolBarManager>(KIT::FLAT);
    manager->add(action("&One"));
    Ref<ToolBar> bar = manager->createControl(coolBar.get());
    auto band = CoolItem::create(coolBar.get(), KIT::NONE);
    band->setControl(bar.get());
    band->setSize(120, 30);
    CoolItem::create(coolBar.get(), KIT::NONE);  // the last band of a row takes the rest of it

    // The band changes by as much as the bar did when it was packed.
    auto grownBy = [&](bool force) {
        const kit::graphics::Point bandBefore = band->getSize(), barBefore = bar->getSize();
        manager->update(force);
        const kit::graphics::Point packed = bar->computeSizeFresh(KIT::DEFAULT, KIT::DEFAULT);
        EXPECT_EQ(band->getSize().x, bandBefore.x + packed.x - barBefore.x);
        EXPECT_EQ(band->getSize().y, bandBefore.y + packed.y - barBefore.y);
        return packed.x - barBefore.x;
    };
    manager->add(action("&Two more"));
    EXPECT_NE(grownBy(false), 0);

    // A forced update lays out again even when no tool item came or went.
    band->setSize(60, 30);
    EXPECT_NE(grownBy(true), 0);
    const kit::graphics::Point settled = band->getSize();
    manager->update(false);  // clean and not forced: nothing changes
    EXPECT_EQ(band->getSize().x, settled.x);
}

// An item without an id taken out and put back is still one item, in the
// place it first had, when the order of creation comes back.
TEST_F(ToolBarManagerTest, CreationOrderHoldsAnItemPutBackOnce) {
    auto manager = make<CoolBarManager>();
    auto unnamed = make<ToolBarContributionItem>(Ref<IToolBarManager>(make<ToolBarManager>()));
    auto named = make<ToolBarContributionItem>(Ref<IToolBarManager>(make<ToolBarManager>()), std::string("b"));
    manager->add(Ref<IContributionItem>(unnamed));
    manager->add(Ref<IContributionItem>(named));
    for (int i = 0; i < 3; ++i) {
        manager->remove(Ref<IContributionItem>(unnamed));
        manager->add(Ref<IContributionItem>(unnamed));
    }
    manager->restoreCreationOrder();
    ASSERT_EQ(manager->getSize(), 2);
    EXPECT_EQ(manager->getItems()[0], Ref<IContributionItem>(unnamed));
    EXPECT_EQ(manager->getItems()[1], Ref<IContributionItem>(named));

    // Bands other code put on the bar go with their controls.
    Ref<CoolBar> coolBar = manager->createControl(shell.get());
    auto foreign = CoolItem::create(coolBar.get(), KIT::NONE);
    auto held = Button::create(coolBar.get(), KIT::PUSH);
    foreign->setControl(held.get());
    coolBar->setLocked(true);
    manager->update(true);
    EXPECT_TRUE(foreign->isDisposed());
    EXPECT_TRUE(held->isDisposed());
    EXPECT_TRUE(coolBar->getLocked());
    EXPECT_FALSE(manager->isDirty());
}

}  // namespace
}  // namespace kitx::ui::action
