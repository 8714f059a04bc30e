// Keys, mouse buttons, the wheel, focus traversal, mnemonics and painting on
// real windows: messages (or synthetic input) go in, events come out.
#include <gtest/gtest.h>

#include <climits>

#include "kit/graphics/GC.h"
#include "kit/widgets/Monitor.h"
#include "../../support/ImportSwap.h"
#include "WidgetTestSupport.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

// What a listener saw of one event.
struct Seen {
    EventType type;
    int button, count, detail, stateMask, keyCode, x, y, width, height;
    char16_t character;
    Widget* widget;
};

class Log : public Object, public Listener {
public:
    void handleEvent(Event* e) override {
        seen.push_back({e->type, e->button, e->count, e->detail, e->stateMask, e->keyCode, e->x, e->y, e->width,
                        e->height, e->character, e->widget.get()});
        if (action) action(e);
    }
    void listen(Widget* w, std::initializer_list<EventType> types) {
        for (EventType t : types) w->addListener(t, this);
    }
    std::vector<Seen> of(EventType type) const {
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.type == type) out.push_back(s);
        return out;
    }
    std::vector<Seen> seen;
    std::function<void(Event*)> action;
};

// A composite that acts on one mnemonic letter, and answers WM_GETDLGCODE
// like a push button so that plain letters reach its mnemonics.
class MnemonicButton : public Composite {
public:
    static Ref<MnemonicButton> create(Composite* parent, char16_t letter) {
        Ref<MnemonicButton> c(new MnemonicButton(parent, letter));
        c->createWidget();
        return c;
    }
    bool mnemonicMatch(char16_t key) override { return key == letter; }
    bool mnemonicHit(char16_t key) override {
        if (key != letter) return false;
        ++hits;
        return setFocus();
    }
    Result onGetDlgCode(WPARAM, LPARAM) override { return Result(DLGC_BUTTON); }
    int hits = 0;

private:
    MnemonicButton(Composite* parent, char16_t letter) : Composite(parent, 0), letter(letter) {}
    char16_t letter;
};

// A composite that is an item of its parent's group rather than a group of
// its own (no tab stop), and takes the focus through key listeners.
class ItemComposite : public Composite {
public:
    static Ref<ItemComposite> create(Composite* parent) {
        Ref<ItemComposite> c(new ItemComposite(parent));
        c->createWidget();
        return c;
    }

    // An item leaves arrows and Tab to traversal, as native items do; a plain
    // canvas with key listeners would keep every key for itself.
    Result onGetDlgCode(WPARAM wParam, LPARAM lParam) override { return Control::onGetDlgCode(wParam, lParam); }

protected:
    int widgetStyle() override { return Composite::widgetStyle() & ~WS_TABSTOP; }

private:
    explicit ItemComposite(Composite* parent) : Composite(parent, 0) {}
};

struct InputTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        // Other test programs run at the same time and open their shells at
        // the same place; the pointer tests need this one on top of them.
        SetWindowPos(shell->getHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        pump(display.get());
    }
    Ref<Composite> child(int x) {
        auto c = Composite::create(shell.get(), 0);
        c->setBounds(x, 10, 50, 50);
        return c;
    }
    // Moves the pointer over the client point `at` of `c` and waits until the
    // system puts it over `c`. Under load Wine applies a pointer move late,
    // or drops it, so the move is made again, for two seconds at most. With
    // Hold nothing is dispatched meanwhile (the test decides when the
    // system's own pointer messages reach the control); with Pump they are.
    enum class WhileWaiting { Hold, Pump };
    bool movePointerOver(Control* c, POINT at, WhileWaiting waiting) {
        ClientToScreen(c->getHandle(), &at);
        for (int tries = 0; tries < 20; ++tries) {
            display->setCursorLocationXY(at.x, at.y);
            for (int i = 0; i < 10; ++i) {
                if (waiting == WhileWaiting::Pump) pump(display.get());
                if (display->getCursorControl() == c) return true;
                Sleep(10);
            }
        }
        return false;
    }
    void post(Control* c, UINT msg, WPARAM w, LPARAM l) {
        PostMessageW(c->getHandle(), msg, w, l);
        pump(display.get());
    }
};

TEST_F(InputTest, SyntheticKeysGiveOneKeyDownWithTheCharacter) {
    auto target = child(10);
    ASSERT_TRUE(target->setFocus());
    auto log = make<Log>();
    log->listen(target.get(), {KIT::KeyDown, KIT::KeyUp});

    auto press = [&](int keyCode, char16_t character, bool down) {
        Event e;
        e.type = down ? KIT::KeyDown : KIT::KeyUp;
        e.keyCode = keyCode;
        e.character = character;
        EXPECT_TRUE(display->postInputEvent(&e));
    };
    press(0, u'a', true);
    press(0, u'a', false);
    press(KIT::CTRL, 0, true);
    press(0, u'a', true);
    press(0, u'a', false);
    press(KIT::CTRL, 0, false);
    for (int i = 0; i < 20; ++i) pump(display.get()), Sleep(5);

    std::vector<Seen> letters;
    for (const Seen& s : log->of(KIT::KeyDown))
        if (s.keyCode == 'a') letters.push_back(s);
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(letters[0].character, u'a');
    EXPECT_EQ(letters[0].stateMask & KIT::CTRL, 0);
    EXPECT_EQ(letters[1].character, 1);  // Ctrl+A
    EXPECT_NE(letters[1].stateMask & KIT::CTRL, 0);
    // The modifier itself is reported once, without its own mask.
    auto ctrl = log->of(KIT::KeyDown);
    int ctrlDowns = 0;
    for (const Seen& s : ctrl)
        if (s.keyCode == KIT::CTRL) {
            ++ctrlDowns;
            EXPECT_EQ(s.stateMask & KIT::CTRL, 0);
        }
    EXPECT_EQ(ctrlDowns, 1);
    EXPECT_GE(log->of(KIT::KeyUp).size(), 3u);
}

TEST_F(InputTest, VetoedKeyDownConsumesTheMessage) {
    auto target = child(10);
    ASSERT_TRUE(target->setFocus());
    auto log = make<Log>();
    log->action = [](Event* e) { e->doit = false; };
    log->listen(target.get(), {KIT::KeyDown});
    // An arrow gives no character: it is reported from WM_KEYDOWN itself.
    EXPECT_EQ(SendMessageW(target->getHandle(), WM_KEYDOWN, VK_F5, 0), 1);
    ASSERT_EQ(log->of(KIT::KeyDown).size(), 1u);
    EXPECT_EQ(log->seen[0].keyCode, KIT::F5);
    EXPECT_EQ(log->seen[0].character, 0);
}

// Key messages sent straight to a window, with the modifier state set
// through the thread's keyboard state. Each row gives the messages of one
// key press and the one KeyDown they must report (none: keyCode -1).
// Ctrl+Backspace is not among them: Wine's layout gives Ctrl+Backspace the
// character 8 where Windows gives DEL, so its messages differ there.
TEST_F(InputTest, KeyMessagesReportOneKeyDownEach) {
    auto target = child(10);
    ASSERT_TRUE(target->setFocus());
    auto log = make<Log>();
    log->listen(target.get(), {KIT::KeyDown});
    struct Msg {
        UINT msg;
        WPARAM w;
        LPARAM l;
    };
    struct Case {
        const char* name;
        bool ctrl;
        std::vector<Msg> messages;
        int keyCode;
        char16_t character;
    } cases[] = {
        {"shift", false, {{WM_KEYDOWN, VK_SHIFT, 0}}, KIT::SHIFT, 0},
        {"shift repeat", false, {{WM_KEYDOWN, VK_SHIFT, 0x40000000}}, -1, 0},
        {"function key", false, {{WM_KEYDOWN, VK_F5, 0}}, KIT::F5, 0},
        {"delete", false, {{WM_KEYDOWN, VK_DELETE, 0}}, KIT::DEL, 0x7F},
        {"letter", false, {{WM_KEYDOWN, 'Q', 0}, {WM_CHAR, 'q', 0}}, 'q', u'q'},
        {"letter outside ASCII", false, {{WM_KEYDOWN, 'E', 0}, {WM_CHAR, 0x0416, 0}}, 'e', u'\u0416'},
        {"keypad enter", false, {{WM_KEYDOWN, VK_RETURN, 0x1000000}, {WM_CHAR, 13, 0x1000000}}, KIT::KEYPAD_CR, 13},
        {"ctrl+enter", true, {{WM_KEYDOWN, VK_RETURN, 0}, {WM_CHAR, 0x0A, 0}}, KIT::CR, 13},
    };
    BYTE keyboard[256] = {};
    for (const Case& c : cases) {
        keyboard[VK_CONTROL] = c.ctrl ? 0x80 : 0;
        SetKeyboardState(keyboard);
        log->seen.clear();
        for (const Msg& m : c.messages) SendMessageW(target->getHandle(), m.msg, m.w, m.l);
        if (c.keyCode == -1) {
            EXPECT_TRUE(log->seen.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(log->seen.size(), 1u) << c.name;
        EXPECT_EQ(log->seen[0].keyCode, c.keyCode) << c.name;
        EXPECT_EQ(log->seen[0].character, c.character) << c.name;
    }
    keyboard[VK_CONTROL] = 0;
    SetKeyboardState(keyboard);

    // Alt+F4 on a window with a system menu is left to Windows.
    auto shellKeys = make<Log>();
    shellKeys->listen(shell.get(), {KIT::KeyDown});
    SendMessageW(shell->getHandle(), WM_SYSKEYDOWN, VK_F4, 0x20000000);
    EXPECT_TRUE(shellKeys->seen.empty());
}

int keyStateReads = 0;
kit_test::ImportSwap* keyStateSwap = nullptr;
SHORT WINAPI countKeyStateReads(int key) {
    ++keyStateReads;
    return reinterpret_cast<decltype(&GetKeyState)>(keyStateSwap->original())(key);
}

// The modifiers and buttons of a key event come from one read of the
// keyboard state, not from a question per key.
TEST_F(InputTest, KeyEventsReadTheModifiersInOneGo) {
    auto target = child(10);
    ASSERT_TRUE(target->setFocus());
    auto log = make<Log>();
    log->listen(target.get(), {KIT::KeyDown, KIT::KeyUp});
    kit_test::ImportSwap swap("user32.dll", "GetKeyState", reinterpret_cast<void*>(&countKeyStateReads));
    ASSERT_TRUE(swap.found());
    keyStateSwap = &swap;
    struct Case {
        const char* name;
        std::vector<int> down;
        int stateMask;
    } cases[] = {
        {"none", {}, 0},
        {"shift and ctrl", {VK_SHIFT, VK_CONTROL}, KIT::SHIFT | KIT::CTRL},
        {"alt", {VK_MENU}, KIT::ALT},
        {"left and right buttons", {VK_LBUTTON, VK_RBUTTON}, KIT::BUTTON1 | KIT::BUTTON3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BYTE keyboard[256] = {};
        for (int vk : c.down) keyboard[vk] = 0x80;
        SetKeyboardState(keyboard);
        log->seen.clear();
        keyStateReads = 0;
        SendMessageW(target->getHandle(), WM_KEYDOWN, VK_F5, 0);
        SendMessageW(target->getHandle(), WM_KEYUP, VK_F5, 0xC0000001);
        EXPECT_EQ(keyStateReads, 0);
        ASSERT_EQ(log->seen.size(), 2u);
        EXPECT_EQ(log->seen[0].stateMask, c.stateMask);
        EXPECT_EQ(log->seen[1].stateMask, c.stateMask);
    }
    keyStateSwap = nullptr;
    BYTE none[256] = {};
    SetKeyboardState(none);
}

TEST_F(InputTest, FocusEventsAndRefusalsInsideFocusOut) {
    auto a = child(10), b = child(70);
    auto log = make<Log>();
    bool refused = false;
    log->action = [&](Event* e) {
        if (e->type == KIT::FocusOut) refused = !b->setFocus();
    };
    log->listen(a.get(), {KIT::FocusIn, KIT::FocusOut});
    ASSERT_TRUE(a->setFocus());
    ASSERT_EQ(log->of(KIT::FocusIn).size(), 1u);
    EXPECT_TRUE(a->isFocusControl());
    ASSERT_TRUE(b->setFocus());
    EXPECT_EQ(log->of(KIT::FocusOut).size(), 1u);
    EXPECT_TRUE(refused);
    EXPECT_EQ(display->getFocusControl(), b.get());
}

TEST_F(InputTest, EscapeWalksUpToTheShell) {
    auto inner = Composite::create(shell.get(), 0);
    inner->setBounds(0, 0, 100, 100);
    auto target = Composite::create(inner.get(), 0);
    target->setBounds(0, 0, 50, 50);
    ASSERT_TRUE(target->setFocus());
    auto log = make<Log>();
    log->listen(target.get(), {KIT::Traverse});
    log->listen(shell.get(), {KIT::Traverse});
    post(target.get(), WM_KEYDOWN, VK_ESCAPE, 0);
    // The target, its parent (no listener) and the shell each see it.
    ASSERT_EQ(log->seen.size(), 2u);
    EXPECT_EQ(log->seen[0].widget, target.get());
    EXPECT_EQ(log->seen[1].widget, shell.get());
    EXPECT_EQ(log->seen[1].detail, KIT::TRAVERSE_ESCAPE);
    EXPECT_EQ(log->seen[1].keyCode, KIT::ESC);
}

TEST_F(InputTest, DoubleClickReportsDownUpDownDoubleClickUp) {
    auto target = child(10);
    auto log = make<Log>();
    log->listen(target.get(), {KIT::MouseDown, KIT::MouseUp, KIT::MouseDoubleClick});
    LPARAM at = MAKELPARAM(5, 6);
    post(target.get(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    post(target.get(), WM_LBUTTONUP, 0, at);
    post(target.get(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    post(target.get(), WM_LBUTTONUP, 0, at);

    std::vector<std::pair<EventType, int>> order;
    for (const Seen& s : log->seen) order.push_back({s.type, s.count});
    std::vector<std::pair<EventType, int>> expected = {
        {KIT::MouseDown, 1}, {KIT::MouseUp, 1}, {KIT::MouseDown, 2}, {KIT::MouseDoubleClick, 2}, {KIT::MouseUp, 2}};
    EXPECT_EQ(order, expected);
    for (const Seen& s : log->seen) {
        EXPECT_EQ(s.button, 1);
        EXPECT_EQ(s.x, 5);
        EXPECT_EQ(s.y, 6);
        // The mask tells the state before the event.
        if (s.type == KIT::MouseUp)
            EXPECT_NE(s.stateMask & KIT::BUTTON1, 0);
        else
            EXPECT_EQ(s.stateMask & KIT::BUTTON1, 0);
    }
    // A click elsewhere after a different button starts again at 1.
    log->seen.clear();
    post(target.get(), WM_RBUTTONDOWN, MK_RBUTTON, at);
    post(target.get(), WM_RBUTTONUP, 0, at);
    ASSERT_EQ(log->seen.size(), 2u);
    EXPECT_EQ(log->seen[0].button, 3);
    EXPECT_EQ(log->seen[0].count, 1);
}

TEST_F(InputTest, PointerEntersBeforeItMovesAndTheSamePointReportsNothing) {
    auto target = child(10);
    auto log = make<Log>();
    log->listen(target.get(), {KIT::MouseEnter, KIT::MouseMove});
    ASSERT_TRUE(movePointerOver(target.get(), POINT{5, 5}, WhileWaiting::Hold));
    post(target.get(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ASSERT_GE(log->seen.size(), 2u);
    EXPECT_EQ(log->seen[0].type, KIT::MouseEnter);
    EXPECT_EQ(log->seen[1].type, KIT::MouseMove);
    // The system's own moves, made on the way here, may arrive late and at
    // other points: let them come before the same point is sent twice.
    for (int i = 0; i < 5; ++i) pump(display.get()), Sleep(10);
    post(target.get(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    const size_t moves = log->of(KIT::MouseMove).size();
    post(target.get(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(log->of(KIT::MouseMove).size(), moves);
    EXPECT_EQ(log->of(KIT::MouseEnter).size(), 1u);
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { display->setCursorLocation(nullptr); });
}

TEST_F(InputTest, SyntheticClicksReachTheControlUnderThePointer) {
    auto target = child(10);
    auto log = make<Log>();
    log->listen(target.get(), {KIT::MouseDown, KIT::MouseUp});
    // Wine applies pointer moves made in quick succession unreliably (a
    // later one can leave the pointer where it was); the clicks only need
    // it somewhere over the control, and the events must name that point.
    ASSERT_TRUE(movePointerOver(target.get(), POINT{7, 9}, WhileWaiting::Pump));
    for (int i = 0; i < 10; ++i) pump(display.get()), Sleep(5);
    graphics::Point at = display->getCursorLocation();
    POINT client{at.x, at.y};
    ScreenToClient(target->getHandle(), &client);
    Event e;
    e.type = KIT::MouseDown;
    e.button = 1;
    ASSERT_TRUE(display->postInputEvent(&e));
    e.type = KIT::MouseUp;
    ASSERT_TRUE(display->postInputEvent(&e));
    for (int i = 0; i < 10; ++i) pump(display.get()), Sleep(5);
    ASSERT_EQ(log->seen.size(), 2u);
    EXPECT_EQ(log->seen[0].type, KIT::MouseDown);
    EXPECT_EQ(log->seen[0].button, 1);
    EXPECT_EQ(log->seen[0].x, client.x);
    EXPECT_EQ(log->seen[0].y, client.y);
    EXPECT_EQ(log->seen[1].type, KIT::MouseUp);
}

TEST_F(InputTest, WheelCountsFollowTheScrollLines) {
    auto target = child(10);
    auto log = make<Log>();
    // Consumed here, so the default processing does not hand the wheel on
    // to the parent, which would count the same delta again.
    log->action = [](Event* e) { e->doit = false; };
    log->listen(target.get(), {KIT::MouseWheel});
    UINT saved = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &saved, 0);
    struct Case {
        UINT lines;
        std::vector<int> deltas, counts;
        int detail;
    } cases[] = {
        {3, {120}, {3}, KIT::SCROLL_LINE},
        {3, {40, 40, 40}, {1, 1, 1}, KIT::SCROLL_LINE},
        {1, {40, 40, 40}, {0, 0, 1}, KIT::SCROLL_LINE},
        {1, {-120, 40}, {-1, 0}, KIT::SCROLL_LINE},
        {WHEEL_PAGESCROLL, {120}, {1}, KIT::SCROLL_PAGE},
        {0, {120}, {0}, KIT::SCROLL_LINE},
        // Settings far beyond any wheel: the product of notches and lines
        // leaves the int range, yet the count keeps the wheel's direction.
        {100000, {32767, -32767}, {27305833, -27305833}, KIT::SCROLL_LINE},
        {0x80000000u, {120, -120}, {INT_MAX, INT_MIN}, KIT::SCROLL_LINE},
    };
    POINT screen{0, 0};
    ClientToScreen(target->getHandle(), &screen);
    for (const Case& c : cases) {
        SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, c.lines, nullptr, 0);
        display->wheelRemainder = 0;
        log->seen.clear();
        for (int delta : c.deltas)
            SendMessageW(target->getHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta),
                         MAKELPARAM(screen.x + 7, screen.y + 8));
        std::vector<int> counts;
        for (const Seen& s : log->seen) {
            counts.push_back(s.count);
            EXPECT_EQ(s.detail, c.detail);
            EXPECT_EQ(s.x, 7);
            EXPECT_EQ(s.y, 8);
        }
        EXPECT_EQ(counts, c.counts) << "lines " << static_cast<int>(c.lines);
        if (c.lines == 0) {
            // No number of notches scrolls by lines: nothing is posted.
            Event e;
            e.type = KIT::MouseWheel;
            e.detail = KIT::SCROLL_LINE;
            e.count = 1;
            EXPECT_FALSE(display->postInputEvent(&e));
        }
    }
    SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, saved, nullptr, 0);
}

TEST_F(InputTest, TabMovesThroughTheGroupsAndWraps) {
    auto a = child(10), b = child(70), c = child(130);
    // A toolkit-drawn composite takes the focus by Tab once it listens to keys.
    auto keys = make<Log>();
    for (auto* group : {a.get(), b.get(), c.get()}) keys->listen(group, {KIT::KeyDown});
    // Such a canvas keeps Tab for itself (its dialog code wants all keys)
    // unless a Traverse listener lets the key traverse.
    auto letTraverse = make<Log>();
    letTraverse->action = [](Event* e) { e->doit = true; };
    for (auto* group : {a.get(), b.get(), c.get()}) letTraverse->listen(group, {KIT::Traverse});
    auto tab = [&] {
        Control* focus = display->getFocusControl();
        post(focus, WM_KEYDOWN, VK_TAB, 0);
        return display->getFocusControl();
    };
    // Siblings are walked in z-order, topmost (the last made) first.
    auto order = shell->getChildren();
    ASSERT_EQ(order.size(), 3u);
    ASSERT_TRUE(order[0]->setFocus());
    EXPECT_EQ(tab(), order[1].get());
    EXPECT_EQ(tab(), order[2].get());
    EXPECT_EQ(tab(), order[0].get());  // wraps
    EXPECT_TRUE(order[0]->traverse(KIT::TRAVERSE_TAB_PREVIOUS));
    EXPECT_EQ(display->getFocusControl(), order[2].get());

    // A Traverse listener that vetoes keeps the focus where it is.
    auto log = make<Log>();
    log->action = [](Event* e) { e->doit = false; };
    log->listen(order[2].get(), {KIT::Traverse});
    EXPECT_EQ(tab(), order[2].get());
    ASSERT_EQ(log->seen.size(), 1u);
    EXPECT_EQ(log->seen[0].detail, KIT::TRAVERSE_TAB_NEXT);
    EXPECT_EQ(log->seen[0].keyCode, KIT::TAB);

    // Hidden groups are left out.
    order[0]->setVisible(false);
    order[2]->removeListener(KIT::Traverse, log.get());
    EXPECT_EQ(tab(), order[1].get());
    EXPECT_EQ(tab(), order[2].get());
}

TEST_F(InputTest, ArrowsMoveBetweenItemsAndAreMirroredRightToLeft) {
    for (int orientation : {KIT::LEFT_TO_RIGHT, KIT::RIGHT_TO_LEFT}) {
        auto group = Composite::create(shell.get(), orientation);
        group->setBounds(0, 0, 300, 100);
        auto keys = make<Log>();
        std::vector<Ref<ItemComposite>> items;
        for (int i = 0; i < 3; ++i) {
            items.push_back(ItemComposite::create(group.get()));
            items.back()->setBounds(10 + 60 * i, 10, 50, 50);
            keys->listen(items.back().get(), {KIT::KeyDown});
        }
        auto order = group->getChildren();  // z-order, the walk's order
        ASSERT_TRUE(order[0]->isTabItem());
        ASSERT_TRUE(order[0]->setFocus());
        const bool mirrored = (group->getStyle() & KIT::MIRRORED) != 0;
        EXPECT_EQ(mirrored, orientation == KIT::RIGHT_TO_LEFT);
        post(order[0].get(), WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_EQ(display->getFocusControl(), order[1].get());
        post(order[1].get(), WM_KEYDOWN, VK_RIGHT, 0);
        // Right is "previous" in a mirrored parent.
        EXPECT_EQ(display->getFocusControl(), mirrored ? order[0].get() : order[2].get());
        post(display->getFocusControl(), WM_KEYDOWN, VK_UP, 0);
        EXPECT_EQ(display->getFocusControl(), mirrored ? order[2].get() : order[1].get());
        group->dispose();
    }
}

// A top-level shell is an item of no group: arrows, typed or asked for,
// move nothing and answer false, with or without a parent shell.
TEST_F(InputTest, ArrowsInATopLevelShellMoveNothing) {
    auto dialog = Shell::create(shell.get(), KIT::DIALOG_TRIM);
    dialog->setBounds(40, 40, 200, 120);
    for (Shell* top : {shell.get(), dialog.get()}) {
        top->open();
        pump(display.get());
        ASSERT_TRUE(top->setFocus());
        ASSERT_EQ(display->getFocusControl(), top);
        auto traverse = make<Log>();
        traverse->listen(top, {KIT::Traverse});
        post(top, WM_KEYDOWN, VK_DOWN, 0);
        post(top, WM_KEYDOWN, VK_UP, 0);
        ASSERT_EQ(traverse->seen.size(), 2u) << "the keys became traversals";
        EXPECT_EQ(traverse->seen[0].detail, KIT::TRAVERSE_ARROW_NEXT);
        EXPECT_EQ(display->getFocusControl(), top);
        EXPECT_FALSE(top->traverse(KIT::TRAVERSE_ARROW_NEXT));
        EXPECT_FALSE(top->traverse(KIT::TRAVERSE_ARROW_PREVIOUS));
    }
}

// Focus fixing asks the ancestors of a control that loses the focus in turn;
// an ancestor's FocusIn listener that disposes it leaves the walk going on
// to the ancestors above it.
TEST_F(InputTest, FocusFixingGoesOnPastAnAncestorItsListenerDisposes) {
    auto outer = child(10);
    outer->setSize(100, 100);
    Ref<Composite> focused;
    {
        // Held by its child alone, which lets go of it when both go.
        auto inner = Composite::create(outer.get(), 0);
        inner->setBounds(10, 10, 50, 50);
        focused = Composite::create(inner.get(), 0);
        focused->setBounds(5, 5, 20, 20);
        auto disposer = make<Log>();
        disposer->action = [](Event* e) { e->widget->dispose(); };
        disposer->listen(inner.get(), {KIT::FocusIn});
    }
    ASSERT_TRUE(focused->setFocus());
    focused->setEnabled(false);  // the inner composite takes the focus and is disposed by its listener
    EXPECT_TRUE(focused->isDisposed());
    EXPECT_EQ(display->getFocusControl(), outer.get()) << "the next ancestor up took the focus";

    // The same walk down a composite's children: a child's FocusIn listener
    // that disposes a later sibling (and itself) leaves the rest asked.
    auto group = child(120);
    Composite::create(group.get(), 0);
    Composite::create(group.get(), 0);
    Ref<Control> first;  // asked first
    WeakRef<Control> lastGone;  // held by its window alone
    {
        auto order = group->getChildren();  // z-order, the order they are asked in
        ASSERT_EQ(order.size(), 2u);
        first = order[0];
        lastGone = WeakRef<Control>(order[1]);
    }
    auto disposer = make<Log>();
    disposer->action = [&](Event* e) {
        if (Ref<Control> l = lastGone.lock()) l->dispose();
        e->widget->dispose();
    };
    disposer->listen(first.get(), {KIT::FocusIn});
    ASSERT_TRUE(outer->setFocus());
    EXPECT_TRUE(group->setFocus()) << "the group itself is left";
    EXPECT_TRUE(first->isDisposed());
    EXPECT_TRUE(lastGone.expired());
    EXPECT_EQ(display->getFocusControl(), group.get());
}

TEST_F(InputTest, ContextMenuRequestSendsMenuDetect) {
    auto target = child(10);
    auto log = make<Log>();
    log->action = [](Event* e) { e->doit = false; };
    log->listen(target.get(), {KIT::MenuDetect});
    POINT inside{5, 5};
    ClientToScreen(target->getHandle(), &inside);
    // A vetoed request is consumed.
    EXPECT_EQ(SendMessageW(target->getHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target->getHandle()),
                           MAKELPARAM(inside.x, inside.y)),
              0);
    ASSERT_EQ(log->seen.size(), 1u);
    EXPECT_EQ(log->seen[0].x, inside.x);
    EXPECT_EQ(log->seen[0].y, inside.y);
    // A request for another window, or from outside the client area, is not ours.
    SendMessageW(target->getHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(shell->getHandle()),
                 MAKELPARAM(inside.x, inside.y));
    SendMessageW(target->getHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target->getHandle()),
                 MAKELPARAM(inside.x - 100, inside.y - 100));
    EXPECT_EQ(log->seen.size(), 1u);
}

TEST_F(InputTest, MnemonicSelectsItsControl) {
    auto x = MnemonicButton::create(shell.get(), u'x');
    auto o = MnemonicButton::create(shell.get(), u'o');
    x->setBounds(10, 10, 40, 20);
    o->setBounds(60, 10, 40, 20);
    ASSERT_TRUE(x->setFocus());
    auto keys = make<Log>();
    keys->listen(x.get(), {KIT::KeyDown});

    // A character whose low byte is 'o' is another letter: no mnemonic.
    post(x.get(), WM_CHAR, 0x16F, 0);
    EXPECT_EQ(o->hits, 0);
    EXPECT_EQ(keys->of(KIT::KeyDown).size(), 1u);

    post(x.get(), WM_CHAR, 'o', 0);
    EXPECT_EQ(o->hits, 1);
    EXPECT_EQ(display->getFocusControl(), o.get());
    // The key was consumed by the mnemonic.
    EXPECT_EQ(keys->of(KIT::KeyDown).size(), 1u);

    // The mnemonic is the whole character after the "&", whatever its length.
    struct Case {
        const char* text;
        char32_t mnemonic;
    } cases[] = {
        {"&File", U'F'},
        {"Save &As", U'A'},
        {"a && b &c", U'c'},
        {"a && b", 0},
        {"end&", 0},
        {"", 0},
        {"&\u00DCbernehmen", U'\u00DC'},  // Ü
        {"&&\xC3\xA9 &\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB", U'\u0424'},  // "&&é &Файл"
        {"&\xCE\xA9", U'\u03A9'},  // Ω
        {"&\xF0\x9F\x98\x80", U'\U0001F600'},
        {"&\xC3", U'\uFFFD'},  // cut inside its character: shown as U+FFFD
    };
    for (const Case& c : cases) EXPECT_EQ(Control::findMnemonic(c.text), c.mnemonic) << c.text;
}

TEST_F(InputTest, PaintEventCoversTheUpdateRegionAndIsClippedToIt) {
    auto target = child(10);
    target->setBounds(10, 10, 100, 80);
    HBRUSH red = CreateSolidBrush(0x0000FF), blue = CreateSolidBrush(0xFF0000);
    HBRUSH fill = red;
    auto log = make<Log>();
    log->action = [&](Event* e) {
        ASSERT_NE(e->gc.get(), nullptr);
        RECT all{0, 0, 100, 80};
        FillRect(e->gc->handle, &all, fill);  // the whole window: the clip decides
    };
    log->listen(target.get(), {KIT::Paint});
    InvalidateRect(target->getHandle(), nullptr, TRUE);
    UpdateWindow(target->getHandle());
    ASSERT_EQ(log->seen.size(), 1u);
    EXPECT_EQ(log->seen[0].width, 100);

    fill = blue;
    log->seen.clear();
    RECT part{10, 20, 40, 50};
    InvalidateRect(target->getHandle(), &part, TRUE);
    UpdateWindow(target->getHandle());
    ASSERT_EQ(log->seen.size(), 1u);
    EXPECT_EQ(log->seen[0].x, 10);
    EXPECT_EQ(log->seen[0].y, 20);
    EXPECT_EQ(log->seen[0].width, 30);
    EXPECT_EQ(log->seen[0].height, 30);

    HDC dc = GetDC(target->getHandle());
    EXPECT_EQ(GetPixel(dc, 20, 30), COLORREF(0xFF0000));  // inside: repainted
    EXPECT_EQ(GetPixel(dc, 70, 60), COLORREF(0x0000FF));  // outside: untouched
    ReleaseDC(target->getHandle(), dc);
    DeleteObject(red);
    DeleteObject(blue);
}

TEST_F(InputTest, APaintListenerMayDisposeItsWidget) {
    auto target = child(10);
    auto log = make<Log>();
    log->action = [&](Event*) { target->dispose(); };
    log->listen(target.get(), {KIT::Paint});
    InvalidateRect(target->getHandle(), nullptr, TRUE);
    UpdateWindow(target->getHandle());
    pump(display.get());
    EXPECT_EQ(log->seen.size(), 1u);
    EXPECT_TRUE(target->isDisposed());
}

TEST_F(InputTest, PointsMapBetweenControlsAndTheScreen) {
    auto target = child(30);
    POINT screen{3, 4};
    ClientToScreen(target->getHandle(), &screen);
    graphics::Point p = display->mapXY(target.get(), nullptr, 3, 4);
    EXPECT_EQ(p, graphics::Point(screen.x, screen.y));
    graphics::Point back = display->mapXY(nullptr, target.get(), p.x, p.y);
    EXPECT_EQ(back, graphics::Point(3, 4));
    graphics::Point inShell = display->mapXY(target.get(), shell.get(), 0, 0);
    EXPECT_EQ(inShell, graphics::Point(30, 10));
    EXPECT_EQ(display->mapXY(target.get(), target.get(), 9, 9), graphics::Point(9, 9));
    graphics::Rectangle r = display->mapBounds(target.get(), shell.get(), 1, 2, 5, 6);
    EXPECT_EQ(r.x, 31);
    EXPECT_EQ(r.y, 12);
    EXPECT_EQ(r.width, 5);
    EXPECT_EQ(r.height, 6);
    // A far edge past int's range: the rectangle moves, its size stays.
    r = display->mapBounds(target.get(), shell.get(), INT_MAX / 2, 0, INT_MAX, 10);
    EXPECT_EQ(r, graphics::Rectangle(INT_MAX / 2 + 30, 10, INT_MAX, 10));
    r = display->mapBounds(shell.get(), target.get(), INT_MIN + 10, INT_MAX - 5, INT_MAX, INT_MAX);
    EXPECT_EQ(r, graphics::Rectangle(INT_MIN, INT_MAX - 15, INT_MAX, INT_MAX)) << "the left edge stops at int's end";
    // Out of a window laid out right to left, as the system maps a rectangle.
    auto mirrored = Composite::create(shell.get(), KIT::RIGHT_TO_LEFT);
    mirrored->setBounds(50, 60, 100, 40);
    RECT native{5, 6, 25, 16};
    MapWindowPoints(mirrored->getHandle(), shell->getHandle(), reinterpret_cast<POINT*>(&native), 2);
    r = display->mapBounds(mirrored.get(), shell.get(), 5, 6, 20, 10);
    EXPECT_EQ(r, graphics::Rectangle(native.left, native.top, native.right - native.left, native.bottom - native.top));
    EXPECT_EQ(r.width, 20);

    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { display->mapPoint(nullptr, target.get(), nullptr); });
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { display->mapRectangle(nullptr, target.get(), nullptr); });
    target->dispose();
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { display->mapXY(target.get(), nullptr, 0, 0); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { display->mapBounds(nullptr, target.get(), 0, 0, 1, 1); });
}

TEST_F(InputTest, MonitorsAndScreenBounds) {
    int native = 0;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, RECT*, LPARAM n) -> BOOL {
            ++*reinterpret_cast<int*>(n);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&native));
    auto monitors = display->getMonitors();
    ASSERT_EQ(static_cast<int>(monitors.size()), native);
    Ref<Monitor> primary = display->getPrimaryMonitor();
    ASSERT_TRUE(primary);
    EXPECT_TRUE(primary->opEquals(monitors[0].get()) || native > 1);
    EXPECT_EQ(primary->toHash(), display->getPrimaryMonitor()->toHash());
    EXPECT_GT(primary->getBounds().width, 0);
    EXPECT_LE(primary->getClientArea().height, primary->getBounds().height);
    auto other = make<Monitor>();
    EXPECT_FALSE(primary->opEquals(other.get()));
    if (GetSystemMetrics(SM_CMONITORS) < 2) {
        graphics::Rectangle bounds = display->getBounds();
        EXPECT_EQ(bounds.x, 0);
        EXPECT_EQ(bounds.y, 0);
        EXPECT_EQ(bounds.width, GetSystemMetrics(SM_CXSCREEN));
    }
}

}  // namespace
