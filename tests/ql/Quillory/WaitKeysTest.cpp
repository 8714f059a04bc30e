// Keys pressed while the program waits with messages pumped (the page
// builder's visit to a program's home address) act as they do in the
// toolkit's own loop: Alt+H presses the window's " &Home " button every time
// and never opens the "&Help" menu of the bar.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/widgets/Button.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "ql/Quillory/WaitKeys.h"
#include "vexa/sys/win32/Process.h"

namespace {

using kit::KIT;
using kit::kithelper::Ref;
using kit::widgets::test::pump;
using kit::widgets::test::Recorder;

// The system's menu tracking seen by the thread's windows.
int menuLoops = 0;
LRESULT CALLBACK recordMenuLoop(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && msg->message == WM_INITMENU) ++menuLoops;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A menu the key opened is closed again, so the test goes on instead of
// waiting in the menu's loop.
void CALLBACK closeMenu(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }

void pressAltLetter(WORD letter) {
    std::vector<INPUT> input;
    auto push = [&](WORD key, DWORD flags) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        in.ki.dwFlags = flags;
        input.push_back(in);
    };
    push(VK_MENU, 0);
    push(letter, 0);
    push(letter, KEYEVENTF_KEYUP);
    push(VK_MENU, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

struct WaitKeysTest : kit::widgets::test::WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        auto bar = kit::widgets::Menu::create(shell.get(), KIT::BAR);
        shell->setMenuBar(bar.get());
        auto help = kit::widgets::MenuItem::create(bar.get(), KIT::CASCADE);
        help->setText("&Help");
        auto helpMenu = kit::widgets::Menu::create(shell.get(), KIT::DROP_DOWN);
        help->setMenu(helpMenu.get());
        kit::widgets::MenuItem::create(helpMenu.get(), KIT::PUSH)->setText("&About");
        tree = kit::widgets::Tree::create(shell.get(), KIT::BORDER);
        tree->setBounds(0, 0, 200, 200);
        for (const char* name : {"Internet", "Multimedia"})
            kit::widgets::TreeItem::create(tree.get(), 0)->setText(name);
        home = kit::widgets::Button::create(shell.get(), KIT::PUSH);
        home->setText(" &Home ");
        home->setBounds(210, 10, 100, 30);
        presses = kit::kithelper::make<Recorder>();
        home->addListener(KIT::Selection, presses.get());
        shell->open();
        SetForegroundWindow(shell->getHandle());
        pump(display.get());
        hook = SetWindowsHookExW(WH_CALLWNDPROC, &recordMenuLoop, nullptr, GetCurrentThreadId());
        ql::Quillory::WaitKeys::route();
    }
    void TearDown() override {
        ql::Quillory::WaitKeys::unroute();
        if (hook) UnhookWindowsHookEx(hook);
        WidgetFixture::TearDown();
    }
    Ref<kit::widgets::Tree> tree;
    Ref<kit::widgets::Button> home;
    Ref<Recorder> presses;
    HHOOK hook = nullptr;
};

TEST_F(WaitKeysTest, AltLetterPressesTheButtonInEitherLoopAndNeverOpensTheBarMenu) {
    ASSERT_NE(hook, nullptr);
    struct Case {
        const char* loop;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"toolkit loop",
         [this] {
             for (int i = 0; i < 20; ++i) {
                 pump(display.get());
                 Sleep(10);
             }
         }},
        {"wait pumping messages", [] { vexa::sys::win32::Process::waitPumpingMessages(300); }},
    };
    // Each loop twice, in turns, as a user presses between selections.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.loop) + ", round " + std::to_string(round));
            ASSERT_TRUE(tree->setFocus());
            pump(display.get());
            const int before = presses->count(KIT::Selection);
            menuLoops = 0;
            const UINT_PTR closer = SetTimer(nullptr, 0, 1000, &closeMenu);
            pressAltLetter('H');
            c.run();
            KillTimer(nullptr, closer);
            EXPECT_EQ(presses->count(KIT::Selection), before + 1) << "Alt+H presses \" &Home \"";
            EXPECT_EQ(menuLoops, 0) << "the Help menu stays closed";
        }
    }
}

}  // namespace
