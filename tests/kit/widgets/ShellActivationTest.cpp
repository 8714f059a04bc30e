// A shell activated while a message another thread sent waits for it: the
// activation takes a message from the queue, and the sent one is handled
// there. A close it brings disposes the shell in the middle of its
// activation, and the display and the other shells stay usable.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "WidgetTestSupport.h"
#include "kit/widgets/Button.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

using ShellActivationTest = WidgetFixture;

// Whether a message another thread sent waits in this thread's queue.
bool sentMessageWaits() { return (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0; }

TEST_F(ShellActivationTest, AShellClosedByAMessageSentWhileItIsActivatedIsDisposedAndTheOthersGoOn) {
    auto closing = Shell::create(display.get(), KIT::SHELL_TRIM);
    Shell* other = shell.get();
    closing->setBounds(420, 10, 200, 150);
    closing->open();
    other->open();
    pump(display.get());
    SetActiveWindow(other->getHandle());
    ASSERT_EQ(GetActiveWindow(), other->getHandle());

    auto activations = make<Recorder>();
    closing->addListener(KIT::Activate, activations.get());
    const HWND handle = closing->getHandle();
    std::atomic<bool> answered{false};
    std::thread sender([handle, &answered] {
        SendMessageW(handle, WM_CLOSE, 0, 0);
        answered = true;
    });
    // The close waits in the queue; nothing of this thread takes it before
    // the activation does. (No early return: the sender ends only once the
    // close has been handled, below.)
    for (int i = 0; i < 500 && !sentMessageWaits(); ++i) Sleep(10);
    EXPECT_TRUE(sentMessageWaits()) << "the other thread's close never arrived";
    SetActiveWindow(handle);
    EXPECT_TRUE(closing->isDisposed()) << "the close was not handled during the activation";
    EXPECT_EQ(activations->count(KIT::Activate), 0) << "a disposed shell told of its activation";
    EXPECT_FALSE(IsWindow(handle));
    for (int i = 0; i < 500 && !answered; ++i) {
        pump(display.get());
        Sleep(10);
    }
    sender.join();
    EXPECT_TRUE(answered);

    // The display and the other shell go on.
    ASSERT_FALSE(other->isDisposed());
    SetActiveWindow(other->getHandle());
    pump(display.get());
    EXPECT_EQ(GetActiveWindow(), other->getHandle());
    other->setText("still here");
    EXPECT_EQ(other->getText(), "still here");
}

// While a hook is set: the windows of this thread given the keyboard, in
// order, and where the keyboard was when the window watched was first
// painted (it is seen from then on).
struct Watch {
    HWND window = nullptr;
    std::vector<HWND> focused;
    HWND focusAtFirstPaint = nullptr;
    bool painted = false;
};
Watch& watch() {
    static Watch w;
    return w;
}

LRESULT CALLBACK recordFocus(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (sent->message == WM_SETFOCUS) watch().focused.push_back(sent->hwnd);
        if (sent->message == WM_PAINT && sent->hwnd == watch().window && !watch().painted) {
            watch().painted = true;
            watch().focusAtFirstPaint = GetFocus();
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Opening a window gives the keyboard to its first control before the
// window is first seen: a key pressed as it appears (a busy program may take
// a while to paint it) never goes to the window itself.
TEST_F(ShellActivationTest, OpeningGivesTheKeyboardToTheFirstControlBeforeTheWindowIsSeen) {
    Shell* other = shell.get();
    other->open();
    pump(display.get());
    auto opened = Shell::create(display.get(), KIT::SHELL_TRIM);
    opened->setBounds(420, 10, 200, 150);
    auto first = Button::create(opened.get(), KIT::PUSH);
    first->setBounds(10, 10, 80, 25);
    auto second = Button::create(opened.get(), KIT::PUSH);
    second->setBounds(10, 40, 80, 25);

    watch() = {opened->getHandle()};
    kit::internal::win32::UniqueHook hook(
        SetWindowsHookExW(WH_CALLWNDPROC, recordFocus, nullptr, GetCurrentThreadId()));
    ASSERT_TRUE(hook);
    opened->open();
    hook.reset();
    EXPECT_EQ(GetFocus(), first->getHandle());
    ASSERT_TRUE(watch().painted);
    EXPECT_EQ(watch().focusAtFirstPaint, first->getHandle()) << "the window was seen with the keyboard elsewhere";

    // Activated again later, it gives the keyboard straight back to where it
    // was.
    second->setFocus();
    SetActiveWindow(other->getHandle());
    pump(display.get());
    watch() = {opened->getHandle()};
    hook.reset(SetWindowsHookExW(WH_CALLWNDPROC, recordFocus, nullptr, GetCurrentThreadId()));
    ASSERT_TRUE(hook);
    SetActiveWindow(opened->getHandle());
    hook.reset();
    EXPECT_EQ(GetFocus(), second->getHandle());
    EXPECT_EQ(watch().focused, std::vector<HWND>{second->getHandle()});
    opened->dispose();
}

}  // namespace
