/*
 * Tests the bidi helpers: the platform decision built from a keyboard flag, an injected
 * language-group query and a code page; classification of keyboard layouts; orientation through
 * the mirrored extended style; and per-window language listeners that subclass the window
 * procedure. The BidiWindow fixture registers a class whose procedure counts every message and
 * answers WM_INPUTLANGCHANGE with 77, so a test can tell that the window's own procedure still ran
 * under a listener. Each fixture test ends by removing any listener, destroying the window and
 * checking that NativeGuard holds no pending exception.
 */
#include "kit/internal/BidiUtil.h"

#include <gtest/gtest.h>

#include "kit/KIT.h"
#include "kit/KITException.h"
#include "kit/kithelper/NativeGuard.h"

using kit::KIT;
using kit::internal::BidiUtil;
using kit::internal::win32::OS;
using kit::kithelper::NativeGuard;
using kit::kithelper::Runnable;

namespace {

// Puts the language id in both the low and high words of the handle, so whichever half is read
// carries it.
HKL layoutOf(WORD lang) { return reinterpret_cast<HKL>(static_cast<intptr_t>(MAKELONG(lang, lang))); }

TEST(BidiPlatform, DecisionFromKeyboardLanguageGroupAndCodePage) {
    int groupAsked = 0;
    // groups(installed) builds a query that returns installed and bumps groupAsked, so the count
    // shows whether computeBidiPlatform consulted the language group at all.
    auto groups = [&](bool installed) {
        return [&groupAsked, installed] {
            ++groupAsked;
            return installed;
        };
    };
    // A Hebrew keyboard without the language group: only the code page decides.
    EXPECT_FALSE(BidiUtil::computeBidiPlatform(true, groups(false), 1252));
    EXPECT_TRUE(BidiUtil::computeBidiPlatform(true, groups(false), 1255));
    EXPECT_TRUE(BidiUtil::computeBidiPlatform(true, groups(false), 1256));
    EXPECT_TRUE(BidiUtil::computeBidiPlatform(true, groups(true), 1252));
    // Each of the four calls with a right-to-left keyboard asked the group once, even those where
    // the code page alone gives true.
    EXPECT_EQ(groupAsked, 4);
    // Without a right-to-left keyboard, nothing else is asked.
    EXPECT_FALSE(BidiUtil::computeBidiPlatform(false, groups(true), 1255));
    // The count stays at 4, so a false keyboard flag returns before the query runs.
    EXPECT_EQ(groupAsked, 4);
}

TEST(BidiPlatform, LayoutsAndTheRunningSystem) {
    OS::initialize();
    EXPECT_TRUE(BidiUtil::isBidiLayout(layoutOf(MAKELANGID(LANG_HEBREW, SUBLANG_DEFAULT))));
    EXPECT_TRUE(BidiUtil::isBidiLayout(layoutOf(MAKELANGID(LANG_ARABIC, SUBLANG_ARABIC_EGYPT))));
    EXPECT_FALSE(BidiUtil::isBidiLayout(layoutOf(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US))));

    const std::vector<HKL> layouts = BidiUtil::getKeyboardLayoutList();
    ASSERT_FALSE(layouts.empty());
    bool anyBidi = false;
    for (HKL l : layouts) anyBidi = anyBidi || BidiUtil::isBidiLayout(l);
    // isKeyboardBidi must agree with scanning the layout list by hand.
    EXPECT_EQ(BidiUtil::isKeyboardBidi(), anyBidi);

    const bool answer = BidiUtil::isBidiPlatform();
    EXPECT_EQ(BidiUtil::isBidiPlatform(), answer);  // cached
    // The switching checks run only when no right-to-left layout is installed, so the test never
    // changes a real user's keyboard.
    if (!anyBidi) {
        EXPECT_FALSE(answer);
        // No right-to-left layout to switch to: nothing changes.
        HKL before = GetKeyboardLayout(0);
        BidiUtil::setKeyboardLanguage(BidiUtil::KEYBOARD_BIDI);
        EXPECT_EQ(GetKeyboardLayout(0), before);
        EXPECT_EQ(BidiUtil::getKeyboardLanguage(), BidiUtil::KEYBOARD_NON_BIDI);
        BidiUtil::setKeyboardLanguage(BidiUtil::KEYBOARD_NON_BIDI);
        EXPECT_EQ(GetKeyboardLayout(0), before);
    }
}

// A window whose own procedure counts what reaches it.
int procCalls = 0;
int langChangesSeen = 0;

LRESULT CALLBACK countingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ++procCalls;
    if (msg == WM_INPUTLANGCHANGE) {
        ++langChangesSeen;
        return 77;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class BidiWindow : public testing::Test {
protected:
    static void SetUpTestSuite() {
        OS::initialize();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = countingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuilloryBidiTest";
        ASSERT_NE(RegisterClassExW(&wc), 0);
    }
    void SetUp() override {
        hwnd = CreateWindowExW(0, L"QuilloryBidiTest", L"bidi", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(hwnd, nullptr);
        // Reset after CreateWindowExW, because creating the window already sends messages through
        // countingProc.
        procCalls = langChangesSeen = 0;
    }
    void TearDown() override {
        // Runs even when the test already removed its listener, as
        // ListenerMayRemoveItselfWhileRunning does.
        BidiUtil::removeLanguageListenerForWindow(hwnd);
        DestroyWindow(hwnd);
        // An exception stored from a listener must have been rethrown and cleared by the test
        // itself.
        EXPECT_FALSE(NativeGuard::hasPending());
    }
    LRESULT langChange() { return SendMessageW(hwnd, WM_INPUTLANGCHANGE, 0, 0); }
    HWND hwnd = nullptr;
};

TEST_F(BidiWindow, OrientationSetsAndClearsTheMirroredLayout) {
    // setOrientation is given only a struct holding the window handle.
    struct Fake {
        HWND handle;
    } control{hwnd};
    EXPECT_TRUE(BidiUtil::setOrientation(&control, KIT::RIGHT_TO_LEFT));
    EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    EXPECT_TRUE(BidiUtil::setOrientationForWindow(hwnd, KIT::LEFT_TO_RIGHT));
    EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);

    const int real = OS::WIN32_VERSION;
    // Reporting version 4.0 makes setOrientationForWindow return false and leave the style as it
    // was; the real version is restored at once so later tests see it.
    OS::WIN32_VERSION = OS::makeVersion(4, 0);
    EXPECT_FALSE(BidiUtil::setOrientationForWindow(hwnd, KIT::RIGHT_TO_LEFT));
    OS::WIN32_VERSION = real;
    EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
}

TEST_F(BidiWindow, LanguageListenerRunsAndThePreviousProcedureStillAnswers) {
    const LONG_PTR original = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    int first = 0, second = 0;
    BidiUtil::addLanguageListenerForWindow(hwnd, Runnable::fromDelegate([&] { ++first; }));
    EXPECT_NE(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), original);

    // 77 comes from countingProc, so the subclass ran the listener and still forwarded the message
    // and its result.
    EXPECT_EQ(langChange(), 77);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(langChangesSeen, 1);
    const int before = procCalls;
    // Messages other than WM_INPUTLANGCHANGE reach countingProc once and do not run the listener.
    EXPECT_EQ(SendMessageW(hwnd, WM_NULL, 0, 0), 0);  // other messages pass through
    EXPECT_EQ(procCalls, before + 1);
    EXPECT_EQ(first, 1);

    // A second listener replaces the first; the window is subclassed once.
    BidiUtil::addLanguageListenerForWindow(hwnd, Runnable::fromDelegate([&] { ++second; }));
    langChange();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(langChangesSeen, 2);

    BidiUtil::removeLanguageListenerForWindow(hwnd);
    // Removal restores the exact procedure that was there before the first add.
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), original);
    EXPECT_EQ(langChange(), 77);
    EXPECT_EQ(second, 1);
}

TEST_F(BidiWindow, ListenerMayRemoveItselfWhileRunning) {
    const LONG_PTR original = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    int runs = 0;
    HWND h = hwnd;
    // The handle is copied into the lambda, so the listener can remove itself without going
    // through the fixture.
    BidiUtil::addLanguageListenerForWindow(hwnd, Runnable::fromDelegate([&runs, h] {
                                               ++runs;
                                               BidiUtil::removeLanguageListenerForWindow(h);
                                           }));
    // Removing the listener from inside its own run still lets the current message reach the
    // window and return its answer.
    EXPECT_EQ(langChange(), 77);  // the message still reaches the window's own procedure
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(langChangesSeen, 1);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), original);
}

TEST_F(BidiWindow, ListenerExceptionIsCarriedPastSendMessage) {
    BidiUtil::addLanguageListenerForWindow(
        hwnd, Runnable::fromDelegate([] { throw kit::KITException(KIT::ERROR_WIDGET_DISPOSED); }));
    // The throw does not cross SendMessageW; the window still answers 77 and the exception waits
    // in NativeGuard until rethrowPending raises it.
    EXPECT_EQ(langChange(), 77);
    EXPECT_EQ(langChangesSeen, 1);
    try {
        NativeGuard::rethrowPending();
        ADD_FAILURE() << "nothing rethrown";
    } catch (const kit::KITException& e) {
        EXPECT_EQ(e.code, KIT::ERROR_WIDGET_DISPOSED);
    }
}

}  // namespace
