// A shell activated while a message another thread sent waits for it: the
// activation takes a message from the queue, and the sent one is handled
// there. A close it brings disposes the shell in the middle of its
// activation, and the display and the other shells stay usable.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "WidgetTestSupport.h"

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

}  // namespace
