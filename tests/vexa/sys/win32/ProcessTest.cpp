#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

#include "vexa/sys/win32/Process.h"

using vexa::sys::win32::Process;
using Clock = std::chrono::steady_clock;

namespace {
int pings = 0;
LRESULT CALLBACK countingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_APP) ++pings;
    return DefWindowProcW(w, m, wp, lp);
}
long long msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}
}  // namespace

TEST(Process, WaitKeepsWindowsLiveForTheTimeGiven) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = countingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QlProcessTestWindow";
    RegisterClassW(&wc);
    // HWND_MESSAGE makes a message-only window, which is never shown but still receives posted
    // messages.
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(w);

    PostMessageW(w, WM_APP, 0, 0);
    auto start = Clock::now();
    // Even a zero wait dispatches the message already queued, then returns true at once.
    EXPECT_TRUE(Process::waitPumpingMessages(0));
    EXPECT_EQ(pings, 1);
    EXPECT_LT(msSince(start), 500);

    PostMessageW(w, WM_APP, 0, 0);
    start = Clock::now();
    EXPECT_TRUE(Process::waitPumpingMessages(1000));
    long long took = msSince(start);
    EXPECT_EQ(pings, 2);
    // The wait runs for its full time even after the message is handled. The bounds allow for
    // timer granularity and scheduling.
    EXPECT_GE(took, 950);
    EXPECT_LT(took, 3000);
    DestroyWindow(w);
}

TEST(Process, QuitEndsTheWaitEarly) {
    std::thread t([] {
        // KillTimer runs first so the callback fires only once. The quit is posted to this
        // thread's queue, and the wait then sees it.
        SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            PostQuitMessage(0);
        });
        auto start = Clock::now();
        EXPECT_FALSE(Process::waitPumpingMessages(1000));
        EXPECT_LT(msSince(start), 800);
    });
    t.join();
}

// A done test ends the wait as soon as a dispatched message makes it true,
// not when the time runs out; one true from the start dispatches nothing.
TEST(Process, ADoneTestEndsTheWaitAtOnce) {
    // It is static so that a captureless lambda, which converts to a timer procedure pointer, can
    // reach it.
    static bool fired = false;
    SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        fired = true;
    });
    auto start = Clock::now();
    EXPECT_TRUE(Process::waitPumpingMessages(5000, [] { return fired; }));
    EXPECT_TRUE(fired);
    EXPECT_LT(msSince(start), 2000) << "the wait ran on";

    WNDCLASSW wc{};
    wc.lpfnWndProc = countingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QlProcessDoneWindow";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(w);
    const int before = pings;
    PostMessageW(w, WM_APP, 0, 0);
    // A done test that is true from the start returns true before dispatching anything, so the
    // posted WM_APP goes unhandled and pings stays unchanged.
    EXPECT_TRUE(Process::waitPumpingMessages(5000, [] { return true; }));
    EXPECT_EQ(pings, before) << "nothing is dispatched once done";
    DestroyWindow(w);
}

// A wait inside a wait (a timer's procedure that waits in turn): each ends
// by its own time, the outer one not before the inner one returns; a quit
// that arrives inside ends both, and the thread's later waits at once.
namespace {
// Timer procedures receive no context, so the inner wait reports its result and duration through
// these globals.
bool innerResult = false;
long long innerTook = 0;
bool quitInside = false;
void CALLBACK waitInside(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    const auto start = Clock::now();
    if (quitInside)
        SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR quitId, DWORD) {
            KillTimer(nullptr, quitId);
            PostQuitMessage(0);
        });
    innerResult = Process::waitPumpingMessages(600);
    innerTook = msSince(start);
}
}  // namespace

TEST(Process, WaitsInsideWaitsEndEachByItsOwnTime) {
    std::thread t([] {
        SetTimer(nullptr, 0, 50, waitInside);
        auto start = Clock::now();
        EXPECT_TRUE(Process::waitPumpingMessages(200));
        EXPECT_TRUE(innerResult);
        EXPECT_GE(innerTook, 550);
        EXPECT_GE(msSince(start), 600) << "the outer wait returned inside the inner one";

        // Now the nested timer posts a quit at about 100 ms into the inner wait. That ends the
        // inner wait with false and the outer wait with false, long before 5000 ms.
        quitInside = true;
        SetTimer(nullptr, 0, 50, waitInside);
        start = Clock::now();
        EXPECT_FALSE(Process::waitPumpingMessages(5000));
        EXPECT_FALSE(innerResult);
        EXPECT_LT(msSince(start), 2000);
        EXPECT_FALSE(Process::waitPumpingMessages(1000)) << "the quit stays recorded";
    });
    t.join();
}
